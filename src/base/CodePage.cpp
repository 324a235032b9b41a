#include "CodePage.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace zelmora::codepage {

namespace {
QString &current()
{
    static QString value = QStringLiteral("Big5");
    return value;
}
} // namespace

QString name()
{
    return current();
}

void setName(const QString &codePage)
{
    current() = codePage.isEmpty() ? QStringLiteral("Big5") : codePage;
}

QByteArray encode(const QString &text)
{
    static QString cachedFor;
    static QHash<char32_t, QByteArray> cache;
    if (cachedFor != current()) {
        cache.clear();
        cachedFor = current();
    }
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            out.append(char(c.unicode()));
            continue;
        }
        char32_t cp = c.unicode();
        QString one(c);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text.at(i + 1));
            one.append(text.at(++i));
        }
        auto it = cache.constFind(cp);
        if (it == cache.constEnd()) {
            // Encode one character at a time so that a character the code page
            // lacks becomes a single "?".
            QStringEncoder encoder(current().toLatin1().constData());
            QByteArray bytes = encoder.isValid() ? QByteArray(encoder.encode(one)) : one.toUtf8();
            if (encoder.hasError() || bytes.isEmpty() || bytes.contains(char(0x1a)))
                bytes = "?";
            it = cache.insert(cp, bytes);
        }
        out.append(*it);
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder(current().toLatin1().constData());
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    return decoder.decode(bytes);
}

int byteWidth(const QString &text)
{
    return int(encode(text).size());
}

} // namespace zelmora::codepage
