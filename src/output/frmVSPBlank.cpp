/*
 * Shows a report's pages in a maximized dark-blue preview dialog, with a button bar for moving
 * between pages, choosing a printer, printing, saving as CSV and exiting. PageView paints the
 * target's current preview page inside a scroll area. Every page change, new document or show goes
 * through refreshPage, which lays the view out again and scrolls back to the top. The zoom is kept
 * in a file-wide value that every preview shares. The window returned by shared() is only hidden
 * on exit and is reused, while a window built without the shared flag deletes itself when it
 * closes. Saving, choosing a printer and printing all run through function members set in the
 * constructor.
 */
#include "frmVSPBlank.h"

#include "startup/FormDesign.h"

#include "Devices.h"
#include "Renderers.h"

#include "startup/AppState.h"
#include "startup/Logs.h"
#include "startup/UiServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

// The preview's background colour, also used behind the page view and the scroll area.
const QColor kDarkBlue(0x00, 0x00, 0x80);
// Gap in pixels on every side of the page, so the view is two of these larger than the page in
// each direction.
constexpr int kPageMarginPx = 12;
// Each zoom step multiplies or divides the current scale by this; two steps in from 1.0 give
// 1.5625.
constexpr double kZoomStep = 1.25;
// Bounds that setZoom clamps every requested zoom into.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 8.0;

// Chosen by the user in one preview, kept for every later one.
double g_userZoom = 1.0;
// Folder of the last successful CSV save; while it is empty, saveFolder falls back to Documents or
// the home folder.
QString g_saveFolder;

// The one shared preview. QPointer turns null once the window is deleted, so shared() then builds
// a new one.
QPointer<frmVSPBlank> &sharedWindow()
{
    static QPointer<frmVSPBlank> window;
    return window;
}

// Runs a save dialog opened at the proposed path's folder and file name, and returns the chosen
// path, or an empty string on cancel or when nothing is selected.
QString chooseSaveFile(QWidget *parent, const QString &proposedPath, const QString &filter)
{
    const QFileInfo proposed(proposedPath);
    QFileDialog dialog(parent, u"存檔"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
    // The CSV filter is listed first in kCsvFilter, so the dialog opens with it and with this
    // suffix.
    dialog.setDefaultSuffix(u"csv"_s);
    // The suffix is added only while the CSV filter is chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &chosen) {
        // Choosing the all-files filter clears the suffix, so a name typed without one is saved
        // exactly as typed.
        dialog.setDefaultSuffix(chosen.contains(u"*.csv"_s) ? u"csv"_s : QString());
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The system's print dialog knows neither "PDF" nor the receipt printers
// driven without a driver, and offers nothing on a machine without system
// printers: the choice is a list of every device the program prints on.
std::optional<QString> choosePrinter(QWidget *parent, const QStringList &devices, const QString &currentDevice)
{
    // The list is not editable, so no typed name can be returned, only one of the devices or
    // nullopt on cancel.
    QInputDialog dialog(parent);
    dialog.setWindowTitle(u"指定印表機"_s);
    dialog.setLabelText(u"印表機:"_s);
    dialog.setComboBoxItems(devices);
    dialog.setComboBoxEditable(false);
    // The current device is preselected only when it is in the list.
    if (devices.contains(currentDevice))
        dialog.setTextValue(currentDevice);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace

/// Draws the shown page, white on the dark background, at the user's zoom or
/// fitted whole into the view.
class PageView : public QWidget
{
public:
    // Holds the target by reference, so the view must not outlive the dialog whose m_target it
    // draws.
    PageView(ReportTarget &target, QWidget *parent)
        : QWidget(parent), m_target(target)
    {
        setObjectName(u"vsp"_s);
        // paintEvent fills its whole rectangle first, so Qt need not clear it beforehand.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    /// Sizes the view for the shown page within a viewport of that size.
    void relayout(const QSize &viewport)
    {
        // Kept for dotsPerInch, whose whole-page fit depends on the viewport size.
        m_viewport = viewport;
        const QSize page = pagePixels();
        // The width never drops below the viewport's, so paintEvent can centre a narrow page. A
        // wider page, or any page taller than the viewport, makes the scroll area scroll.
        resize(std::max(viewport.width(), page.width() + 2 * kPageMarginPx), page.height() + 2 * kPageMarginPx);
        update();
    }

    /// Device pixels per inch at which the page is drawn.
    double dotsPerInch() const
    {
        // Page sizes are read as 1440 units per inch, so a 12240 by 15840 page is 8.5 by 11
        // inches.
        const double pageWidth = m_target.vsp.pageWidth();
        const double pageHeight = m_target.vsp.pageHeight();
        // User-zoom mode, or a page without a size, draws at the screen's logical DPI times the
        // shared zoom; for example, 96 × 1.25 = 120.
        if (m_target.displayMode() != ReportTarget::kWholePage || pageWidth <= 0 || pageHeight <= 0)
            return logicalDpiX() * g_userZoom;
        const int width = std::max(1, m_viewport.width() - 2 * kPageMarginPx);
        const int height = std::max(1, m_viewport.height() - 2 * kPageMarginPx);
        // Whole-page mode takes the smaller of the width fit and the height fit. Example: an 824
        // by 624 viewport leaves 800 by 600; a 12240 by 15840 page gives 94.1 and 54.5, so it is
        // drawn at 54.5 DPI and fits by height.
        return std::min(width * 1440.0 / pageWidth, height * 1440.0 / pageHeight);
    }

    /// The scale at which the page is drawn, 1 for its actual size.
    double scale() const { return dotsPerInch() / logicalDpiX(); }

    // The page's size in device pixels at the current DPI; for example, 12240 units at 120 DPI is
    // 1020 pixels.
    QSize pagePixels() const
    {
        const double dpi = dotsPerInch();
        return {qRound(m_target.vsp.pageWidth() * dpi / 1440.0), qRound(m_target.vsp.pageHeight() * dpi / 1440.0)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kDarkBlue);
        try {
            const ReportPage &page = m_target.vsp;
            const int shown = page.previewPage();
            // With no pages, or with a preview page outside 1 to PageCount, only the blue
            // background is drawn.
            if (page.PageCount() <= 0 || shown < 1 || shown > page.PageCount())
                return;
            const QSize size = pagePixels();
            // The page is centred horizontally but never closer than the margin to the left edge;
            // a 600-pixel page in a 1000-pixel view starts at x 200.
            const QRect pageRect(std::max(kPageMarginPx, (width() - size.width()) / 2), kPageMarginPx, size.width(),
                                 size.height());
            painter.fillRect(pageRect, Qt::white);
            painter.save();
            painter.translate(pageRect.topLeft());
            // Clipping keeps anything paintPage draws past the page's edge off the blue margin.
            painter.setClipRect(QRect(QPoint(0, 0), size));
            // paintPage takes a zero-based page index, hence shown minus 1.
            paintPage(painter, page, shown - 1, dotsPerInch());
            painter.restore();
        } catch (...) {
            // An exception is logged and swallowed, so it does not propagate out of the paint
            // event, and the background stays painted.
            startup::WriteErrLog(u"frmVSPBlank_vsp_Paint"_s);
        }
    }

private:
    ReportTarget &m_target;
    QSize m_viewport;
};

// Filter string for the save dialog; the CSV entry comes first.
const QString frmVSPBlank::kCsvFilter = QStringLiteral("csv檔案 (*.csv);;所有檔案 (*)");

// Delegates with shared set to false, so this window is deleted when it closes.
frmVSPBlank::frmVSPBlank(QWidget *parent)
    : frmVSPBlank(false, parent)
{
}

// The three function members wrap chooseSaveFile, choosePrinter and printDocument, and the click
// handlers call only these members.
frmVSPBlank::frmVSPBlank(bool shared, QWidget *parent)
    : QDialog(parent), fvHeader(m_target.fvHeader), m_shared(shared), m_saveDialog(chooseSaveFile),
      m_printerDialog(choosePrinter),
      m_print([](const ReportPage &page, const QString &device, int first, int last, QString *error,
                 QString *outputFile) { return printDocument(page, device, first, last, error, outputFile); })
{
    setObjectName(u"frmVSPBlank"_s);
    // Only a non-shared window deletes itself on close; closeEvent deletes the shared one instead.
    if (!m_shared)
        setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kDarkBlue);
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(u"buttonBar"_s);
    bar->setFixedHeight(startup::twips(600, this));
    bar->setAutoFillBackground(true);
    // The bar takes the application palette so its buttons do not inherit the window's dark blue.
    bar->setPalette(QApplication::palette());
    // The filter catches double-clicks on the bar, which switch between user zoom and whole page.
    bar->installEventFilter(this);
    m_buttonBar = bar;
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);

    const auto addButton = [&](const QString &name, const QString &caption, void (frmVSPBlank::*slot)()) {
        auto *button = new QPushButton(caption, bar);
        button->setObjectName(name);
        // With auto-default off, pressing Enter in the dialog presses none of these buttons.
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        connect(button, &QPushButton::clicked, this, slot);
        barLayout->addWidget(button);
        return button;
    };
    const auto addPicture = [&](const QString &name, QStyle::StandardPixmap icon, const QString &tip,
                                void (frmVSPBlank::*slot)()) {
        QPushButton *button = addButton(name, QString(), slot);
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(tip);
        return button;
    };
    addButton(u"cmdSetupPrinter"_s, u"指定印表機"_s, &frmVSPBlank::cmdSetupPrinter_Click);
    addPicture(u"cmdFirst"_s, QStyle::SP_MediaSkipBackward, u"第一頁"_s, &frmVSPBlank::cmdFirst_Click);
    addPicture(u"cmdPrevious"_s, QStyle::SP_MediaSeekBackward, u"上一頁"_s, &frmVSPBlank::cmdPrevious_Click);
    addPicture(u"cmdNext"_s, QStyle::SP_MediaSeekForward, u"下一頁"_s, &frmVSPBlank::cmdNext_Click);
    addPicture(u"cmdLast"_s, QStyle::SP_MediaSkipForward, u"最後一頁"_s, &frmVSPBlank::cmdLast_Click);
    m_cmdSaveDoc = addButton(u"cmdSaveDoc"_s, u"存檔"_s, &frmVSPBlank::cmdSaveDoc_Click);
    addButton(u"cmdPrintPage"_s, u"列印本頁"_s, &frmVSPBlank::cmdPrintPage_Click);
    m_cmdPrint = addButton(u"cmdPrint"_s, u"&P 列印"_s, &frmVSPBlank::cmdPrint_Click);
    addButton(u"cmdExit"_s, u"離開"_s, &frmVSPBlank::cmdExit_Click);
    barLayout->addStretch(1);
    layout->addWidget(bar);

    auto *elaMin = new QFrame(this);
    elaMin->setObjectName(u"elaMin"_s);
    auto *panelLayout = new QVBoxLayout(elaMin);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = m_scroll = new QScrollArea(elaMin);
    scroll->setObjectName(u"pageScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The area is not widget-resizable because PageView sets its own size in relayout and the
    // scroll area scrolls over it.
    scroll->setWidgetResizable(false);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setPalette(palette);
    scroll->viewport()->setAutoFillBackground(true);
    scroll->viewport()->setPalette(palette);
    m_pageView = new PageView(m_target, scroll);
    scroll->setWidget(m_pageView);
    // The viewport filter lays the page out again on every resize and turns Ctrl+wheel into zoom.
    scroll->viewport()->installEventFilter(this);
    panelLayout->addWidget(scroll);
    layout->addWidget(elaMin, 1);

    const auto addShortcut = [this](const QKeySequence &keys, void (frmVSPBlank::*slot)()) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    addShortcut(QKeySequence::ZoomIn, &frmVSPBlank::zoomIn);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), &frmVSPBlank::zoomIn); // plus without Shift
    addShortcut(QKeySequence::ZoomOut, &frmVSPBlank::zoomOut);
    // Ctrl+0 returns to the page's actual size, zoom 1.
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), &frmVSPBlank::zoomActualSize);

    // The save button shows only when the target allows saving; refreshPage checks this again for
    // each document.
    m_cmdSaveDoc->setVisible(m_target.saveVisible());
    setWindowState(Qt::WindowMaximized);
    // Form_Load runs last, after m_target and the widgets exist, and resets the view to page 1 in
    // user-zoom mode.
    Form_Load();
}

// Clears the shared slot if this is the shared window, so shared() does not hand out a destroyed
// window.
frmVSPBlank::~frmVSPBlank()
{
    if (sharedWindow() == this)
        sharedWindow() = nullptr;
}

// Returns the shared preview, creating a parentless shared window on first use or after the last
// one was closed.
frmVSPBlank &frmVSPBlank::shared()
{
    QPointer<frmVSPBlank> &window = sharedWindow();
    if (!window)
        window = new frmVSPBlank(true, nullptr);
    return *window;
}

void frmVSPBlank::Form_Load()
{
    try {
        setWindowTitle(u"報表預覽畫面"_s);
        m_target.vsp.setPreviewPage(1);
        m_target.setDisplayMode(ReportTarget::kUserZoom);
    } catch (...) {
        startup::WriteErrAsk(u"frmVSPBlank_Form_Load"_s);
    }
}

// Lets the target rebuild its page with the given column count, or none, then refreshes the view.
void frmVSPBlank::ResetPage(std::optional<int> pvFGCols)
{
    m_target.ResetPage(pvFGCols);
    refreshPage();
}

// The default CSV name comes from the target, based on the start-up exe name or, when that is
// empty, on the running program's file name without suffix.
QString frmVSPBlank::defaultSaveName() const
{
    QString exeName = app().start.exeName;
    if (exeName.isEmpty())
        exeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return m_target.defaultCsvName(exeName);
}

double frmVSPBlank::userZoom()
{
    return g_userZoom;
}

// The folder where the save dialog opens: the last save folder, else the Documents folder if it
// exists, else the home folder.
QString frmVSPBlank::saveFolder()
{
    if (!g_saveFolder.isEmpty())
        return g_saveFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void frmVSPBlank::refreshPage()
{
    m_cmdSaveDoc->setVisible(m_target.saveVisible());
    // The view is laid out before the scroll bars are reset, so their ranges already fit the new
    // page.
    m_pageView->relayout(m_scroll->viewport()->size());
    // A new document or page starts at its top, whatever the last one scrolled to.
    m_scroll->verticalScrollBar()->setValue(0);
    m_scroll->horizontalScrollBar()->setValue(0);
}

// Every show refreshes first, so a reused shared window is sized for the current document and
// starts at its top.
void frmVSPBlank::setVisible(bool visible)
{
    if (visible)
        refreshPage();
    QDialog::setVisible(visible);
}

void frmVSPBlank::showPage(int page)
{
    m_target.vsp.setPreviewPage(page);
    refreshPage();
}

void frmVSPBlank::cmdFirst_Click()
{
    try {
        // An empty document has no page 1 to show.
        if (m_target.vsp.PageCount() > 0)
            showPage(1);
    } catch (...) {
        startup::WriteErrAsk(u"frmVSPBlank_cmdFirst_Click"_s);
    }
}

void frmVSPBlank::cmdPrevious_Click()
{
    try {
        const int shown = m_target.vsp.previewPage();
        // Stays on page 1 rather than going to page 0.
        if (shown > 1)
            showPage(shown - 1);
    } catch (...) {
        startup::WriteErrAsk(u"frmVSPBlank_cmdPrevious_Click"_s);
    }
}

void frmVSPBlank::cmdNext_Click()
{
    try {
        const int shown = m_target.vsp.previewPage();
        // Stays on the last page.
        if (shown < m_target.vsp.PageCount())
            showPage(shown + 1);
    } catch (...) {
        startup::WriteErrAsk(u"frmVSPBlank_cmdNext_Click"_s);
    }
}

void frmVSPBlank::cmdLast_Click()
{
    try {
        const int count = m_target.vsp.PageCount();
        if (count > 0)
            showPage(count);
    } catch (...) {
        startup::WriteErrAsk(u"frmVSPBlank_cmdLast_Click"_s);
    }
}

namespace {

// A failure shows the error. A success with an output file shows that file's path. A printer
// success without a file shows nothing.
void tellOutcome(bool printed, const QString &error, const QString &outputFile)
{
    if (!printed)
        ui().messageBox(error, MsgIcon::Information);
    else if (!outputFile.isEmpty())
        ui().messageBox(u"報表已存成 PDF 檔:\n"_s + QDir::toNativeSeparators(outputFile), MsgIcon::Information);
}

} // namespace

// Prints pages firstPage to lastPage of the document on device through m_print, then tells the
// user the outcome.
void frmVSPBlank::printAndReport(const QString &device, int firstPage, int lastPage)
{
    QString error;
    QString outputFile;
    const bool printed = m_print(m_target.vsp, device, firstPage, lastPage, &error, &outputFile);
    tellOutcome(printed, error, outputFile);
}

// Prints on the page's own device with the 0 to 0 range that cmdSetupPrinter_Click also passes.
void frmVSPBlank::cmdPrint_Click()
{
    try {
        // The button stays disabled and the busy state stays set while m_print runs; both are
        // restored before the outcome message.
        m_cmdPrint->setEnabled(false);
        ui().setBusy(true);
        QString error;
        QString outputFile;
        const bool printed = m_print(m_target.vsp, m_target.vsp.deviceName(), 0, 0, &error, &outputFile);
        m_cmdPrint->setEnabled(true);
        ui().setBusy(false);
        tellOutcome(printed, error, outputFile);
    } catch (...) {
        // The button must not stay disabled after a failure.
        m_cmdPrint->setEnabled(true);
        ui().setBusy(false);
        startup::WriteErrAsk(u"frmVSPBlank_cmdPrint_Click"_s);
    }
}

void frmVSPBlank::cmdPrintPage_Click()
{
    try {
        const int shown = m_target.vsp.previewPage();
        // Prints only the shown page, as a range of that one page.
        printAndReport(m_target.vsp.deviceName(), shown, shown);
    } catch (...) {
        startup::WriteErrMsg(u"frmVSPBlank_cmdPrintPage_Click"_s);
    }
}

void frmVSPBlank::cmdSetupPrinter_Click()
{
    try {
        // An empty document offers no printer choice.
        if (m_target.vsp.PageCount() == 0)
            return;
        const std::optional<QString> device = m_printerDialog(this, printDevices(), m_target.vsp.deviceName());
        // Cancelled, or nothing chosen: the page keeps the device it prints on.
        if (!device || device->isEmpty())
            return;
        // As with the report control, the chosen printer becomes the page's device.
        m_target.vsp.setDeviceName(*device);
        // Prints at once on the chosen device, with the same range cmdPrint_Click uses.
        printAndReport(*device, 0, 0);
    } catch (...) {
        startup::WriteErrMsg(u"frmVSPBlank_cmdSetupPrinter_Click"_s);
    }
}

void frmVSPBlank::cmdSaveDoc_Click()
{
    try {
        // Opens at the remembered folder with the default CSV name.
        const QString path = m_saveDialog(this, QDir(saveFolder()).filePath(defaultSaveName()), kCsvFilter);
        // A cancelled dialog returns an empty string, which has no separator, so nothing is saved.
        const bool chosen = path.contains(u'/') || path.contains(u'\\');
        if (chosen) {
            QString error;
            // Only a successful save moves the remembered folder to the chosen file's folder; a
            // failed save shows its error as a warning.
            if (saveCsv(m_target.fgList, path, &error))
                g_saveFolder = QFileInfo(path).absolutePath();
            else
                ui().messageBox(error, MsgIcon::Warning);
        }
        // The working directory is set back to the program folder whether or not a save ran.
        if (!app().start.programDir.isEmpty())
            QDir::setCurrent(app().start.programDir);
    } catch (...) {
        startup::WriteErrMsg(u"frmVSPBlank_cmdSaveDoc_Click"_s);
    }
}

void frmVSPBlank::cmdExit_Click()
{
    // The shared window is only hidden, for the next report to reuse; a
    // window of one run goes with its close.
    m_hiding = true;
    // m_hiding is true only while reject runs, so closeEvent does not mistake a close raised here
    // for the close box.
    reject();
    m_hiding = false;
}

void frmVSPBlank::toggleDisplayMode()
{
    // Each call switches between whole page and user zoom; any other mode goes to whole page.
    m_target.setDisplayMode(m_target.displayMode() != ReportTarget::kWholePage ? ReportTarget::kWholePage
                                                                               : ReportTarget::kUserZoom);
    refreshPage();
}

void frmVSPBlank::setZoom(double zoom)
{
    // The zoom is clamped into 0.25 to 8, so a request for 10 gives 8 and further steps in stay
    // there.
    g_userZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Setting any zoom leaves whole-page mode.
    m_target.setDisplayMode(ReportTarget::kUserZoom);
    // Only relayout is called, not refreshPage, so the scroll position is kept.
    m_pageView->relayout(m_scroll->viewport()->size());
}

void frmVSPBlank::zoomIn()
{
    // The step starts from the scale actually drawn, so at a whole-page scale of 0.5 it gives a
    // user zoom of 0.625.
    setZoom(m_pageView->scale() * kZoomStep);
}

void frmVSPBlank::zoomOut()
{
    setZoom(m_pageView->scale() / kZoomStep);
}

void frmVSPBlank::zoomActualSize()
{
    setZoom(1.0);
}

void frmVSPBlank::closeEvent(QCloseEvent *event)
{
    // QDialog handles the event first, so isAccepted reflects its decision.
    QDialog::closeEvent(event);
    // Only an accepted close of the shared window that did not come from cmdExit_Click deletes it.
    if (m_shared && !m_hiding && event->isAccepted()) {
        // The close box ends the shared window; the next use creates a new one.
        if (sharedWindow() == this)
            sharedWindow() = nullptr;
        // deleteLater, not delete, because the window is still inside its own event handler.
        deleteLater();
    }
}

void frmVSPBlank::keyPressEvent(QKeyEvent *event)
{
    // Escape alone acts like the Exit button, so the shared window is only hidden.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdExit_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmVSPBlank::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buttonBar && event->type() == QEvent::MouseButtonDblClick) {
        toggleDisplayMode();
        // The double-click is consumed so the bar itself never receives it.
        return true;
    }
    if (m_scroll && watched == m_scroll->viewport()) {
        if (event->type() == QEvent::Resize)
            m_pageView->relayout(m_scroll->viewport()->size());
        if (event->type() == QEvent::Wheel) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                if (wheel->angleDelta().y() > 0)
                    zoomIn();
                else if (wheel->angleDelta().y() < 0)
                    zoomOut();
                // Ctrl+wheel is consumed so the view does not also scroll; a wheel turn without
                // Ctrl falls through and scrolls.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zelmora::output
