/*
 * Turns a report model into its two data exports: rows of text for the CSV and an indented JSON
 * document. exportGrid walks the elements with the GridRows visitor, which appends rows to one
 * shared MirrorGrid. toJson walks the same elements again. It collects figures from text lines and
 * from in-text figures, and builds each table through jsonTable and jsonCell. Both only read the
 * model and keep the order of its elements.
 */
#include "ReportExport.h"

#include "ReportModel.h"
#include "ReportTarget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

// The shape of the JSON; raised when a key or a type changes.
constexpr int kJsonVersion = 2;
// Year first, so that the stored texts sort as the dates do; used for the report's dates and for a
// day cell's date.
const QString kStoredDate = u"yyyy/MM/dd"_s;

// Visitor that appends an element's CSV rows to the grid it refers to; spaces, rules, margins,
// signatures, charts and in-text figures fall to the generic overload and add nothing.
struct GridRows
{
    MirrorGrid &grid;

    void operator()(const TextLine &line) const
    {
        // Only exported lines appear, and an empty text gives a row with no cells rather than one
        // empty cell.
        if (line.exported)
            grid.appendRow(line.text.isEmpty() ? QStringList() : QStringList{line.text});
    }
    // An ExportRow with no cells is the empty row between sections.
    void operator()(const ExportRow &row) const { grid.appendRow(row.cells); }
    void operator()(const Table &table) const
    {
        if (table.header) {
            QStringList names;
            for (const Column &c : table.columns)
                names.append(c.name);
            grid.appendRow(names);
        }
        // Totals follow the body rows in the same form, with nothing marking where they start.
        for (const QList<QList<Cell>> *rows : {&table.rows, &table.totals}) {
            for (const QList<Cell> &row : *rows) {
                QStringList cells;
                for (const Cell &cell : row)
                    cells.append(cell.shown);
                grid.appendRow(cells);
            }
        }
    }
    void operator()(const auto &) const {}
};

// Counts as JSON numbers; amounts and shares as exact decimal texts, which
// a double would not keep.
QJsonValue jsonValue(Cell::Kind kind, const Decimal &value)
{
    // A count goes through its plain decimal text into a double, so the JSON shows it as a number
    // rather than a string.
    if (kind == Cell::Kind::Count)
        return value.toPlainString().toDouble();
    return value.toPlainString();
}

QJsonValue jsonCell(const Cell &cell)
{
    switch (cell.kind) {
    case Cell::Kind::Text:
        return cell.label;
    case Cell::Kind::Day:
        // A day cell becomes an object that keeps its label beside the date in the stored form.
        return QJsonObject{{u"label"_s, cell.label}, {u"date"_s, cell.day.toString(kStoredDate)}};
    case Cell::Kind::Amount:
    case Cell::Kind::Count:
    case Cell::Kind::Share:
        return jsonValue(cell.kind, cell.value);
    case Cell::Kind::Empty:
        break;
    }
    // Empty cells end up here as JSON null.
    return QJsonValue::Null;
}

QString figureKey(Cell::Kind kind)
{
    // Text, Day and Empty kinds also fall to "amount"; only Count and Share get their own key.
    return kind == Cell::Kind::Count ? u"count"_s : kind == Cell::Kind::Share ? u"share"_s : u"amount"_s;
}

QJsonObject jsonFigure(const Figure &figure)
{
    return {{u"label"_s, figure.label}, {figureKey(figure.kind), jsonValue(figure.kind, figure.value)}};
}

QJsonObject jsonTable(const Table &table)
{
    QJsonArray columns;
    // The label programs read wins over the printed name, which may be padded; an empty label
    // falls back to the name.
    for (const Column &c : table.columns)
        columns.append(c.label.isEmpty() ? c.name : c.label);
    const auto jsonRows = [](const QList<QList<Cell>> &rows) {
        QJsonArray array;
        for (const QList<Cell> &row : rows) {
            QJsonArray cells;
            for (const Cell &cell : row)
                cells.append(jsonCell(cell));
            array.append(cells);
        }
        return array;
    };
    return {{u"name"_s, table.name},
            {u"columns"_s, columns},
            {u"rows"_s, jsonRows(table.rows)},
            {u"totals"_s, jsonRows(table.totals)}};
}

} // namespace

MirrorGrid exportGrid(const ReportModel &model)
{
    MirrorGrid grid;
    // A model without a CSV has no exportColumns and sets the column count to 0.
    grid.setColumnCount(model.exportColumns.value_or(0));
    for (const Element &element : model.elements)
        std::visit(GridRows{grid}, element);
    return grid;
}

QByteArray toJson(const ReportModel &model)
{
    QJsonObject dates;
    for (const auto &[role, date] : model.dates)
        dates.insert(role, date.toString(kStoredDate));
    QJsonArray figures;
    QJsonArray tables;
    for (const Element &element : model.elements) {
        // A text line without a figure, and every other kind but FigureInText and Table, adds
        // nothing here; figures keep the element order.
        if (const auto *line = std::get_if<TextLine>(&element); line && line->figure)
            figures.append(jsonFigure(*line->figure));
        else if (const auto *inText = std::get_if<FigureInText>(&element))
            figures.append(jsonFigure(inText->figure));
        else if (const auto *table = std::get_if<Table>(&element))
            tables.append(jsonTable(*table));
    }
    const QJsonObject root{{u"version"_s, kJsonVersion},
                           {u"report"_s, model.kind},
                           {u"title"_s, model.title},
                           {u"dates"_s, dates},
                           {u"figures"_s, figures},
                           {u"tables"_s, tables}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace zelmora::output
