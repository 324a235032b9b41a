/*
 * Builds the report preview dialog: a button bar above a scroll area whose PageView paints the
 * target's shown page. Page buttons move the target's preview page, and refreshPage then updates
 * the controls, resizes the view and scrolls back to the top. Printing, choosing a printer and
 * saving go through replaceable function objects, which default to printDocument and the dialogs
 * in this file. The user's zoom and the last save folder are file-wide, so they carry over from
 * one window to the next. The shared window is tracked through a QPointer; "離開" and Esc only hide
 * it, while its close box deletes it.
 */
#include "PreviewWindow.h"

#include "FormDesign.h"
#include "ProgramLocaleFileList.h"

#include "output/Devices.h"
#include "output/Renderers.h"

#include "base/AppState.h"
#include "startup/Logs.h"
#include "base/UiServices.h"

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
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelmora::gui {

using namespace output;

namespace {

// The background of the window and the page view; the page itself is painted white over it.
const QColor kDarkBlue(0x00, 0x00, 0x80);
// The blank space around the page in the view; it is added on both sides, so it counts twice in
// every width and height.
constexpr int kPageMarginPx = 12;
// Each zoom in multiplies the scale by this and each zoom out divides by it: 1.0 becomes 1.25,
// then 1.5625.
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.25;
// setZoom clamps every zoom into the range from kMinZoom to kMaxZoom.
constexpr double kMaxZoom = 8.0;

// Chosen by the user in one preview, kept for every later one.
double g_userZoom = 1.0;
// Stays empty until a CSV is saved successfully; after that it holds the folder of the saved file.
QString g_saveFolder;

// A QPointer nulls itself when the window is destroyed, so shared() creates a new window after
// that.
QPointer<PreviewWindow> &sharedWindow()
{
    static QPointer<PreviewWindow> window;
    return window;
}

// Returns the chosen path, or an empty string when the dialog is cancelled or returns no file.
QString chooseSaveFile(QWidget *parent, const QString &proposedPath, const QString &filter)
{
    const QFileInfo proposed(proposedPath);
    QFileDialog dialog(parent, u"存檔"_s);
    // Qt's own dialog, in the program's language rather than the desktop's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the proxy's QObject parent, so the proxy is destroyed with the dialog.
    dialog.setProxyModel(new ProgramLocaleFileList(&dialog));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    // The dialog opens in the proposed folder with the proposed name already filled in.
    dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
    dialog.setDefaultSuffix(u"csv"_s);
    // The suffix is added only while the CSV filter is chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &chosen) {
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
    // Returns nullopt on cancel. The current device is preselected only when it is in the list;
    // otherwise the combo box starts on its first item.
    QInputDialog dialog(parent);
    dialog.setWindowTitle(u"指定印表機"_s);
    dialog.setLabelText(u"印表機:"_s);
    dialog.setComboBoxItems(devices);
    dialog.setComboBoxEditable(false);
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
    // Holds a reference to the window's target, which owns the page, so the target must outlive
    // this view.
    PageView(output::ReportTarget &target, QWidget *parent)
        : QWidget(parent), m_target(target)
    {
        setObjectName(u"vsp"_s);
        // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    /// Sizes the view for the shown page within a viewport of that size.
    void relayout(const QSize &viewport)
    {
        // Stores the viewport for the whole-page fit. The view is at least as wide as the viewport
        // so the page can be centred, and as tall as the page plus both margins.
        m_viewport = viewport;
        const QSize page = pagePixels();
        resize(std::max(viewport.width(), page.width() + 2 * kPageMarginPx), page.height() + 2 * kPageMarginPx);
        update();
    }

    /// Device pixels per inch at which the page is drawn.
    double dotsPerInch() const
    {
        // Page sizes are in twips, 1440 to the inch.
        const double pageWidth = m_target.page.pageWidth();
        const double pageHeight = m_target.page.pageHeight();
        // In user-zoom mode, or when the page has no size, the screen's dpi is scaled by the zoom
        // shared by every preview.
        if (m_target.displayMode() != output::ReportTarget::kWholePage || pageWidth <= 0 || pageHeight <= 0)
            return logicalDpiX() * g_userZoom;
        // The max(1, …) keeps a tiny viewport from giving a zero or negative dpi.
        const int width = std::max(1, m_viewport.width() - 2 * kPageMarginPx);
        const int height = std::max(1, m_viewport.height() - 2 * kPageMarginPx);
        // Fits the page into the viewport. A viewport of 800×600 leaves 776×576; for a page of
        // 12240×15840 twips, the width allows 91.3 dpi and the height 52.4, so 52.4 is used.
        return std::min(width * 1440.0 / pageWidth, height * 1440.0 / pageHeight);
    }

    /// The scale at which the page is drawn, 1 for its actual size.
    double scale() const { return dotsPerInch() / logicalDpiX(); }

    // Converts twips to pixels: 12240 twips at 96 dpi gives 816 pixels.
    QSize pagePixels() const
    {
        const double dpi = dotsPerInch();
        return {qRound(m_target.page.pageWidth() * dpi / 1440.0), qRound(m_target.page.pageHeight() * dpi / 1440.0)};
    }

protected:
    // With no pages, or a preview page out of range, only the dark background is drawn. Any
    // exception is logged rather than leaving the paint event.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kDarkBlue);
        try {
            const output::ReportPage &page = m_target.page;
            const int shown = page.previewPage();
            if (page.pageCount() <= 0 || shown < 1 || shown > page.pageCount())
                return;
            const QSize size = pagePixels();
            // The page is centred horizontally but never closer than the margin to the left edge;
            // its top always sits at the margin.
            const QRect pageRect(std::max(kPageMarginPx, (width() - size.width()) / 2), kPageMarginPx, size.width(),
                                 size.height());
            painter.fillRect(pageRect, Qt::white);
            painter.save();
            painter.translate(pageRect.topLeft());
            // The clip keeps drawing that overflows the page off the dark background.
            painter.setClipRect(QRect(QPoint(0, 0), size));
            // paintPage takes a 0-based index, while the preview page counts from 1.
            paintPage(painter, page, shown - 1, dotsPerInch());
            painter.restore();
        } catch (...) {
            startup::writeErrorLog(u"frmVSPBlank_vsp_Paint"_s);
        }
    }

private:
    output::ReportTarget &m_target;
    // The last viewport size given to relayout; only the whole-page fit uses it.
    QSize m_viewport;
};

// chooseSaveFile's filter handler recognises the CSV entry by its "*.csv" pattern.
const QString PreviewWindow::kCsvFilter = QStringLiteral("csv檔案 (*.csv);;所有檔案 (*)");

PreviewWindow::PreviewWindow(QWidget *parent)
    : PreviewWindow(false, parent)
{
}

// The dialog hooks start as the file-local dialogs and printDocument; the setters can replace each
// of them.
PreviewWindow::PreviewWindow(bool shared, QWidget *parent)
    : QDialog(parent), title(m_target.title), m_shared(shared), m_saveDialog(chooseSaveFile),
      m_printerDialog(choosePrinter),
      m_print([](const output::ReportPage &page, const QString &device, int first, int last, QString *error,
                 QString *outputFile) { return printDocument(page, device, first, last, error, outputFile); })
{
    setObjectName(u"frmVSPBlank"_s);
    // Only windows of one run delete themselves on close. The shared window survives hiding, and
    // closeEvent deletes it when the close box is used.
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
    bar->setFixedHeight(gui::twips(600, this));
    bar->setAutoFillBackground(true);
    // The bar takes the application palette, so its buttons do not inherit the window's dark blue.
    bar->setPalette(QApplication::palette());
    // The filter turns a double click on the bar into toggleDisplayMode.
    bar->installEventFilter(this);
    m_buttonBar = bar;
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);

    // With autoDefault off, Enter in the dialog does not press whichever bar button last had
    // focus. The expanding vertical policy makes each button fill the bar's height.
    const auto addButton = [&](const QString &name, const QString &caption, void (PreviewWindow::*slot)()) {
        auto *button = new QPushButton(caption, bar);
        button->setObjectName(name);
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        connect(button, &QPushButton::clicked, this, slot);
        barLayout->addWidget(button);
        return button;
    };
    const auto addPicture = [&](const QString &name, QStyle::StandardPixmap icon, const QString &tip,
                                void (PreviewWindow::*slot)()) {
        QPushButton *button = addButton(name, QString(), slot);
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(tip);
        return button;
    };
    addButton(u"cmdSetupPrinter"_s, u"指定印表機"_s, &PreviewWindow::setUpPrinter);
    m_firstPageButton = addPicture(u"cmdFirst"_s, QStyle::SP_MediaSkipBackward, u"第一頁"_s, &PreviewWindow::showFirstPage);
    m_previousPageButton =
        addPicture(u"cmdPrevious"_s, QStyle::SP_MediaSeekBackward, u"上一頁"_s, &PreviewWindow::showPreviousPage);
    m_nextPageButton = addPicture(u"cmdNext"_s, QStyle::SP_MediaSeekForward, u"下一頁"_s, &PreviewWindow::showNextPage);
    m_lastPageButton = addPicture(u"cmdLast"_s, QStyle::SP_MediaSkipForward, u"最後一頁"_s, &PreviewWindow::showLastPage);
    m_pageNumberLabel = new QLabel(bar);
    m_pageNumberLabel->setObjectName(u"lblPage"_s);
    m_pageNumberLabel->setTextFormat(Qt::PlainText);
    m_pageNumberLabel->setAlignment(Qt::AlignCenter);
    gui::setForeground(m_pageNumberLabel, Qt::white); // on the window's dark blue
    // Wide enough for "第 99 / 99 頁" whatever the count, so the buttons stay put.
    m_pageNumberLabel->setMinimumWidth(m_pageNumberLabel->fontMetrics().horizontalAdvance(u"第 99 / 99 頁"_s) + 8);
    barLayout->addWidget(m_pageNumberLabel);
    m_saveButton = addButton(u"cmdSaveDoc"_s, u"存檔"_s, &PreviewWindow::saveRows);
    // Hidden, it keeps its place: the buttons after it stay put and the
    // window's width does not depend on the report.
    QSizePolicy keepPlace = m_saveButton->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_saveButton->setSizePolicy(keepPlace);
    addButton(u"cmdPrintPage"_s, u"列印本頁"_s, &PreviewWindow::printPages);
    // "&P" gives the print button the Alt+P mnemonic.
    m_printButton = addButton(u"cmdPrint"_s, u"&P 列印"_s, &PreviewWindow::printAll);
    addButton(u"cmdExit"_s, u"離開"_s, &PreviewWindow::closeWindow);
    // The stretch after the last button keeps the buttons packed to the left.
    barLayout->addStretch(1);
    layout->addWidget(bar);

    auto *pagePanel = new QFrame(this);
    pagePanel->setObjectName(u"elaMin"_s);
    auto *panelLayout = new QVBoxLayout(pagePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = m_scroll = new QScrollArea(pagePanel);
    scroll->setObjectName(u"pageScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The view keeps the size that relayout gives it, and scroll bars appear when the page is
    // larger than the viewport.
    scroll->setWidgetResizable(false);
    // The vertical scroll bar always takes its width, so the viewport width does not depend on the
    // page height; the initial width below adds that width.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setPalette(palette);
    scroll->viewport()->setAutoFillBackground(true);
    scroll->viewport()->setPalette(palette);
    m_pageView = new PageView(m_target, scroll);
    scroll->setWidget(m_pageView);
    // The filter on the viewport relays out the page on resize and turns Ctrl+wheel into zooming.
    scroll->viewport()->installEventFilter(this);
    panelLayout->addWidget(scroll);
    layout->addWidget(pagePanel, 1);

    const auto addShortcut = [this](const QKeySequence &keys, void (PreviewWindow::*slot)()) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    addShortcut(QKeySequence::ZoomIn, &PreviewWindow::zoomIn);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), &PreviewWindow::zoomIn); // plus without Shift
    addShortcut(QKeySequence::ZoomOut, &PreviewWindow::zoomOut);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), &PreviewWindow::zoomActualSize);

    m_saveButton->setVisible(m_target.saveVisible());
    // This runs before the size is measured, so pagePixels below already uses user-zoom mode.
    loadForm();
    if (const QScreen *screen = this->screen()) {
        // The restored width fits the page at the current zoom, plus margins and the scroll bar,
        // and is never narrower than the layout needs.
        const int shownWidth = m_pageView->pagePixels().width() + 2 * kPageMarginPx +
                               style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
        setGeometry(normalGeometryWithin(screen->availableGeometry(), std::max(shownWidth, minimumSizeHint().width())));
    }
    // The window opens maximised; the geometry set above becomes its restored size.
    setWindowState(Qt::WindowMaximized);
}

// With a 1920×1040 area and a shown width of 900, the rectangle is 900 wide and 936 high, centred
// in the area.
QRect PreviewWindow::normalGeometryWithin(const QRect &available, int shownWidth)
{
    QRect geometry(0, 0, std::min(shownWidth, available.width()), available.height() * 9 / 10);
    geometry.moveCenter(available.center());
    return geometry;
}

PreviewWindow::~PreviewWindow()
{
    // Clears the shared pointer only if this window is the shared one; windows of one run leave it
    // alone.
    if (sharedWindow() == this)
        sharedWindow() = nullptr;
}

// The shared window has no parent and lives until its close box deletes it.
PreviewWindow &PreviewWindow::shared()
{
    QPointer<PreviewWindow> &window = sharedWindow();
    if (!window)
        window = new PreviewWindow(true, nullptr);
    return *window;
}

// Every new load starts at page 1 in user-zoom mode; any failure goes to logErrorAndAsk.
void PreviewWindow::loadForm()
{
    try {
        setWindowTitle(u"報表預覽畫面"_s);
        m_target.page.setPreviewPage(1);
        m_target.setDisplayMode(output::ReportTarget::kUserZoom);
    } catch (...) {
        startup::logErrorAndAsk(u"frmVSPBlank_Form_Load"_s);
    }
}

QString PreviewWindow::defaultSaveName() const
{
    // When the start-up information has no executable name, the name comes from the running file's
    // base name.
    QString exeName = app().start.exeName;
    if (exeName.isEmpty())
        exeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return m_target.defaultCsvName(exeName);
}

double PreviewWindow::userZoom()
{
    return g_userZoom;
}

QString PreviewWindow::saveFolder()
{
    // Falls back to the documents location when it is an existing folder, and otherwise to the
    // home folder.
    if (!g_saveFolder.isEmpty())
        return g_saveFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void PreviewWindow::refreshPage()
{
    m_saveButton->setVisible(m_target.saveVisible());
    updatePageControls();
    // The view is resized before the scroll bars are reset, so they reset against the new ranges.
    m_pageView->relayout(m_scroll->viewport()->size());
    // A new document or page starts at its top, whatever the last one scrolled to.
    m_scroll->verticalScrollBar()->setValue(0);
    m_scroll->horizontalScrollBar()->setValue(0);
}

// On page 3 of 5 every button is enabled; on 5 of 5 next and last are disabled; with no pages the
// label is empty and next and last are disabled.
void PreviewWindow::updatePageControls()
{
    const int count = m_target.page.pageCount();
    const int shown = m_target.page.previewPage();
    m_pageNumberLabel->setText(count > 0 ? u"第 %1 / %2 頁"_s.arg(shown).arg(count) : QString());
    m_firstPageButton->setEnabled(shown > 1);
    m_previousPageButton->setEnabled(shown > 1);
    m_nextPageButton->setEnabled(shown < count);
    m_lastPageButton->setEnabled(shown < count);
}

// Every show, including one started by exec, refreshes first, so the first paint already has the
// right layout.
void PreviewWindow::setVisible(bool visible)
{
    if (visible)
        refreshPage();
    QDialog::setVisible(visible);
}

// Does not check the page range; each caller checks the bounds before calling.
void PreviewWindow::showPage(int page)
{
    m_target.page.setPreviewPage(page);
    refreshPage();
}

void PreviewWindow::showFirstPage()
{
    try {
        // With no pages, nothing happens.
        if (m_target.page.pageCount() > 0)
            showPage(1);
    } catch (...) {
        startup::logErrorAndAsk(u"frmVSPBlank_cmdFirst_Click"_s);
    }
}

void PreviewWindow::showPreviousPage()
{
    try {
        const int shown = m_target.page.previewPage();
        if (shown > 1)
            showPage(shown - 1);
    } catch (...) {
        startup::logErrorAndAsk(u"frmVSPBlank_cmdPrevious_Click"_s);
    }
}

void PreviewWindow::showNextPage()
{
    try {
        const int shown = m_target.page.previewPage();
        if (shown < m_target.page.pageCount())
            showPage(shown + 1);
    } catch (...) {
        startup::logErrorAndAsk(u"frmVSPBlank_cmdNext_Click"_s);
    }
}

void PreviewWindow::showLastPage()
{
    try {
        const int count = m_target.page.pageCount();
        if (count > 0)
            showPage(count);
    } catch (...) {
        startup::logErrorAndAsk(u"frmVSPBlank_cmdLast_Click"_s);
    }
}

namespace {

// A failure shows the error. A success that wrote a file shows that file's path. A success on a
// printer shows nothing.
void tellOutcome(bool printed, const QString &error, const QString &outputFile)
{
    if (!printed)
        ui().messageBox(error, MsgIcon::Information);
    else if (!outputFile.isEmpty())
        ui().messageBox(u"報表已存成 PDF 檔:\n"_s + QDir::toNativeSeparators(outputFile), MsgIcon::Information);
}

} // namespace

// Unlike printAll, this neither disables a button nor shows a busy state.
void PreviewWindow::printAndReport(const QString &device, int firstPage, int lastPage)
{
    QString error;
    QString outputFile;
    const bool printed = m_print(m_target.page, device, firstPage, lastPage, &error, &outputFile);
    tellOutcome(printed, error, outputFile);
}

// Pages 0 and 0 print the whole document on the page's current device.
void PreviewWindow::printAll()
{
    try {
        m_printButton->setEnabled(false);
        ui().setBusy(true);
        QString error;
        QString outputFile;
        const bool printed = m_print(m_target.page, m_target.page.deviceName(), 0, 0, &error, &outputFile);
        // The button and the busy state are restored before the message box, so the box does not
        // appear while the window still looks busy.
        m_printButton->setEnabled(true);
        ui().setBusy(false);
        tellOutcome(printed, error, outputFile);
    } catch (...) {
        // The button must not stay disabled after a failure.
        m_printButton->setEnabled(true);
        ui().setBusy(false);
        startup::logErrorAndAsk(u"frmVSPBlank_cmdPrint_Click"_s);
    }
}

// Prints only the shown page on the current device; failures are logged without asking the user.
void PreviewWindow::printPages()
{
    try {
        const int shown = m_target.page.previewPage();
        printAndReport(m_target.page.deviceName(), shown, shown);
    } catch (...) {
        startup::logError(u"frmVSPBlank_cmdPrintPage_Click"_s);
    }
}

void PreviewWindow::setUpPrinter()
{
    try {
        // With no pages, there is nothing to print, so no printer dialog opens.
        if (m_target.page.pageCount() == 0)
            return;
        const std::optional<QString> device = m_printerDialog(this, printDevices(), m_target.page.deviceName());
        // Cancelled, or nothing chosen: the page keeps the device it prints on.
        if (!device || device->isEmpty())
            return;
        // As with the report control, the chosen printer becomes the page's device.
        m_target.page.setDeviceName(*device);
        // Choosing a printer prints the whole document on it at once.
        printAndReport(*device, 0, 0);
    } catch (...) {
        startup::logError(u"frmVSPBlank_cmdSetupPrinter_Click"_s);
    }
}

void PreviewWindow::saveRows()
{
    try {
        const QString path = m_saveDialog(this, QDir(saveFolder()).filePath(defaultSaveName()), kCsvFilter);
        // Only a path with a folder separator counts as a choice; the empty path of a cancelled
        // dialog does not.
        const bool chosen = path.contains(u'/') || path.contains(u'\\');
        if (chosen) {
            QString error;
            // Saves the hidden mirror grid. On success its folder becomes the next save folder; on
            // failure the error is shown as a warning.
            if (saveCsv(m_target.mirror, path, &error))
                g_saveFolder = QFileInfo(path).absolutePath();
            else
                ui().messageBox(error, MsgIcon::Warning);
        }
        // The current directory is set back to the program's folder whether or not a file was
        // saved.
        if (!app().start.programDir.isEmpty())
            QDir::setCurrent(app().start.programDir);
    } catch (...) {
        startup::logError(u"frmVSPBlank_cmdSaveDoc_Click"_s);
    }
}

void PreviewWindow::closeWindow()
{
    // The shared window is only hidden, for the next report to reuse; a
    // window of one run goes with its close.
    m_hiding = true;
    // Any closeEvent that arrives during reject sees m_hiding and does not delete the shared
    // window.
    reject();
    m_hiding = false;
}

void PreviewWindow::toggleDisplayMode()
{
    // Switches between fitting the whole page and the user's zoom.
    m_target.setDisplayMode(m_target.displayMode() != output::ReportTarget::kWholePage ? output::ReportTarget::kWholePage
                                                                               : output::ReportTarget::kUserZoom);
    refreshPage();
}

// Clamps the zoom and stores it for every later preview. It only relays out the page; the scroll
// position and the page controls stay as they are. For example, 6.4 × 1.25 gives 8.0, and a
// further zoom in, 8.0 × 1.25 = 10, is clamped back to 8.
void PreviewWindow::setZoom(double zoom)
{
    g_userZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    m_target.setDisplayMode(output::ReportTarget::kUserZoom);
    m_pageView->relayout(m_scroll->viewport()->size());
}

void PreviewWindow::zoomIn()
{
    // Starts from the current scale, so in whole-page mode zooming continues from the fitted size
    // on screen.
    setZoom(m_pageView->scale() * kZoomStep);
}

void PreviewWindow::zoomOut()
{
    setZoom(m_pageView->scale() / kZoomStep);
}

void PreviewWindow::zoomActualSize()
{
    setZoom(1.0);
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    // The base handler runs first, so isAccepted reflects its decision.
    QDialog::closeEvent(event);
    if (m_shared && !m_hiding && event->isAccepted()) {
        // The close box ends the shared window; the next use creates a new one.
        if (sharedWindow() == this)
            sharedWindow() = nullptr;
        deleteLater();
    }
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc without modifiers does what "離開" does, so the shared window is only hidden.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        closeWindow();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Double clicks on the bar are consumed here.
    if (watched == m_buttonBar && event->type() == QEvent::MouseButtonDblClick) {
        toggleDisplayMode();
        return true;
    }
    if (m_scroll && watched == m_scroll->viewport()) {
        // The viewport's size is not managed by the view, so each resize has to relayout it.
        if (event->type() == QEvent::Resize)
            m_pageView->relayout(m_scroll->viewport()->size());
        if (event->type() == QEvent::Wheel) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            // Ctrl+wheel zooms and is consumed, even with no vertical delta, so the scroll area
            // does not scroll; a plain wheel scrolls as usual.
            if (wheel->modifiers() & Qt::ControlModifier) {
                if (wheel->angleDelta().y() > 0)
                    zoomIn();
                else if (wheel->angleDelta().y() < 0)
                    zoomOut();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zelmora::gui
