/*
 * Holds money-like amounts as a signed 64-bit count of 10^-kScale units (four decimals). Products,
 * quotients and powers are worked in __int128. Results are clamped into the symmetric range
 * ±INT64_MAX. Parsing and the division helpers saturate at that bound, while fromTextExact, += and
 * -= throw AmountOutOfRange. format follows Visual Basic numeric formats: named formats map to
 * patterns, and ";"-separated sections pick the positive, negative or zero layout.
 */
#include "Decimal.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelmora {

namespace {

using i128 = __int128;

// In parse, integer digits stop being added once the running value reaches this. The clamp then
// saturates such a value anyway.
constexpr std::int64_t kMaxUnits = INT64_MAX / 10;

i128 floorDiv(i128 a, i128 b)
{
    // C++ division truncates toward zero, so a quotient with a remainder and mixed signs steps
    // down: -7/2 gives -3, corrected to -4.
    i128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Symmetric, so that every amount can be negated (a negative format section does).
std::int64_t clampUnits(i128 v)
{
    // INT64_MIN is never produced, so negating any amount cannot overflow.
    if (v > i128(INT64_MAX))
        return INT64_MAX;
    if (v < -i128(INT64_MAX))
        return -INT64_MAX;
    return std::int64_t(v);
}

i128 pow10(int n)
{
    i128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Rounds units (scale 4) to the given decimals, halves away from zero; returns
// the value as an integer count of 10^-decimals.
i128 roundedTo(std::int64_t units, int decimals)
{
    // More decimals than the scale only multiply. Fewer round half away from zero: 12345 units
    // (1.2345) at 2 decimals gives (12345+50)/100 = 123, and -12350 gives -124.
    if (decimals >= Decimal::kScale)
        return i128(units) * pow10(decimals - Decimal::kScale);
    const i128 div = pow10(Decimal::kScale - decimals);
    const i128 mag = units < 0 ? -i128(units) : i128(units);
    const i128 q = (mag + div / 2) / div;
    return units < 0 ? -q : q;
}

QString groupDigits(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes before each digit whose remaining count is a multiple of three: "1234567"
        // becomes "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(digits.at(i));
    }
    return out;
}

QString i128ToString(i128 v)
{
    if (v == 0)
        return u"0"_s;
    QString s;
    const bool neg = v < 0;
    if (neg)
        v = -v;
    while (v > 0) {
        s.prepend(QLatin1Char(char('0' + int(v % 10))));
        v /= 10;
    }
    return neg ? u"-"_s + s : s;
}

// One section of a Visual Basic numeric format: literal prefix, digit
// placeholders with optional grouping and decimals, literal suffix.
QString formatSection(const Decimal &value, const QString &section, bool showMinus)
{
    // The body runs from the first "0" or "#" to the last placeholder. "." and "," count only
    // after that first one, so "($#,##0.00)" splits into prefix "($", body "#,##0.00" and suffix
    // ")".
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'0' || c == u'#' || ((c == u'.' || c == u',') && first >= 0)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section with no digit placeholder is shown literally, with a minus only when the first
    // section is in use.
    if (first < 0)
        return (showMinus && value < Decimal(0) ? u"-"_s : QString()) + section;
    const QString prefix = section.left(first);
    const QString suffix = section.mid(last + 1);
    const QString body = section.mid(first, last - first + 1);
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? body : body.left(point);
    const QString fracPart = point < 0 ? QString() : body.mid(point + 1);
    const bool grouping = intPart.contains(QLatin1Char(','));
    // minInt is the count of "0"s before the point. With "#.00", 0.5 shows as ".50", because the
    // zero integer part is dropped below.
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')));

    // Places past the amount's own four are zeros; computing them would
    // overflow for a long run of placeholders.
    const int places = std::min(maxFrac, int(Decimal::kScale));
    const i128 scaledValue = roundedTo(value.units(), places);
    const i128 mag = scaledValue < 0 ? -scaledValue : scaledValue;
    const i128 p = pow10(places);
    QString intDigits = i128ToString(mag / p);
    QString fracDigits;
    if (maxFrac > 0) {
        // Fraction digits are padded to places, zeros are added for placeholders past four, then
        // trailing zeros are cut back to minFrac. So 1.5 with "0.0#" gives "1.5".
        fracDigits = i128ToString(mag % p).rightJustified(places, QLatin1Char('0'))
                     + QString(maxFrac - places, QLatin1Char('0'));
        while (fracDigits.size() > minFrac && fracDigits.endsWith(QLatin1Char('0')))
            fracDigits.chop(1);
    }
    if (intDigits == u"0"_s && minInt == 0)
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    if (grouping)
        intDigits = groupDigits(intDigits);
    QString number = intDigits;
    if (!fracDigits.isEmpty())
        number += u"."_s + fracDigits;
    // The sign is read after rounding: -0.001 with "0.00" rounds to zero and shows "0.00" without
    // a minus.
    const bool negative = scaledValue < 0;
    return (negative && showMinus ? u"-"_s : QString()) + prefix + number + suffix;
}

} // namespace

Decimal Decimal::parse(const QString &text, bool *ok)
{
    // Accepts an optional sign, ASCII digits, an optional "." fraction and, after at least one
    // digit, an exponent. Fraction digits past the fourth are dropped, not rounded: "1.23456"
    // gives 1.2345. Trailing text sets ok false but still returns what was read: "12abc" gives 12.
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-')) {
        negative = t.at(i) == u'-';
        ++i;
    }
    i128 intValue = 0;
    i128 frac = 0;
    int fracDigits = 0;
    bool anyDigit = false;
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) {
        anyDigit = true;
        if (intValue < i128(kMaxUnits))
            intValue = intValue * 10 + (t.at(i).unicode() - '0');
        ++i;
    }
    if (i < t.size() && t.at(i) == u'.') {
        ++i;
        while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) {
            anyDigit = true;
            if (fracDigits < kScale) {
                frac = frac * 10 + (t.at(i).unicode() - '0');
                ++fracDigits;
            }
            ++i;
        }
    }
    int exponent = 0;
    if (anyDigit && i < t.size() && (t.at(i) == u'e' || t.at(i) == u'E')) {
        qsizetype j = i + 1;
        bool expNeg = false;
        if (j < t.size() && (t.at(j) == u'+' || t.at(j) == u'-')) {
            expNeg = t.at(j) == u'-';
            ++j;
        }
        if (j < t.size() && t.at(j).isDigit()) {
            int e = 0;
            while (j < t.size() && t.at(j).isDigit() && t.at(j).unicode() < 128) {
                if (e < 100)
                    e = e * 10 + (t.at(j).unicode() - '0');
                ++j;
            }
            exponent = expNeg ? -e : e;
            i = j;
        }
    }
    if (ok)
        *ok = anyDigit && i == t.size();
    if (!anyDigit)
        return {};
    // "-1.5e2": intValue 1, frac 5 of 1 digit, so units = 10000 + 5000 = 15000. The exponent makes
    // it 1500000 (150), then the sign is applied.
    i128 units = intValue * kUnit + frac * pow10(kScale - fracDigits);
    if (exponent > 0) {
        // Past the largest amount the value saturates (clampUnits below).
        for (int k = 0; k < exponent && units <= i128(INT64_MAX); ++k)
            units *= 10;
    } else {
        // A negative exponent divides and truncates toward zero, so "1e-5" becomes 0.
        for (int k = 0; k < -exponent && units != 0; ++k)
            units /= 10;
    }
    return fromUnits(clampUnits(negative ? -units : units));
}

Decimal Decimal::fromText(const QString &text)
{
    return parse(text, nullptr);
}

Decimal Decimal::fromTextExact(const QString &text)
{
    const Decimal value = parse(text, nullptr);
    // A text that parses to exactly ±INT64_MAX units is treated as saturated and throws too.
    if (value.m_units == INT64_MAX || value.m_units == -INT64_MAX)
        throw AmountOutOfRange(u"金額超出可精確計算的範圍: "_s + text.trimmed());
    return value;
}

Decimal &Decimal::operator+=(const Decimal &o)
{
    std::int64_t sum = 0;
    // INT64_MIN is refused as well, keeping results inside the symmetric range.
    if (__builtin_add_overflow(m_units, o.m_units, &sum) || sum == INT64_MIN)
        throw AmountOutOfRange(u"金額超出可精確計算的範圍: "_s + toPlainString() + u" + "_s + o.toPlainString());
    m_units = sum;
    return *this;
}

Decimal &Decimal::operator-=(const Decimal &o)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(m_units, o.m_units, &difference) || difference == INT64_MIN)
        throw AmountOutOfRange(u"金額超出可精確計算的範圍: "_s + toPlainString() + u" - "_s + o.toPlainString());
    m_units = difference;
    return *this;
}

QString Decimal::toPlainString() const
{
    const i128 mag = m_units < 0 ? -i128(m_units) : i128(m_units);
    QString s = i128ToString(mag / kUnit);
    QString frac = i128ToString(mag % kUnit).rightJustified(kScale, QLatin1Char('0'));
    // Trailing zeros go, and the point with them: 12500 units gives "1.25", 30000 gives "3".
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        s += u"."_s + frac;
    return (m_units < 0 ? u"-"_s : QString()) + s;
}

QString Decimal::format(const QString &pattern) const
{
    // Named formats are matched ignoring case and blanks. Currency shows negatives in parentheses
    // through its second section.
    const QString named = pattern.trimmed().toUpper();
    if (named.isEmpty() || named == u"GENERAL NUMBER"_s || named == u"G"_s)
        return toPlainString();
    if (named == u"STANDARD"_s)
        return format(u"#,##0.00"_s);
    if (named == u"FIXED"_s)
        return format(u"0.00"_s);
    if (named == u"CURRENCY"_s)
        return format(u"$#,##0.00;($#,##0.00)"_s);
    const QStringList sections = pattern.split(QLatin1Char(';'));
    // A non-empty second section formats the magnitude without a minus, and a non-empty third
    // section formats zero. An empty or missing section falls back to the first, with its minus.
    if (m_units < 0 && sections.size() >= 2 && !sections.at(1).isEmpty())
        return formatSection(-*this, sections.at(1), false);
    if (m_units == 0 && sections.size() >= 3 && !sections.at(2).isEmpty())
        return formatSection(*this, sections.at(2), false);
    return formatSection(*this, sections.at(0), true);
}

Decimal Decimal::floor() const
{
    // Rounds toward negative infinity to a whole amount: -1.5 gives -2.
    return fromUnits(clampUnits(floorDiv(m_units, kUnit) * kUnit));
}

Decimal Decimal::mulDivFloor(std::int64_t factor, std::int64_t divisor) const
{
    // floor of (units * factor / divisor) as a whole number of the base unit
    const i128 num = i128(m_units) * factor;
    // A whole number, floored: 10 * 3 / 4 gives 7.
    const i128 whole = floorDiv(num, i128(divisor) * kUnit);
    return fromUnits(clampUnits(whole * kUnit));
}

Decimal Decimal::scaled(int ratePercent, bool oneDecimal) const
{
    if (!oneDecimal)
        return mulDivFloor(ratePercent, 100);
    // Keeps floored tenths: 123.4567 at 15 percent is 18.518505, giving 18.5 (18 without
    // oneDecimal).
    const i128 num = i128(m_units) * ratePercent * 10;
    const i128 tenths = floorDiv(num, i128(100) * kUnit);
    return fromUnits(clampUnits(tenths * (kUnit / 10)));
}

Decimal Decimal::divFloor(const Decimal &other, int decimals) const
{
    const i128 p = pow10(decimals);
    const i128 q = floorDiv(i128(m_units) * p, i128(other.m_units));
    // q counts 10^-decimals and is then rescaled: 10 / 3 at 2 decimals gives q = 333, i.e. 3.33.
    return fromUnits(clampUnits(q * kUnit / p));
}

Decimal Decimal::divRoundHalfUp(const Decimal &other, int decimals) const
{
    const i128 p = pow10(decimals);
    // floor(a/b*p + 0.5) = floor((2*a*p + b) / (2*b)) for b > 0
    i128 a = i128(m_units) * p * 2;
    i128 b = i128(other.m_units);
    if (b < 0) {
        a = -a;
        b = -b;
    }
    // With b made positive, halves round upward, so -2.5 at 0 decimals gives -2 and 2.5 gives 3.
    const i128 q = floorDiv(a + b, 2 * b);
    return fromUnits(clampUnits(q * kUnit / p));
}

Decimal operator*(const Decimal &a, const Decimal &b)
{
    const i128 v = i128(a.m_units) * i128(b.m_units);
    // The product has eight decimals; dividing by kUnit truncates it back to four: 1.5 * 2.5 is
    // 375000000 / 10000 = 37500, i.e. 3.75.
    return Decimal::fromUnits(clampUnits(v / Decimal::kUnit));
}

} // namespace zelmora
