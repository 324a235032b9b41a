#include "MonthlyReport.h"

#include "ReportCommon.h"
#include "ReportContext.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Decimal.h"
#include "db/Lookups.h"
#include "output/ProgressMessages.h"
#include "output/ReportTarget.h"
#include "base/AppState.h"
#include "base/Logs.h"

#include <QColor>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace zelmora::reports {

namespace {

const QColor kYellow = output::vbColor(65535);

enum Column { DateColumn = 0, NetColumn = 1, CustomersColumn = 2, AverageColumn = 3, ExpensesColumn = 4 };

const QString kDayTag = u"D"_s;
const QString kTotalTag = u"Total"_s;

// The two sales reports differ only in these.
struct SalesLayout
{
    QString title;
    QString columnTitles;
    QString titleFormat;
    QString rowFormat;
    int fourthColumn;
    bool averageRow;
    bool doneMessage;
    QString logName;
};

const SalesLayout kReportF{.title = u"TM88月報表 (F)"_s,
                           .columnTitles = u"日期|營業淨額|客數|支出;"_s,
                           .titleFormat = u"^900|>1100|>600|>700;"_s,
                           .rowFormat = u"<900|>1100|>600|>700;"_s,
                           .fourthColumn = ExpensesColumn,
                           .averageRow = false,
                           .doneMessage = true,
                           .logName = u"fmZelmora_cmdPrintF_Click"_s};
const SalesLayout kReportH{.title = u"TM88月報表 (H)"_s,
                           .columnTitles = u"日期|營業淨額|客數|客單價;"_s,
                           .titleFormat = u"^900|>1100|>600|>800;"_s,
                           .rowFormat = u"<900|>1100|>600|>800;"_s,
                           .fourthColumn = AverageColumn,
                           .averageRow = true,
                           .doneMessage = false,
                           .logName = u"fmZelmora_cmdPrintH_Click"_s};

void showProgress(const QString &text)
{
    app().start.message = text;
    output::showProgressMessage(ui().progressLine(), app().start.message);
}

// Keeps a long range's window painted and its flood bar moving.
void dayDone(int day, int days, const DayProgress &progress)
{
    ui().progressLine().setFlood(int(qint64(day) * 100 / days));
    ui().processEvents();
    if (progress)
        progress(day, days);
}

int daysOf(const DateRange &range)
{
    return range.end < range.begin ? 0 : int(range.begin.daysTo(range.end)) + 1;
}

bool hasChecks(const QString &days)
{
    return readSum(sqlCheckCount(days), u"Checks"_s) > Decimal(0);
}

// A work-grid number in the amount format; an empty cell stays empty.
QString formatCell(const QString &cell)
{
    return cell.isEmpty() ? QString() : Format(Decimal::fromText(cell));
}

struct MonthDay
{
    Decimal customers;
    Decimal net;
    Decimal average;
    Decimal expenses;
};

// Calls body(first day, day count, days before it) for the range cut into
// runs of at most kDaysPerStatement days, so that a year takes one run.
template <typename Body>
void forEachRun(const QDate &begin, int days, Body body)
{
    for (int done = 0; done < days; done += kDaysPerStatement)
        body(begin.addDays(done), std::min(kDaysPerStatement, days - done), done);
}

// The raw sums of a grouped statement's columns for each of n days from
// first, zero where no row came back. The statement returns only business
// dates equal to one of its day literals, so the date a returned OPDate reads
// as is its day; should a server give one day under two keys, their sums add
// up as that day's own statement would have added them.
QList<QList<Decimal>> sumsByDay(const QString &sql, const QStringList &columns, const QDate &first, int n)
{
    QList<QList<Decimal>> sums(n, QList<Decimal>(columns.size()));
    db::Result rows = db::shared().execute(sql);
    for (; !rows.eof(); rows.next()) {
        const QDate date = db::readDate(rows.field(u"OPDate"_s).text());
        const qint64 day = date.isValid() ? first.daysTo(date) : -1;
        if (day < 0 || day >= n)
            continue;
        for (qsizetype c = 0; c < columns.size(); ++c)
            sums[day][c] += rows.field(columns.at(c)).number();
    }
    rows.close();
    return sums;
}

// Each figure is scaled per day, as the report has always done.
QList<MonthDay> queryMonthDays(const QDate &first, int n)
{
    const QString days = sqlDayList(first, first.addDays(n - 1));
    const auto checks = sumsByDay(sqlMonthCheckSums(days),
                                  {u"CheckCustTotal"_s, u"ServiceAmt"_s, u"DiscountAmt"_s}, first, n);
    const auto items = sumsByDay(sqlMonthItemTotals(days), {u"SumAmt"_s, u"ExpenseAmt"_s}, first, n);
    const auto markdowns = sumsByDay(sqlMonthMarkdownTotals(days), {u"SumAmt"_s}, first, n);

    QList<MonthDay> result;
    result.reserve(n);
    for (int i = 0; i < n; ++i) {
        MonthDay day;
        day.customers = checks[i][0];
        const Decimal service = scaled(checks[i][1]);
        const Decimal discount = scaled(checks[i][2]);
        day.net = scaled(items[i][0]) + service + scaled(markdowns[i][0]) - discount;
        day.average = day.customers.isZero() ? Decimal() : day.net.divRoundHalfUp(day.customers, 2);
        day.expenses = scaled(items[i][1]);
        result.append(day);
    }
    return result;
}

ReportOutcome runSales(const SalesLayout &layout, const DateRange &range, WorkGrid &workGrid,
                       output::ReportTarget &window, const ReportOptions &options)
{
    ReportOutcome outcome;
    ReportRun run(window, options);
    if (!run.admit(outcome, ReportRun::MissingPrinter::Warn))
        return outcome;
    try {
        if (range.end < range.begin) {
            outcome.status = ReportOutcome::Status::Refused;
            outcome.message = u"結束日期比開始日期小, 請檢查"_s;
            showProgress(outcome.message);
            return outcome;
        }

        showProgress(countingMessage());
        bool anyChecks = false;
        if (!fillMonthGrid(range, workGrid, options.progress, &anyChecks))
            outcome.failures.append({u"QryMonthRPT"_s, {}});

        run.startPage(4, u"|;"_s);
        output::ReportPage &page = window.page;
        page.setMarginLeft(400);
        page.setMarginTop(700);
        page.setFontName(u"細明體"_s);
        page.setFontBold(true);
        page.setFontSize(12);
        page.setSpacing(100, 20);

        page.setTextAlign(7);
        page.writeParagraph(layout.title);
        page.setTextAlign(0);

        const QString storeLine = u"店名: "_s + app().suite.storeName;
        page.writeParagraph(storeLine);
        const QString shownBegin = db::displayDate(range.begin);
        const QString shownEnd = db::displayDate(range.end);
        page.writeParagraph(u"期間: "_s + shownBegin);
        page.writeParagraph(u"    - "_s + shownEnd);

        page.setTableSeparators(u"|;"_s);
        window.title = layout.title;

        window.appendMirrorRow(layout.title);
        window.appendMirrorRow(storeLine);
        window.appendMirrorRow(u"期間: "_s + shownBegin + u"-"_s + shownEnd);

        down(page, 200);
        page.setFontBold(false);
        page.setFontSize(10);
        page.setMarginLeft(350);

        page.addTable(layout.titleFormat, QString(), layout.columnTitles, std::nullopt, kYellow);
        window.appendMirrorRow(layout.columnTitles);
        down(page, 10);

        int days = 0;
        Decimal netSum;
        Decimal customerSum;
        for (int r = 1; r < workGrid.rowCount(); ++r) {
            const WorkGrid::Row &row = workGrid.row(r);
            const QString line =
                row.cells.value(DateColumn) + u"|"_s + formatCell(row.cells.value(NetColumn)) + u"|"_s +
                row.cells.value(CustomersColumn) + u"|"_s + row.cells.value(layout.fourthColumn) + u";"_s;
            if (row.tag == kDayTag) {
                down(page, 20);
                page.addTable(layout.rowFormat, layout.columnTitles, line, kYellow, std::nullopt, true);
                window.appendMirrorRow(line);
                const Decimal net = Decimal::fromText(row.cells.value(NetColumn));
                customerSum += Decimal::fromText(row.cells.value(CustomersColumn));
                netSum += net;
                if (!net.isZero())
                    ++days;
            } else if (row.tag == kTotalTag) {
                page.addTable(layout.rowFormat, QString(), line, std::nullopt, kYellow);
                window.appendMirrorRow(line);
            }
        }

        if (layout.averageRow) {
            Decimal averageNet;
            Decimal averageCustomers;
            if (days > 0) {
                averageNet = netSum.divRoundHalfUp(Decimal(days));
                averageCustomers = customerSum.divRoundHalfUp(Decimal(days));
            }
            const Decimal perCustomer =
                averageCustomers.isZero() ? Decimal() : averageNet.divRoundHalfUp(averageCustomers);
            const QString line = u"平均|"_s + Format(averageNet) + u"|"_s + averageCustomers.toPlainString() +
                                 u"|"_s + perCustomer.toPlainString() + u";"_s;
            page.addTable(layout.rowFormat, QString(), line, std::nullopt, kYellow);
            window.appendMirrorRow(line);
        }

        if (layout.doneMessage)
            showProgress(u"資料統計完成"_s);
        outcome.status = anyChecks ? ReportOutcome::Status::Done : ReportOutcome::Status::NoData;
    } catch (...) {
        outcome.status = ReportOutcome::Status::Failed;
        outcome.failures.append({layout.logName, currentErrorInfo()});
        logError(layout.logName);
    }
    return outcome;
}

} // namespace

QString countingMessage()
{
    return u"資料統計中, 請稍候.."_s;
}

namespace {

template <typename Literal>
QString dayList(const QDate &first, const QDate &last, Literal literal)
{
    QStringList literals;
    for (QDate t = first; t <= last; t = t.addDays(1))
        literals.append(literal(t));
    return u"("_s + literals.join(u", "_s) + u")"_s;
}

} // namespace

QString sqlDayList(const QDate &first, const QDate &last)
{
    return dayList(first, last, [](const QDate &t) { return db::sqlDate(t); });
}

QString sqlDayList(const ReportContext &context, const QDate &first, const QDate &last)
{
    return dayList(first, last, [&context](const QDate &t) { return context.sqlDate(t); });
}

QString sqlCheckCount(const QString &days)
{
    return u"SELECT Count(*) as Checks From OCHECK Where OPDate IN "_s + days;
}

QString sqlMonthCheckSums(const QString &days)
{
    return u"SELECT OPDate"_s + u"   , Sum(CustTotal) as CheckCustTotal"_s + u"   , Sum(Service) as ServiceAmt"_s +
           u"   , Sum(Discount) as DiscountAmt"_s + u"   , Count(*) as Checks"_s + u" From OCHECK"_s + u" Where OPDate IN "_s + days +
           u"   AND BillTime <> '' "_s + u" GROUP BY OPDate"_s;
}

// A condition that is NULL leaves the item out of its sum, as it would leave
// it out of a WHERE clause. An item without its check has no business date in
// the list, so the inner join keeps what the day's left join kept; written so,
// SQLite too reads the checks by date first.
QString sqlMonthItemTotals(const QString &days)
{
    return u"SELECT c.OPDate as OPDate"_s + u"   , Sum(CASE WHEN c.BillTime <> '' "_s +
           u"   AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' )"_s +
           u"   AND (i.itemtype is NULL or i.ItemType <> 'NI' ) "_s + u"   AND i.Price >= 0 "_s +
           u" THEN i.Amt END) as SumAmt"_s +
           u"   , Sum(CASE WHEN left(i.ItemName, 2) = '支出' THEN i.Amt END) as ExpenseAmt"_s +
           u"  FROM OCHECK c JOIN ORDERI i "_s + u"    ON i.RefCheckNo = c.CheckNo"_s +
           u" Where c.OPDate IN "_s + days + u" GROUP BY c.OPDate"_s;
}

QString sqlMonthMarkdownTotals(const QString &days)
{
    return u"SELECT OPDate, Sum(Amt) as SumAmt From ORDERI"_s + u" Where OPDate IN "_s + days +
           u"   AND RefCheckNo <> '' "_s + u"   AND Price < 0 "_s + u"   AND RefKPType <> '' "_s +
           u" GROUP BY OPDate"_s;
}

QString sqlCashierDays(const QString &days)
{
    return u" Select OPDate"_s + u"  , Sum(PayAmt1) as PayAmt1"_s + u"  , Sum(PayAmt2) as PayAmt2"_s +
           u"  , Sum(PayAmt3) as PayAmt3"_s + u"  , Sum(PayAmt4) as PayAmt4"_s +
           u"  , Sum(CheckAmt - CashAmt - PayAmt1 - PayAmt2 - PayAmt3 - PayAmt4 ) as OtherAmt"_s +
           u"  , Sum(CheckAmt) as CheckAmt"_s + u" From OCHECK Where OPDate IN "_s + days +
           u"   AND DelMark <> 'X' "_s + u" GROUP BY OPDate"_s;
}

bool fillMonthGrid(const DateRange &range, WorkGrid &workGrid, const DayProgress &progress, bool *anyChecks)
{
    try {
        workGrid.clear();
        workGrid.addRow({QString::number(range.begin.month()) + u"月  "_s, u"營業淨額"_s, u"客數"_s, u"客單價"_s,
                         u"支出"_s});

        const int days = daysOf(range);
        forEachRun(range.begin, days, [&](const QDate &first, int n, int before) {
            if (anyChecks && !*anyChecks)
                *anyChecks = hasChecks(sqlDayList(first, first.addDays(n - 1)));
            const QList<MonthDay> figures = queryMonthDays(first, n);
            for (int i = 0; i < n; ++i) {
                const QDate t = first.addDays(i);
                const MonthDay &day = figures.at(i);
                const QString label = QString::number(t.day()).rightJustified(2, u' ') + u"("_s +
                                      db::chineseWeekday(t) + u")"_s;
                workGrid.addRow({label, day.net.toPlainString(), day.customers.toPlainString(),
                              day.average.toPlainString(), day.expenses.toPlainString()},
                             kDayTag);
                dayDone(before + i + 1, days, progress);
            }
        });
        if (days > 0)
            ui().progressLine().setFlood(0);

        workGrid.addRow({u"總合計"_s, QString(), QString(), QString(), QString()}, kTotalTag);
        const int totalRow = workGrid.rowCount() - 1;
        QStringList &total = workGrid.row(totalRow).cells;
        for (int r = 1; r < totalRow; ++r) {
            const WorkGrid::Row &row = workGrid.row(r);
            if (row.tag != kDayTag)
                continue;
            for (int c = NetColumn; c <= ExpensesColumn; ++c)
                total[c] =
                    (Decimal::fromText(total.at(c)) + Decimal::fromText(row.cells.value(c))).toPlainString();
        }
        const Decimal customers = Decimal::fromText(total.at(CustomersColumn));
        total[AverageColumn] =
            customers <= Decimal(0)
                ? QString()
                : Decimal::fromText(total.at(NetColumn)).divFloor(customers).toPlainString();
        return true;
    } catch (...) {
        logError(u"QryMonthRPT"_s);
        return false;
    }
}

namespace {

ReportOutcome runCashierReport(const DateRange &range, output::ReportTarget &window, const ReportOptions &options)
{
    ReportOutcome outcome;
    ReportRun run(window, options);
    if (!run.admit(outcome, ReportRun::MissingPrinter::Warn))
        return outcome;
    try {
        output::ReportPage &page = window.page;
        const QDate &b = range.begin;
        const QString shownBegin = db::displayDate(b);
        const QString shownEnd = db::displayDate(range.end);
        // A range that starts on the 1st is named by its month, wherever it ends.
        const bool byMonth = b.day() == 1;
        const QString month = QString::number(b.month());
        window.title = byMonth ? u"TM88收銀月報表(P)"_s + month + u"月份"_s
                                  : u"TM88收銀月報表(P)"_s + shownBegin + u" 至 "_s + shownEnd;

        run.startPage(10, u"|;"_s);
        down(page, 200);

        page.setTextAlign(7);
        page.setFontBold(true);
        page.setFontSize(12);
        writeMirrored(window, u"TM88收銀月報表(P)"_s);
        page.setFontSize(9.75);
        page.setFontBold(false);
        writeMirrored(window, byMonth ? u"統計期間: "_s + month + u"月份"_s
                                      : u"統計期間: "_s + shownBegin + u" 至 "_s + shownEnd);

        down(page, 200);
        page.setTextAlign(7);

        const QString format = u"<950|>900|>900|>900;"_s;
        std::array<QString, 4> names;
        if (!db::mainPaymentTypeNames(names[0], names[1], names[2], &names[3]))
            outcome.failures.append({u"fdQN3_getMainPayType"_s, {}});
        const QString header = u"日期|現金|"_s + names[0] + u" |結帳額;"_s;
        page.addTable(format, header, QString(), kYellow);
        window.appendMirrorRow(header);

        Decimal cashSum;
        std::array<Decimal, 4> paySums;
        Decimal otherSum;
        Decimal totalSum;
        const int days = daysOf(range);
        bool anyChecks = false;
        forEachRun(b, days, [&](const QDate &first, int n, int before) {
            const QString dayList = sqlDayList(first, first.addDays(n - 1));
            if (!anyChecks)
                anyChecks = hasChecks(dayList);
            const auto sums = sumsByDay(sqlCashierDays(dayList),
                                        {u"PayAmt1"_s, u"PayAmt2"_s, u"PayAmt3"_s, u"PayAmt4"_s, u"OtherAmt"_s,
                                         u"CheckAmt"_s},
                                        first, n);
            for (int i = 0; i < n; ++i) {
                const QDate t = first.addDays(i);
                std::array<Decimal, 4> pay;
                for (int j = 0; j < 4; ++j)
                    pay[j] = scaled(sums[i][j]);
                const Decimal other = scaled(sums[i][4]);
                const Decimal total = scaled(sums[i][5]);
                // Cash is what the scaled payments leave of the scaled total.
                const Decimal cash = total - pay[0] - pay[1] - pay[2] - pay[3] - other;
                cashSum += cash;
                for (int j = 0; j < 4; ++j)
                    paySums[j] += pay[j];
                otherSum += other;
                totalSum += total;

                const QString line = t.toString(u"MM/dd"_s) + u"("_s + db::chineseWeekday(t) + u")|"_s +
                                     Format(cash) + u"|"_s + Format(pay[0]) + u"|"_s + Format(total) + u";"_s;
                page.addTable(format, header, line, std::nullopt, std::nullopt, true);
                window.appendMirrorRow(line);
                dayDone(before + i + 1, days, options.progress);
            }
        });

        const QString totalLine = u"合計"_s + u"|"_s + Format(cashSum) + u"|"_s + Format(paySums[0]) +
                                  u"|"_s + Format(totalSum) + u";"_s;
        page.addTable(format, header, totalLine, std::nullopt, std::nullopt, true);
        window.appendMirrorRow(totalLine);

        page.writeParagraph(QString());
        page.setFontSize(11);
        page.setTextAlign(3);
        for (int i = 1; i < 4; ++i)
            writeMirrored(window, names[i] + u":"_s + paySums[i].format(u"#,##0"_s));
        writeMirrored(window, u"其它"_s + u":"_s + otherSum.format(u"#,##0"_s));
        outcome.status = anyChecks ? ReportOutcome::Status::Done : ReportOutcome::Status::NoData;
    } catch (...) {
        outcome.status = ReportOutcome::Status::Failed;
        outcome.failures.append({u"fmZelmora_cmdPrintTM88J_Click"_s, currentErrorInfo()});
        logError(u"fmZelmora_cmdPrintTM88J_Click"_s);
    }
    return outcome;
}

} // namespace

ReportOutcome runMonthlyReport(MonthlyKind kind, const DateRange &range, WorkGrid &workGrid,
                               output::ReportTarget &target, const ReportOptions &options)
{
    switch (kind) {
    case MonthlyKind::F:
        return runSales(kReportF, range, workGrid, target, options);
    case MonthlyKind::H:
        return runSales(kReportH, range, workGrid, target, options);
    case MonthlyKind::P:
        break;
    }
    return runCashierReport(range, target, options);
}

} // namespace zelmora::reports
