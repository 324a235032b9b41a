#pragma once

#include "base/Error.h"

#include <QString>

#include <compare>
#include <cstdint>

namespace zelmora {

/// Thrown where an amount would leave the exact range (about ±922 trillion),
/// so that no wrong figure is ever printed in its place.
class AmountOutOfRange : public Error
{
public:
    using Error::Error;
};

/// An exact amount with four decimal places, as the servers' money types keep
/// them. Amounts never pass through a double.
class Decimal
{
public:
    static constexpr int kScale = 4;
    static constexpr std::int64_t kUnit = 10000;

    constexpr Decimal() = default;
    constexpr Decimal(int whole) : m_units(std::int64_t(whole) * kUnit) {}
    static constexpr Decimal fromUnits(std::int64_t units)
    {
        Decimal d;
        d.m_units = units;
        return d;
    }

    /// The leading numeric part of a text (sign, digits, a point as decimal
    /// mark; an exponent is honoured); 0 when there is none. Digits past the
    /// fourth decimal are cut toward zero.
    static Decimal fromText(const QString &text);
    /// As fromText; ok tells whether the whole text (blanks aside) was a number.
    static Decimal parse(const QString &text, bool *ok);
    /// As fromText, but throws AmountOutOfRange for a number past the exact
    /// range instead of saturating.
    static Decimal fromTextExact(const QString &text);

    std::int64_t units() const { return m_units; }
    bool isZero() const { return m_units == 0; }

    /// Plain decimal text: no grouping, no trailing zeros ("123.45", "0.5", "-3").
    QString toPlainString() const;
    /// Formatted with a Visual Basic number format ("#,##0", "General Number", "00" ...).
    QString format(const QString &pattern) const;

    Decimal floor() const;
    /// floor(P * x / 100), or floor(10 * P * x / 100) / 10 with one decimal.
    Decimal scaled(int ratePercent, bool oneDecimal) const;
    /// floor(this * factor / divisor), exact.
    Decimal mulDivFloor(std::int64_t factor, std::int64_t divisor) const;
    /// this / other rounded down to whole units of 10^-decimals (other != 0).
    Decimal divFloor(const Decimal &other, int decimals = 0) const;
    /// floor(this / other * 10^decimals + 0.5) / 10^decimals (other != 0).
    Decimal divRoundHalfUp(const Decimal &other, int decimals = 0) const;

    Decimal operator-() const { return fromUnits(-m_units); }
    /// Throws AmountOutOfRange past the exact range.
    Decimal &operator+=(const Decimal &o);
    Decimal &operator-=(const Decimal &o);
    friend Decimal operator+(Decimal a, const Decimal &b) { return a += b; }
    friend Decimal operator-(Decimal a, const Decimal &b) { return a -= b; }
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    friend auto operator<=>(const Decimal &, const Decimal &) = default;

private:
    std::int64_t m_units = 0;
};

} // namespace zelmora
