// Reports built inside zelmora-web: the bytes of each download against what
// zelmora-report writes for the same report, and the workers' threads and
// connections.
#include "DemoData.h"
#include "ReportWorkers.h"

#include "db/Connection.h"
#include "startup/ReadOnlySession.h"
#include "startup/ReportContextSetup.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cctype>
#include <thread>

using namespace Qt::StringLiterals;
using namespace zelmora;
using namespace zelmora::web;

namespace {

// A shift report's print time changes from one minute to the next.
QByteArray withoutClock(QByteArray bytes)
{
    // Each occurrence of the label loses the run of digits, slashes, colons and spaces after it
    // while the label stays, so "印單時間: 2024/05/30 14:05" becomes just the label and two outputs
    // printed at different minutes compare equal.
    const QByteArray label = "印單時間: ";
    // The removed run lies after the label, so searching again from at + 1 skips no later
    // occurrence.
    for (qsizetype at = bytes.indexOf(label); at >= 0; at = bytes.indexOf(label, at + 1)) {
        const qsizetype start = at + label.size();
        qsizetype end = start;
        // The uchar cast keeps std::isdigit defined for UTF-8 bytes, which can be negative as
        // char.
        while (end < bytes.size() && (std::isdigit(uchar(bytes.at(end))) || QByteArray("/: ").contains(bytes.at(end))))
            ++end;
        bytes.remove(start, end - start);
    }
    return bytes;
}

// The pages and the title of a PDF, which Qt never writes twice alike (its creation time, its compressed streams).
std::pair<qsizetype, QByteArray> pdfPagesAndTitle(const QByteArray &pdf)
{
    const qsizetype title = pdf.indexOf("/Title (");
    // "/Type /Page\n" cannot match "/Type /Pages" because the newline must follow directly; the
    // title runs from "/Title (" up to the first ')' without it, and is empty when there is none.
    return {pdf.count("/Type /Page\n"), title < 0 ? QByteArray() : pdf.mid(title, pdf.indexOf(')', title) - title)};
}

} // namespace

// Builds reports in this process through buildReport and ReportWorkers on one demo database, and
// compares them with the separate zelmora-report run on the same database and ini file.
class TestReportWorkers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;
    QString m_ini;
    // Stays open for the whole run; its openAnotherConnection supplies the workers' connections.
    std::unique_ptr<startup::ReadOnlySession> m_session;
    // Copied once from start-up's report context, with ui cleared, and shared by every test.
    reports::ReportContext m_context;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Runs zelmora-report with this test's database and ini ahead of the report's own arguments
    // and returns its standard output. A two-minute timeout or a non-zero exit only warns, so the
    // comparison that follows shows the failure.
    QByteArray batchProgram(const QStringList &args) const
    {
        QProcess process;
        process.start(QStringLiteral(ZELMORA_REPORT_PATH), QStringList{u"--db"_s, m_db, u"--ini"_s, m_ini} + args);
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            qWarning("zelmora-report %s: %s", qPrintable(args.join(u' ')), process.readAllStandardError().constData());
        return process.readAllStandardOutput();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set before any process starts, so the zelmora-report runs inherit the same settings file
        // inside the temporary directory.
        qputenv("ZELMORA_SETTINGS", path(u"settings.ini"_s).toLocal8Bit());
        m_db = path(u"demo.db"_s);
        cli::DemoOptions options;
        // 45 days of 30 checks each; the tests below expect May 2024 to hold checks and 2023-01-01
        // to hold none.
        options.days = 45;
        options.checksPerDay = 30;
        cli::writeDemoDatabase(m_db, options);
        m_ini = path(u"IDPARAM.INI"_s);
        QFile ini(m_ini);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Both sides read this one file, so its date and amount formats shape both outputs alike.
        ini.write("[PARAM]\r\nCustName=Zelmora\r\nCalendar=YYYY/MM/DD\r\nDateSep=/\r\nAmtFmt=#,##0\r\n");
        ini.close();
        // As zelmora-web starts.
        m_session = std::make_unique<startup::ReadOnlySession>();
        QStringList notices;
        const QString problem = m_session->start(m_db, m_ini, &notices);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        m_context = startup::reportContext();
        m_context.ui = nullptr;
    }

    void cleanupTestCase()
    {
        m_session.reset();
        qunsetenv("ZELMORA_SETTINGS");
    }

    void downloadIsWhatTheBatchProgramWrites_data()
    {
        QTest::addColumn<ReportRequest>("request");
        QTest::addColumn<QStringList>("command");
        const QDate day(2024, 5, 30);
        const QDate from(2024, 5, 1);
        const QDate to(2024, 5, 31);
        const QStringList range{u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024/05/31"_s};
        // Each row pairs a request with the zelmora-report arguments for the same report; "-" as
        // the output sends it to standard output, which batchProgram returns.
        QTest::newRow("daily csv") << ReportRequest{u"daily"_s, day, {}, {}, {}, u"csv"_s, {}}
                                   << QStringList{u"daily"_s, u"--date"_s, u"2024/05/30"_s, u"--csv"_s, u"-"_s};
        QTest::newRow("daily json") << ReportRequest{u"daily"_s, day, {}, {}, {}, u"json"_s, {}}
                                    << QStringList{u"daily"_s, u"--date"_s, u"2024/05/30"_s, u"--json"_s, u"-"_s};
        QTest::newRow("shift text") << ReportRequest{u"shift"_s, day, u"1"_s, {}, {}, u"txt"_s, {}}
                                    << QStringList{u"shift"_s, u"--date"_s, u"2024/05/30"_s, u"--shift"_s, u"1"_s,
                                                   u"--text"_s, u"-"_s};
        // Range reports fill from and to and leave the single day empty.
        QTest::newRow("monthly F csv") << ReportRequest{u"monthly-f"_s, {}, {}, from, to, u"csv"_s, {}}
                                       << QStringList{u"monthly-f"_s} + range + QStringList{u"--csv"_s, u"-"_s};
        QTest::newRow("monthly H text") << ReportRequest{u"monthly-h"_s, {}, {}, from, to, u"txt"_s, {}}
                                        << QStringList{u"monthly-h"_s} + range + QStringList{u"--text"_s, u"-"_s};
        QTest::newRow("monthly P json") << ReportRequest{u"monthly-p"_s, {}, {}, from, to, u"json"_s, {}}
                                        << QStringList{u"monthly-p"_s} + range + QStringList{u"--json"_s, u"-"_s};
        QTest::newRow("hourly csv") << ReportRequest{u"hourly"_s, {}, {}, from, to, u"csv"_s, {}}
                                    << QStringList{u"hourly"_s} + range + QStringList{u"--csv"_s, u"-"_s};
        QTest::newRow("comparison json") << ReportRequest{u"compare"_s, {}, {}, from, to, u"json"_s, {}}
                                         << QStringList{u"compare"_s} + range + QStringList{u"--json"_s, u"-"_s};
    }

    void downloadIsWhatTheBatchProgramWrites()
    {
        QFETCH(ReportRequest, request);
        QFETCH(QStringList, command);
        const ReportResult built = buildReport(m_context, request);
        QCOMPARE(built.status, ReportResult::Status::Written);
        // More than 100 bytes keeps two empty outputs from passing as equal.
        QVERIFY(built.bytes.size() > 100);
        // Both sides lose the print time, which only the shift text carries.
        QCOMPARE(withoutClock(built.bytes), withoutClock(batchProgram(command)));
    }

    void pdfHasTheBatchProgramsPagesAndTitle()
    {
        const ReportResult built = buildReport(m_context, {u"monthly-f"_s, {}, {}, QDate(2024, 5, 1), QDate(2024, 5, 31), u"pdf"_s, {}});
        QCOMPARE(built.status, ReportResult::Status::Written);
        QVERIFY(built.bytes.startsWith("%PDF-"));
        // /dev/stdout as the file name sends the PDF to the standard output that batchProgram
        // captures.
        const QByteArray batch = batchProgram({u"monthly-f"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024/05/31"_s,
                                               u"--pdf"_s, u"/dev/stdout"_s});
        const auto [pages, title] = pdfPagesAndTitle(built.bytes);
        // At least one page and a non-empty title keep two unparsable outputs from matching.
        QVERIFY(pages >= 1 && !title.isEmpty());
        QCOMPARE(pdfPagesAndTitle(batch), std::make_pair(pages, title));
    }

    void daysWithoutChecksAndUnknownReports()
    {
        // A day without checks gives NoData and no bytes, even for html.
        const ReportResult empty = buildReport(m_context, {u"daily"_s, QDate(2023, 1, 1), {}, {}, {}, u"html"_s, {}});
        QCOMPARE(empty.status, ReportResult::Status::NoData);
        QVERIFY(empty.bytes.isEmpty());
        // An unknown report name gives Refused, not Failed or NoData.
        const ReportResult unknown = buildReport(m_context, {u"payroll"_s, QDate(2024, 5, 30), {}, {}, {}, u"csv"_s, {}});
        QCOMPARE(unknown.status, ReportResult::Status::Refused);
    }

    // Reports asked from many threads at once come back as one after the
    // other would, each worker on its own connection opened on its own thread.
    void workersGiveWhatOneReportAfterAnotherGives()
    {
        const QList<ReportRequest> requests = {
            {u"daily"_s, QDate(2024, 5, 29), {}, {}, {}, u"csv"_s, {}},
            {u"daily"_s, QDate(2024, 5, 30), {}, {}, {}, u"html"_s, {}},
            {u"monthly-h"_s, {}, {}, QDate(2024, 5, 1), QDate(2024, 5, 31), u"json"_s, {}},
            {u"monthly-p"_s, {}, {}, QDate(2024, 5, 1), QDate(2024, 5, 31), u"html"_s, {}},
        };
        // The expected bytes come from buildReport run one at a time on this thread, before any
        // worker exists.
        QList<QByteArray> expected;
        for (const ReportRequest &request : requests)
            expected.append(buildReport(m_context, request).bytes);

        std::atomic<int> opened = 0;
        std::atomic<bool> openedElsewhere = false;
        const std::thread::id here = std::this_thread::get_id();
        // The opener counts its calls and flags any made on the test's own thread; with 3 as the
        // last argument, the test expects one to three openings.
        ReportWorkers workers(m_context, [&] {
            ++opened;
            if (std::this_thread::get_id() == here)
                openedElsewhere = true;
            return m_session->openAnotherConnection();
        }, 3);
        std::atomic<int> wrong = 0;
        std::vector<std::thread> clients;
        // Six clients of four rounds each: client c asks for request (c + round) % 4, so client 5
        // in round 2 asks for request 3, and every request is in flight from several clients at
        // once, 24 builds in all.
        for (int c = 0; c < 6; ++c) {
            clients.emplace_back([&, c] {
                for (int round = 0; round < 4; ++round) {
                    const qsizetype i = (c + round) % requests.size();
                    const ReportResult result = workers.build(requests.at(i));
                    // Mismatches are only counted here, because the QTest checks run on the test
                    // thread after the joins.
                    if (result.status != ReportResult::Status::Written || result.bytes != expected.at(i))
                        ++wrong;
                }
            });
        }
        for (std::thread &client : clients)
            client.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(opened.load() >= 1 && opened.load() <= 3);
        // Every connection must have been opened on a worker's thread, never on the one that made
        // the workers.
        QVERIFY(!openedElsewhere.load());
    }

    void aConnectionThatCannotBeOpenedIsTriedAgain()
    {
        int attempts = 0;
        // The first opening throws DbError; the build that needed it reports Failed, and the next
        // build opens again and succeeds, so there are exactly two attempts.
        ReportWorkers workers(m_context, [&] {
            if (++attempts == 1)
                throw db::DbError(u"server closed the connection"_s);
            return m_session->openAnotherConnection();
        }, 1);
        const ReportRequest request{u"daily"_s, QDate(2024, 5, 30), {}, {}, {}, u"csv"_s, {}};
        QCOMPARE(workers.build(request).status, ReportResult::Status::Failed);
        QCOMPARE(workers.build(request).status, ReportResult::Status::Written);
        QCOMPARE(attempts, 2);
    }
};

QTEST_MAIN(TestReportWorkers)
#include "tst_reportworkers.moc"
