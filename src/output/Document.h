#pragma once

#include "Align.h"

#include <QColor>
#include <QLine>
#include <QList>
#include <QRect>
#include <QString>

#include <algorithm>
#include <memory>

namespace zelmora::output {

struct Chart;

/// A font as the report named it; PageFonts maps the name to an installed family.
struct PageFont
{
    QString name;
    double size = 10; ///< points
    bool bold = false;

    bool operator==(const PageFont &) const = default;
};

/// Where an item of a page comes from.
enum class ItemOrigin {
    writeParagraph,   ///< a line of a paragraph
    Text,        ///< a piece written with Text
    TableHeader, ///< a header row of a table (also a header repeated on a continuation page)
    TableBody,   ///< a body row of a table
    Line,        ///< a line drawn with drawLine
    Chart,       ///< a chart drawn with drawChart
};

/// What an item draws.
enum class ItemKind {
    Text, ///< one laid-out line of text
    Fill, ///< a coloured background (of a table row)
    Rule, ///< a straight line
    Chart, ///< a chart filling the box
};

/// One laid-out item of a page. All lengths in twips from the page's top-left corner.
struct PageItem
{
    ItemKind kind = ItemKind::Text;
    ItemOrigin origin = ItemOrigin::writeParagraph;
    /// Text: the box the line is aligned in (the margins for a paragraph, the
    /// column for a table cell), as high as the line. Fill: the area filled.
    QRect box;
    /// Rule: its two ends.
    QLine line;
    /// Text: the line, without its line break.
    QString text;
    int textX = 0;     ///< Text: where the text starts
    int textWidth = 0; ///< Text: advance of the text without trailing blanks
    int baseline = 0;  ///< Text: y of the baseline
    PageFont font;
    Align align = Align::Left; ///< Text: alignment inside the box
    QColor color;              ///< Fill: the colour
    /// The write operation (writeParagraph, Text, addTable, drawLine) the item
    /// comes from, counted from 0 in the order of the document.
    int block = 0;
    int row = -1;    ///< table: row within its header, or within its rows and then totals
    int column = -1; ///< table: column, from 0
    std::shared_ptr<const Chart> chart; ///< Chart: what is drawn
};

struct DocPage
{
    /// Items in drawing order: a row's fill comes before its text.
    QList<PageItem> items;
};

/// The laid-out document of a report page: what every renderer draws.
struct Document
{
    int width = 0;  ///< twips
    int height = 0; ///< twips
    QList<DocPage> pages;
};

/// Turns a 1-based page range (0 and 0 for all pages; a last page of 0 for
/// "to the end") into pages that exist. False when none is left.
inline bool resolvePageRange(int pageCount, int &first, int &last)
{
    if (first <= 0 && last <= 0) {
        first = 1;
        last = pageCount;
    }
    first = std::max(first, 1);
    last = last <= 0 ? pageCount : std::min(last, pageCount);
    return pageCount > 0 && first <= last;
}

} // namespace zelmora::output
