// The SQL text literal on arbitrary text: whatever the text holds, the
// literal must stay one literal.
//
// Input: the text.

#include "FuzzSupport.h"

#include "db/Dates.h"

using namespace zelmora;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input =
        fuzz::text(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QString literal = db::sqlString(input);

    if (literal.size() < 2 || !literal.startsWith(u'\'') || !literal.endsWith(u'\''))
        fuzz::fail("the literal is not in apostrophes", literal);
    // Inside, apostrophes come only in pairs: none of them ends the literal.
    const QString inner = literal.mid(1, literal.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner.at(i) != u'\'')
            continue;
        if (i + 1 >= inner.size() || inner.at(i + 1) != u'\'')
            fuzz::fail("an apostrophe of the text ends the literal", input + u" -> "_s + literal);
        ++i;
    }
    // Reading the literal back gives the text without its outer blanks.
    QString back = inner;
    back.replace(u"''"_s, u"'"_s);
    QString expected = input;
    while (expected.startsWith(u' '))
        expected.remove(0, 1);
    while (expected.endsWith(u' '))
        expected.chop(1);
    if (back != expected)
        fuzz::fail("the literal does not read back as the text", input + u" -> "_s + literal);
    return 0;
}
