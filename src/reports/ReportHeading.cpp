#include "ReportHeading.h"

#include "ReportContext.h"
#include "output/ReportModel.h"

using namespace Qt::StringLiterals;

namespace zelmora::reports {

void buildHeading(output::ModelBuilder &b, const ReportContext &context, const ReportHeading &heading)
{
    output::Margins margins;
    margins.top = 700;
    b.margins(margins);
    b.style = {};
    b.style.size = 12;
    b.style.bold = true;
    b.line(heading.title);
    for (const QString &line : heading.lines)
        b.line(line);
    if (heading.period) {
        const QString shownBegin = context.displayDate(heading.period->begin);
        const QString shownEnd = context.displayDate(heading.period->end);
        b.note(u"期間: "_s + shownBegin);
        b.note(u"    - "_s + shownEnd);
        b.exportRow({u"期間: "_s + shownBegin + u"-"_s + shownEnd});
    }
    for (const QString &line : heading.afterPeriod)
        b.line(line);
    b.space(200);
    b.style.bold = false;
    b.style.size = 10;
    margins = {};
    margins.left = heading.bodyLeftMargin;
    b.margins(margins);
}

} // namespace zelmora::reports
