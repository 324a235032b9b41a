/*
 * A Qt Test suite for the report preview window. Most tests build a per-run PreviewWindow through
 * makeWindow, which swaps its print function, printer dialog and save dialog for lambdas that
 * record or abort, so nothing reaches a real printer or a modal dialog. Each test fills the
 * window's ReportTarget with pages or export rows, drives its buttons, keys, wheel and mouse, and
 * checks the page label, button states, zoom, geometry, print calls, written CSV bytes and the
 * message boxes recorded by RecordingUi. initTestCase moves settings and home paths into a
 * temporary directory. init installs a fresh recorder through GlobalsGuard, and cleanup deletes
 * the window and drops the guard, so every test starts with empty recordings.
 */
#include "gui/PreviewWindow.h"

#include "base/AppState.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;
using gui::PreviewWindow;
using output::ReportPage;
using output::ReportTarget;

namespace {

// One recorded call to the print function: the device and the page range it was given. printAll is
// expected to pass 0 and 0, and printPages the shown page as both ends.
struct PrintCall
{
    QString device;
    int first;
    int last;
};

// Builds a document on the target's page. newPage is called only before the second and later
// pages, so pages = 3 yields exactly three pages. Each page gets one numbered paragraph, which
// gives the image test some ink to find. Callers skip it for zero pages, leaving the target with
// no document.
void writePages(ReportTarget &target, int pages)
{
    target.page.startDocument();
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            target.page.newPage();
        target.page.writeParagraph(u"第 %1 頁"_s.arg(i));
    }
    target.page.endDocument();
}

// A report whose table export is the given rows.
output::ReportModel exportOf(int columns, const QList<QStringList> &rows)
{
    // exportColumns is set before any row is added. The save test shows a one-cell row in a
    // three-column export written as "cell,,".
    output::ReportModel model;
    model.exportColumns = columns;
    output::ModelBuilder b(model);
    for (const QStringList &row : rows)
        b.exportRow(row);
    return model;
}

// Returns an empty array when the file cannot be opened, so a comparison fails instead of the test
// crashing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// deleteLater'd objects are destroyed only when DeferredDelete events are dispatched. Tests call
// this after exit, Escape or close, so a QPointer guard then shows whether the window really died.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private:
    // Collects the message boxes and busy-state changes that the window reports; init replaces it
    // for every test.
    RecordingUi m_ui;
    QTemporaryDir m_dir;
    // Optional so that init can emplace a guard around &m_ui and cleanup can reset it, bracketing
    // each test.
    std::optional<support::GlobalsGuard> m_globals;
    QList<PrintCall> m_prints;
    // A QPointer turns null when a per-run window deletes itself on close, so cleanup's delete is
    // then harmless.
    QPointer<PreviewWindow> m_window;

    // Looks a button up by object name. Tests dereference the result directly, so a renamed button
    // crashes the test.
    QPushButton *button(const QString &name) const { return m_window->findChild<QPushButton *>(name); }
    // The device string stored as a setting in initTestCase; setupPrinter expects it to be the
    // first device offered.
    static QString receiptPrinter() { return u"escpos:tcp://192.0.2.7:9100"_s; }

    // A per-run window whose printing and dialogs are recorded, never real.
    PreviewWindow &makeWindow()
    {
        // Assigning replaces the pointer without deleting an earlier window, so tests that need a
        // second window delete the first themselves.
        m_window = new PreviewWindow;
        // By default every print is recorded and reported as successful.
        m_window->setPrintFunction(
            [this](const ReportPage &, const QString &device, int first, int last, QString *, QString *) {
                m_prints.append({device, first, last});
                return true;
            });
        // qFatal aborts the whole run, so a test that opens a printer or save dialog without
        // installing its own handler fails loudly instead of blocking.
        m_window->setPrinterDialog([](QWidget *, const QStringList &, const QString &) -> std::optional<QString> {
            qFatal("unexpected printer dialog");
            return std::nullopt;
        });
        m_window->setSaveDialog([](QWidget *, const QString &, const QString &) -> QString {
            qFatal("unexpected save dialog");
            return {};
        });
        return *m_window;
    }

private Q_SLOTS:
    // Runs once before all tests, so every settings, home and config path points into the
    // temporary directory before the window code reads them.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ZELMORA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
        qputenv("HOME", m_dir.filePath(u"home"_s).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_s).toLocal8Bit());
        // With this variable unset, the Documents location is taken from the temporary home and
        // config paths set just above.
        qunsetenv("XDG_DOCUMENTS_DIR");
        // Stores the receipt printer in the program's settings so the printer choice has a
        // configured device to offer.
        settings::set(u"QN3"_s, u"KP"_s, u"CPrinter"_s, receiptPrinter());
    }

    void init()
    {
        // A fresh recorder per test, so boxes and busyStates never carry over from an earlier
        // test.
        m_ui = RecordingUi{};
        m_globals.emplace(&m_ui);
        // Keeps any error output of the window code inside the temporary directory.
        app().start.errorFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        m_prints.clear();
    }

    void cleanup()
    {
        // Deleting a null QPointer does nothing, so this also covers windows that have already
        // deleted themselves.
        delete m_window;
        m_globals.reset();
    }

    void controlsOfTheWindow()
    {
        PreviewWindow &w = makeWindow();
        QCOMPARE(w.windowTitle(), u"報表預覽畫面"_s);
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QCOMPARE(button(u"cmdSetupPrinter"_s)->text(), u"指定印表機"_s);
        QCOMPARE(button(u"cmdFirst"_s)->toolTip(), u"第一頁"_s);
        QCOMPARE(button(u"cmdPrevious"_s)->toolTip(), u"上一頁"_s);
        QCOMPARE(button(u"cmdNext"_s)->toolTip(), u"下一頁"_s);
        QCOMPARE(button(u"cmdLast"_s)->toolTip(), u"最後一頁"_s);
        QVERIFY(!button(u"cmdFirst"_s)->icon().isNull());
        QCOMPARE(button(u"cmdSaveDoc"_s)->text(), u"存檔"_s);
        QCOMPARE(button(u"cmdPrintPage"_s)->text(), u"列印本頁"_s);
        QCOMPARE(button(u"cmdPrint"_s)->text(), u"&P 列印"_s);
        QCOMPARE(button(u"cmdExit"_s)->text(), u"離開"_s);
        QVERIFY(w.findChild<QWidget *>(u"elaMin"_s)->findChild<QWidget *>(u"vsp"_s));
        // The bar is 600 twips high, converted with the vertical logical DPI: at 96 dpi, 600 * 96
        // / 1440 = 40 pixels.
        QCOMPARE(w.findChild<QWidget *>(u"buttonBar"_s)->height(), qRound(600 * w.logicalDpiY() / 1440.0));
    }

    // Save visibility is recomputed from the target's last resetPage argument each time the window
    // is shown: 12 shows the button, the default hides it.
    void saveButtonFollowsResetPage()
    {
        PreviewWindow &w = makeWindow();
        w.target().resetPage(12);
        w.show();
        QVERIFY(button(u"cmdSaveDoc"_s)->isVisible());
        // A report resetting the target directly is seen when the window is shown again.
        w.target().resetPage();
        w.show();
        QVERIFY(!button(u"cmdSaveDoc"_s)->isVisible());
    }

    void navigation_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("expected");
        // The boundary rows check that navigation never wraps around or moves past either end.
        QTest::newRow("previous on page 1 stays") << 1 << u"cmdPrevious"_s << 1;
        QTest::newRow("next on the last page stays") << 3 << u"cmdNext"_s << 3;
        QTest::newRow("next") << 1 << u"cmdNext"_s << 2;
        QTest::newRow("previous") << 3 << u"cmdPrevious"_s << 2;
        QTest::newRow("first") << 3 << u"cmdFirst"_s << 1;
        QTest::newRow("last") << 1 << u"cmdLast"_s << 3;
    }

    // pageNumberAndButtons shows the limiting buttons disabled, so the boundary rows pass whether
    // the click is ignored or the page is clamped. Either way no message box may appear.
    void navigation()
    {
        QFETCH(int, start);
        QFETCH(QString, control);
        QFETCH(int, expected);
        PreviewWindow &w = makeWindow();
        writePages(w.target(), 3);
        QCOMPARE(w.target().page.pageCount(), 3);
        w.target().page.setPreviewPage(start);
        w.show();
        QTest::mouseClick(button(control), Qt::LeftButton);
        QCOMPARE(w.target().page.previewPage(), expected);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // The shown page is numbered, and only the buttons that can move are enabled.
    void pageNumberAndButtons_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("first of three") << 3 << 1 << u"第 1 / 3 頁"_s << u"cmdNext cmdLast"_s;
        QTest::newRow("middle of three") << 3 << 2 << u"第 2 / 3 頁"_s << u"cmdFirst cmdPrevious cmdNext cmdLast"_s;
        QTest::newRow("last of three") << 3 << 3 << u"第 3 / 3 頁"_s << u"cmdFirst cmdPrevious"_s;
        QTest::newRow("only page") << 1 << 1 << u"第 1 / 1 頁"_s << QString();
        // With no pages written, setPreviewPage(1) still leaves the label empty and all four
        // buttons disabled.
        QTest::newRow("no document") << 0 << 1 << QString() << QString();
    }

    void pageNumberAndButtons()
    {
        QFETCH(int, pages);
        QFETCH(int, start);
        QFETCH(QString, number);
        QFETCH(QString, enabled);
        PreviewWindow &w = makeWindow();
        if (pages > 0)
            writePages(w.target(), pages);
        w.target().page.setPreviewPage(start);
        w.show();
        QCOMPARE(w.findChild<QLabel *>(u"lblPage"_s)->text(), number);
        QStringList enabledButtons;
        // Names are collected in a fixed order and joined with spaces, so the expected strings
        // must follow that order, and "none enabled" is an empty string.
        for (const QString &name : {u"cmdFirst"_s, u"cmdPrevious"_s, u"cmdNext"_s, u"cmdLast"_s})
            if (button(name)->isEnabled())
                enabledButtons.append(name);
        QCOMPARE(enabledButtons.join(u' '), enabled);
    }

    // The label and button states must update after each click, not only when the window is shown.
    void pageNumberFollowsTheButtons()
    {
        PreviewWindow &w = makeWindow();
        writePages(w.target(), 3);
        w.show();
        QTest::mouseClick(button(u"cmdLast"_s), Qt::LeftButton);
        QCOMPARE(w.findChild<QLabel *>(u"lblPage"_s)->text(), u"第 3 / 3 頁"_s);
        QVERIFY(!button(u"cmdNext"_s)->isEnabled());
        QTest::mouseClick(button(u"cmdPrevious"_s), Qt::LeftButton);
        QCOMPARE(w.findChild<QLabel *>(u"lblPage"_s)->text(), u"第 2 / 3 頁"_s);
        QVERIFY(button(u"cmdNext"_s)->isEnabled());
    }

    // Not maximised, the window shows the receipt's width whole and most of
    // the screen's height, within the screen.
    void normalSizeShowsTheReceipt()
    {
        PreviewWindow &w = makeWindow();
        writePages(w.target(), 1);
        w.show();
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        w.showNormal();
        const QRect available = w.screen()->availableGeometry();
        const QRect normal = w.geometry();
        // Integer arithmetic: an available height of 738 gives 738 * 9 / 10 = 664.
        QCOMPARE(normal.height(), available.height() * 9 / 10);
        QVERIFY(available.contains(normal));
        // The whole width of the page shows without scrolling sideways.
        QCOMPARE(w.findChild<QScrollArea *>(u"pageScroll"_s)->horizontalScrollBar()->maximum(), 0);
    }

    void normalGeometryWithin_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("width");
        QTest::addColumn<QRect>("expected");
        // Worked: x = (1366 - 400) / 2 = 483, height = 738 * 9 / 10 = 664, y = (738 - 664) / 2 =
        // 37.
        QTest::newRow("receipt on a wide screen") << QRect(0, 0, 1366, 738) << 400 << QRect(483, 37, 400, 664);
        // The width is clamped to the screen's 683 pixels and x becomes 0. The height is 384 * 9 /
        // 10 = 345, and y = (384 - 345) / 2 rounds down to 19.
        QTest::newRow("wider than the screen") << QRect(0, 0, 683, 384) << 800 << QRect(0, 19, 683, 345);
        // The offsets are added to the screen origin: x = 1366 + (1000 - 500) / 2 = 1616, y = 30 +
        // (700 - 630) / 2 = 65.
        QTest::newRow("screen not at the origin") << QRect(1366, 30, 1000, 700) << 500 << QRect(1616, 65, 500, 630);
    }

    void normalGeometryWithin()
    {
        QFETCH(QRect, available);
        QFETCH(int, width);
        // QTEST compares the result with the current row's "expected" column.
        QTEST(PreviewWindow::normalGeometryWithin(available, width), "expected");
    }

    void printAll()
    {
        PreviewWindow &w = makeWindow();
        writePages(w.target(), 2);
        w.target().page.setDeviceName(u"TM88"_s);
        bool disabledWhilePrinting = false;
        // Reads the Print button's state from inside the print call, which proves the window
        // disables it while printing and enables it again afterwards.
        w.setPrintFunction([&](const ReportPage &, const QString &device, int first, int last, QString *, QString *) {
            disabledWhilePrinting = !button(u"cmdPrint"_s)->isEnabled();
            m_prints.append({device, first, last});
            return true;
        });
        w.printAll();
        QCOMPARE(m_prints.size(), 1);
        QCOMPARE(m_prints.at(0).device, u"TM88"_s);
        QCOMPARE(m_prints.at(0).first, 0);
        QCOMPARE(m_prints.at(0).last, 0);
        QVERIFY(disabledWhilePrinting);
        QVERIFY(button(u"cmdPrint"_s)->isEnabled());
        // The busy indicator must be switched on before the print and off after it, exactly once
        // each.
        QCOMPARE(m_ui.busyStates, (QList<bool>{true, false}));
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void failedPrintShowsWhy()
    {
        PreviewWindow &w = makeWindow();
        writePages(w.target(), 1);
        // A failed print fills the error out-parameter and returns false.
        w.setPrintFunction([](const ReportPage &, const QString &, int, int, QString *error, QString *) {
            *error = u"印表機離線"_s;
            return false;
        });
        w.printAll();
        // The error text appears as one Information box; Print is usable again and the document is
        // kept.
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.at(0).text, u"印表機離線"_s);
        QCOMPARE(m_ui.boxes.at(0).icon, MsgIcon::Information);
        QVERIFY(button(u"cmdPrint"_s)->isEnabled());
        QCOMPARE(w.target().page.pageCount(), 1);
    }

    void printShownPageOnly()
    {
        PreviewWindow &w = makeWindow();
        writePages(w.target(), 3);
        w.target().page.setDeviceName(u"TM88"_s);
        w.target().page.setPreviewPage(2);
        // Prints the shown page, so page 2 of 3 is passed as both the first and the last page.
        w.printPages();
        QCOMPARE(m_prints.size(), 1);
        QCOMPARE(m_prints.at(0).device, u"TM88"_s);
        QCOMPARE(m_prints.at(0).first, 2);
        QCOMPARE(m_prints.at(0).last, 2);
    }

    void setupPrinter_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<std::optional<QString>>("chosen");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("printedOn");
        // An empty document opens no dialog at all. A cancel (nullopt) and an empty string are
        // both treated as no choice: nothing prints and the device stays TM88.
        QTest::newRow("empty document: no dialog") << 0 << std::optional<QString>(u"PDF"_s) << 0 << QString();
        QTest::newRow("cancelled") << 2 << std::optional<QString>() << 1 << QString();
        QTest::newRow("empty choice") << 2 << std::optional<QString>(QString()) << 1 << QString();
        // A real choice prints the whole document at once on that device and becomes the page's
        // device.
        QTest::newRow("PDF chosen") << 2 << std::optional<QString>(u"PDF"_s) << 1 << u"PDF"_s;
        QTest::newRow("receipt printer chosen") << 2 << std::optional<QString>(receiptPrinter()) << 1
                                                << receiptPrinter();
    }

    // The choice offers every device the program prints on, with or without
    // system printers; what it did not choose leaves the page's device, so
    // that "&P 列印" afterwards prints where it printed before or on the choice.
    void setupPrinter()
    {
        QFETCH(int, pages);
        QFETCH(std::optional<QString>, chosen);
        QFETCH(int, dialogs);
        QFETCH(QString, printedOn);
        PreviewWindow &w = makeWindow();
        if (pages > 0)
            writePages(w.target(), pages);
        w.target().page.setDeviceName(u"TM88"_s);
        int shown = 0;
        QStringList offered;
        QString current;
        // Captures chosen by reference so each data row controls the answer; it also counts calls
        // and records what was offered.
        w.setPrinterDialog([&](QWidget *, const QStringList &devices, const QString &device) {
            ++shown;
            offered = devices;
            current = device;
            return chosen;
        });
        w.setUpPrinter();
        QCOMPARE(shown, dialogs);
        if (dialogs > 0) {
            QCOMPARE(current, u"TM88"_s);
            // The configured receipt printer comes first, PDF is always offered, every system
            // printer is included, and the set comparison rejects duplicates.
            QCOMPARE(offered.first(), receiptPrinter());
            QVERIFY(offered.contains(u"PDF"_s));
            for (const QString &printer : QPrinterInfo::availablePrinterNames())
                QVERIFY2(offered.contains(printer), qPrintable(printer));
            QCOMPARE(offered.size(), QSet<QString>(offered.cbegin(), offered.cend()).size());
        }
        // After the dialog the page's device is the chosen one if something printed, otherwise
        // still TM88; the following printAll must use that device.
        const QString device = printedOn.isEmpty() ? u"TM88"_s : printedOn;
        if (!printedOn.isEmpty()) {
            QCOMPARE(m_prints.size(), 1);
            QCOMPARE(m_prints.at(0).device, printedOn);
            QCOMPARE(m_prints.at(0).first, 0);
        } else {
            QVERIFY(m_prints.isEmpty());
        }
        QCOMPARE(w.target().page.deviceName(), device);
        w.printAll();
        QCOMPARE(m_prints.last().device, device);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void printingToAFileSaysWhere()
    {
        PreviewWindow &w = makeWindow();
        writePages(w.target(), 2);
        w.target().page.setDeviceName(u"PDF"_s);
        const QString file = m_dir.filePath(u"Zelmora-20241213-101500.pdf"_s);
        // A print that writes to a file reports the path through the last out-parameter.
        w.setPrintFunction([&](const ReportPage &, const QString &, int, int, QString *, QString *outputFile) {
            *outputFile = file;
            return true;
        });
        for (const QString &control : {u"cmdPrint"_s, u"cmdPrintPage"_s}) {
            // Cleared on each pass so each button is checked for exactly one box of its own.
            m_ui.boxes.clear();
            QTest::mouseClick(button(control), Qt::LeftButton);
            QCOMPARE(m_ui.boxes.size(), 1);
            QCOMPARE(m_ui.boxes.at(0).icon, MsgIcon::Information);
            QVERIFY2(m_ui.boxes.at(0).text.contains(file), qPrintable(m_ui.boxes.at(0).text));
        }
    }

    // Before any other save of this run: the first proposal is in Documents.
    void saveDialogOpensWhereTheUserLastSaved()
    {
        // Thanks to initTestCase this lies under the temporary home; mkpath creates it, since
        // nothing else does.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(QDir().mkpath(documents));
        PreviewWindow &w = makeWindow();
        w.target().resetPage(2);
        w.title = u"日報表20240531"_s;
        QTemporaryDir chosenDir;
        QStringList proposals;
        QString answer;
        w.setSaveDialog([&](QWidget *, const QString &proposed, const QString &) {
            proposals.append(proposed);
            return answer;
        });
        // With answer empty the dialog counts as cancelled. Proposals: Documents, Documents again
        // after the cancel, then the folder of the first real save, always ending in the title
        // rather than the chosen file name.
        w.saveRows(); // cancelled
        answer = chosenDir.filePath(u"其他名稱.csv"_s);
        w.saveRows();
        QVERIFY(QFile::exists(answer));
        answer.clear();
        w.saveRows();
        QCOMPARE(proposals, (QStringList{QDir(documents).filePath(u"日報表20240531"_s),
                                         QDir(documents).filePath(u"日報表20240531"_s),
                                         QDir(chosenDir.path()).filePath(u"日報表20240531"_s)}));
        // A later preview opens there too.
        delete m_window;
        PreviewWindow &next = makeWindow();
        next.target().resetPage(2);
        next.setSaveDialog([&](QWidget *, const QString &proposed, const QString &) {
            proposals.append(proposed);
            return QString();
        });
        next.saveRows();
        // Only the folder is compared: a new window still proposes the folder of the last save of
        // this run.
        QCOMPARE(QFileInfo(proposals.last()).absolutePath(), QFileInfo(chosenDir.path()).absoluteFilePath());
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void defaultSaveName_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("expected");
        QTest::newRow("report title") << u"日報表20240531"_s << u"日報表20240531"_s;
        // An empty title falls back to the executable name set in the test plus a fixed suffix.
        QTest::newRow("empty title: program name") << QString() << u"zelmora報表輸出"_s;
        // Slashes in a title would create subfolders, so they become dashes and the proposal stays
        // a single file name.
        QTest::newRow("title with dates stays one file name")
            << u"TM88收銀月報表(P)2024/05/02 至 2024/05/31"_s << u"TM88收銀月報表(P)2024-05-02 至 2024-05-31"_s;
    }

    void defaultSaveName()
    {
        QFETCH(QString, header);
        QFETCH(QString, expected);
        // Set before the window is made so the fallback name can use it.
        app().start.exeName = u"zelmora"_s;
        PreviewWindow &w = makeWindow();
        w.title = header;
        QString proposed;
        QString filter;
        w.setSaveDialog([&](QWidget *, const QString &path, const QString &f) {
            proposed = path;
            filter = f;
            return QString();
        });
        w.saveRows();
        QCOMPARE(QFileInfo(proposed).fileName(), expected);
        QCOMPARE(filter, u"csv檔案 (*.csv);;所有檔案 (*)"_s);
        // Cancelled: nothing saved, nothing shown.
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void saveWritesGridAndRestoresDirectory()
    {
        QTemporaryDir programDir;
        app().start.programDir = programDir.path();
        PreviewWindow &w = makeWindow();
        w.target().resetPage(3);
        w.target().writeReport(exportOf(3, {{u"月報表"_s}, {u"2024/05/01"_s, u"1,000"_s, u"12"_s}}));
        const QString path = m_dir.filePath(u"out.csv"_s);
        w.setSaveDialog([&](QWidget *, const QString &, const QString &) {
            // Changes the working directory from inside the dialog; saveRows must set it back to
            // programDir afterwards.
            QDir::setCurrent(m_dir.path()); // as a native dialog may
            return path;
        });
        w.saveRows();
        // Expected bytes: a UTF-8 byte order mark, CRLF line ends, the short title row padded to
        // three fields, and "1,000" quoted because it contains a comma.
        QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF月報表,,\r\n2024/05/01,\"1,000\",12\r\n"));
        QCOMPARE(QDir::current().canonicalPath(), QDir(programDir.path()).canonicalPath());
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void failedSaveWarnsAndKeepsOldFile()
    {
        PreviewWindow &w = makeWindow();
        w.target().resetPage(1);
        w.target().writeReport(exportOf(1, {{u"新"_s}}));
        // The chosen path is an existing folder, so writing the file must fail.
        const QString folder = m_dir.filePath(u"taken.csv"_s);
        QVERIFY(QDir().mkpath(folder));
        {
            QFile old(folder + u"/old.txt"_s);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        w.setSaveDialog([&](QWidget *, const QString &, const QString &) { return folder; });
        w.saveRows();
        // The failure is one Warning naming the path. The folder, its old file and the one
        // mirrored row are all left as they were.
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.at(0).icon, MsgIcon::Warning);
        QVERIFY(m_ui.boxes.at(0).text.contains(folder));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(readAll(folder + u"/old.txt"_s), QByteArray("old"));
        QCOMPARE(w.target().mirror.rowCount(), 1);
    }

    void saveWithoutFolderIsIgnored()
    {
        PreviewWindow &w = makeWindow();
        w.target().resetPage(1);
        // A bare file name with no folder is ignored: nothing is written to the working directory
        // and no box is shown.
        w.setSaveDialog([](QWidget *, const QString &, const QString &) { return u"bare.csv"_s; });
        w.saveRows();
        QVERIFY(!QFile::exists(u"bare.csv"_s));
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // A receipt opens at its actual size: its whole width and much of its
    // length on the screen, not blown up to the window's width.
    void opensAtActualSizeAndShowsThePage()
    {
        PreviewWindow &w = makeWindow();
        writePages(w.target(), 1);
        w.show();
        // Waiting for exposure ensures the sizes and the grab reflect a laid-out window.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget *view = w.findChild<QWidget *>(u"vsp"_s);
        QCOMPARE(PreviewWindow::userZoom(), 1.0);
        QCOMPARE(w.target().displayMode(), ReportTarget::kUserZoom);
        // Twips to pixels: at 96 dpi, 4320 twips give 4320 * 96 / 1440 = 288 pixels.
        const int pageWidth = qRound(w.target().page.pageWidth() * view->logicalDpiX() / 1440.0);
        // The view is expected to be 24 pixels taller than the page, and the test converts the
        // page height with the X resolution as well.
        QCOMPARE(view->height(), qRound(w.target().page.pageHeight() * view->logicalDpiX() / 1440.0) + 24);
        // The shown page is drawn white on the dark background, with its text on it.
        const QImage image = view->grab().toImage();
        // Setting this variable saves the grabbed image for inspection.
        if (qEnvironmentVariableIsSet("ZELMORA_PREVIEW_SHOT"))
            image.save(qEnvironmentVariable("ZELMORA_PREVIEW_SHOT"));
        // The page is centred, so its left edge is half the leftover width. The samples 3 pixels
        // either side of each edge must be background and white respectively.
        const int left = (view->width() - pageWidth) / 2;
        QCOMPARE(image.pixelColor(2, 2), QColor(0, 0, 0x80));
        QCOMPARE(image.pixelColor(left - 3, 40), QColor(0, 0, 0x80));
        QCOMPARE(image.pixelColor(left + 3, 14), QColor(Qt::white));
        QCOMPARE(image.pixelColor(left + pageWidth - 3, 14), QColor(Qt::white));
        QCOMPARE(image.pixelColor(left + pageWidth + 3, 40), QColor(0, 0, 0x80));
        bool inked = false;
        for (int y = 0; y < std::min(image.height(), 400) && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = qGray(image.pixel(x, y)) < 100 && image.pixelColor(x, y) != QColor(0, 0, 0x80);
        QVERIFY(inked);
    }

    // Ctrl+wheel, Ctrl+plus, Ctrl+minus and Ctrl+0 zoom; the zoom holds for
    // the next report and the next window; the button bar's double-click
    // shows the whole page and back.
    void zoomIsTheUsersForTheSession()
    {
        PreviewWindow &w = makeWindow();
        writePages(w.target(), 1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget *view = w.findChild<QWidget *>(u"vsp"_s);
        QWidget *viewport = w.findChild<QScrollArea *>(u"pageScroll"_s)->viewport();
        const int actualHeight = view->height();
        // Sends one vertical wheel event at the viewport centre; 120 is one standard wheel notch.
        const auto wheel = [viewport](int delta, Qt::KeyboardModifiers modifiers) {
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &event);
        };

        // One Ctrl notch multiplies the zoom by 1.25.
        wheel(120, Qt::ControlModifier);
        QCOMPARE(PreviewWindow::userZoom(), 1.25);
        QVERIFY(view->height() > actualHeight);
        wheel(-120, Qt::NoModifier); // scrolls, does not zoom
        QCOMPARE(PreviewWindow::userZoom(), 1.25);
        // Ctrl+minus divides by 1.25, back to 1.0 and the actual-size height. Ctrl+= and Ctrl+plus
        // then both zoom in: 1.25 * 1.25 = 1.5625.
        QTest::keyClick(&w, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(PreviewWindow::userZoom(), 1.0);
        QCOMPARE(view->height(), actualHeight);
        QTest::keyClick(&w, Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(PreviewWindow::userZoom(), 1.25 * 1.25);
        const int zoomedHeight = view->height();

        // The next report in this window, and the next window, keep it.
        w.target().resetPage(12);
        // userZoom is static, so a new report in the same window and a brand new window both keep
        // the zoomed height.
        writePages(w.target(), 1);
        w.show();
        QCOMPARE(view->height(), zoomedHeight);
        delete m_window;
        PreviewWindow &next = makeWindow();
        writePages(next.target(), 1);
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        view = next.findChild<QWidget *>(u"vsp"_s);
        QCOMPARE(view->height(), zoomedHeight);

        QWidget *bar = next.findChild<QWidget *>(u"buttonBar"_s);
        // The first double-click on the bar fits the whole page within the viewport height; the
        // second returns to the user zoom and its earlier height.
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
        QCOMPARE(next.target().displayMode(), ReportTarget::kWholePage);
        // Fetched from the new window, because the earlier viewport belonged to the deleted one.
        viewport = next.findChild<QScrollArea *>(u"pageScroll"_s)->viewport();
        QVERIFY2(view->height() <= viewport->height(), qPrintable(QString::number(view->height())));
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
        QCOMPARE(next.target().displayMode(), ReportTarget::kUserZoom);
        QCOMPARE(view->height(), zoomedHeight);

        // Ctrl+0 resets the zoom to 1.0, which brings back the actual-size height measured at the
        // start.
        QTest::keyClick(&next, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(PreviewWindow::userZoom(), 1.0);
        QCOMPARE(view->height(), actualHeight);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // Whatever the last report or page was scrolled to, the next one shows
    // its top: the title, not the middle of the page.
    void newDocumentAndPageChangeShowTheTop()
    {
        PreviewWindow &w = makeWindow();
        writePages(w.target(), 3);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QScrollBar *scroll = w.findChild<QScrollArea *>(u"pageScroll"_s)->verticalScrollBar();
        // Scroll checks need a page taller than the viewport; otherwise the test fails with this
        // message.
        QVERIFY2(scroll->maximum() > 0, "the page fits the window: nothing to scroll");

        // Scrolling to the bottom before each page change proves the change resets the scroll to
        // the top.
        scroll->setValue(scroll->maximum());
        QTest::mouseClick(button(u"cmdNext"_s), Qt::LeftButton);
        QCOMPARE(w.target().page.previewPage(), 2);
        QCOMPARE(scroll->value(), 0);

        scroll->setValue(scroll->maximum());
        QTest::mouseClick(button(u"cmdPrevious"_s), Qt::LeftButton);
        QCOMPARE(scroll->value(), 0);

        // The shared window is hidden after a report and shown for the next.
        scroll->setValue(scroll->maximum());
        w.closeWindow();
        w.target().resetPage(12);
        writePages(w.target(), 2);
        w.show();
        QCOMPARE(scroll->value(), 0);

        // Report P writes into the preview that is still open.
        scroll->setValue(scroll->maximum());
        writePages(w.target(), 2);
        // Writing more pages into an open preview and refreshing must also return to the top.
        w.refreshPage();
        QCOMPARE(scroll->value(), 0);
    }

    void sharedWindowHidesOnExitAndDiesOnClose()
    {
        // shared() returns the same instance on repeated calls for as long as it lives.
        PreviewWindow *first = &PreviewWindow::shared();
        QVERIFY(first->isShared());
        QCOMPARE(&PreviewWindow::shared(), first);
        QPointer<PreviewWindow> guard = first;

        first->show();
        // Exit and Escape only hide the shared window: after the deferred deletes run, the guard
        // is still set.
        QTest::mouseClick(first->findChild<QPushButton *>(u"cmdExit"_s), Qt::LeftButton);
        flushDeletes();
        QVERIFY(guard);
        QVERIFY(!first->isVisible());

        first->show();
        QTest::keyClick(first, Qt::Key_Escape);
        flushDeletes();
        QVERIFY(guard);
        QVERIFY(!first->isVisible());
        QCOMPARE(&PreviewWindow::shared(), first);

        first->show();
        // The close box destroys it, and the next shared() call builds a new shared window.
        first->close(); // the close box
        flushDeletes();
        QVERIFY(!guard);
        PreviewWindow *second = &PreviewWindow::shared();
        QVERIFY(second);
        QVERIFY(second->isShared());
        // cleanup deletes only m_window, so the new shared window is deleted here to keep later
        // tests clean.
        delete second;
    }

    void modalSharedWindowReturnsOnExit()
    {
        PreviewWindow &w = PreviewWindow::shared();
        QPointer<PreviewWindow> guard = &w;
        // The timer fires inside exec's event loop, so closeWindow ends the modal run; the window
        // then survives, hidden, until deleted through the guard.
        QTimer::singleShot(0, &w, [&w] { w.closeWindow(); });
        w.exec();
        flushDeletes();
        QVERIFY(guard);
        QVERIFY(!w.isVisible());
        delete guard;
    }

    void perRunWindowIsDeletedOnClose()
    {
        QPointer<PreviewWindow> modal = &makeWindow();
        QVERIFY(!modal->isShared());
        // Per-run windows delete themselves both when closed from a modal exec and on Escape when
        // modeless; the deletion is visible once the deferred deletes run.
        QTimer::singleShot(0, modal, [modal] { modal->closeWindow(); });
        modal->exec();
        flushDeletes();
        QVERIFY(!modal);

        QPointer<PreviewWindow> modeless = &makeWindow();
        modeless->show();
        QTest::keyClick(modeless, Qt::Key_Escape);
        flushDeletes();
        QVERIFY(!modeless);
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order. The moc
// include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
