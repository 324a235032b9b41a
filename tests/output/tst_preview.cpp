/*
 * Tests the report preview window (frmVSPBlank) that wraps a ReportTarget. makeWindow replaces its
 * print function, printer dialog and save dialog with lambdas, so no test reaches a real printer
 * or file dialog, and an unexpected dialog aborts the run. init resets the global AppState and
 * installs a RecordingUi whose message boxes and busy toggles the tests inspect. cleanup deletes
 * the window and removes the UI. The tests cover layout, page navigation, whole-document and
 * single-page printing, printer setup, CSV saving, and the lifecycle of the shared window compared
 * with per-run windows.
 */
#include "output/frmVSPBlank.h"

#include "startup/AppState.h"
#include "startup/UiServices.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zelmora;
using output::frmVSPBlank;
using output::ReportPage;
using output::ReportTarget;

namespace {

// One recorded print request. In the tests, first and last are 0 and 0 when the whole document is
// printed, and N and N when only page N is printed.
struct PrintCall
{
    QString device;
    int first;
    int last;
};

// Builds a document of the given number of pages in the target's vsp, one numbered paragraph per
// page. NewPage is called only between pages, so PageCount equals pages; for example, 3 gives 3,
// as navigation checks.
void writePages(ReportTarget &target, int pages)
{
    target.vsp.StartDoc();
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            target.vsp.NewPage();
        target.vsp.Paragraph(u"第 %1 頁"_s.arg(i));
    }
    target.vsp.EndDoc();
}

// Returns an empty array when the file cannot be opened, so a file that was never written compares
// as empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Delivers pending deleteLater events. Without this, a window scheduled for deletion would still
// look alive through its QPointer.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private:
    // Installed through setUi in init. Its boxes list collects shown messages and its busyStates
    // list collects busy on/off toggles.
    RecordingUi m_ui;
    // Shared by all tests in the run; it holds the error file and the files written by the save
    // tests.
    QTemporaryDir m_dir;
    QList<PrintCall> m_prints;
    // A QPointer, so cleanup's delete becomes a no-op when no per-run window was made or the
    // window has already deleted itself.
    QPointer<frmVSPBlank> m_window;

    QPushButton *button(const QString &name) const { return m_window->findChild<QPushButton *>(name); }

    // A per-run window whose printing and dialogs are recorded, never real.
    frmVSPBlank &makeWindow()
    {
        // Created without a parent. It lives until cleanup deletes it or the window deletes itself
        // on close.
        m_window = new frmVSPBlank;
        // The default print function only records the call and reports success; tests that need to
        // look inside the call replace it.
        m_window->setPrintFunction([this](const ReportPage &, const QString &device, int first, int last, QString *) {
            m_prints.append({device, first, last});
            return true;
        });
        // qFatal stops the run, so a test that opens a dialog it did not expect fails at once
        // instead of blocking on a modal dialog.
        m_window->setPrinterDialog([](QWidget *, const QString &) -> std::optional<QString> {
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
    void init()
    {
        // A fresh AppState keeps values such as exeName or programDir set by one test out of the
        // next.
        app() = AppState{};
        app().start.gErrFile = m_dir.filePath(u"ZELMORA.ERR"_s);
        // A fresh recorder, so boxes and busyStates start empty for every test.
        m_ui = RecordingUi{};
        setUi(&m_ui);
        m_prints.clear();
    }

    void cleanup()
    {
        delete m_window;
        setUi(nullptr);
    }

    void controlsOfTheWindow()
    {
        frmVSPBlank &w = makeWindow();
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
        // The button bar is 600 twips tall, converted at the window's vertical DPI; at 96 dpi that
        // is 600 * 96 / 1440 = 40 pixels.
        QCOMPARE(w.findChild<QWidget *>(u"buttonBar"_s)->height(), qRound(600 * w.logicalDpiY() / 1440.0));
    }

    // cmdSaveDoc visibility is decided when the window is shown: visible after the window's
    // ResetPage(12), hidden after the target's own ResetPage() followed by another show.
    void saveButtonFollowsResetPage()
    {
        frmVSPBlank &w = makeWindow();
        w.ResetPage(12);
        w.show();
        QVERIFY(button(u"cmdSaveDoc"_s)->isVisible());
        // A report resetting the target directly is seen when the window is shown again.
        w.target().ResetPage();
        w.show();
        QVERIFY(!button(u"cmdSaveDoc"_s)->isVisible());
    }

    // The document has pages 1 to 3. The first two rows click at the ends of the range and expect
    // the page to stay where it is.
    void navigation_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("expected");
        QTest::newRow("previous on page 1 stays") << 1 << u"cmdPrevious"_s << 1;
        QTest::newRow("next on the last page stays") << 3 << u"cmdNext"_s << 3;
        QTest::newRow("next") << 1 << u"cmdNext"_s << 2;
        QTest::newRow("previous") << 3 << u"cmdPrevious"_s << 2;
        QTest::newRow("first") << 3 << u"cmdFirst"_s << 1;
        QTest::newRow("last") << 1 << u"cmdLast"_s << 3;
    }

    void navigation()
    {
        QFETCH(int, start);
        QFETCH(QString, control);
        QFETCH(int, expected);
        frmVSPBlank &w = makeWindow();
        writePages(w.target(), 3);
        QCOMPARE(w.target().vsp.PageCount(), 3);
        // Set before show, so the window opens on this page.
        w.target().vsp.setPreviewPage(start);
        w.show();
        QTest::mouseClick(button(control), Qt::LeftButton);
        QCOMPARE(w.target().vsp.previewPage(), expected);
        // Clicking past either end shows no message.
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void printAll()
    {
        frmVSPBlank &w = makeWindow();
        writePages(w.target(), 2);
        w.target().vsp.setDeviceName(u"TM88"_s);
        bool disabledWhilePrinting = false;
        // Replaces the recorder so it can sample the Print button's enabled state while the print
        // is running.
        w.setPrintFunction([&](const ReportPage &, const QString &device, int first, int last, QString *) {
            disabledWhilePrinting = !button(u"cmdPrint"_s)->isEnabled();
            m_prints.append({device, first, last});
            return true;
        });
        w.cmdPrint_Click();
        QCOMPARE(m_prints.size(), 1);
        QCOMPARE(m_prints.at(0).device, u"TM88"_s);
        // Printing everything passes 0 as both the first and the last page.
        QCOMPARE(m_prints.at(0).first, 0);
        QCOMPARE(m_prints.at(0).last, 0);
        QVERIFY(disabledWhilePrinting);
        QVERIFY(button(u"cmdPrint"_s)->isEnabled());
        // The busy state is turned on once before printing and off once after it.
        QCOMPARE(m_ui.busyStates, (QList<bool>{true, false}));
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // A failing print function fills the error text and returns false. The window shows that text
    // in an Information box, enables Print again, and keeps the document's single page.
    void failedPrintShowsWhy()
    {
        frmVSPBlank &w = makeWindow();
        writePages(w.target(), 1);
        w.setPrintFunction([](const ReportPage &, const QString &, int, int, QString *error) {
            *error = u"印表機離線"_s;
            return false;
        });
        w.cmdPrint_Click();
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.at(0).text, u"印表機離線"_s);
        QCOMPARE(m_ui.boxes.at(0).icon, MsgIcon::Information);
        QVERIFY(button(u"cmdPrint"_s)->isEnabled());
        QCOMPARE(w.target().vsp.PageCount(), 1);
    }

    // Print-page sends the shown page as both first and last (page 2 of 3 gives 2, 2) to the
    // device already set on the target.
    void printShownPageOnly()
    {
        frmVSPBlank &w = makeWindow();
        writePages(w.target(), 3);
        w.target().vsp.setDeviceName(u"TM88"_s);
        w.target().vsp.setPreviewPage(2);
        w.cmdPrintPage_Click();
        QCOMPARE(m_prints.size(), 1);
        QCOMPARE(m_prints.at(0).device, u"TM88"_s);
        QCOMPARE(m_prints.at(0).first, 2);
        QCOMPARE(m_prints.at(0).last, 2);
    }

    // Columns: pages written, the dialog's answer (an empty optional means cancelled), how many
    // dialogs are expected, and how many prints. With no pages the dialog is skipped even though
    // it would choose a printer.
    void setupPrinter_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<std::optional<QString>>("chosen");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<int>("prints");
        QTest::newRow("empty document: no dialog") << 0 << std::optional<QString>(u"Office"_s) << 0 << 0;
        QTest::newRow("cancelled") << 2 << std::optional<QString>() << 1 << 0;
        QTest::newRow("printer chosen") << 2 << std::optional<QString>(u"Office"_s) << 1 << 1;
    }

    void setupPrinter()
    {
        QFETCH(int, pages);
        QFETCH(std::optional<QString>, chosen);
        QFETCH(int, dialogs);
        QFETCH(int, prints);
        frmVSPBlank &w = makeWindow();
        if (pages > 0)
            writePages(w.target(), pages);
        w.target().vsp.setDeviceName(u"TM88"_s);
        int shown = 0;
        QString offered;
        // The dialog is offered the target's current device name and returns this row's answer.
        w.setPrinterDialog([&](QWidget *, const QString &current) {
            ++shown;
            offered = current;
            return chosen;
        });
        w.cmdSetupPrinter_Click();
        QCOMPARE(shown, dialogs);
        QCOMPARE(m_prints.size(), prints);
        if (dialogs > 0)
            QCOMPARE(offered, u"TM88"_s);
        // A chosen printer becomes the target's device, and the whole document (first page 0) is
        // printed on it straight away.
        if (prints > 0) {
            QCOMPARE(m_prints.at(0).device, u"Office"_s);
            QCOMPARE(m_prints.at(0).first, 0);
            QCOMPARE(w.target().vsp.deviceName(), u"Office"_s);
        }
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // The proposed name is the header as written; an empty header gives the program name followed
    // by a fixed suffix; slashes in the header become dashes so the name stays a single file name.
    void defaultSaveName_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("expected");
        QTest::newRow("report title") << u"日報表20240531"_s << u"日報表20240531"_s;
        QTest::newRow("empty title: program name") << QString() << u"zelmora報表輸出"_s;
        QTest::newRow("title with dates stays one file name")
            << u"TM88收銀月報表(P)2024/05/02 至 2024/05/31"_s << u"TM88收銀月報表(P)2024-05-02 至 2024-05-31"_s;
    }

    void defaultSaveName()
    {
        QFETCH(QString, header);
        QFETCH(QString, expected);
        // Set before the window is made, because the empty-header row expects this name.
        app().start.exeName = u"zelmora"_s;
        frmVSPBlank &w = makeWindow();
        w.fvHeader = header;
        QString proposed;
        QString filter;
        // Returning an empty string stands for cancelling the dialog.
        w.setSaveDialog([&](QWidget *, const QString &name, const QString &f) {
            proposed = name;
            filter = f;
            return QString();
        });
        w.cmdSaveDoc_Click();
        QCOMPARE(proposed, expected);
        QCOMPARE(filter, u"csv檔案 (*.csv);;所有檔案 (*)"_s);
        // Cancelled: nothing saved, nothing shown.
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // AddFGLine rows are split on '|' into CSV. The file gets a UTF-8 BOM and CRLF endings, the
    // one-cell first row is written as three fields, a field holding a comma is quoted, and the
    // trailing semicolon does not reach the file.
    void saveWritesGridAndRestoresDirectory()
    {
        QTemporaryDir programDir;
        app().start.programDir = programDir.path();
        frmVSPBlank &w = makeWindow();
        w.ResetPage(3);
        w.AddFGLine(u"月報表"_s);
        w.AddFGLine(u"2024/05/01|1,000|12;"_s);
        const QString path = m_dir.filePath(u"out.csv"_s);
        w.setSaveDialog([&](QWidget *, const QString &, const QString &) {
            // The dialog moves the process's current directory; after saving, the window must set
            // it back to the program directory.
            QDir::setCurrent(m_dir.path()); // as a native dialog may
            return path;
        });
        w.cmdSaveDoc_Click();
        QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF月報表,,\r\n2024/05/01,\"1,000\",12\r\n"));
        // Canonical paths are compared because a temporary path can reach the same folder through
        // a symlink.
        QCOMPARE(QDir::current().canonicalPath(), QDir(programDir.path()).canonicalPath());
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // The chosen path is an existing directory, so the write fails. A Warning naming the path is
    // expected, the directory and its file stay untouched, and the grid still holds its row.
    void failedSaveWarnsAndKeepsOldFile()
    {
        frmVSPBlank &w = makeWindow();
        w.ResetPage(1);
        w.AddFGLine(u"新"_s);
        const QString folder = m_dir.filePath(u"taken.csv"_s);
        QVERIFY(QDir().mkpath(folder));
        {
            QFile old(folder + u"/old.txt"_s);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        w.setSaveDialog([&](QWidget *, const QString &, const QString &) { return folder; });
        w.cmdSaveDoc_Click();
        QCOMPARE(m_ui.boxes.size(), 1);
        QCOMPARE(m_ui.boxes.at(0).icon, MsgIcon::Warning);
        QVERIFY(m_ui.boxes.at(0).text.contains(folder));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(readAll(folder + u"/old.txt"_s), QByteArray("old"));
        QCOMPARE(w.target().fgList.rowCount(), 1);
    }

    // A name with no folder part writes nothing into the current directory and shows no message.
    void saveWithoutFolderIsIgnored()
    {
        frmVSPBlank &w = makeWindow();
        w.ResetPage(1);
        w.setSaveDialog([](QWidget *, const QString &, const QString &) { return u"bare.csv"_s; });
        w.cmdSaveDoc_Click();
        QVERIFY(!QFile::exists(u"bare.csv"_s));
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void buttonBarDoubleClickTogglesDisplay()
    {
        frmVSPBlank &w = makeWindow();
        writePages(w.target(), 1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget *bar = w.findChild<QWidget *>(u"buttonBar"_s);
        QWidget *view = w.findChild<QWidget *>(u"vsp"_s);
        QCOMPARE(w.target().displayMode(), ReportTarget::kFitWidth);
        const int fittedWidth = view->width();

        // Double-clicks near the right end of the bar, vertically centred, which switches from
        // fit-width to actual-size display.
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
        QCOMPARE(w.target().displayMode(), ReportTarget::kActualSize);
        // The actual page width in pixels is twips * dpi / 1440; for example, 4535 twips at 96 dpi
        // gives 302 pixels. The view must be at least that wide.
        const int actualPageWidth = qRound(w.target().vsp.pageWidth() * view->logicalDpiX() / 1440.0);
        QVERIFY2(view->width() >= actualPageWidth, qPrintable(QString::number(view->width())));

        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
        QCOMPARE(w.target().displayMode(), ReportTarget::kFitWidth);
        // Switching back to fit-width restores exactly the width measured before.
        QCOMPARE(view->width(), fittedWidth);
        // The shown page is drawn white on the dark background, with its text on it.
        const QImage image = view->grab().toImage();
        // Setting this environment variable saves the grabbed image to that path for inspection.
        if (qEnvironmentVariableIsSet("ZELMORA_PREVIEW_SHOT"))
            image.save(qEnvironmentVariable("ZELMORA_PREVIEW_SHOT"));
        // Pixel (2, 2) shows the dark blue background; the centre column at y = 14 lies on the
        // white page.
        QCOMPARE(image.pixelColor(2, 2), QColor(0, 0, 0x80));
        QCOMPARE(image.pixelColor(image.width() / 2, 14), QColor(Qt::white));
        bool inked = false;
        // Scans the top 400 rows for a dark pixel that is not the background colour, which can
        // only be drawn text.
        for (int y = 0; y < std::min(image.height(), 400) && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = qGray(image.pixel(x, y)) < 100 && image.pixelColor(x, y) != QColor(0, 0, 0x80);
        QVERIFY(inked);
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // shared() returns the same instance every time. Exit and Escape only hide it, keeping the
    // same object alive, while close() deletes it, and the next shared() builds a new one. The
    // second instance is deleted here because cleanup deletes only m_window.
    void sharedWindowHidesOnExitAndDiesOnClose()
    {
        frmVSPBlank *first = &frmVSPBlank::shared();
        QVERIFY(first->isShared());
        QCOMPARE(&frmVSPBlank::shared(), first);
        QPointer<frmVSPBlank> guard = first;

        first->show();
        QTest::mouseClick(first->findChild<QPushButton *>(u"cmdExit"_s), Qt::LeftButton);
        flushDeletes();
        QVERIFY(guard);
        QVERIFY(!first->isVisible());

        first->show();
        QTest::keyClick(first, Qt::Key_Escape);
        flushDeletes();
        QVERIFY(guard);
        QVERIFY(!first->isVisible());
        QCOMPARE(&frmVSPBlank::shared(), first);

        first->show();
        first->close(); // the close box
        flushDeletes();
        QVERIFY(!guard);
        frmVSPBlank *second = &frmVSPBlank::shared();
        QVERIFY(second);
        QVERIFY(second->isShared());
        delete second;
    }

    void modalSharedWindowReturnsOnExit()
    {
        frmVSPBlank &w = frmVSPBlank::shared();
        QPointer<frmVSPBlank> guard = &w;
        // exec runs a local event loop. The zero-delay timer fires inside it and clicks Exit,
        // which must end exec and leave the shared window hidden but alive.
        QTimer::singleShot(0, &w, [&w] { w.cmdExit_Click(); });
        w.exec();
        flushDeletes();
        QVERIFY(guard);
        QVERIFY(!w.isVisible());
        delete guard;
    }

    // Windows from makeWindow delete themselves both on Exit after exec and on Escape while
    // modeless, which leaves m_window null for cleanup.
    void perRunWindowIsDeletedOnClose()
    {
        QPointer<frmVSPBlank> modal = &makeWindow();
        QVERIFY(!modal->isShared());
        QTimer::singleShot(0, modal, [modal] { modal->cmdExit_Click(); });
        modal->exec();
        flushDeletes();
        QVERIFY(!modal);

        QPointer<frmVSPBlank> modeless = &makeWindow();
        modeless->show();
        QTest::keyClick(modeless, Qt::Key_Escape);
        flushDeletes();
        QVERIFY(!modeless);
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
