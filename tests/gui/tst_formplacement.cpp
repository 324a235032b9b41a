// Windows stay within the screen's available area, whatever its size or
// scale: moved and shrunk as little as needed.

#include "gui/FormPlacement.h"
#include "gui/MainWindow.h"

#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelmora;

class TestFormPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fitWithin_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // A small available area; each row expects the frame to be moved or shrunk no more than it
        // must be to fit.
        const QRect screen(0, 0, 683, 354);
        QTest::newRow("inside stays") << QRect(10, 20, 300, 200) << screen << QRect(10, 20, 300, 200);
        // 500 + 300 ends past 683, so x becomes 683 - 300 = 383 while y is kept.
        QTest::newRow("past the right edge moves left") << QRect(500, 20, 300, 200) << screen << QRect(383, 20, 300, 200);
        QTest::newRow("above the top moves down") << QRect(10, -50, 300, 200) << screen << QRect(10, 0, 300, 200);
        // 753 x 522 exceeds 683 x 354, so the frame becomes the whole area.
        QTest::newRow("larger than the screen shrinks")
            << QRect(-70, 0, 753, 522) << screen << QRect(0, 0, 683, 354);
        // Available areas need not start at the origin: a panel at the top moves y down to 30.
        QTest::newRow("panel at the top of the screen")
            << QRect(0, 0, 300, 200) << QRect(0, 30, 1366, 738) << QRect(0, 30, 300, 200);
        // On a second screen that starts at x 1366, the frame moves right onto it.
        QTest::newRow("second screen") << QRect(1300, 100, 300, 200) << QRect(1366, 0, 1024, 768)
                                       << QRect(1366, 100, 300, 200);
    }

    void fitWithin()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QTEST(gui::fitWithin(frame, available), "expected");
    }

    void bottomRightWithin_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // The width of 718 is set flush right, 1366 - 718 = 648, and the bottom is kept 25 pixels
        // above the area's bottom: 768 - 492 - 25 = 251.
        QTest::newRow("fits: bottom-right, the gap above the bottom")
            << QSize(718, 492) << QRect(0, 0, 1366, 768) << QRect(648, 251, 718, 492);
        // 768 - 760 - 25 is negative, so the frame goes to the top, still flush right at 766.
        QTest::newRow("too tall for the gap: at the top")
            << QSize(600, 760) << QRect(0, 0, 1366, 768) << QRect(766, 0, 600, 760);
        QTest::newRow("larger than the screen: the screen")
            << QSize(753, 522) << QRect(0, 0, 683, 384) << QRect(0, 0, 683, 384);
    }

    void bottomRightWithin()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        // 25 is the gap kept above the bottom of the area.
        QTEST(gui::bottomRightWithin(size, available, 25), "expected");
    }

    // The main window on a screen too small for its design size: shrunk to
    // the screen, its exit button within reach.
    void mainWindowShrinksToTheScreen()
    {
        gui::MainWindow window;
        const QRect available = window.screen()->availableGeometry();
        // Making the window 200 pixels larger than the available size in each direction forces a
        // shrink.
        window.resize(available.size() + QSize(200, 200));
        window.show();
        gui::placeForm(&window);
        QVERIFY2(available.contains(window.frameGeometry()), qPrintable(u"%1,%2 %3x%4"_s.arg(window.x())
                                                                           .arg(window.y())
                                                                           .arg(window.width())
                                                                           .arg(window.height())));
        auto *exit = window.findChild<QWidget *>(u"cmdExit"_s);
        // The button's rectangle, mapped to global coordinates, must lie within the area so the
        // button can be reached.
        const QRect exitOnScreen(exit->mapToGlobal(QPoint(0, 0)), exit->size());
        QVERIFY(available.contains(exitOnScreen));
    }

    // Any window the program shows is kept on the screen by the keeper.
    void keeperFitsWindowsAsTheyShow()
    {
        gui::OnScreenKeeper keeper;
        // Installed on the application so it sees the show of any widget, and removed right after
        // so later tests are unaffected.
        qApp->installEventFilter(&keeper);
        QWidget window;
        const QRect available = window.screen()->availableGeometry();
        // The window starts 100 pixels from the right edge and twice the area's height.
        window.setGeometry(available.right() - 100, available.top() + 10, 400, available.height() * 2);
        window.show();
        qApp->removeEventFilter(&keeper);
        QVERIFY(available.contains(window.frameGeometry()));
        // Only the height had to change, so the width stays 400.
        QCOMPARE(window.width(), 400);
    }
};

QTEST_MAIN(TestFormPlacement)
#include "tst_formplacement.moc"
