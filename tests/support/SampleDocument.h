#pragma once

namespace zelmora::output {
class ReportPage;
}

namespace zelmora::support {

/// Writes and ends a document of at least the given number of pages: daily
/// reports one after another (bold and large headings, Chinese paragraphs, a
/// department table that repeats its titles on each page, rules, a centred
/// line, a week of the monthly report on yellow) until the pages are full.
/// Returns the number of daily reports written.
int writeSampleDocument(output::ReportPage &page, int pages = 40);

} // namespace zelmora::support
