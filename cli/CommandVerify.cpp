/*
 * Runs the verify command: it audits the sales of a date range, then writes every finding and a
 * summary line as text, as CSV, or both. Findings come from audit::auditSales on the session's
 * database, and amounts are converted with the report context's view rate before they are shown.
 * Each output becomes a PlannedOutput whose writer is a lambda holding its own copy of the
 * content, and writePlannedOutputs runs them. The exit status is 0 with no findings and kExitFound
 * when there is at least one, once the outputs are written.
 */
#include "BatchSession.h"
#include "Commands.h"
#include "OutputTargets.h"

#include "audit/SalesAudit.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "output/OutputFile.h"
#include "output/ReportTarget.h"
#include "base/Error.h"


using namespace Qt::StringLiterals;

namespace zelmora::cli {

namespace {

// Amounts leave the program under the view rate, as every report shows them.
QString amountText(const reports::ReportContext &context, const audit::Finding &finding)
{
    // Findings that are not amounts show a dash in the amount column.
    return finding.isAmount ? context.amount(context.scaled(finding.amount)) : u"-"_s;
}

QStringList cells(const reports::ReportContext &context, const audit::Finding &finding)
{
    return {u"rule %1"_s.arg(finding.rule), finding.table, finding.key,
            finding.businessDate.isEmpty() ? u"(none)"_s : finding.businessDate, amountText(context, finding),
            finding.note};
}

QString summaryLine(const reports::ReportContext &context, const QDate &from, const QDate &to,
                    const QList<audit::Finding> &findings)
{
    const audit::AuditTotals totals = audit::totalsOf(findings);
    // The summary amount adds the absolute value of each scaled amount, so a shortfall of 5 and an
    // excess of 5 total 10 instead of cancelling.
    Decimal amount;
    for (const audit::Finding &f : findings) {
        if (f.isAmount) {
            const Decimal shown = context.scaled(f.amount);
            amount += shown < Decimal() ? -shown : shown;
        }
    }
    QStringList perRule;
    for (int rule = 1; rule <= audit::kRuleCount; ++rule)
        perRule.append(u"rule %1: %2"_s.arg(rule).arg(totals.perRule[rule]));
    // Zero findings read "no findings", one reads "1 finding" and three read "3 findings".
    return u"verify %1 to %2: %3 (%4); %5 checks and %6 items involved, amount %7"_s.arg(
        from.toString(u"yyyy/MM/dd"_s), to.toString(u"yyyy/MM/dd"_s),
        totals.findings == 0 ? u"no findings"_s
                             : totals.findings == 1 ? u"1 finding"_s : u"%1 findings"_s.arg(totals.findings),
        perRule.join(u", "_s), QString::number(totals.checks), QString::number(totals.items),
        context.amount(amount));
}

QString textOf(const reports::ReportContext &context, const QList<audit::Finding> &findings, const QString &summary)
{
    QString text;
    for (const audit::Finding &f : findings)
        text += cells(context, f).join(u"  "_s) + u"\n"_s;
    return text + summary + u"\n"_s;
}

output::MirrorGrid gridOf(const reports::ReportContext &context, const QList<audit::Finding> &findings,
                          const QString &summary)
{
    output::MirrorGrid grid;
    grid.setColumnCount(6);
    grid.appendRow({u"rule"_s, u"table"_s, u"key"_s, u"business date"_s, u"amount"_s, u"finding"_s});
    for (const audit::Finding &f : findings)
        grid.appendRow(cells(context, f));
    // The summary is a one-cell row under the six-column table.
    grid.appendRow({summary});
    return grid;
}

} // namespace

int runVerify(const BatchArgs &args)
{
    // The parser has checked both dates and their order.
    const QDate from = db::readDate(args.from);
    // Both dates are read before the session starts, so the range is fixed ahead of any database
    // work.
    const QDate to = db::readDate(args.to);

    BatchSession session;
    if (const int status = session.start(args))
        return status;

    QList<audit::Finding> findings;
    try {
        findings = audit::auditSales(session.reportContext().db(), from, to, session.businessDate());
    } catch (...) {
        printError(u"verify: "_s + currentErrorInfo().text);
        return 1;
    }

    const reports::ReportContext &context = session.reportContext();
    const QString summary = summaryLine(context, from, to, findings);
    const QString text = textOf(context, findings, summary);
    const QString proposed = u"verify-%1-%2"_s.arg(from.toString(u"yyyyMMdd"_s), to.toString(u"yyyyMMdd"_s));
    QList<PlannedOutput> outputs;
    if (!args.csv.isEmpty()) {
        const QString csv = outputFile(args.csv, proposed, u".csv"_s);
        const output::MirrorGrid grid = gridOf(context, findings, summary);
        outputs.append({u"--csv"_s, csv, csv, u"cannot write "_s + csv,
                        [grid, csv](QString *error) { return output::saveCsv(grid, csv, error); }});
    }
    // Text is written when --text is given, and also when no --csv was asked for; in that case it
    // goes to standard output, named "-".
    if (!args.text.isEmpty() || outputs.isEmpty()) {
        const QString file = args.text.isEmpty() ? u"-"_s : outputFile(args.text, proposed, u".txt"_s);
        outputs.append({args.text.isEmpty() ? QString() : u"--text"_s, file,
                        file == u"-"_s ? u"standard output"_s : file,
                        file == u"-"_s ? u"cannot write to standard output"_s : u"cannot write "_s + file,
                        [text, file](QString *error) { return output::writeOutputFile(file, text.toUtf8(), error); }});
    }
    if (const int status = writePlannedOutputs(outputs))
        return status;
    // Findings turn into kExitFound only after every planned output has succeeded.
    return findings.isEmpty() ? 0 : kExitFound;
}

} // namespace zelmora::cli
