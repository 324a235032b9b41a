#pragma once

#include "ReportDates.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zelmora::output {
class ModelBuilder;
}

namespace zelmora::reports {

struct ReportContext;

/// The heading of a report over days: the title and the lines under it,
/// large and bold, then the body's type and left margin.
struct ReportHeading
{
    QString title;
    /// Under the title ("店名: …").
    QStringList lines;
    /// Shown on two lines and exported as one row; none for a single day.
    std::optional<DateRange> period;
    /// Under the period.
    QStringList afterPeriod;
    int bodyLeftMargin = 350;
};

void buildHeading(output::ModelBuilder &b, const ReportContext &context, const ReportHeading &heading);

} // namespace zelmora::reports
