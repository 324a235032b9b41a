/*
 * Tests ReportTarget, which keeps a MirrorGrid of exported rows beside its ReportPage, and the CSV
 * written from such grids. resetPage(columns) empties the grid, sets its column count and restores
 * the page and display defaults, while writeReport fills the grid from a ReportModel's export
 * rows. init installs a RecordingUi through GlobalsGuard and points the error file into a
 * temporary directory, so tests can check that nobody was asked and no error was written. The CSV
 * tests cover padding, quoting, the byte-order mark and how saveCsv handles failed writes.
 */
#include "output/ReportTarget.h"

#include "base/AppState.h"
#include "base/Error.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;
using output::Align;
using output::MirrorGrid;
using output::ReportTarget;

using Rows = QList<QStringList>;

namespace {

Rows rowsOf(const MirrorGrid &grid)
{
    Rows rows;
    for (int i = 0; i < grid.rowCount(); ++i)
        rows.append(grid.row(i));
    return rows;
}

// Returns an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a grid directly, without a ReportTarget, for the CSV tests.
MirrorGrid gridOf(int columns, const Rows &rows)
{
    MirrorGrid grid;
    grid.setColumnCount(columns);
    for (const QStringList &row : rows)
        grid.appendRow(row);
    return grid;
}

// A report whose table export is the given rows, as the reports write them.
output::ReportModel reportOf(int columns, const Rows &rows)
{
    output::ReportModel model;
    model.exportColumns = columns;
    output::ModelBuilder b(model);
    for (const QStringList &row : rows)
        b.exportRow(row);
    return model;
}

// Every toCsv result starts with these three bytes, even when there are no rows.
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

class TestReportTarget : public QObject
{
    Q_OBJECT

private:
    RecordingUi m_ui;
    QTemporaryDir m_dir;
    std::optional<support::GlobalsGuard> m_globals;

private Q_SLOTS:
    void init()
    {
        // A fresh recorder for each test, so boxes holds only what this test caused.
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        QFile::remove(app().start.errorFile);
    }

    // The guard is dropped after each test before the next init emplaces a new one.
    void cleanup() { m_globals.reset(); }

    void rowsStayUntilReset()
    {
        ReportTarget target;
        target.resetPage(4);
        // The empty row stays an empty row in the grid; writeReport does not skip it.
        target.writeReport(reportOf(4, {{u"TM88月報表 (F)"_s}, {}, {u"2024/05/01"_s, u"1,000"_s, u"12"_s, u"0"_s}}));
        QCOMPARE(rowsOf(target.mirror),
                 (Rows{{u"TM88月報表 (F)"_s}, {}, {u"2024/05/01"_s, u"1,000"_s, u"12"_s, u"0"_s}}));
        target.resetPage(4);
        QCOMPARE(target.mirror.rowCount(), 0);
    }

    void resetPage_data()
    {
        QTest::addColumn<std::optional<int>>("columns");
        QTest::addColumn<bool>("saveVisible");
        QTest::addColumn<int>("gridColumns");
        QTest::newRow("daily report, 12 columns") << std::optional<int>(12) << true << 12;
        QTest::newRow("monthly P, 10 columns") << std::optional<int>(10) << true << 10;
        // Without a column count, the grid falls back to 100 columns and the save action is
        // hidden.
        QTest::newRow("no column count") << std::optional<int>() << false << 100;
    }

    void resetPage()
    {
        QFETCH(std::optional<int>, columns);
        QFETCH(bool, saveVisible);
        QFETCH(int, gridColumns);
        ReportTarget target;
        // A previous report left its own settings and rows behind.
        target.resetPage(3);
        target.writeReport(reportOf(3, {{u"a"_s, u"b"_s}}));
        target.page.setSpacing(100, 20);
        target.page.setMarginTop(300);
        target.page.setMarginBottom(200);
        target.page.setMarginLeft(555);
        target.page.setFontBold(true);
        target.page.setTextAlign(Align::Left);
        target.setDisplayMode(ReportTarget::kWholePage);

        // Everything set above is reset except the left margin, which keeps 555.
        target.resetPage(columns);
        QCOMPARE(target.saveVisible(), saveVisible);
        QCOMPARE(target.mirror.columnCount(), gridColumns);
        QCOMPARE(target.mirror.rowCount(), 0);
        // The reset values expected: spacing of 120 before and 70 after, margins of 1200 top and
        // 1000 bottom, a 10-point non-bold font, centred text and user zoom.
        QCOMPARE(target.page.spaceBefore(), 120);
        QCOMPARE(target.page.spaceAfter(), 70);
        QCOMPARE(target.page.marginTop(), 1200);
        QCOMPARE(target.page.marginBottom(), 1000);
        QCOMPARE(target.page.marginLeft(), 555);
        QCOMPARE(target.page.fontName(), u"細明體"_s);
        QCOMPARE(target.page.fontSize(), 10.0);
        QVERIFY(!target.page.fontBold());
        QCOMPARE(target.page.textAlign(), Align::Center);
        QCOMPARE(target.displayMode(), ReportTarget::kUserZoom);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void resetPageFailureChangesNothing()
    {
        ReportTarget target;
        target.resetPage(12);
        target.writeReport(reportOf(12, {{u"a"_s, u"b"_s}}));
        target.page.setTextAlign(Align::Left);
        // A negative column count throws Error, and the grid, the page and saveVisible keep their
        // earlier state.
        QVERIFY_THROWS_EXCEPTION(Error, target.resetPage(-1));
        // The caller names the failure; the target keeps what it had, and nobody was asked.
        QCOMPARE(target.mirror.columnCount(), 12);
        QCOMPARE(target.mirror.rowCount(), 1);
        QCOMPARE(target.page.textAlign(), Align::Left);
        QVERIFY(target.saveVisible());
        QVERIFY(m_ui.boxes.isEmpty());
        // An empty read means the error file holds nothing, or was never created.
        QVERIFY(readAll(app().start.errorFile).isEmpty());
    }

    void csv_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QByteArray>("expected");
        // Short and empty rows are padded with empty fields to the column count, so the empty row
        // becomes three commas.
        QTest::newRow("short rows padded to the column count")
            << 4 << Rows{{u"日期"_s, u"淨額"_s}, {}}
            << QByteArray("日期,淨額,,\r\n,,,\r\n");
        // Fields with a comma, a double quote or a line break are wrapped in quotes with inner
        // quotes doubled, and each record ends in CR LF.
        QTest::newRow("comma, quote and line break quoted")
            << 3 << Rows{{u"1,200"_s, u"5\" 盤"_s, u"上\r\n下"_s}}
            << QByteArray("\"1,200\",\"5\"\" 盤\",\"上\r\n下\"\r\n");
        QTest::newRow("a lone line feed quoted too") << 1 << Rows{{u"a\nb"_s}} << QByteArray("\"a\nb\"\r\n");
        QTest::newRow("blanks and semicolons left bare") << 2 << Rows{{u" a ;"_s, u"x|y"_s}}
                                                         << QByteArray(" a ;,x|y\r\n");
        QTest::newRow("a row wider than the grid keeps every cell")
            << 2 << Rows{{u"a"_s, u"b"_s, u"c"_s}, {u"d"_s}} << QByteArray("a,b,c\r\nd,\r\n");
        // With no rows, nothing is written but the mark.
        QTest::newRow("no rows: only the byte-order mark") << 12 << Rows{} << QByteArray();
    }

    void csv()
    {
        QFETCH(int, columns);
        QFETCH(Rows, rows);
        QFETCH(QByteArray, expected);
        QCOMPARE(gridOf(columns, rows).toCsv(), kBom + expected);
    }

    void saveCsvWritesTheGrid()
    {
        const MirrorGrid grid = gridOf(2, {{u"日報表20240531"_s}, {u"現金"_s, u"1,200"_s}});
        const QString path = m_dir.filePath(u"日報表20240531.csv"_s);
        QFile::remove(path);
        // error starts non-empty to show that saveCsv clears it on success.
        QString error = u"stale"_s;
        QVERIFY(output::saveCsv(grid, path, &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(readAll(path), kBom + QByteArray("日報表20240531,\r\n現金,\"1,200\"\r\n"));
        // Saving again replaces the file whole.
        QVERIFY(output::saveCsv(gridOf(1, {{u"x"_s}}), path));
        QCOMPARE(readAll(path), kBom + QByteArray("x\r\n"));
    }

    void failedSaveLeavesOldFile_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("path is a directory") << u"directory"_s;
        QTest::newRow("folder does not exist") << u"missing"_s;
        QTest::newRow("read-only folder") << u"readonly"_s;
    }

    void failedSaveLeavesOldFile()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        const MirrorGrid grid = gridOf(1, {{u"new"_s}});
        QString path;
        QString oldFile;
        // Each case makes the write fail in a different way. Where a file exists beforehand, it
        // must survive untouched.
        if (where == u"directory") {
            path = dir.filePath(u"out.csv"_s);
            QVERIFY(QDir(dir.path()).mkdir(u"out.csv"_s));
            oldFile = path + u"/keep.txt"_s;
        } else if (where == u"missing") {
            path = dir.filePath(u"no/such/out.csv"_s);
        } else {
            // Running as root would let the write succeed, so the read-only case is skipped there.
            if (::geteuid() == 0)
                QSKIP("permissions do not stop the superuser");
            path = dir.filePath(u"out.csv"_s);
            oldFile = path;
        }
        if (!oldFile.isEmpty()) {
            QFile file(oldFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        if (where == u"readonly")
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));

        QString error;
        const bool saved = output::saveCsv(grid, path, &error);
        // Permissions are restored before any check can return early, so QTemporaryDir can still
        // delete the folder.
        if (where == u"readonly")
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!saved);
        QVERIFY2(error.contains(path), qPrintable(error));
        if (!oldFile.isEmpty())
            QCOMPARE(readAll(oldFile), QByteArray("old"));
        // No temporary or partial file may be left behind. Only out.csv, the read-only case's old
        // file, may remain; the directory case's out.csv is a folder and is not listed.
        const QStringList leftovers = QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
        QVERIFY2(leftovers.isEmpty() || leftovers == QStringList{u"out.csv"_s}, qPrintable(leftovers.join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TestReportTarget)
#include "tst_reporttarget.moc"
