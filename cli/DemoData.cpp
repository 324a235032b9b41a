/*
 * Builds a demo restaurant database in SQLite from a seed: one store with its shifts, tills,
 * cashiers, codes, parameters, users and messages, then a number of days of checks with their item
 * lines. A seeded Rng drives makeStore and the Generator, which turns each day into a list of
 * Check values. The Writer inserts each check into OCHECK and ORDERI through two prepared
 * statements. writeDemoDatabase fills a temporary file beside the target in one transaction, adds
 * the indexes last, syncs the file and renames it over the target; an existing target is only
 * replaced when isDemoDatabase finds the demo application id in it. RemoveOnSignal deletes the
 * temporary file if an interrupt, termination or hangup arrives while it is being built.
 */
#include "DemoData.h"

#include "CatalogueFile.h"

#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/Schema.h"
#include "base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <numeric>
#include <optional>
#include <random>

#include <csignal>
#include <cstring>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

// SQLite's application id marks a file as a demo database ("ZdeM"), so that
// an existing file is only ever replaced when it is one.
constexpr int kDemoApplicationId = 0x5A64654D;

// Amounts are kept in Decimal units (1/10000) so that nothing passes through a double.
using Units = std::int64_t;
// kWhole is one whole currency unit in Units, so 12.5 is written 12 * kWhole + kWhole / 2.
constexpr Units kWhole = Decimal::kUnit;

QString amount(Units units)
{
    return Decimal::fromUnits(units).toPlainString();
}

Units floorToWhole(Units units)
{
    // Rounds toward negative infinity to a whole unit. 25000 gives 20000; for -15000 the remainder
    // -5000 is lifted to 5000, giving -20000.
    Units r = units % kWhole;
    if (r < 0)
        r += kWhole;
    return units - r;
}

// Deterministic for a seed on every platform: mt19937_64's sequence is fixed
// by the standard, and the reductions below are our own.
class Rng
{
public:
    explicit Rng(quint64 seed) : m_gen(seed) {}
    // A bound of 0 or 1 returns 0 without drawing, so picking from a one-element list leaves the
    // sequence where it was.
    int below(int n) { return n <= 1 ? 0 : int(m_gen() % quint64(n)); }
    // Both ends are included: between(2, 4) reduces a draw modulo 3 and adds 2.
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    bool permille(int perThousand) { return below(1000) < perThousand; }
    template <typename T> const T &pick(const QList<T> &list) { return list.at(below(int(list.size()))); }
    // Swaps each position, from the end down, with one at or before it (a Fisher-Yates shuffle).
    template <typename T> void shuffle(QList<T> &list)
    {
        for (qsizetype i = list.size() - 1; i > 0; --i)
            std::swap(list[i], list[below(int(i + 1))]);
    }

private:
    std::mt19937_64 m_gen;
};

QVariant nullText()
{
    // A null QVariant of string type, which is bound as SQL NULL.
    return QVariant(QMetaType::fromType<QString>());
}

// Qt binds a null QString as NULL; the columns that the reports compare with
// '' must get the empty text.
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QString(u""_s)) : QVariant(value);
}

QVariant optionalText(const std::optional<QString> &value)
{
    // An absent value is NULL. A present one, even a null QString, becomes text.
    return value ? text(*value) : nullText();
}

void exec(QSqlQuery &query)
{
    if (!query.exec())
        throw db::DbError(query.lastError().text());
}

void exec(const QSqlDatabase &database, const QString &sql)
{
    QSqlQuery query(database);
    if (!query.exec(sql))
        throw db::DbError(query.lastError().text() + u"\r\n"_s + sql);
}

struct MenuItem
{
    QString id;
    QString name;
    Units price;
    /// Department code; empty for an item without a department.
    QString dept;
    /// Market-price dishes: the price varies and the item type is left NULL.
    bool marketPrice = false;
};

const QList<MenuItem> &menu()
{
    // Prices are in Units. The market-price item has price 0 here and gets its price when a line
    // is drawn. The last item's null department is written as the empty text, not NULL.
    static const QList<MenuItem> items = {
        {u"A01"_s, u"宮保雞丁"_s, 220 * kWhole, u"1"_s},
        {u"A02"_s, u"三杯雞"_s, 260 * kWhole, u"1"_s},
        {u"A03"_s, u"炒青菜"_s, 120 * kWhole, u"1"_s},
        {u"A04"_s, u"麻婆豆腐"_s, 160 * kWhole, u"1"_s},
        {u"A05"_s, u"客家小炒"_s, 240 * kWhole, u"1"_s},
        {u"B01"_s, u"清蒸鱸魚"_s, 480 * kWhole, u"2"_s},
        {u"B02"_s, u"鹽酥蝦"_s, 320 * kWhole, u"2"_s},
        {u"B03"_s, u"炒蛤蜊"_s, 220 * kWhole, u"2"_s},
        {u"B09"_s, u"時價海鮮"_s, 0, u"2"_s, true},
        {u"C01"_s, u"酸辣湯"_s, 150 * kWhole, u"3"_s},
        {u"C02"_s, u"蛤蜊湯"_s, 180 * kWhole, u"3"_s},
        {u"D01"_s, u"白飯"_s, 15 * kWhole, u"4"_s},
        {u"D02"_s, u"蝦仁炒飯"_s, 150 * kWhole, u"4"_s},
        {u"D03"_s, u"牛肉麵"_s, 180 * kWhole, u"4"_s},
        {u"D04"_s, u"滷肉飯"_s, 45 * kWhole, u"4"_s},
        {u"E01"_s, u"古早味紅茶"_s, 30 * kWhole, u"5"_s},
        {u"E02"_s, u"檸檬汁"_s, 50 * kWhole, u"5"_s},
        {u"E03"_s, u"可樂"_s, 35 * kWhole, u"5"_s},
        {u"F01"_s, u"杏仁豆腐"_s, 60 * kWhole, u"6"_s},
        {u"F02"_s, u"芋圓冰"_s, 70 * kWhole, u"6"_s},
        {u"G01"_s, u"台灣啤酒"_s, 80 * kWhole, u"7"_s},
        {u"G02"_s, u"紹興酒"_s, 350 * kWhole, u"7"_s},
        {u"H01"_s, u"滷蛋"_s, 12 * kWhole + kWhole / 2, u"8"_s},
        {u"H02"_s, u"涼拌小黃瓜"_s, 60 * kWhole, u"8"_s},
        {u"Z01"_s, u"開瓶費"_s, 100 * kWhole, QString()},
    };
    return items;
}

struct ShiftDef
{
    QString id;
    QString name;
    QString timeB;
    QString timeE;
};

struct Store
{
    QString name;
    QList<ShiftDef> shifts; // the working shifts, by start time
    // The SR shift, numbered 9 and spanning the whole day, is kept apart from the working shifts;
    // shiftAt hands it to some checks at random.
    ShiftDef sr;
    QStringList tills;
    QStringList cashiers;
    // When a store has no payment type 4, the draws that would give type 4 pay cash instead, and
    // no code row is written for it.
    bool payType4 = true;
    bool signatures = false;
    QString custApp;
};

const QStringList kCashierNames = {u"陳美玲"_s, u"林志明"_s, u"王小華"_s,
                                   u"張雅婷"_s, u"李建宏"_s, u"黃淑芬"_s};

Store makeStore(Rng &rng)
{
    Store s;
    s.name =
        rng.pick(QList<QString>{u"翠園小館"_s, u"福來餐廳"_s, u"好味道食堂"_s, u"老街麵館"_s, u"鼎香樓"_s});
    // There are one, two or three working shifts, each list ordered by start time as shiftAt
    // needs.
    const int working = rng.between(1, 3);
    if (working == 1)
        s.shifts = {{u"1"_s, u"全日班"_s, u"10:00"_s, u"23:00"_s}};
    else if (working == 2)
        s.shifts = {{u"1"_s, u"早班"_s, u"10:00"_s, u"16:00"_s}, {u"2"_s, u"晚班"_s, u"16:00"_s, u"23:00"_s}};
    else
        s.shifts = {{u"1"_s, u"早班"_s, u"10:00"_s, u"15:00"_s},
                    {u"2"_s, u"午班"_s, u"15:00"_s, u"19:00"_s},
                    {u"3"_s, u"晚班"_s, u"19:00"_s, u"23:00"_s}};
    s.sr = {u"9"_s, u"SR"_s, u"00:00"_s, u"23:59"_s};
    // There are tills WS01 up to at most WS04 and cashiers C01 up to at most C06, so the cashiers
    // never outnumber the six names above.
    const int tills = rng.between(2, 4);
    for (int i = 1; i <= tills; ++i)
        s.tills.append(u"WS%1"_s.arg(i, 2, 10, QLatin1Char('0')));
    const int cashiers = rng.between(3, 6);
    for (int i = 1; i <= cashiers; ++i)
        s.cashiers.append(u"C%1"_s.arg(i, 2, 10, QLatin1Char('0')));
    s.payType4 = !rng.chance(30);
    s.signatures = rng.chance(50);
    s.custApp = rng.chance(25) ? u"8X21"_s : QString();
    return s;
}

struct Item
{
    QString id;
    QString name;
    std::optional<QString> dept;
    // Market-price lines clear the type, leaving it NULL.
    std::optional<QString> type = u"1"_s;
    Units price = 0;
    int qty = 1;
    Units amt() const { return price * qty; }
    // Negative lines such as markdowns, expenses and deductions are not sales, nor is anything
    // whose department or type is "NI". An absent department or type still counts as a sale.
    bool isSale() const { return price >= 0 && dept != u"NI"_s && type != u"NI"_s; }
};

struct Check
{
    QString no;
    std::optional<QString> opDate;
    QString checkDate;
    QString billTime;
    QString shift;
    QString pos;
    QString user;
    int cust = 0;
    Units orderAmt = 0, service = 0, discount = 0, tax = 0, deduct = 0, checkAmt = 0, cash = 0;
    // These are the amounts paid by types 1 to 4, each at index type minus one.
    std::array<Units, 4> pay{};
    QString payType;
    QString delMark;
    QString vipNo;
    QString remark;
    QList<Item> items;
};

// Kind picks how makeCheck builds a check; a Normal check may still become Void or Unsettled at
// random.
enum class Kind { Normal, Void, Expense, Advance, Multi, Other, Markdown, Deduction, Unsettled, NoOpDate };

class Generator
{
public:
    Generator(const DemoOptions &options, Rng &rng, const Store &store)
        : m_options(options), m_rng(rng), m_store(store)
    {
    }

    QList<Check> day(const QDate &date, bool current)
    {
        const int n = m_options.checksPerDay;
        // Every day has at least one check of each kind the reports treat
        // apart; the current business date also has open and undated checks.
        QList<Kind> forced = {Kind::Void,  Kind::Expense,  Kind::Advance,  Kind::Multi,
                              Kind::Other, Kind::Markdown, Kind::Deduction};
        if (current)
            forced += {Kind::NoOpDate, Kind::NoOpDate, Kind::Unsettled, Kind::Unsettled};
        QList<int> slots(n);
        std::iota(slots.begin(), slots.end(), 0);
        m_rng.shuffle(slots);
        QList<Kind> kinds(n, Kind::Normal);
        // With fewer checks than forced kinds, only the first ones are placed: five checks a day
        // get Void, Expense, Advance, Multi and Other, and no Markdown or Deduction.
        for (qsizetype i = 0; i < std::min<qsizetype>(n, forced.size()); ++i)
            kinds[slots.at(i)] = forced.at(i);

        QList<int> times(n);
        for (int &t : times)
            t = drawTime();
        // Times are sorted so check numbers rise with opening time.
        std::sort(times.begin(), times.end());

        QList<Check> checks;
        checks.reserve(n);
        for (int i = 0; i < n; ++i)
            checks.append(makeCheck(date, kinds.at(i), times.at(i), i + 1));
        return checks;
    }

private:
    // Seconds after midnight: most checks open at lunch or dinner.
    int drawTime()
    {
        // 45 draws in 100 fall at lunch (11:00 to 13:59:59), 45 at dinner (17:00 to 20:59:59), and
        // the rest anywhere from 10:30 to 22:30.
        const int r = m_rng.below(100);
        if (r < 45)
            return m_rng.between(11 * 3600, 14 * 3600 - 1);
        if (r < 90)
            return m_rng.between(17 * 3600, 21 * 3600 - 1);
        return m_rng.between(10 * 3600 + 1800, 22 * 3600 + 1800);
    }

    QString shiftAt(int seconds)
    {
        // About 8 checks in 100 go to the SR shift whatever the hour.
        if (m_rng.chance(8))
            return m_store.sr.id;
        const QString hhmm = QTime(0, 0).addSecs(seconds).toString(u"HH:mm"_s);
        QString id = m_store.shifts.first().id;
        // Takes the last shift whose start is not after the time, since zero-padded HH:mm strings
        // compare like times. With starts 10:00, 15:00 and 19:00, a time of 17:00 gives shift 2.
        for (const ShiftDef &s : m_store.shifts) {
            if (s.timeB <= hhmm)
                id = s.id;
        }
        return id;
    }

    Item menuLine()
    {
        const MenuItem &m = m_rng.pick(menu());
        Item item;
        item.id = m.id;
        item.name = m.name;
        item.dept = m.dept;
        if (m.marketPrice) {
            item.type.reset();
            // A market price is 300 to 800 in steps of 10.
            item.price = m_rng.between(30, 80) * 10 * kWhole;
        } else {
            item.price = m.price;
        }
        item.qty = m_rng.chance(25) ? m_rng.between(2, 3) : 1;
        return item;
    }

    void addSale(Check &c)
    {
        // Each check gets one to four lines, and in 15 draws of 100 another one to three.
        const int lines = m_rng.between(1, 4) + (m_rng.chance(15) ? m_rng.between(1, 3) : 0);
        for (int i = 0; i < lines; ++i)
            c.items.append(menuLine());
        c.cust = m_rng.between(1, 6);
    }

    static Units sum(const QList<Item> &items, bool salesOnly)
    {
        Units total = 0;
        for (const Item &i : items) {
            if (!salesOnly || i.isSale())
                total += i.amt();
        }
        return total;
    }

    void addMarkdown(Check &c)
    {
        QList<int> candidates;
        for (int i = 0; i < c.items.size(); ++i) {
            const Item &it = c.items.at(i);
            // Only sale lines with a non-empty department and an amount of at least 2 can be
            // marked down.
            if (it.isSale() && it.dept && !it.dept->isEmpty() && it.amt() >= 2 * kWhole)
                candidates.append(i);
        }
        if (candidates.isEmpty())
            return;
        const Item line = c.items.at(m_rng.pick(candidates));
        // The markdown is at most half the line, rounded down, and at most a random 10 to 100. A
        // 35.00 line halves to 17.50 and floors to 17, so a draw of 30 leaves 17.
        const Units off = std::min(floorToWhole(line.amt() / 2), Units(m_rng.between(1, 10)) * 10 * kWhole);
        c.items.append({u"M01"_s, u"招待折價"_s, line.dept, u"1"_s, -off, 1});
    }

    void addDeduction(Check &c, Units base)
    {
        // The deduction is 50 or 100, capped at a quarter of the base rounded down. A base of 180
        // gives 45, and a base under 4 gives 0, which adds no line.
        const Units off = std::min(Units(m_rng.chance(50) ? 50 : 100) * kWhole, floorToWhole(base / 4));
        if (off <= 0)
            return;
        // Deductions carry no department: some tills leave it NULL, some empty.
        std::optional<QString> dept;
        if (m_rng.chance(50))
            dept = QString();
        c.items.append({u"M02"_s, u"點數折抵"_s, dept, u"1"_s, -off, 1});
        c.deduct += off;
        c.vipNo = u"V%1"_s.arg(m_rng.between(1, 99999), 6, 10, QLatin1Char('0'));
    }

    void pay(Check &c, Kind kind)
    {
        const Units total = c.checkAmt;
        // A zero or negative total, such as a fully comped check, is settled in cash as it stands.
        if (total <= 0) {
            c.cash = total;
            return;
        }
        QString type;
        if (kind == Kind::Multi)
            type = u"X"_s;
        else if (kind == Kind::Other)
            type = u"5"_s;
        else {
            const int r = m_rng.below(100);
            // Draws of 0 to 54 pay cash, then come types 1, 2 and 3, type 4 (cash where the store
            // has none), mixed "X" and type 5.
            type = r < 55   ? QString()
                   : r < 70 ? u"1"_s
                   : r < 80 ? u"2"_s
                   : r < 85 ? u"3"_s
                   : r < 93 ? (m_store.payType4 ? u"4"_s : QString())
                   : r < 97 ? u"X"_s
                            : u"5"_s;
        }
        // A mixed payment needs a total of at least 10; below that the check is paid in cash.
        if (type == u"X"_s && total < 10 * kWhole)
            type.clear();
        c.payType = type;
        const auto part = [&](Units of, int lowPct, int highPct) {
            // Takes a percentage of an amount, floored to a whole unit. 30% of 123.45 is 1234500 /
            // 100 * 30 = 370350 units, which floors to 37.00.
            return floorToWhole(of / 100 * m_rng.between(lowPct, highPct));
        };
        if (type.isEmpty()) {
            // A customer who leaves the change: the overpayment is part of the check.
            if (m_rng.chance(3)) {
                c.tax = m_rng.between(1, 20) * kWhole;
                c.checkAmt += c.tax;
            }
            c.cash = c.checkAmt;
        } else if (type == u"X"_s) {
            QList<int> types = {0, 1, 2};
            if (m_store.payType4)
                types.append(3);
            m_rng.shuffle(types);
            // A mixed payment has an optional cash part, then two shuffled non-cash types share
            // the rest, the first getting at least 1. A total of 300 with no cash and a 50% draw
            // splits into 150 and 150.
            c.cash = m_rng.chance(50) ? part(total, 10, 40) : 0;
            const Units rest = total - c.cash;
            const Units first = std::max(kWhole, part(rest, 30, 70));
            c.pay[types.at(0)] = first;
            c.pay[types.at(1)] = rest - first;
        } else if (type == u"5"_s) {
            // Type 5 records no pay amount; at most a part of the total goes to cash.
            c.cash = m_rng.chance(30) ? part(total, 20, 60) : 0;
        } else {
            c.cash = m_rng.chance(15) ? part(total, 20, 60) : 0;
            // Types "1" to "4" land at pay indexes 0 to 3.
            c.pay[type.toInt() - 1] = total - c.cash;
        }
    }

    Check makeCheck(const QDate &date, Kind kind, int seconds, int seq)
    {
        Check c;
        // A check number is the date as yyyyMMdd followed by the sequence padded to six digits, so
        // the seventh check ends in 000007.
        c.no = date.toString(u"yyyyMMdd"_s) + QString::number(seq).rightJustified(6, u'0');
        // NoOpDate checks leave OPDate absent, and it is written as NULL in both tables.
        if (kind != Kind::NoOpDate)
            c.opDate = date.toString(u"yyyy/MM/dd"_s) + u" 00:00:00"_s;
        const QDateTime open(date, QTime(0, 0).addSecs(seconds), Qt::UTC);
        QDateTime bill = open.addSecs(m_rng.between(15 * 60, 90 * 60));
        // A bill that would fall on the next day is clamped to 23:59:59; for example, opening at
        // 22:30 plus 90 minutes would pass midnight.
        if (bill.date() != date)
            bill = QDateTime(date, QTime(23, 59, 59), Qt::UTC);
        c.checkDate = open.toString(u"yyyy/MM/dd HH:mm:ss"_s);
        c.billTime = bill.toString(u"yyyy/MM/dd HH:mm:ss"_s);
        c.shift = shiftAt(seconds);
        c.pos = m_rng.pick(m_store.tills);
        c.user = m_rng.pick(m_store.cashiers);
        // About 8 in 1000 normal checks become voids, and 5 in 1000 stay unsettled.
        if (kind == Kind::Normal && m_rng.permille(8))
            kind = Kind::Void;
        if (kind == Kind::Normal && m_rng.permille(5))
            kind = Kind::Unsettled;

        if (kind == Kind::Expense) {
            static const QStringList what = {u"雜支"_s, u"瓦斯費"_s, u"文具"_s, u"清潔用品"_s, u"水電費"_s};
            // An expense is a single negative line of 50 to 1500 in steps of 10, with no
            // department and paid in negative cash.
            const Units price = -Units(m_rng.between(5, 150)) * 10 * kWhole;
            c.items.append({u"X01"_s, u"支出-"_s + m_rng.pick(what), std::nullopt, u"1"_s, price, 1});
            c.checkAmt = price;
            c.cash = price;
            return c;
        }
        if (kind == Kind::Advance && m_rng.chance(50)) {
            // A deposit for a banquet: an advance receipt by department "NI".
            const Units price = Units(m_rng.between(1, 6)) * 500 * kWhole;
            c.items.append({u"N01"_s, u"預收訂金"_s, u"NI"_s, u"1"_s, price, 1});
            c.orderAmt = price;
            c.checkAmt = price;
            pay(c, kind);
            return c;
        }

        addSale(c);
        // Comped checks are drawn before markdowns, deductions, service and discount, and return
        // before any of them is applied.
        const bool comped = kind == Kind::Normal && m_rng.permille(5);
        if (kind == Kind::Advance || (kind == Kind::Normal && m_rng.chance(2)))
            c.items.append({u"N02"_s, u"代收停車費"_s, std::nullopt, u"NI"_s, 40 * kWhole, 1});
        c.orderAmt = sum(c.items, false);
        if (comped) {
            // The house pays: every line with a department is marked down in full.
            const QList<Item> lines = c.items;
            for (const Item &it : lines) {
                if (it.isSale() && it.dept && !it.dept->isEmpty())
                    c.items.append({u"M01"_s, u"招待折價"_s, it.dept, u"1"_s, -it.amt(), 1});
            }
            // Each department sale is cancelled by its markdown, so the check comes to whatever
            // non-sale lines remain, often zero.
            c.checkAmt = sum(c.items, false);
            c.cash = c.checkAmt;
            c.remark = u"招待"_s;
            return c;
        }
        if (kind == Kind::Markdown || (kind == Kind::Normal && m_rng.chance(6)))
            addMarkdown(c);
        // Deductions and discounts are taken from what is left after markdowns.
        Units base = sum(c.items, true);
        // Markdown lines are negative and not sales, so they are added here to take them off the
        // sales total.
        for (const Item &it : c.items) {
            if (it.price < 0)
                base += it.amt();
        }
        if (kind == Kind::Deduction || (kind == Kind::Normal && m_rng.chance(5)))
            addDeduction(c, base);
        if (m_rng.chance(35)) {
            // 10 % service, rounded down to half a dollar.
            const Units tenth = sum(c.items, true) / 10;
            // Service is a tenth of the sales, rounded down to a multiple of 0.5. Sales of 1253
            // give 125.3, which becomes 125.0.
            c.service = tenth - tenth % (kWhole / 2);
            c.remark = u"內用"_s;
        }
        if (m_rng.chance(8))
            c.discount = floorToWhole(base / 10);
        // Deductions are already negative lines, so the check amount is every line plus service
        // minus discount.
        c.checkAmt = sum(c.items, false) + c.service - c.discount;
        if (kind == Kind::Void)
            c.delMark = u"X"_s;
        if (kind == Kind::Unsettled) {
            // Unsettled checks have no bill time and no payment.
            c.billTime.clear();
            return c;
        }
        pay(c, kind);
        return c;
    }

    const DemoOptions &m_options;
    Rng &m_rng;
    const Store &m_store;
};

class Writer
{
public:
    // Both inserts are prepared once and rebound for each row.
    explicit Writer(const QSqlDatabase &database) : m_check(database), m_item(database)
    {
        m_check.prepare(u"INSERT INTO OCHECK (CheckNo, OPDate, CheckDate, BillTime, ShiftID, POSID, UserID, "
                        u"CustTotal, OrderAmt, Service, Discount, Tax, DeductAmt, CheckAmt, CashAmt, "
                        u"PayAmt1, PayAmt2, PayAmt3, PayAmt4, PayType, DelMark, CustNo, VIPNo, Remark) "
                        u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        m_item.prepare(
            u"INSERT INTO ORDERI (RefCheckNo, SeqNo, OPDate, ItemID, ItemName, RefKPType, ItemType, "
            u"Price, Qty, Amt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    }

    void write(const Check &c)
    {
        // Values follow the placeholder order of the insert, and CustNo is always the empty text.
        const QVariantList values = {text(c.no),         optionalText(c.opDate),
                                     text(c.checkDate),  text(c.billTime),
                                     text(c.shift),      text(c.pos),
                                     text(c.user),       c.cust,
                                     amount(c.orderAmt), amount(c.service),
                                     amount(c.discount), amount(c.tax),
                                     amount(c.deduct),   amount(c.checkAmt),
                                     amount(c.cash),     amount(c.pay[0]),
                                     amount(c.pay[1]),   amount(c.pay[2]),
                                     amount(c.pay[3]),   text(c.payType),
                                     text(c.delMark),    text(QString()),
                                     text(c.vipNo),      text(c.remark)};
        for (int i = 0; i < values.size(); ++i)
            m_check.bindValue(i, values.at(i));
        exec(m_check);
        ++checks;
        int seq = 0;
        for (const Item &it : c.items) {
            m_item.bindValue(0, text(c.no));
            // Item sequence numbers start at 1 for each check.
            m_item.bindValue(1, ++seq);
            m_item.bindValue(2, optionalText(c.opDate));
            m_item.bindValue(3, text(it.id));
            m_item.bindValue(4, text(it.name));
            m_item.bindValue(5, optionalText(it.dept));
            m_item.bindValue(6, optionalText(it.type));
            m_item.bindValue(7, amount(it.price));
            m_item.bindValue(8, it.qty);
            m_item.bindValue(9, amount(it.amt()));
            exec(m_item);
            ++items;
        }
    }

    // These count the rows inserted and are copied into the summary.
    qint64 checks = 0;
    qint64 items = 0;

private:
    QSqlQuery m_check;
    QSqlQuery m_item;
};

void insertRows(const QSqlDatabase &database, const QString &sql, const QList<QVariantList> &rows)
{
    QSqlQuery query(database);
    if (!query.prepare(sql))
        throw db::DbError(query.lastError().text());
    for (const QVariantList &row : rows) {
        for (int i = 0; i < row.size(); ++i) {
            const QVariant &v = row.at(i);
            // String cells pass through text(), so a null QString, such as the empty password or
            // an unset custApp, is stored as the empty text, not NULL.
            query.bindValue(i, v.typeId() == QMetaType::QString ? text(v.toString()) : v);
        }
        exec(query);
    }
}

void writeReferenceTables(const QSqlDatabase &database, const Store &store, const DemoOptions &options)
{
    QList<QVariantList> shifts;
    for (const ShiftDef &s : store.shifts)
        shifts.append({s.id, s.name, s.timeB, s.timeE});
    // The SR shift is stored after the working shifts.
    shifts.append({store.sr.id, store.sr.name, store.sr.timeB, store.sr.timeE});
    insertRows(database, u"INSERT INTO SHIFT (ShiftID, ShiftName, TimeB, TimeE) VALUES (?, ?, ?, ?)"_s,
               shifts);

    // Departments 7 and 8 are used by items but have no description.
    QList<QVariantList> codes = {{u"KPTYPE"_s, u"1"_s, u"熱炒"_s},    {u"KPTYPE"_s, u"2"_s, u"海鮮"_s},
                                 {u"KPTYPE"_s, u"3"_s, u"湯品"_s},    {u"KPTYPE"_s, u"4"_s, u"主食"_s},
                                 {u"KPTYPE"_s, u"5"_s, u"飲料"_s},    {u"KPTYPE"_s, u"6"_s, u"甜點"_s},
                                 {u"PayType"_s, u"1"_s, u"信用卡"_s}, {u"PayType"_s, u"2"_s, u"悠遊卡"_s},
                                 {u"PayType"_s, u"3"_s, u"禮券"_s},   {u"PayType"_s, u"5"_s, u"簽帳"_s}};
    // Payment type 4 gets a code only where the store uses it.
    if (store.payType4)
        codes.append({u"PayType"_s, u"4"_s, u"行動支付"_s});
    insertRows(database, u"INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES (?, ?, ?)"_s, codes);

    // Every parameter is stamped with the last day at 08:00 as both its update and file date.
    const QString stamp = options.lastDay.toString(u"yyyy/MM/dd"_s) + u" 08:00:00"_s;
    QList<QVariantList> params = {{u"OPDATE"_s, options.lastDay.toString(u"yyyy/MM/dd"_s)},
                                  {u"StoreID"_s, store.name},
                                  {u"StoreViewRate"_s, u"100"_s},
                                  {u"ShiftReportByPOSID"_s, u"N"_s},
                                  {u"CustApp"_s, store.custApp},
                                  // Names the deduction line of the shift report ("會員抵扣").
                                  {u"CustCheckType"_s, u"4"_s}};
    // Signature lines are written for the stores drawn with signatures, about half of them.
    if (store.signatures) {
        params.append({u"Sign0301"_s, u"店長簽核: __________"_s});
        params.append({u"Sign0213"_s, u"交班: ______ 接班: ______ 主管: ______"_s});
    }
    for (QVariantList &p : params)
        p << stamp << stamp;
    insertRows(database,
               u"INSERT INTO xxPARAM (ParamID, ParamValue, UpdDate, FileDate) VALUES (?, ?, ?, ?)"_s, params);

    // The demo user may run the program; cashiers are refused by their group's run flag.
    QList<QVariantList> users = {{u"DEMO"_s, u"示範店長"_s, QString(), u"ADMIN"_s}};
    // Cashier i gets the i-th name, and with at most six cashiers each one has a name.
    for (int i = 0; i < store.cashiers.size(); ++i)
        users.append({store.cashiers.at(i), kCashierNames.at(i), QString(), u"CASHIER"_s});
    insertRows(database, u"INSERT INTO ID_User (UserID, UserName, UserPWD, GrpID) VALUES (?, ?, ?, ?)"_s,
               users);
    insertRows(database,
               u"INSERT INTO ID_Right (GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag) "
               u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
               {{u"ADMIN"_s, u"QN"_s, u"ZELMORA"_s, u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s, u"Y"_s},
                {u"CASHIER"_s, u"QN"_s, u"ZELMORA"_s, u"N"_s, u"N"_s, u"N"_s, u"N"_s, u"Y"_s, u"Y"_s}});

    QList<QVariantList> messages;
    for (const auto &[key, text] : catalogueMessages())
        messages.append({key, text});
    insertRows(database, u"INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)"_s, messages);
}

bool isIndex(const QString &statement)
{
    return statement.startsWith(u"CREATE INDEX"_s, Qt::CaseInsensitive);
}

void syncFile(const QString &path)
{
    QFile file(path);
    // fsync pushes the file to disk before the rename, so the renamed file holds the complete
    // data.
    if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0)
        throw Error(u"無法寫入: "_s + path);
}

} // namespace

bool isDemoDatabase(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    // Each call gets its own connection name, so concurrent calls do not share a Qt connection.
    static std::atomic<int> counter{0};
    const QString name = u"zelmora-demo-check-%1"_s.arg(++counter);
    bool demo = false;
    {
        // The inner scope destroys the query and database handles before removeDatabase, which Qt
        // expects of a connection it removes.
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(path);
        // The file is opened read-only, so checking it does not change it.
        database.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (database.open()) {
            QSqlQuery query(database);
            // A file that is not SQLite, or that has another application id, counts as not a demo
            // database.
            demo = query.exec(u"PRAGMA application_id"_s) && query.next() &&
                   query.value(0).toInt() == kDemoApplicationId;
            query.finish();
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return demo;
}

namespace {

// While the database is built, an interrupt or a termination removes the
// half-built file before the program ends as the signal asks.
class RemoveOnSignal
{
public:
    explicit RemoveOnSignal(const QString &path)
    {
        const QByteArray encoded = QFile::encodeName(path);
        // A path too long for the fixed buffer with its terminator installs no handlers, and the
        // file is then not removed on a signal.
        if (encoded.size() >= qsizetype(sizeof s_path))
            return;
        // The path is copied into static storage because the handler may only read memory it
        // already has.
        std::memcpy(s_path, encoded.constData(), size_t(encoded.size()) + 1);
        struct sigaction action = {};
        action.sa_handler = &RemoveOnSignal::handle;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &action, &m_previous[i]);
        m_installed = true;
    }
    ~RemoveOnSignal()
    {
        if (!m_installed)
            return;
        for (size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &m_previous[i], nullptr);
        // The previous handlers are back before the path is cleared, so a signal arriving
        // afterwards deletes nothing.
        s_path[0] = '\0';
    }
    RemoveOnSignal(const RemoveOnSignal &) = delete;
    RemoveOnSignal &operator=(const RemoveOnSignal &) = delete;

private:
    static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};

    static void handle(int signal)
    {
        // Only async-signal-safe calls here.
        if (s_path[0] != '\0')
            unlink(s_path);
        // Restores the default action and raises the signal again, so the process ends as that
        // signal would have ended it.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

    static inline char s_path[4096] = {};
    std::array<struct sigaction, kSignals.size()> m_previous{};
    bool m_installed = false;
};

} // namespace

DemoSummary writeDemoDatabase(const QString &path, const DemoOptions &options)
{
    // Options are checked before the target is touched, so bad options leave any existing file as
    // it was.
    if (options.days < 1 || options.checksPerDay < 1 || !options.lastDay.isValid())
        throw Error(u"demo database: days and checks per day must be at least 1"_s);
    const QFileInfo target(path);
    // An existing file that is not a demo database is never overwritten.
    if (target.exists() && !isDemoDatabase(path))
        throw Error(path + u" exists and is not a Zelmora demo database; it is left as it is"_s);
    const QDir dir = target.absoluteDir();
    if (!dir.exists())
        throw Error(u"folder does not exist: "_s + dir.path());

    // Build beside the target and rename into place, so that the target is
    // either the old file or the complete new one.
    QTemporaryFile temp(dir.filePath(target.fileName() + u".XXXXXX"_s));
    if (!temp.open())
        throw Error(u"cannot create a file in "_s + dir.path() + u": "_s + temp.errorString());
    // The temporary file is closed at once because SQLite opens it by name. QTemporaryFile still
    // removes it on destruction unless automatic removal is turned off.
    temp.close();
    const QString tempPath = temp.fileName();
    // Declared after temp, so its handlers are removed before the temporary file object is
    // destroyed.
    const RemoveOnSignal removeOnSignal(tempPath);

    DemoSummary summary;
    summary.lastDay = options.lastDay;
    // Seven days ending on the last day start six days before it.
    summary.firstDay = options.lastDay.addDays(-(options.days - 1));
    static std::atomic<int> counter{0};
    const QString name = u"zelmora-demo-%1"_s.arg(++counter);
    try {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(tempPath);
        if (!database.open())
            throw db::DbError(database.lastError().text());
        // The file is private until renamed: no journal or sync is needed while it fills.
        exec(database, u"PRAGMA journal_mode = OFF"_s);
        exec(database, u"PRAGMA synchronous = OFF"_s);
        // A negative cache size counts KiB, so this allows about 64 MiB.
        exec(database, u"PRAGMA cache_size = -65536"_s);
        // This is the id isDemoDatabase looks for before a later run may replace the file.
        exec(database, u"PRAGMA application_id = %1"_s.arg(kDemoApplicationId));

        const QStringList statements = db::schemaStatements();
        if (!database.transaction())
            throw db::DbError(database.lastError().text());
        for (const QString &statement : statements) {
            // Tables are created first and indexes after the rows are in; the schema list holds
            // both.
            if (!isIndex(statement))
                exec(database, statement);
        }
        // One Rng feeds the store and then every day in order, so a seed always gives the same
        // database.
        Rng rng(options.seed);
        const Store store = makeStore(rng);
        writeReferenceTables(database, store, options);
        {
            Writer writer(database);
            Generator generator(options, rng, store);
            for (QDate day = summary.firstDay; day <= summary.lastDay; day = day.addDays(1)) {
                // Only the last day is treated as the current business date, with its open and
                // undated checks.
                for (const Check &check : generator.day(day, day == summary.lastDay))
                    writer.write(check);
            }
            summary.checks = writer.checks;
            summary.items = writer.items;
        }
        // Indexes are built once over the loaded rows, which is faster than keeping them up row by row.
        for (const QString &statement : statements) {
            if (isIndex(statement))
                exec(database, statement);
        }
        if (!database.commit())
            throw db::DbError(database.lastError().text());
        database.close();
    } catch (...) {
        // The connection name is released on failure too, and the temporary file is removed when
        // temp goes out of scope.
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    QSqlDatabase::removeDatabase(name);

    syncFile(tempPath);
    // The file is made owner read-write and read-only for group and others before the rename makes
    // it visible.
    QFile::setPermissions(tempPath,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    std::error_code error;
    // std::filesystem::rename replaces an existing target in one step.
    std::filesystem::rename(QFile::encodeName(tempPath).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), error);
    if (error)
        throw Error(u"cannot rename "_s + tempPath + u" to "_s + path + u": "_s +
                    QString::fromStdString(error.message()));
    // Automatic removal is turned off only after a successful rename, so the renamed file stays.
    temp.setAutoRemove(false);
    return summary;
}

} // namespace zelmora::cli
