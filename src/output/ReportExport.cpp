#include "ReportExport.h"

#include "ReportModel.h"
#include "ReportTarget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

struct GridRows
{
    MirrorGrid &grid;

    void operator()(const TextLine &line) const
    {
        if (line.exported)
            grid.appendRow(line.text.isEmpty() ? QStringList() : QStringList{line.text});
    }
    void operator()(const ExportRow &row) const { grid.appendRow(row.cells); }
    void operator()(const Table &table) const
    {
        if (table.header) {
            QStringList names;
            for (const Column &c : table.columns)
                names.append(c.name);
            grid.appendRow(names);
        }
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

QJsonValue jsonCell(const Cell &cell)
{
    switch (cell.kind) {
    case Cell::Kind::Text:
        return cell.shown;
    case Cell::Kind::Amount:
    case Cell::Kind::Share:
        return cell.value.toPlainString();
    case Cell::Kind::Count:
        return double(cell.value.units() / Decimal::kUnit);
    case Cell::Kind::Empty:
        break;
    }
    return QJsonValue::Null;
}

QJsonObject jsonTable(const Table &table)
{
    QJsonArray columns;
    for (const Column &c : table.columns)
        columns.append(c.name);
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
    grid.setColumnCount(model.exportColumns.value_or(0));
    for (const Element &element : model.elements)
        std::visit(GridRows{grid}, element);
    return grid;
}

QByteArray toJson(const ReportModel &model)
{
    QJsonObject dates;
    for (const auto &[role, date] : model.dates)
        dates.insert(role, date.toString(u"yyyy/MM/dd"_s));
    QJsonArray figures;
    QJsonArray tables;
    for (const Element &element : model.elements) {
        if (const auto *line = std::get_if<TextLine>(&element); line && line->amount)
            figures.append(QJsonObject{{u"label"_s, line->label}, {u"amount"_s, line->amount->toPlainString()}});
        else if (const auto *table = std::get_if<Table>(&element))
            tables.append(jsonTable(*table));
    }
    const QJsonObject root{{u"report"_s, model.kind},
                           {u"title"_s, model.title},
                           {u"dates"_s, dates},
                           {u"figures"_s, figures},
                           {u"tables"_s, tables}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace zelmora::output
