#pragma once

#include <QByteArray>

namespace zelmora::output {

class MirrorGrid;
struct ReportModel;

/// The model's rows as the CSV shows them: each exported line as one cell,
/// each table's column names (where it shows them) and rows, an empty row
/// for each break between sections.
MirrorGrid exportGrid(const ReportModel &model);

/// The model as JSON (UTF-8): the shape's version, the report's kind and
/// title, its dates in the stored form, its figures under their labels, and
/// the tables with their column names. Amounts and shares are exact decimal
/// strings, counts numbers, texts the labels without the receipt's padding.
QByteArray toJson(const ReportModel &model);

} // namespace zelmora::output
