/*
 * Writes a report's heading through the model builder. The title and its lines are set in 12-point
 * bold, the period as two notes and one export row, and optional detail lines in 9-point. Spacing
 * follows, and then, only when a body left margin is given, the body's style and margin.
 */
#include "ReportHeading.h"

#include "ReportContext.h"
#include "output/ReportModel.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

void buildHeading(output::ModelBuilder &b, const ReportContext &context, const ReportHeading &heading)
{
    b.margins(heading.margins);
    b.style = {.size = 12, .bold = true, .align = heading.titleAlign};
    b.line(heading.title);
    // Only the title takes titleAlign; the bold and the size stay on for the lines below it.
    b.style.align = output::Align::Left;
    for (const QString &line : heading.lines)
        b.line(line);
    if (heading.period) {
        const QString shownBegin = context.displayDate(heading.period->begin);
        const QString shownEnd = context.displayDate(heading.period->end);
        b.note(u"期間: "_s + shownBegin);
        b.note(u"    - "_s + shownEnd);
        // The export gets the period as a single row, while the page shows it on two lines.
        b.exportRow({u"期間: "_s + shownBegin + u"-"_s + shownEnd});
    }
    for (const QString &line : heading.afterPeriod)
        b.line(line);
    if (!heading.details.isEmpty()) {
        b.style = {.size = 9, .spaceBefore = 40, .spaceAfter = 20};
        for (const QString &line : heading.details)
            b.line(line);
    }
    if (heading.exportBreak)
        b.exportBreak();
    b.space(heading.spaceAfter);
    // Without bodyLeftMargin, the body inherits the heading's last style and margins unchanged.
    if (heading.bodyLeftMargin) {
        b.style.bold = false;
        b.style.size = 10;
        b.margins({.left = *heading.bodyLeftMargin});
    }
}

} // namespace zelmora::reports
