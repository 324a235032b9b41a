// The date readings on arbitrary text, under every calendar of the settings
// file and one more given by the input, with an arbitrary display pattern.
//
// Input: calendar, date separator, display pattern (one line each), then the
// text a user or a settings file gives.

#include "FuzzSupport.h"

#include "db/Dates.h"
#include "base/AppState.h"

#include <QDate>

using namespace zelmora;
using namespace Qt::StringLiterals;

namespace {

// Where the display form of a calendar holds the whole date, reading it back
// must give the same date.
bool displayHoldsTheDate(const QString &calendar, const QString &sep, const QDate &date)
{
    if (sep != u"/"_s && sep != u"-"_s && sep != u"."_s)
        return false;
    const int y = date.year();
    if (calendar == u"YYYY/MM/DD"_s)
        return y >= 1000 && y <= 9999;
    if (calendar == u"YY/MM/DD"_s || calendar == u"YYMMDD"_s)
        return y >= 2000 && y <= 2099;
    if (calendar == u"CC/MM/DD"_s || calendar == u"CCMMDD"_s)
        return y >= 1911 + 10 && y <= 1911 + 999;
    return false;
}

void runUnder(const QString &calendar, const QString &sep, const QString &pattern, const QString &input)
{
    AppState &state = app();
    state.start.calendar = calendar;
    state.start.dateSeparator = sep;

    const QDateTime moment = db::readDateTime(input);
    const QDate date = db::readDate(input);
    if (date != moment.date())
        fuzz::fail("readDate and readDateTime disagree", input);

    const QString saved = db::storedDateText(input);
    if (!saved.isEmpty() && !db::readDate(saved).isValid())
        fuzz::fail("DBDateSave gave a text that is no date", input + u" -> "_s + saved);

    const QString shown = db::displayDate(input);
    if (date.isValid() != !shown.isEmpty() && !calendar.isEmpty())
        fuzz::fail("DBDateDisp is empty for a date or shows no date", input + u" -> "_s + shown);
    if (date.isValid() && displayHoldsTheDate(calendar, sep, date) && db::readDate(shown) != date)
        fuzz::fail("the display form does not read back as its date",
                   calendar + u" "_s + input + u" -> "_s + shown);

    db::displayDate(date, pattern);
    db::displayDate(input, pattern);
    db::sqlDate(input);
    db::sqlDate(input, u"MSDAORA"_s);
    db::chineseWeekday(input);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::installQuietUi();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> f = fuzz::fields(data, size, 4);
    const QString calendar = fuzz::text(f.at(0));
    const QString sep = fuzz::text(f.at(1));
    const QString pattern = fuzz::text(f.at(2));
    const QString input = fuzz::text(f.at(3));

    static const QString calendars[] = {u"YYYY/MM/DD"_s, u"YY/MM/DD"_s, u"CC/MM/DD"_s, u"CCMMDD"_s, u"YYMMDD"_s};
    for (const QString &known : calendars)
        runUnder(known, sep, pattern, input);
    runUnder(calendar, sep, pattern, input);
    app() = AppState{};
    return 0;
}
