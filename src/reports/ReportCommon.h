#pragma once

#include "db/Decimal.h"

#include <QString>

namespace zelmora::output {
class ReportPage;
class ReportTarget;
} // namespace zelmora::output

namespace zelmora::reports {

/// View-rate scaling of an amount read from the database, with the main
/// window's settings: floor(rate × x), or to tenths in one-decimal mode.
Decimal scaled(const Decimal &x);

/// An amount in the amount format amountFormat.
QString Format(const Decimal &x);
/// Format(x) filled with blanks on the right to n code-page bytes.
QString pad(const Decimal &x, int n);

/// Runs a statement on the shared connection and reads one sum from its first
/// row: NULL, and a statement without rows, read as 0.
Decimal readSum(const QString &sql, const QString &column);

/// Statements the daily summary and the monthly reports share, for one date
/// (a SQL date literal). Sale items of the date's settled checks:
QString sqlDepartmentTotal(const QString &date);
/// Negative-price items of the date that carry a department:
QString sqlMarkdownTotal(const QString &date);
/// Items whose name begins with "支出" on checks of the date, whatever their state:
QString sqlExpenses(const QString &date);

/// The program's title, for the caption of the reports' message boxes.
QString programTitle();

/// Page conventions the reports share.
void down(output::ReportPage &page, int twips);
/// A horizontal rule of the given width at the current position.
void rule(output::ReportPage &page, int width);
/// Writes a paragraph and mirrors it.
void writeMirrored(output::ReportTarget &window, const QString &line);

} // namespace zelmora::reports
