#include "CodePage.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>

namespace zelmora::codepage {

namespace {

// Set at start-up (and by tests between cases), read by every report thread.
struct SharedName
{
    QMutex mutex;
    QString value = QStringLiteral("Big5");
    // Bumped by every change, so that a thread sees its characters are stale
    // without taking the lock.
    std::atomic<quint64> version = 0;
};

SharedName &shared()
{
    static SharedName name;
    return name;
}

// Encoding a character costs a converter, and a report encodes the same few
// hundred over and over. Each thread keeps its own: report threads share nothing.
struct ThreadCodePage
{
    quint64 version = ~quint64(0);
    QByteArray name;
    QHash<char32_t, QByteArray> encoded;
};

ThreadCodePage &threadCodePage()
{
    thread_local ThreadCodePage page;
    SharedName &current = shared();
    if (page.version != current.version.load(std::memory_order_acquire)) {
        const QMutexLocker lock(&current.mutex);
        page.version = current.version.load(std::memory_order_relaxed);
        page.name = current.value.toLatin1();
        page.encoded.clear();
    }
    return page;
}

} // namespace

QString name()
{
    SharedName &current = shared();
    const QMutexLocker lock(&current.mutex);
    return current.value;
}

void setName(const QString &codePage)
{
    SharedName &current = shared();
    const QMutexLocker lock(&current.mutex);
    current.value = codePage.isEmpty() ? QStringLiteral("Big5") : codePage;
    current.version.fetch_add(1, std::memory_order_release);
}

QByteArray encode(const QString &text)
{
    ThreadCodePage &page = threadCodePage();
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
        auto it = page.encoded.constFind(cp);
        if (it == page.encoded.constEnd()) {
            // Encode one character at a time so that a character the code page
            // lacks becomes a single "?".
            QStringEncoder encoder(page.name.constData());
            QByteArray bytes = encoder.isValid() ? QByteArray(encoder.encode(one)) : one.toUtf8();
            if (encoder.hasError() || bytes.isEmpty() || bytes.contains(char(0x1a)))
                bytes = "?";
            it = page.encoded.insert(cp, bytes);
        }
        out.append(*it);
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder(threadCodePage().name.constData());
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    return decoder.decode(bytes);
}

int byteWidth(const QString &text)
{
    return int(encode(text).size());
}

} // namespace zelmora::codepage
