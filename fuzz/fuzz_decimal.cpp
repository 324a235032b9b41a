// Amounts read from text and formatted with arbitrary Visual Basic number
// formats.
//
// Input: the format (one line), then the number text.

#include "FuzzSupport.h"

#include "db/Decimal.h"

using namespace zelmora;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> f = fuzz::fields(data, size, 2);
    const QString pattern = fuzz::text(f.at(0));
    const QString number = fuzz::text(f.at(1));

    bool whole = false;
    const Decimal parsed = Decimal::parse(number, &whole);
    const Decimal value = Decimal::fromText(number);
    if (parsed != value)
        fuzz::fail("parse and fromText disagree", number);

    // The plain text reads back as the same amount.
    const QString plain = value.toPlainString();
    bool plainWhole = false;
    if (Decimal::parse(plain, &plainWhole) != value || !plainWhole)
        fuzz::fail("the plain text does not read back", number + u" -> "_s + plain);
    if (value.format(u"0.####"_s) != plain)
        fuzz::fail("\"0.####\" differs from the plain text", number + u" -> "_s + value.format(u"0.####"_s));

    value.format(pattern);
    (-value).format(pattern);
    value.scaled(29, false);
    value.scaled(29, true);
    return 0;
}
