/*
 * Checks the receipt-printer output path from report to bytes. A daily report, or a small
 * hand-built ReportPage, is turned into a stream by output::escpos::render or
 * output::printDocument, and decodeStream replays that stream the way a printer in Chinese mode
 * would. The replay records each printed line with its bold, size and alignment, and lists every
 * byte the renderer should not have sent. compareWithReceiptLines then checks the decoded lines
 * against output::receiptLines, the preview's own view of the same page. PrinterListener plays a
 * network printer on its own thread so tests can count connections and capture what arrived, and
 * file and device-file addresses are exercised in temporary folders. initTestCase builds the demo
 * database once, init opens it and installs fresh globals before each test, and cleanup drops them
 * again.
 */
#include "db/Dialect.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "DemoData.h"
#include "output/Devices.h"
#include "output/EscPos.h"
#include "output/Renderers.h"
#include "output/ReportTarget.h"
#include "gui/PreviewWindow.h"
#include "reports/DailyReport.h"
#include "startup/ReportContextSetup.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/CodePage.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"
#include "startup/ConnectionSetup.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include <unistd.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;
using output::ReceiptLine;
using output::ReportPage;
using output::ReportTarget;

namespace {

// The day the demo database ends on.
const QDate kDay(2024, 5, 31);

/// One line as the printer prints it.
struct PrintedLine
{
    // Raw line content without its line feed; a Big5 double-byte pair is always appended whole,
    // never split.
    QByteArray bytes;
    // The three mode flags are the ones in force when the line feed arrived, not when the line's
    // first byte came.
    bool bold = false;
    bool large = false;
    bool centred = false;
    /// Columns of font A the line takes: a byte is a column, double size counts double.
    int columns() const { return int(bytes.size()) * (large ? 2 : 1); }
    // Decoded only for comparisons and failure messages; the tests match on bytes where the exact
    // encoding matters.
    QString text() const { return codepage::decode(bytes); }
};

/// What a receipt printer in Chinese mode makes of a stream, and everything
/// in it that the renderer must not send.
struct Printout
{
    // Each entry reads "byte N: what", or names a fault of the whole stream; the tests require
    // this list to be empty.
    QStringList problems;
    // Counted rather than flagged, so the end check can demand exactly one initialisation.
    int initialisations = 0;
    int cuts = 0;
    // Set by ESC E with argument 1 (on) or any other argument (off), whatever the previous state
    // was.
    bool boldOnSeen = false;
    bool boldOffSeen = false;
    QList<PrintedLine> lines;
};

// Walks the stream byte by byte while tracking Chinese mode and the current bold, size and
// alignment. Printable bytes collect in pending until a line feed turns them into a PrintedLine.
// Mode changes, leaving Chinese mode and the cut are accepted only between lines, so any of them
// arriving with pending bytes is reported. After the loop, the whole stream is checked for one
// initialisation, a final cut, no unterminated line and Chinese mode switched off.
Printout decodeStream(const QByteArray &s)
{
    Printout out;
    bool chinese = false;
    bool bold = false;
    bool large = false;
    bool centred = false;
    bool cut = false;
    QByteArray pending;
    const auto problem = [&](qsizetype at, const QString &what) {
        out.problems.append(u"byte %1: %2"_s.arg(at).arg(what));
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const auto b = quint8(s.at(i));
        // Past the end, next reads as 0 and arg as 0xff, so a truncated command shows up as a bad
        // argument instead of reading out of range. For example, a stream ending in ESC E gets arg
        // 0xff and is reported as "bold argument 255".
        const quint8 next = i + 1 < s.size() ? quint8(s.at(i + 1)) : 0;
        const quint8 arg = i + 2 < s.size() ? quint8(s.at(i + 2)) : 0xff;
        // Once a cut has been decoded, the first byte after it is reported and decoding stops
        // there.
        if (cut) {
            problem(i, u"bytes after the cut"_s);
            break;
        }
        if (b == 0x1b && next == '@') {
            // Initialise is accepted only as the very first two bytes and only once; any later one
            // is reported, though it is still counted.
            if (i != 0 || out.initialisations > 0)
                problem(i, u"initialise not at the start"_s);
            ++out.initialisations;
            // Steps over the command letter; the loop's own ++i steps over the introducer.
            ++i;
        } else if (b == 0x1c && next == '&') {
            chinese = true;
            ++i;
        } else if (b == 0x1c && next == '.') {
            if (!pending.isEmpty())
                problem(i, u"Chinese mode ended inside a line"_s);
            chinese = false;
            ++i;
        } else if ((b == 0x1b && (next == 'E' || next == 'a')) || (b == 0x1d && next == '!')) {
            if (!pending.isEmpty())
                problem(i, u"mode changed inside a line"_s);
            if (b == 0x1b && next == 'E') {
                if (arg > 1)
                    problem(i, u"bold argument %1"_s.arg(arg));
                // Arguments above 1 are reported and still treated as bold off.
                bold = arg == 1;
                (bold ? out.boldOnSeen : out.boldOffSeen) = true;
            } else if (b == 0x1b) {
                if (arg > 1)
                    problem(i, u"alignment argument %1"_s.arg(arg));
                // Only 0 and 1 are accepted, so right alignment (2) would be reported; 1 means
                // centred.
                centred = arg == 1;
            } else {
                // GS ! may only select normal size (0x00) or 0x11, which sets both width and
                // height doubled; columns() counts each byte of such a line as two.
                if (arg != 0x00 && arg != 0x11)
                    problem(i, u"size argument %1"_s.arg(arg));
                large = arg == 0x11;
            }
            i += 2;
        } else if (b == 0x1d && next == 'V') {
            if (!pending.isEmpty())
                problem(i, u"cut inside a line"_s);
            // The cut with argument 66 carries one more byte, so four bytes are skipped in all.
            // Arguments 1 and 49 take three bytes. Any other argument is reported and treated as a
            // three-byte cut.
            if (arg == 66) {
                i += 3;
            } else if (arg == 1 || arg == 49) {
                i += 2;
            } else {
                problem(i, u"cut argument %1"_s.arg(arg));
                i += 2;
            }
            ++out.cuts;
            cut = true;
        } else if (b == 0x0a) {
            out.lines.append({pending, bold, large, centred});
            pending.clear();
        } else if (b < 0x20 || b == 0x7f) {
            problem(i, u"unexpected control byte 0x%1"_s.arg(int(b), 2, 16, QChar(u'0')));
        } else if (b >= 0x80) {
            if (!chinese)
                problem(i, u"double-byte character outside Chinese mode"_s);
            if (b < 0x81 || b == 0xff || i + 1 >= s.size() || quint8(s.at(i + 1)) < 0x40) {
                problem(i, u"not a double-byte character"_s);
            } else {
                pending += s.mid(i, 2);
                ++i;
            }
        } else {
            pending += char(b);
        }
    }
    // Text left over without a line feed would never print; it is reported at the stream's length.
    if (!pending.isEmpty())
        problem(s.size(), u"a line without its line feed"_s);
    if (out.initialisations != 1)
        out.problems.append(u"%1 initialisations"_s.arg(out.initialisations));
    if (!cut)
        out.problems.append(u"no cut at the end"_s);
    if (chinese)
        out.problems.append(u"Chinese mode still on at the cut"_s);
    return out;
}

// Returns an empty array when the file cannot be opened, so a missing file never equals a
// non-empty render.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each int is truncated to a char, so values from 0x80 to 0xff become the matching raw bytes.
QByteArray big5(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out += char(b);
    return out;
}

/// A network receipt printer on 127.0.0.1, served from its own thread so that
/// it answers while the program under test blocks in its send.
class PrinterListener : public QThread
{
public:
    // Receive reads until the sender closes; CloseAtOnce accepts a connection and drops it unread;
    // CloseAfterFewBytes keeps at most eight bytes, then drops the connection.
    enum class Behaviour { Receive, CloseAtOnce, CloseAfterFewBytes };

    // Starts the thread and spins until run() stores the listening port, or -1 when listening
    // failed, so port() has a value before any test uses it.
    explicit PrinterListener(Behaviour behaviour)
        : m_behaviour(behaviour)
    {
        start();
        while (m_port.load() == 0)
            QThread::msleep(1);
    }
    // Joining in the destructor keeps the thread from outliving the members it reads and writes.
    ~PrinterListener() override { finish(); }

    quint16 port() const { return quint16(m_port.load()); }
    QString device() const { return u"escpos:tcp://127.0.0.1:%1"_s.arg(port()); }

    /// Stops listening; afterwards connections() and received() are final.
    void finish()
    {
        m_stop = true;
        wait();
    }
    int connections() const
    {
        QMutexLocker lock(&m_mutex);
        return m_connections;
    }
    QByteArray received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }

protected:
    // The server is created on the listener thread, so accept, read and close all happen there
    // while the test thread blocks in the program's send.
    void run() override
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost)) {
            m_port = -1;
            return;
        }
        m_port = server.serverPort();
        // last latches m_stop before waiting, so after finish() there is one more pass with a zero
        // timeout that still accepts connections already queued.
        for (bool last = false; !last;) {
            // Connections made before finish() still count.
            last = m_stop;
            if (!server.waitForNewConnection(last ? 0 : 20))
                continue;
            // Connections are served one at a time, each until it ends, before the next one is
            // accepted. A client that opens a second connection while holding the first therefore
            // waits, and each connection is counted even if serve reads nothing.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                {
                    QMutexLocker lock(&m_mutex);
                    ++m_connections;
                }
                serve(*socket);
                delete socket;
            }
        }
    }

private:
    void serve(QTcpSocket &socket)
    {
        switch (m_behaviour) {
        case Behaviour::CloseAtOnce:
            socket.close();
            return;
        case Behaviour::CloseAfterFewBytes:
            // Waits up to two seconds at a time until eight bytes are buffered or no more arrive,
            // then keeps at most eight bytes and closes, cutting the sender off mid stream.
            while (socket.bytesAvailable() < 8 && socket.waitForReadyRead(2000)) {
            }
            keep(socket.read(8));
            socket.close();
            return;
        case Behaviour::Receive:
            // A printer reads until the sender closes.
            while (socket.state() == QAbstractSocket::ConnectedState && !m_stop) {
                socket.waitForReadyRead(20);
                keep(socket.readAll());
            }
            keep(socket.readAll());
            return;
        }
    }

    // Appends under the mutex because the test thread may read received() at the same time.
    void keep(const QByteArray &bytes)
    {
        QMutexLocker lock(&m_mutex);
        m_received += bytes;
    }

    const Behaviour m_behaviour;
    // 0 means run() has not started listening yet, and -1 means listening failed; the constructor
    // waits on this value.
    std::atomic<int> m_port{0};
    std::atomic<bool> m_stop{false};
    // Guards m_connections and m_received; it is mutable so that the const getters can lock it.
    mutable QMutex m_mutex;
    int m_connections = 0;
    QByteArray m_received;
};

// Looks a button up by object name; a missing one aborts the whole test run through qFatal instead
// of failing a single test.
QPushButton *button(QWidget &window, const QString &name)
{
    auto *b = window.findChild<QPushButton *>(name);
    if (!b)
        qFatal("no button %s", qPrintable(name));
    return b;
}

} // namespace

// Every test runs between init and cleanup with a fresh RecordingUi, whose boxes collect each
// message the program would have shown; an empty list means nothing was reported.
class TestEscPos : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_database;
    RecordingUi m_ui;
    // Held in an optional so that init can build a new guard around m_ui for each test and cleanup
    // can destroy it.
    std::optional<support::GlobalsGuard> m_globals;
    int m_run = 0;

    // The counter keeps paths distinct within the run: the first call with "receipt.bin" gives
    // "1-receipt.bin", and the next call with "page.bin" gives "2-page.bin".
    QString newPath(const QString &name) { return m_dir.filePath(u"%1-%2"_s.arg(++m_run).arg(name)); }

    // The daily report of the demo day, written into the target for the given device.
    void writeDailyReport(ReportTarget &target, const QString &device)
    {
        // Runs the report for kDay with the device name and an empty second member, and requires
        // the run to complete with no message shown and at least one page written.
        QVERIFY(reports::runDailyReport(startup::reportContext(), kDay, target, {device, {}}).complete());
        QVERIFY2(m_ui.boxes.isEmpty(), qPrintable(m_ui.boxes.value(0).text));
        QVERIFY(target.page.pageCount() > 0);
    }

    // The stream must be what the preview's receipt lines say, line for line.
    static void compareWithReceiptLines(const Printout &printout, const ReportPage &page, int columns, int first,
                                        int last)
    {
        // Both sides are built from the same page and column count, so any difference comes from
        // the stream alone.
        const QList<ReceiptLine> expected = output::receiptLines(page, columns, first, last);
        QCOMPARE(printout.lines.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const ReceiptLine &want = expected.at(i);
            const PrintedLine &got = printout.lines.at(i);
            const QByteArray where = "line " + QByteArray::number(i) + ": " + got.text().toUtf8();
            // A rule carries no text: it is expected as ruleFrom spaces followed by box-drawing ─
            // characters, each taking two columns. For example, a width of 10 gives five ─, a
            // width of 1 gives one ASCII dash, and a width of 0 gives nothing.
            if (want.rule) {
                QVERIFY2(!got.bold && !got.large && !got.centred, where.constData());
                const int width = want.ruleTo - want.ruleFrom;
                QCOMPARE(got.text(), QString(want.ruleFrom, u' ')
                                         + (width >= 2 ? QString(width / 2, u'─') : QString(width, u'-')));
                continue;
            }
            QVERIFY2(got.bold == want.bold, where.constData());
            QVERIFY2(got.large == want.large, where.constData());
            QVERIFY2(got.centred == want.centred, where.constData());
            // Centred lines are compared trimmed, because the printer does the centring and the
            // preview's padding is not sent.
            QCOMPARE(got.text(), want.centred ? want.text.trimmed() : want.text);
        }
    }

private Q_SLOTS:
    // The settings file is redirected into the temporary folder before anything reads it. The demo
    // database covers two days of 12 checks each, ending on kDay.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toUtf8());
        m_database = m_dir.filePath(u"sales.db"_s);
        cli::DemoOptions options;
        options.days = 2;
        options.checksPerDay = 12;
        options.lastDay = kDay;
        cli::writeDemoDatabase(m_database, options);
    }

    // Resets the shown state, the start and suite settings, and the store's settings file so that
    // nothing carries over from the previous test. It then reconnects to the demo database, sets
    // the SQL dialect and fixes the clock.
    void init()
    {
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        app().start.amountFormat = u"#,##0"_s;
        app().start.calendar = u"YYYY/MM/DD"_s;
        app().start.dateSeparator = u"/"_s;
        app().start.exeName = u"ZELMORA"_s;
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        app().suite.opDate = kDay.toString(u"yyyy/MM/dd"_s);
        app().suite.storeName = u"台北信義店"_s;
        app().report.viewRatePercent = 100;
        QFile::remove(settings::storeFile());
        QVERIFY(db::openConnection(u"Provider=SQLite;Data Source="_s + m_database, app().conn.shared));
        startup::setDialect();
        // The clock is fixed to 09:30 on the morning after kDay, so any time the report prints is
        // the same on every run.
        setFixedNow(QDateTime(kDay.addDays(1), QTime(9, 30)));
    }

    void cleanup() { m_globals.reset(); }

    // The column count defaults to 42 when the setting is unset or is not a number, and "48" gives
    // 48.
    void dailyReportOnReceiptPrinter_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("columns");
        QTest::newRow("512-dot line, no setting") << QString() << 42;
        QTest::newRow("576-dot line") << u"48"_s << 48;
        QTest::newRow("setting not a number") << u"wide"_s << 42;
    }

    void dailyReportOnReceiptPrinter()
    {
        QFETCH(QString, setting);
        QFETCH(int, columns);
        // An empty setting leaves the key unset, which tests the default.
        if (!setting.isEmpty())
            settings::set(u"Zelmora"_s, u"Receipt"_s, u"Columns"_s, setting);
        QCOMPARE(output::escpos::receiptColumns(), columns);

        const QString path = newPath(u"receipt.bin"_s);
        const QString device = u"escpos:file:"_s + path;
        ReportTarget target;
        writeDailyReport(target, device);
        QString error;
        QVERIFY2(output::printDocument(target.page, device, 0, 0, &error), qPrintable(error));

        const QByteArray bytes = readAll(path);
        // The stream must begin with initialise and then enter Chinese mode, and it must end by
        // leaving Chinese mode and cutting with argument 66 and one more byte. The tail is built
        // with an explicit length of six because its last byte is zero.
        QVERIFY(bytes.startsWith("\x1b@\x1c&"));
        QVERIFY(bytes.endsWith(QByteArray("\x1c.\x1dV\x42\x00", 6)));
        const Printout printout = decodeStream(bytes);
        QVERIFY2(printout.problems.isEmpty(), qPrintable(printout.problems.join(u"; "_s)));
        QCOMPARE(printout.cuts, 1);

        // The title in Big5, bold, first.
        QVERIFY(!printout.lines.isEmpty());
        const QByteArray title = big5({0xc0, 0xe7, ' ', 0xb7, 0x7e, ' ', 0xa4, 0xe9, ' ', 0xb3, 0xf8, ' ', 0xaa, 0xed});
        // Trimmed, because centring may add leading blanks to the line.
        QVERIFY2(printout.lines.first().bytes.trimmed() == title, printout.lines.first().bytes.toHex(' ').constData());
        QVERIFY(printout.lines.first().bold);

        // No printed line may be wider than the roll; on a double-size line each byte counts as
        // two columns.
        for (const PrintedLine &line : printout.lines)
            QVERIFY2(line.columns() <= columns, qPrintable(u"%1 columns: %2"_s.arg(line.columns()).arg(line.text())));

        // Bold switched on for the heading and off again for the plain lines.
        QVERIFY(printout.boldOnSeen && printout.boldOffSeen);
        // Returns the first line whose trimmed text starts with the prefix, or an empty
        // PrintedLine when none does, which the checks below then reject.
        const auto find = [&](const QString &start) {
            for (const PrintedLine &line : printout.lines)
                if (line.text().trimmed().startsWith(start))
                    return line;
            return PrintedLine{};
        };
        const PrintedLine count = find(u"帳單共"_s);
        QVERIFY2(!count.bytes.isEmpty() && !count.bold && !count.large, qPrintable(count.text()));
        const PrintedLine signature = find(u"店長簽核"_s);
        QVERIFY2(signature.large && signature.bold && signature.centred, qPrintable(signature.text()));
        // The full signature line is printed large, bold and centred.
        QCOMPARE(signature.text(), u"店長簽核: __________"_s);
        const PrintedLine ruleLine = find(u"─"_s);
        QVERIFY(!ruleLine.bytes.isEmpty());
        QVERIFY(ruleLine.bytes.trimmed().startsWith(big5({0xa2, 0x77})));

        compareWithReceiptLines(printout, target.page, columns, 0, 0);
    }

    void linesNeverPassTheColumns_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<output::Align>("align");
        QTest::addColumn<QString>("text");
        const QString longChinese = u"本日天候不佳來客數較平日減少外帶訂單增加請注意備料與人力安排"_s;
        using output::Align;
        QTest::newRow("long Chinese, double size, centred") << 42 << 14.0 << Align::Center << longChinese;
        QTest::newRow("long Chinese, double size, left, 48 columns")
            << 48 << 16.0 << Align::Left << longChinese;
        QTest::newRow("Chinese after an odd number of letters")
            << 42 << 10.0 << Align::Left << u"A"_s + longChinese;
        QTest::newRow("mixed, double size")
            << 42 << 14.0 << Align::Left << u"Total 合計 123,456,789 元 (含稅)"_s.repeated(3);
    }

    // Builds a one-page document: a bold paragraph at the row's size and alignment, a full-width
    // rule, and a three-column table whose first cell repeats the text so that it must wrap inside
    // its column.
    void linesNeverPassTheColumns()
    {
        QFETCH(int, columns);
        QFETCH(double, fontSize);
        QFETCH(output::Align, align);
        QFETCH(QString, text);
        ReportPage page;
        page.startDocument();
        page.setTextAlign(align);
        page.setFontSize(fontSize);
        page.setFontBold(true);
        page.writeParagraph(text);
        page.setFontSize(10);
        page.setFontBold(false);
        page.setTextAlign(output::Align::Left);
        page.drawLine(0, page.currentY(), int(page.pageWidth()), page.currentY());
        page.addTable({.columns = {{1000, output::Align::Left},
                                   {1500, output::Align::Right},
                                   {1000, output::Align::Right}},
                       .rows = {{text, u"12,345,678"_s, u"99%"_s}}});
        page.endDocument();

        const Printout printout = decodeStream(output::escpos::render(page, columns));
        QVERIFY2(printout.problems.isEmpty(), qPrintable(printout.problems.join(u"; "_s)));
        bool sawLarge = false;
        for (const PrintedLine &line : printout.lines) {
            QVERIFY2(line.columns() <= columns, qPrintable(u"%1 columns: %2"_s.arg(line.columns()).arg(line.text())));
            sawLarge = sawLarge || line.large;
        }
        // Double size must appear exactly when the row's font size is 14 or more; the rows use 10,
        // 14 and 16.
        QCOMPARE(sawLarge, fontSize >= 14);
        compareWithReceiptLines(printout, page, columns, 0, 0);
    }

    // The paragraph embeds the bytes of initialise, a cut and leaving Chinese mode. The render
    // must print them as plain text, with no command, on one line that keeps both ends of the
    // text.
    void controlCharactersNeverBecomeCommands()
    {
        ReportPage page;
        page.startDocument();
        page.writeParagraph(u"店名: 測試\x1b@\x1dV\x01\x1c.尾"_s);
        page.endDocument();
        const QByteArray bytes = output::escpos::render(page, 42);
        const Printout printout = decodeStream(bytes);
        QVERIFY2(printout.problems.isEmpty(), qPrintable(printout.problems.join(u"; "_s)));
        // Exactly one initialise and one cut pattern means only the renderer's own commands appear
        // in the stream.
        QCOMPARE(bytes.count("\x1b@"), 1);
        QCOMPARE(bytes.count("\x1dV"), 1);
        QCOMPARE(printout.lines.size(), 1);
        QVERIFY(printout.lines.first().text().startsWith(u"店名: 測試"_s));
        QVERIFY(printout.lines.first().text().endsWith(u"尾"_s));
    }

    void printPageOnlyPrintsTheShownPage()
    {
        // A short roll, so that the daily report takes several pages.
        settings::set(u"Zelmora"_s, u"Page"_s, u"LengthTwips"_s, u"4000"_s);
        const QString path = newPath(u"page.bin"_s);
        const QString device = u"escpos:file:"_s + path;
        auto *w = new gui::PreviewWindow;
        writeDailyReport(w->target(), device);
        const ReportPage &page = w->target().page;
        QVERIFY2(page.pageCount() >= 3, qPrintable(QString::number(page.pageCount())));
        w->showNextPage();
        QCOMPARE(page.previewPage(), 2);

        QTest::mouseClick(button(*w, u"cmdPrintPage"_s), Qt::LeftButton);
        QVERIFY2(m_ui.boxes.isEmpty(), qPrintable(m_ui.boxes.value(0).text));
        const QByteArray bytes = readAll(path);
        // Only page 2, the page being shown, may be sent; the title appears only in the first
        // page's lines, so it must be absent here.
        QCOMPARE(bytes, output::escpos::render(page, 42, 2, 2));
        const Printout printout = decodeStream(bytes);
        QVERIFY2(printout.problems.isEmpty(), qPrintable(printout.problems.join(u"; "_s)));
        compareWithReceiptLines(printout, page, 42, 2, 2);
        const QList<ReceiptLine> all = output::receiptLines(page, 42);
        QVERIFY(printout.lines.size() < all.size());
        QVERIFY(all.first().text.contains(u"營 業 日 報 表"_s));
        for (const PrintedLine &line : printout.lines)
            QVERIFY(!line.text().contains(u"營 業 日 報 表"_s));
        delete w;
    }

    void networkPrinterGetsTheWholeReport()
    {
        PrinterListener printer(PrinterListener::Behaviour::Receive);
        QVERIFY(printer.port() > 0);
        ReportTarget target;
        // The report is written for a file device; the network address is used only for the print
        // that follows.
        writeDailyReport(target, u"escpos:file:"_s + newPath(u"unused.bin"_s));

        QString error;
        QVERIFY2(output::printDocument(target.page, printer.device(), 0, 0, &error), qPrintable(error));
        // Joining the listener first makes the connection count and the received bytes final
        // before they are compared.
        printer.finish();
        QCOMPARE(printer.connections(), 1);
        QCOMPARE(printer.received(), output::escpos::render(target.page, 42));
    }

    // A printer that serves one connection at a time: the check before the
    // report and the print after it go over one connection.
    void checkAndPrintShareOneConnection()
    {
        PrinterListener printer(PrinterListener::Behaviour::Receive);
        ReportTarget target;
        writeDailyReport(target, u"escpos:file:"_s + newPath(u"unused.bin"_s));
        // Checking the address holds the connection open, and the print reuses it, so the
        // one-at-a-time listener sees a single connection carrying the whole report.
        QVERIFY(output::isPrinterInstalled(printer.device()));
        QString error;
        QVERIFY2(output::printDocument(target.page, printer.device(), 0, 0, &error), qPrintable(error));
        printer.finish();
        QCOMPARE(printer.connections(), 1);
        QCOMPARE(printer.received(), output::escpos::render(target.page, 42));
    }

    void onePressGivesOneCopy()
    {
        PrinterListener printer(PrinterListener::Behaviour::Receive);
        auto *w = new gui::PreviewWindow;
        writeDailyReport(w->target(), u"escpos:file:"_s + newPath(u"unused.bin"_s));
        w->target().page.setDeviceName(printer.device());

        // One click must give one connection and one initialise, with no message, and the print
        // button must be enabled again afterwards.
        QTest::mouseClick(button(*w, u"cmdPrint"_s), Qt::LeftButton);
        QVERIFY2(m_ui.boxes.isEmpty(), qPrintable(m_ui.boxes.value(0).text));
        QVERIFY(button(*w, u"cmdPrint"_s)->isEnabled());
        printer.finish();
        QCOMPARE(printer.connections(), 1);
        const QByteArray received = printer.received();
        QCOMPARE(received, output::escpos::render(w->target().page, 42));
        QCOMPARE(received.count("\x1b@"), 1);
        delete w;
    }

    void networkPrinterThatDrops_data()
    {
        // Carried as an int and cast back in the test, rather than registering the enum type with
        // the test data.
        QTest::addColumn<int>("behaviour");
        QTest::newRow("accepts and closes at once") << int(PrinterListener::Behaviour::CloseAtOnce);
        QTest::newRow("closes after a few bytes") << int(PrinterListener::Behaviour::CloseAfterFewBytes);
    }

    void networkPrinterThatDrops()
    {
        QFETCH(int, behaviour);
        PrinterListener printer{PrinterListener::Behaviour(behaviour)};
        auto *w = new gui::PreviewWindow;
        writeDailyReport(w->target(), u"escpos:file:"_s + newPath(u"unused.bin"_s));
        w->target().page.setDeviceName(printer.device());

        QTest::mouseClick(button(*w, u"cmdPrint"_s), Qt::LeftButton);
        // A dropped connection must give exactly one message, naming the device and containing 中斷,
        // and must leave the print button enabled.
        QCOMPARE(m_ui.boxes.size(), 1);
        QVERIFY2(m_ui.boxes.first().text.contains(printer.device()), qPrintable(m_ui.boxes.first().text));
        QVERIFY2(m_ui.boxes.first().text.contains(u"中斷"_s), qPrintable(m_ui.boxes.first().text));
        QVERIFY(button(*w, u"cmdPrint"_s)->isEnabled());
        // Long enough for a retry to have shown up.
        QTest::qWait(200);
        printer.finish();
        // Still one connection after the wait shows that no retry was made, and fewer bytes than
        // the full render shows that the drop happened mid report.
        QCOMPARE(printer.connections(), 1);
        QVERIFY(printer.received().size() < output::escpos::render(w->target().page, 42).size());
        delete w;
    }

    void networkPrinterNotListening()
    {
        quint16 port = 0;
        {
            // The probe takes a free local port and releases it at the end of this scope, so the
            // address points at a port where nothing listens.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        const QString device = u"escpos:tcp://127.0.0.1:%1"_s.arg(port);
        QVERIFY(!output::isPrinterInstalled(device));
        ReportPage page;
        page.writeParagraph(u"日報表"_s);
        page.endDocument();
        QString error;
        QVERIFY(!output::printDocument(page, device, 0, 0, &error));
        // The failure message must begin with its fixed text followed by the device address.
        QVERIFY2(error.startsWith(u"無法連線到收據印表機 "_s + device), qPrintable(error));
    }

    // File addresses need an existing writable folder and a path. Device addresses need an
    // absolute path to an existing, writable file that is not a folder. Network addresses need a
    // host and a port no higher than 65535. The prefix is accepted in any case.
    void installed_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("installed");
        // "DIR" is a writable temporary folder; "LISTENING" a port that accepts.
        QTest::newRow("file in a writable folder") << u"escpos:file:DIR/receipt.bin"_s << true;
        QTest::newRow("file in a missing folder") << u"escpos:file:DIR/none/receipt.bin"_s << false;
        QTest::newRow("file that is a folder") << u"escpos:file:DIR"_s << false;
        QTest::newRow("file without a path") << u"escpos:file:"_s << false;
        QTest::newRow("writable device file") << u"escpos:DIR/lp0"_s << true;
        QTest::newRow("read-only device file") << u"escpos:DIR/readonly-lp"_s << false;
        QTest::newRow("missing device file") << u"escpos:DIR/lp1"_s << false;
        QTest::newRow("device file that is a folder") << u"escpos:DIR"_s << false;
        QTest::newRow("relative device path") << u"escpos:lp0"_s << false;
        QTest::newRow("network printer answering") << u"escpos:tcp://127.0.0.1:LISTENING"_s << true;
        QTest::newRow("network printer, upper-case prefix") << u"ESCPOS:tcp://127.0.0.1:LISTENING"_s << true;
        QTest::newRow("network address without host") << u"escpos:tcp://:9100"_s << false;
        QTest::newRow("network port out of range") << u"escpos:tcp://127.0.0.1:99999"_s << false;
        QTest::newRow("nothing after the prefix") << u"escpos:"_s << false;
    }

    void installed()
    {
        QFETCH(QString, device);
        QFETCH(bool, installed);
        // The fixtures are rebuilt for every row: an empty writable lp0, a read-only file, and a
        // fresh listener whose port replaces LISTENING.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile lp(dir.filePath(u"lp0"_s));
        QVERIFY(lp.open(QIODevice::WriteOnly));
        lp.close();
        QFile readOnly(dir.filePath(u"readonly-lp"_s));
        QVERIFY(readOnly.open(QIODevice::WriteOnly));
        readOnly.close();
        QVERIFY(readOnly.setPermissions(QFileDevice::ReadOwner));
        // Root can write to a read-only file, so that row cannot fail as expected and is skipped.
        if (device.contains(u"readonly"_s) && ::geteuid() == 0)
            QSKIP("root may write to any file");
        PrinterListener printer(PrinterListener::Behaviour::Receive);
        device.replace(u"DIR"_s, dir.path()).replace(u"LISTENING"_s, QString::number(printer.port()));

        // The escpos check and the general printer check must agree on every address.
        QCOMPARE(output::escpos::isInstalled(device), installed);
        QCOMPARE(output::isPrinterInstalled(device), installed);
        printer.finish();
        // Both probes share one connection, held for a print.
        if (device.contains(u"tcp:"_s) && installed)
            QCOMPARE(printer.connections(), 1);
    }

    // A 100000-byte file that already exists must end up as exactly the render, with no tail of
    // the old content. The folder must also hold only receipt.bin afterwards, so no temporary file
    // is left behind.
    void fileDeviceIsReplacedWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"receipt.bin"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
        old.close();

        ReportPage page;
        page.writeParagraph(u"日報表"_s);
        page.endDocument();
        QString error;
        QVERIFY2(output::printDocument(page, u"escpos:file:"_s + path, 0, 0, &error), qPrintable(error));
        QCOMPARE(readAll(path), output::escpos::render(page, 42));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"receipt.bin"_s});
    }

    void deviceFailures_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("reason");
        // Each failure has its own message: the folder cannot be written, the device file cannot
        // be opened, not all bytes were taken, or the address is not recognised.
        QTest::newRow("file in a missing folder") << u"escpos:file:DIR/none/receipt.bin"_s << u"無法寫入收據印表機"_s;
        QTest::newRow("missing device file") << u"escpos:DIR/lp9"_s << u"無法開啟收據印表機"_s;
        QTest::newRow("device that refuses the bytes") << u"escpos:/dev/full"_s << u"未收到完整資料"_s;
        QTest::newRow("unknown address") << u"escpos:serial"_s << u"無法辨識的收據印表機"_s;
    }

    void deviceFailures()
    {
        QFETCH(QString, device);
        QFETCH(QString, reason);
        // Rows that need a writable /dev/full are skipped where it does not exist or cannot be
        // written.
        if (device.contains(u"/dev/full"_s) && !QFileInfo(u"/dev/full"_s).isWritable())
            QSKIP("no writable /dev/full here");
        QTemporaryDir dir;
        device.replace(u"DIR"_s, dir.path());
        ReportPage page;
        page.writeParagraph(u"日報表"_s);
        page.endDocument();
        QString error;
        // The error must name both the reason and the full device address.
        QVERIFY(!output::printDocument(page, device, 0, 0, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(error.contains(device), qPrintable(error));
        // A missing device never turns into a new file.
        QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    // An "escpos:" address without "file:" writes into an existing device file, which must then
    // hold exactly the render.
    void deviceFileGetsTheStream()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"lp0"_s);
        QFile lp(path);
        QVERIFY(lp.open(QIODevice::WriteOnly));
        lp.close();
        ReportTarget target;
        writeDailyReport(target, u"escpos:"_s + path);
        QString error;
        QVERIFY2(output::printDocument(target.page, u"escpos:"_s + path, 0, 0, &error), qPrintable(error));
        QCOMPARE(readAll(path), output::escpos::render(target.page, 42));
    }
};

QTEST_MAIN(TestEscPos)
#include "tst_escpos.moc"
