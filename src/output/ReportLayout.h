#pragma once

namespace zelmora::output {

class ReportPage;
struct ReportModel;

/// Writes a report model onto the page at its current position: the one
/// place where a report's lines, tables and rules become page positions.
void layOut(const ReportModel &model, ReportPage &page);

} // namespace zelmora::output
