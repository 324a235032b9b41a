#pragma once

#include "ReportDates.h"
#include "output/ReportModel.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zelmora::reports {

struct ReportContext;

/// The heading of a report: the title and the lines under it, large and
/// bold, then what the heading leaves to the body.
struct ReportHeading
{
    /// The heading's margins; a receipt heading narrows them on a narrow roll.
    output::Margins margins{.top = 700};
    QString title;
    /// The title alone may be centred; the lines under it start at the left.
    output::Align titleAlign = output::Align::Left;
    /// Under the title ("店名: …").
    QStringList lines;
    /// Shown on two lines and exported as one row.
    std::optional<DateRange> period;
    /// Under the period.
    QStringList afterPeriod;
    /// Under the rest, in the type of a table's rows.
    QStringList details;
    /// The heading's lines end the export's first block.
    bool exportBreak = false;
    int spaceAfter = 200;
    /// The body's type and left margin, set after the heading; none leaves
    /// the heading's to the body.
    std::optional<int> bodyLeftMargin;
};

/// The margins of a receipt report's heading.
constexpr output::Margins kReceiptMargins{.top = 700, .narrowBelow = 3900};

void buildHeading(output::ModelBuilder &b, const ReportContext &context, const ReportHeading &heading);

} // namespace zelmora::reports
