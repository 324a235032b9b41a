#pragma once

// Shared pieces of the fuzz targets: input framing, text decoding, a user
// interface that forgets what it is asked, and a failure that libFuzzer
// reports as a crash with the broken property in its message.

#include "base/UiServices.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zelmora::fuzz {

/// Splits the input at its first count - 1 line feeds: leading lines carry
/// the target's settings, the last field takes the rest, line breaks and all.
/// Missing fields are empty. The seed files stay readable this way.
inline QList<QByteArray> fields(const uint8_t *data, size_t size, int count)
{
    QList<QByteArray> out;
    const QByteArray all = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype pos = 0;
    for (int i = 0; i < count - 1; ++i) {
        if (pos > all.size()) {
            out.append(QByteArray());
            continue;
        }
        qsizetype end = all.indexOf('\n', pos);
        if (end < 0)
            end = all.size();
        out.append(all.mid(pos, end - pos));
        pos = end + 1;
    }
    out.append(pos <= all.size() ? all.mid(pos) : QByteArray());
    return out;
}

/// UTF-8 text, or raw UTF-16 when the bytes begin with the UTF-16LE
/// byte-order mark, so that unpaired surrogates reach the code as well.
inline QString text(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        const QByteArray raw = bytes.mid(2);
        return QString(reinterpret_cast<const QChar *>(raw.constData()), raw.size() / 2);
    }
    return QString::fromUtf8(bytes);
}

/// "\n", "\r" and "\\" in a field stand for line feed, carriage return and
/// backslash, for fields that are one line of the input.
inline QString unescape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c == u'\\' && i + 1 < field.size()) {
            const QChar n = field.at(i + 1);
            if (n == u'n' || n == u'r' || n == u'\\') {
                out.append(n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : QChar(u'\\'));
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

/// A broken property: printed with the input's texts, then abort() so that
/// libFuzzer saves the input as a crash.
[[noreturn]] inline void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "PROPERTY FAILED: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

inline void installQuietUi()
{
    static QuietUi quiet;
    setUi(&quiet);
}

} // namespace zelmora::fuzz
