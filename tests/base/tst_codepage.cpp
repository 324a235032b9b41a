#include "base/CodePage.h"

#include <QTest>

#include <latch>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace zelmora;

class TestCodePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { codepage::setName(u"Big5"_s); }
    void cleanup() { codepage::setName(u"Big5"_s); }

    void encodesInTheCodePage_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << u"Big5"_s << u"A1 ,."_s << QByteArray("A1 ,.");
        QTest::newRow("Big5 ideographs") << u"Big5"_s << u"台北"_s << QByteArray("\xA5\x78\xA5\x5F");
        // A character Big5 lacks, a surrogate pair among them, is one "?".
        QTest::newRow("missing from Big5") << u"Big5"_s << u"a😀b"_s << QByteArray("a?b");
        QTest::newRow("another code page") << u"UTF-8"_s << u"台"_s << QByteArray("\xE5\x8F\xB0");
    }
    void encodesInTheCodePage()
    {
        QFETCH(QString, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        codepage::setName(codePage);
        QCOMPARE(codepage::encode(text), bytes);
        QCOMPARE(codepage::byteWidth(text), int(bytes.size()));
    }

    // Characters encoded before the code page changes are encoded again in the new one.
    void aChangedCodePageEncodesAfresh()
    {
        const QString text = u"台北"_s;
        const QByteArray big5 = codepage::encode(text);
        codepage::setName(u"UTF-8"_s);
        QCOMPARE(codepage::encode(text), text.toUtf8());
        QCOMPARE(codepage::decode(text.toUtf8()), text);
        codepage::setName(u"Big5"_s);
        QCOMPARE(codepage::encode(text), big5);
        QCOMPARE(codepage::decode(big5), text);
    }

    // Report threads measure and encode their text at the same time, each
    // meeting characters no thread has encoded before.
    void threadsEncodeNewCharactersAtOnce()
    {
        constexpr int kThreads = 8;
        constexpr qsizetype kPiece = 4;
        QString ideographs;
        for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
            ideographs.append(QChar(c));
        // Each thread starts elsewhere in the list, so that they all meet
        // characters first at once.
        std::vector<QString> texts;
        for (int t = 0; t < kThreads; ++t) {
            const qsizetype offset = ideographs.size() * t / kThreads;
            texts.push_back(ideographs.mid(offset) + ideographs.left(offset));
        }

        std::vector<QList<QByteArray>> encoded(kThreads);
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (qsizetype i = 0; i < texts[t].size(); i += kPiece)
                    encoded[t].append(codepage::encode(texts[t].mid(i, kPiece)));
            });
        }
        for (std::thread &thread : threads)
            thread.join();

        for (int t = 0; t < kThreads; ++t) {
            QCOMPARE(encoded[t].size(), texts[t].size() / kPiece);
            for (qsizetype i = 0; i < texts[t].size(); i += kPiece)
                QCOMPARE(encoded[t].at(i / kPiece), codepage::encode(texts[t].mid(i, kPiece)));
        }
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
