#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace zelmora::web {

/// A report the server offers: its address under /reports/, its title and
/// what its form asks for.
struct ReportKind
{
    QString name;
    QString title;
    bool ranged = false;    ///< from and to instead of one date
    bool hasShift = false;
    bool hasCsv = true;     ///< the shift report has no table rows
    bool hasChart = false;  ///< shown under the tables as inline SVG
};
const QList<ReportKind> &reportKinds();
const ReportKind *findReportKind(const QString &name);

/// What a report page's form holds, as typed, and the dates read from it.
struct ReportForm
{
    QString date, shift, from, to;
    QDate readDate, readFrom, readTo;
};

/// The parts of every page: the signed-in user (empty on the sign-in page)
/// and the anti-forgery token of the sign-out form.
struct PageFrame
{
    QString title;
    QString user;
    QByteArray formToken;
};

QString htmlEscape(const QString &text);
QByteArray renderPage(const PageFrame &frame, const QString &body);

QString signInBody(const QByteArray &formToken, const QString &user, const QString &message);
QString indexBody();
/// The report's form, an error or notice above it, and the report below it.
QString reportBody(const ReportKind &kind, const ReportForm &form, const QString &message,
                   const QString &report, const QStringList &formats);
/// The report's tables as the CSV holds them: lines of one cell as text, rows of several as table rows.
QString csvAsHtml(const QByteArray &csv);
/// Receipt text as preformatted text.
QString textAsHtml(const QByteArray &text);
/// The batch program's chart SVG inline, without its XML prolog: drawn by the
/// browser, no script and no inline style, so the page's policy still holds.
QString chartAsHtml(const QByteArray &svg);
/// The query of a report's address: date, shift or from and to, ISO dates.
QString reportQuery(const ReportKind &kind, const ReportForm &form);

/// The style sheet, served at /style.css.
QByteArray styleSheet();

/// Splits CSV text (a byte-order mark, quotes doubled inside quoted fields, CR LF) into rows of cells.
QList<QStringList> parseCsv(const QByteArray &csv);

} // namespace zelmora::web
