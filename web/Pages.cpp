/*
 * Builds the web pages as HTML strings. renderPage wraps a body in the frame every page shares:
 * the head, and a header that adds the report links and a sign-out form once a user is signed in.
 * signInBody, indexBody and reportBody build the bodies it wraps. reportAsHtml turns a built
 * report into the markup that reportBody places under its form. Text from users or the database
 * goes through htmlEscape, but body strings and the report section are inserted as given, so their
 * builders must escape their own parts.
 */
#include "Pages.h"

#include "db/Dates.h"
#include "output/ChartPainter.h"
#include "output/Renderers.h"
#include "output/ReportTarget.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace zelmora::web {

// toHtmlEscaped turns &, <, > and the double quote into entities but leaves the single quote; the
// replace adds &#39; so the result is also fit for single-quoted attributes, e.g. O'Neil <x>
// becomes O&#39;Neil &lt;x&gt;.
QString htmlEscape(const QString &text)
{
    return text.toHtmlEscaped().replace(u'\'', u"&#39;"_s);
}

// The title is escaped twice over, once for the tab title and once for the heading; body goes in
// unescaped, so callers must build it from escaped parts.
QByteArray renderPage(const PageFrame &frame, const QString &body)
{
    QString html = u"<!DOCTYPE html>\n<html lang=\"zh-Hant\"><head><meta charset=\"utf-8\">"
                   "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                   "<title>"_s + htmlEscape(frame.title) + u" - Zelmora</title>"
                   "<link rel=\"stylesheet\" href=\"/style.css\"></head><body><header><a class=\"brand\" href=\"/\">Zelmora 報表</a>"_s;
    // An empty user marks the sign-in page, which gets only the brand link; a signed-in page also
    // gets one link per report kind and the sign-out form.
    if (!frame.user.isEmpty()) {
        html += u"<nav>"_s;
        for (const ReportKind &kind : reports::reportKinds())
            html += u"<a href=\"/reports/%1\">%2</a>"_s.arg(kind.id, htmlEscape(kind.title));
        // The token goes into the hidden form_token field as Latin-1 without escaping, so it must
        // hold only characters that need none.
        html += u"</nav><form class=\"signout\" method=\"post\" action=\"/logout\"><span>"_s + htmlEscape(frame.user)
                + u"</span><input type=\"hidden\" name=\"form_token\" value=\""_s
                + QString::fromLatin1(frame.formToken) + u"\"><button type=\"submit\">登出</button></form>"_s;
    }
    html += u"</header><main><h1>"_s + htmlEscape(frame.title) + u"</h1>"_s + body + u"</main></body></html>\n"_s;
    // UTF-8, matching the charset the head declares.
    return html.toUtf8();
}

// The message paragraph appears only when message is non-empty. The user name typed before is put
// back into its field so a failed sign-in keeps it, but the password field is always left blank.
QString signInBody(const QByteArray &formToken, const QString &user, const QString &message)
{
    QString html;
    if (!message.isEmpty())
        html += u"<p class=\"error\" id=\"message\">"_s + htmlEscape(message) + u"</p>"_s;
    html += u"<form class=\"signin\" method=\"post\" action=\"/login\">"
            "<label>帳號<input name=\"user\" autocomplete=\"username\" required maxlength=\"32\" value=\""_s
            + htmlEscape(user)
            + u"\"></label><label>密碼<input name=\"password\" type=\"password\" autocomplete=\"current-password\" "
              "required maxlength=\"1024\"></label><input type=\"hidden\" name=\"form_token\" value=\""_s
            + QString::fromLatin1(formToken) + u"\"><button type=\"submit\">登入</button></form>"_s;
    return html;
}

// One list item per registered report kind, in the order reportKinds() gives them, each linking to
// that report's page.
QString indexBody()
{
    QString html = u"<ul class=\"reports\">"_s;
    for (const ReportKind &kind : reports::reportKinds())
        html += u"<li><a href=\"/reports/%1\">%2</a></li>"_s.arg(kind.id, htmlEscape(kind.title));
    return html + u"</ul>"_s;
}

namespace {

// A text field in the installation's display form (which may be a Republic
// of China year), not the browser's date picker, which shows its own form.
QString dateField(const QString &name, const QString &label, const QDate &date, const QString &typed,
                  const db::DateStyle &dates)
{
    // The placeholder shows today's date in the installation's display style as a pattern to copy.
    // The value is the parsed date, shown again in that style, or the raw typed text when it did
    // not parse, so a wrong entry comes back for correction rather than vanishing.
    return u"<label>%1<input name=\"%2\" required maxlength=\"20\" inputmode=\"numeric\" "
           "placeholder=\"%3\" value=\"%4\"></label>"_s.arg(
               label, name, htmlEscape(db::displayDate(QDate::currentDate(), dates)),
               htmlEscape(date.isValid() ? db::displayDate(date, dates) : typed));
}

// The option marked selected is the one whose value equals chosen, so the store picked before
// stays picked after a query.
QString storeSelect(const ReportKind &kind, const QString &chosen, const StoreField &stores)
{
    QString html = u"<label>門市<select name=\"store\" required>"_s;
    // Captures html by reference; each call appends one escaped option.
    const auto option = [&](const QString &value, const QString &label) {
        html += u"<option value=\"%1\"%2>%3</option>"_s.arg(htmlEscape(value), value == chosen ? u" selected"_s : QString(),
                                                             htmlEscape(label));
    };
    // The chain-wide option (value kAllStores) is offered only when stores.offerAll is set and the
    // report kind has a chain form; offerAll on a kind without one adds the hint below instead.
    if (stores.offerAll && kind.chain.has_value())
        option(kAllStores.toString(), u"全部門市 (連鎖店報表)"_s);
    for (const QString &id : stores.ids)
        option(id, id);
    html += u"</select></label>"_s;
    if (stores.offerAll && !kind.chain.has_value())
        html += u"<p class=\"hint\">此報表一次只能查看一家門市</p>"_s;
    return html;
}

} // namespace

// Ranged kinds get from and to, the others get date, all in ISO form; an invalid date gives an
// empty value, e.g. date= alone. Shift (only for kinds that take one) and store (only when
// non-empty) are percent-encoded, so a store A 1 adds &store=A%201.
QString reportQuery(const ReportKind &kind, const ReportForm &form)
{
    QString query = kind.ranged() ? u"from=%1&to=%2"_s.arg(form.readFrom.toString(Qt::ISODate), form.readTo.toString(Qt::ISODate))
                                : u"date="_s + form.readDate.toString(Qt::ISODate);
    if (kind.takesShift)
        query += u"&shift="_s + QString::fromLatin1(QUrl::toPercentEncoding(form.shift));
    if (!form.store.isEmpty())
        query += u"&store="_s + QString::fromLatin1(QUrl::toPercentEncoding(form.store));
    return query;
}

QString reportBody(const ReportKind &kind, const ReportForm &form, const ReportBody &body)
{
    // Order on the page: the query form, then the error, then the behind list, then download links
    // and the report.
    QString html = u"<form class=\"query\" method=\"get\" action=\"/reports/%1\">"_s.arg(kind.id);
    // The store selector appears only when body.stores is set.
    if (body.stores)
        html += storeSelect(kind, form.store, *body.stores);
    if (kind.ranged()) {
        html += dateField(u"from"_s, u"起日"_s, form.readFrom, form.from, body.dates);
        html += dateField(u"to"_s, u"迄日"_s, form.readTo, form.to, body.dates);
    } else {
        html += dateField(u"date"_s, u"營業日"_s, form.readDate, form.date, body.dates);
    }
    if (kind.takesShift)
        html += u"<label>班別<input name=\"shift\" inputmode=\"numeric\" required maxlength=\"10\" value=\"%1\"></label>"_s
                    .arg(htmlEscape(form.shift));
    html += u"<button type=\"submit\">查詢</button></form>"_s;
    // Each of the three blocks below is shown only when it has content.
    if (!body.message.isEmpty())
        html += u"<p class=\"error\" id=\"message\">"_s + htmlEscape(body.message) + u"</p>"_s;
    if (!body.behind.isEmpty()) {
        html += u"<ul class=\"behind\" id=\"behind\">"_s;
        for (const QString &line : body.behind)
            html += u"<li>"_s + htmlEscape(line) + u"</li>"_s;
        html += u"</ul>"_s;
    }
    if (!body.report.isEmpty()) {
        html += u"<p class=\"downloads\">下載："_s;
        // The download links carry the same query as the page, so each file holds the report the
        // page shows.
        const QString query = reportQuery(kind, form);
        for (const QString &format : body.formats)
            html += u"<a href=\"/reports/%1.%2?%3\">%4</a>"_s.arg(kind.id, format, htmlEscape(query), format.toUpper());
        // body.report goes in unescaped; it is the output of reportAsHtml.
        html += u"</p><section class=\"report\" id=\"report\">"_s + body.report + u"</section>"_s;
    }
    return html;
}

namespace {

// Amount, Count and Share cells, and any cell in a right-aligned column, get class n, which the
// style sheet right-aligns with tabular digits. Figures show their shown text; other cells show
// label when it is non-empty, else shown. Text is trimmed before escaping.
QString cellHtml(const QString &tag, const output::Cell &cell, output::Align align)
{
    const bool figure = cell.kind == output::Cell::Kind::Amount || cell.kind == output::Cell::Kind::Count
                        || cell.kind == output::Cell::Kind::Share;
    const QString open = figure || align == output::Align::Right ? u"<%1 class=\"n\">"_s.arg(tag) : u"<%1>"_s.arg(tag);
    // A name as the store configured it, not as the receipt's column cuts it.
    const QString &text = figure || cell.label.isEmpty() ? cell.shown : cell.label;
    return open + htmlEscape(text.trimmed()) + u"</"_s + tag + u'>';
}

QString rowsHtml(const QList<QList<output::Cell>> &rows, const QList<output::Column> &columns)
{
    QString html;
    for (const QList<output::Cell> &row : rows) {
        html += u"<tr>"_s;
        // A row with more cells than columns gives the extra cells left alignment.
        for (qsizetype i = 0; i < row.size(); ++i)
            html += cellHtml(u"td"_s, row.at(i), i < columns.size() ? columns.at(i).align : output::Align::Left);
        html += u"</tr>"_s;
    }
    return html;
}

// Visitor for the report's element variant: each overload appends the element's markup to the
// referenced string.
struct ElementHtml
{
    QString &html;

    void operator()(const output::TextLine &line) const
    {
        // The page shows what the CSV holds: a print time or a note is not part of it.
        if (!line.exported || line.text.trimmed().isEmpty())
            return;
        html += (line.style.bold ? u"<p class=\"line b\">"_s : u"<p class=\"line\">"_s) + htmlEscape(line.text.trimmed())
                + u"</p>"_s;
    }
    void operator()(const output::ExportRow &row) const
    {
        QStringList cells = row.cells;
        // Trailing blank cells are dropped first. If one cell is left, the row becomes a plain
        // line; if more are left, a one-row table; if none, nothing. E.g. Total, "", "  " leaves
        // one cell and becomes a paragraph.
        while (!cells.isEmpty() && cells.last().trimmed().isEmpty())
            cells.removeLast();
        if (cells.size() == 1) {
            html += u"<p class=\"line\">"_s + htmlEscape(cells.first().trimmed()) + u"</p>"_s;
        } else if (!cells.isEmpty()) {
            html += u"<table><tbody><tr>"_s;
            for (const QString &cell : std::as_const(cells))
                html += u"<td>"_s + htmlEscape(cell.trimmed()) + u"</td>"_s;
            html += u"</tr></tbody></table>"_s;
        }
    }
    void operator()(const output::Table &table) const
    {
        html += u"<table>"_s;
        // Header cells use the column label, or the name when the label is empty, aligned by
        // headerAlign when set, else by the column's align.
        if (table.header) {
            html += u"<thead><tr>"_s;
            for (const output::Column &column : table.columns)
                html += cellHtml(u"th"_s, output::Cell::text(column.label.isEmpty() ? column.name : column.label),
                                column.headerAlign.value_or(column.align));
            html += u"</tr></thead>"_s;
        }
        html += u"<tbody>"_s + rowsHtml(table.rows, table.columns) + u"</tbody>"_s;
        // A tfoot is written only when the table has totals.
        if (!table.totals.isEmpty())
            html += u"<tfoot>"_s + rowsHtml(table.totals, table.columns) + u"</tfoot>"_s;
        html += u"</table>"_s;
    }
    void operator()(const output::Chart &chart) const
    {
        const QByteArray svg = output::chartSvg(chart);
        // Without its XML prolog, inline in the page.
        if (const qsizetype start = svg.indexOf("<svg"); start >= 0)
            html += u"<figure class=\"chart\">"_s + QString::fromUtf8(svg.mid(start)) + u"</figure>"_s;
    }
    // Element kinds without an overload above add nothing.
    void operator()(const auto &) const {}
};

} // namespace

// Without export columns the page shows the receipt text of target.page, escaped inside a pre
// block. With them, each element is rendered in model order.
QString reportAsHtml(const output::ReportTarget &target)
{
    if (!target.model.exportColumns)
        return u"<pre>"_s + htmlEscape(output::receiptText(target.page)) + u"</pre>"_s;
    QString html;
    for (const output::Element &element : target.model.elements)
        std::visit(ElementHtml{html}, element);
    return html;
}

QByteArray styleSheet()
{
    // The nav has order 3 and full width, so on narrow screens it wraps below the brand and
    // sign-out; the media query at 48rem puts it back inline. Class n gives right-aligned figures.
    return R"(*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%}
body{margin:0;font-family:"Noto Sans CJK TC","Noto Sans TC","PingFang TC","Microsoft JhengHei",sans-serif;color:#1d2327;background:#f4f5f7;line-height:1.5}
header{background:#22313f;color:#fff;padding:.5rem .75rem;display:flex;flex-wrap:wrap;gap:.25rem .75rem;align-items:center}
header a{color:#fff;text-decoration:none}
.brand{font-weight:bold;margin-right:auto}
nav{display:flex;flex-wrap:wrap;gap:.25rem .75rem;order:3;width:100%}
nav a{padding:.25rem 0;border-bottom:2px solid transparent}
nav a:hover{border-color:#8fb3d9}
.signout{display:flex;gap:.5rem;align-items:center;margin:0}
.signout button{background:transparent;color:#fff;border:1px solid #8fb3d9;padding:.2rem .6rem}
main{max-width:60rem;margin:0 auto;padding:1rem .75rem}
h1{font-size:1.3rem;margin:.25rem 0 1rem}
form.signin,form.query{display:flex;flex-wrap:wrap;gap:.75rem;align-items:flex-end;background:#fff;padding:1rem;border-radius:6px;box-shadow:0 1px 2px rgba(0,0,0,.08)}
form.signin{flex-direction:column;align-items:stretch;max-width:22rem}
label{display:flex;flex-direction:column;font-size:.9rem;gap:.2rem;min-width:0}
input{font:inherit;padding:.45rem .5rem;border:1px solid #b7bec6;border-radius:4px;max-width:100%}
button{font:inherit;padding:.45rem 1rem;border:0;border-radius:4px;background:#2f6fb0;color:#fff;cursor:pointer}
.error{color:#9b1c1c;background:#fdecec;border-left:4px solid #c53030;padding:.5rem .75rem}
.behind{color:#7a4b00;background:#fff6e0;border-left:4px solid #d69e2e;padding:.5rem .75rem .5rem 1.75rem;margin:.75rem 0}
.hint{margin:0;font-size:.85rem;color:#4a5561;align-self:center}
select{font:inherit;padding:.4rem .5rem;border:1px solid #b7bec6;border-radius:4px;max-width:100%;background:#fff}
.downloads{display:flex;flex-wrap:wrap;gap:.5rem;align-items:center}
.downloads a{padding:.15rem .5rem;border:1px solid #2f6fb0;border-radius:4px;color:#2f6fb0;text-decoration:none;font-size:.85rem}
.report{background:#fff;padding:.75rem;border-radius:6px;box-shadow:0 1px 2px rgba(0,0,0,.08);overflow-wrap:anywhere}
.report .line{margin:.2rem 0;white-space:pre-wrap}
table{border-collapse:collapse;width:100%;max-width:36rem;margin:.5rem 0}
td,th{padding:.2rem .4rem;border-bottom:1px solid #e3e6ea;overflow-wrap:anywhere;text-align:left}
th{font-weight:normal;color:#4a5561;border-bottom-color:#b7bec6}
tfoot td{font-weight:bold;background:#f4f5f7}
.report .line.b{font-weight:bold}
td.n,th.n{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
.chart{margin:.75rem 0 0}
.chart svg{display:block;width:100%;max-width:36rem;height:auto}
pre{margin:0;white-space:pre-wrap;overflow-wrap:anywhere;font-family:"Noto Sans Mono CJK TC",monospace;font-size:min(3.2vw,.95rem)}
ul.reports{list-style:none;padding:0;display:grid;gap:.5rem}
ul.reports a{display:block;background:#fff;padding:.75rem 1rem;border-radius:6px;text-decoration:none;color:#22313f;box-shadow:0 1px 2px rgba(0,0,0,.08)}
@media (min-width:48rem){nav{order:0;width:auto}}
)";
}

} // namespace zelmora::web
