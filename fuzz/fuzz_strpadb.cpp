// Padding and cutting to code-page bytes on arbitrary text and widths.
//
// Input: code page name, width (one line each), then the text.

#include "FuzzSupport.h"

#include "db/Dates.h"
#include "base/CodePage.h"

#include <climits>

using namespace zelmora;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> f = fuzz::fields(data, size, 3);
    codepage::setName(QString::fromLatin1(f.at(0).left(32)));
    bool ok = false;
    long long asked = f.at(1).trimmed().toLongLong(&ok);
    if (!ok)
        asked = f.at(1).size() ? qint8(f.at(1).at(0)) : 0;
    // Any int reaches the function, but a width past a printed line only
    // measures the allocator: large ones fold into 0..65536.
    int width = 0;
    if (asked <= 0)
        width = asked < INT_MIN ? INT_MIN : int(asked);
    else
        width = int(asked % 65537);
    const QString input = fuzz::text(f.at(2));

    const QString padded = db::padBytes(input, width);
    if (width <= 0) {
        if (!padded.isEmpty())
            fuzz::fail("a width of zero or less gives text", padded);
        return 0;
    }
    if (codepage::byteWidth(padded) != width)
        fuzz::fail("the result is not width bytes wide",
                   QString::number(width) + u" / "_s + QString::number(codepage::byteWidth(padded)));
    // What is kept is the start of the text, then blanks.
    qsizetype kept = padded.size();
    while (kept > 0 && padded.at(kept - 1) == u' ')
        --kept;
    if (input.left(kept) != padded.left(kept))
        fuzz::fail("the kept part is not the start of the text", input + u" -> "_s + padded);
    return 0;
}
