#include "BatchSession.h"
#include "Commands.h"

#include "audit/SalesAudit.h"
#include "db/Connection.h"
#include "output/ReportTarget.h"
#include "reports/ReportCommon.h"
#include "base/Error.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

// Amounts leave the program under the view rate, as every report shows them.
QString amountText(const audit::Finding &finding)
{
    return finding.isAmount ? reports::Format(reports::scaled(finding.amount)) : u"-"_s;
}

QStringList cells(const audit::Finding &finding)
{
    return {u"rule %1"_s.arg(finding.rule), finding.table, finding.key,
            finding.businessDate.isEmpty() ? u"(none)"_s : finding.businessDate, amountText(finding), finding.note};
}

QString summaryLine(const QDate &from, const QDate &to, const QList<audit::Finding> &findings)
{
    const audit::AuditTotals totals = audit::totalsOf(findings);
    Decimal amount;
    for (const audit::Finding &f : findings) {
        if (f.isAmount) {
            const Decimal shown = reports::scaled(f.amount);
            amount += shown < Decimal() ? -shown : shown;
        }
    }
    QStringList perRule;
    for (int rule = 1; rule <= audit::kRuleCount; ++rule)
        perRule.append(u"rule %1: %2"_s.arg(rule).arg(totals.perRule[rule]));
    return u"verify %1 to %2: %3 (%4); %5 checks and %6 items involved, amount %7"_s.arg(
        from.toString(u"yyyy/MM/dd"_s), to.toString(u"yyyy/MM/dd"_s),
        totals.findings == 0 ? u"no findings"_s
                             : totals.findings == 1 ? u"1 finding"_s : u"%1 findings"_s.arg(totals.findings),
        perRule.join(u", "_s), QString::number(totals.checks), QString::number(totals.items),
        reports::Format(amount));
}

QString textOf(const QList<audit::Finding> &findings, const QString &summary)
{
    QString text;
    for (const audit::Finding &f : findings)
        text += cells(f).join(u"  "_s) + u"\n"_s;
    return text + summary + u"\n"_s;
}

output::MirrorGrid gridOf(const QList<audit::Finding> &findings, const QString &summary)
{
    output::MirrorGrid grid;
    grid.setColumnCount(6);
    grid.appendRow({u"rule"_s, u"table"_s, u"key"_s, u"business date"_s, u"amount"_s, u"finding"_s});
    for (const audit::Finding &f : findings)
        grid.appendRow(cells(f));
    grid.appendRow({summary});
    return grid;
}

} // namespace

int runVerify(const BatchArgs &args)
{
    // The parser has checked both dates and their order.
    const QDate from = QDate::fromString(normaliseDateArg(args.from), u"yyyy/MM/dd"_s);
    const QDate to = QDate::fromString(normaliseDateArg(args.to), u"yyyy/MM/dd"_s);

    BatchSession session;
    if (const int status = session.start(args, BatchSession::Access::ReadOnly))
        return status;
    const QDate businessDate = session.businessDate();
    if (!businessDate.isValid()) {
        printError(u"verify: the suite's business date (parameter OPDATE) is not a date"_s);
        return 1;
    }

    QList<audit::Finding> findings;
    try {
        findings = audit::auditSales(db::shared(), from, to, businessDate);
    } catch (...) {
        printError(u"verify: "_s + currentErrorInfo().text);
        return 1;
    }

    const QString summary = summaryLine(from, to, findings);
    QString error;
    if (!args.csv.isEmpty() && !output::saveCsv(gridOf(findings, summary), args.csv, &error)) {
        printError(u"cannot write %1: %2"_s.arg(args.csv, error));
        return 1;
    }
    const QString text = textOf(findings, summary);
    if (!args.text.isEmpty() && !writeTextFile(args.text, text, &error)) {
        printError(u"cannot write %1: %2"_s.arg(args.text, error));
        return 1;
    }
    if (args.csv.isEmpty() && args.text.isEmpty()) {
        const QByteArray bytes = text.toUtf8();
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
            || std::fflush(stdout) != 0) {
            printError(u"cannot write to standard output"_s);
            return 1;
        }
    }
    return findings.isEmpty() ? 0 : kExitFound;
}

} // namespace zelmora::cli
