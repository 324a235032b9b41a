#pragma once

#include "db/Dates.h"
#include "reports/ReportRegistry.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>


namespace zelmora::output {
class ReportTarget;
}

namespace zelmora::web {

using reports::ReportKind;

/// What a report page's form holds, as typed, and the dates read from it.
struct ReportForm
{
    QString date, shift, from, to;
    /// On a central database: a store id, or "all" for the chain's report.
    QString store;
    QDate readDate, readFrom, readTo;
};

/// The store field of a central database's report pages: the signed-in
/// user's stores, and whether "all" (the chain's report over them) is offered.
struct StoreField
{
    QStringList ids;
    bool offerAll = false;
};

/// The store field's value for the chain's report over the user's stores.
inline constexpr QStringView kAllStores = u"all";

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
/// The report's form (with the store field on a central database), an error
/// above it, the lines that name stores behind, and the report below it.
struct ReportBody
{
    QString message;
    QString report;
    QStringList formats;
    std::optional<StoreField> stores;
    QStringList behind;
    /// How the form shows its dates.
    db::DateStyle dates;
};
QString reportBody(const ReportKind &kind, const ReportForm &form, const ReportBody &body);
/// A built report as a page shows it: what its CSV holds (the exported lines,
/// the tables with their column names, typed cells) and its chart as inline
/// SVG, which needs no script and no inline style; a report without a CSV
/// as its receipt text.
QString reportAsHtml(const output::ReportTarget &target);
/// The query of a report's address: date, shift or from and to, ISO dates,
/// and the store.
QString reportQuery(const ReportKind &kind, const ReportForm &form);

/// The style sheet, served at /style.css.
QByteArray styleSheet();


} // namespace zelmora::web
