/*
 * Implements ModelBuilder, which appends elements to the model it refers to. Each text-bearing
 * element copies the builder's current style at the moment of the call. The variants build on each
 * other: note adds a line, then clears exported on the last element, and plainLine adds a note,
 * then sets plainLine. figureNote and plainFigure do the same over figure, so each relies on its
 * own element being the last one.
 */
#include "ReportModel.h"

namespace zelmora::output {

void ModelBuilder::line(const QString &text)
{
    TextLine line;
    line.text = text;
    line.style = style;
    m_model.elements.append(line);
}

void ModelBuilder::note(const QString &text)
{
    line(text);
    std::get<TextLine>(m_model.elements.last()).exported = false;
}

void ModelBuilder::plainLine(const QString &text)
{
    note(text);
    std::get<TextLine>(m_model.elements.last()).plainLine = true;
}

void ModelBuilder::figure(const QString &label, const Decimal &amount, const QString &text)
{
    TextLine line;
    line.text = text;
    line.style = style;
    // The figure is always an amount; counts go through countInText.
    line.figure = Figure{label, Cell::Kind::Amount, amount};
    m_model.elements.append(line);
}

void ModelBuilder::figureNote(const QString &label, const Decimal &amount, const QString &text)
{
    figure(label, amount, text);
    std::get<TextLine>(m_model.elements.last()).exported = false;
}

void ModelBuilder::plainFigure(const QString &label, const Decimal &amount, const QString &text)
{
    figureNote(label, amount, text);
    std::get<TextLine>(m_model.elements.last()).plainLine = true;
}

void ModelBuilder::countInText(const QString &label, const Decimal &n)
{
    m_model.elements.append(FigureInText{{label, Cell::Kind::Count, n}});
}

void ModelBuilder::countInText(const QString &label, qint64 n)
{
    // A whole count becomes Decimal units by multiplying by kUnit, so 3 becomes 3 × kUnit units.
    countInText(label, Decimal::fromUnits(n * Decimal::kUnit));
}

void ModelBuilder::space(int twips)
{
    m_model.elements.append(Space{twips});
}

void ModelBuilder::rule(int width)
{
    m_model.elements.append(Rule{width});
}

void ModelBuilder::margins(const Margins &margins)
{
    m_model.elements.append(margins);
}

void ModelBuilder::signature(const QString &text)
{
    m_model.elements.append(Signature{text, style});
}

void ModelBuilder::exportBreak()
{
    // Appends an ExportRow with no cells, which the CSV shows as an empty row between sections.
    m_model.elements.append(ExportRow{});
}

void ModelBuilder::exportRow(const QStringList &cells)
{
    m_model.elements.append(ExportRow{cells});
}

void ModelBuilder::pageBreakPastFirst()
{
    m_model.elements.append(PageBreakPastFirst{});
}

void ModelBuilder::chart(Chart chart)
{
    m_model.elements.append(std::move(chart));
}

Table &ModelBuilder::table(const QString &name, const QList<Column> &columns, bool header)
{
    Table table;
    table.name = name;
    table.columns = columns;
    table.header = header;
    table.style = style;
    m_model.elements.append(table);
    // Returns the copy stored in the model, so rows added through it land in the report; use it
    // before appending another element, since an append may reallocate the list.
    return std::get<Table>(m_model.elements.last());
}

} // namespace zelmora::output
