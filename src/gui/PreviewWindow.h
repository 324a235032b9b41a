#pragma once

#include "output/ReportTarget.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace zelmora::gui {

class PageView;

/// The report preview window. It owns a report target (the page, the hidden
/// mirror grid and title) and shows its pages; from it the user pages
/// through the document, prints it or its shown page, chooses another printer,
/// or saves the mirror grid as CSV.
///
/// The daily and monthly reports use the one window that shared() returns:
/// "離開" and Esc hide it, its close box destroys it. The shift report creates
/// `new PreviewWindow` for each run; such a window deletes itself when closed.
class PreviewWindow : public QDialog
{
    Q_OBJECT

    // First, so that the public title can refer to it.
    output::ReportTarget m_target;

public:
    /// A window for one run, deleted when it closes (create it with new).
    explicit PreviewWindow(QWidget *parent = nullptr);
    ~PreviewWindow() override;

    /// The shared window, created on first use and again after its close box destroyed it.
    static PreviewWindow &shared();
    bool isShared() const { return m_shared; }

    output::ReportTarget &target() { return m_target; }
    const output::ReportTarget &target() const { return m_target; }
    /// The report's title, the default CSV file name (the target's field).
    QString &title;

    /// The save dialog's filter.
    static const QString kCsvFilter;
    /// The name the save dialog proposes: title, or the executable's name followed by "報表輸出".
    QString defaultSaveName() const;

    /// Asks for a file to save to; returns its path, or empty when cancelled.
    using SaveDialog = std::function<QString(QWidget *parent, const QString &defaultName, const QString &filter)>;
    /// Asks for one of the devices; returns its name, or nothing when cancelled.
    using PrinterDialog = std::function<std::optional<QString>(QWidget *parent, const QStringList &devices,
                                                               const QString &currentDevice)>;
    /// Prints pages first to last (0 and 0 for all) of the page on a device; false with a reason. A
    /// device that writes a file names it in outputFile.
    using PrintFunction = std::function<bool(const output::ReportPage &page, const QString &device, int firstPage,
                                             int lastPage, QString *error, QString *outputFile)>;
    void setSaveDialog(SaveDialog dialog) { m_saveDialog = std::move(dialog); }
    void setPrinterDialog(PrinterDialog dialog) { m_printerDialog = std::move(dialog); }
    void setPrintFunction(PrintFunction print) { m_print = std::move(print); }

    /// Shows the top of the shown page again after the document or the shown page changed.
    void refreshPage();

    /// Where the window goes when it is not maximised: shownWidth wide (no
    /// wider than the available area), nine tenths of the area's height,
    /// centred in the area.
    static QRect normalGeometryWithin(const QRect &available, int shownWidth);

    /// The zoom the user chose, relative to the page's actual size; it holds
    /// for every preview until the program ends.
    static double userZoom();
    /// The folder the save dialog opens in: where the last CSV went, or the
    /// user's documents folder.
    static QString saveFolder();

    void setVisible(bool visible) override;

public Q_SLOTS:
    void setUpPrinter();
    void showFirstPage();
    void showPreviousPage();
    void showNextPage();
    void showLastPage();
    void saveRows();
    void printPages();
    void printAll();
    void closeWindow();
    /// The button bar's toggle between the whole page and the user's zoom.
    void toggleDisplayMode();
    void zoomIn();
    void zoomOut();
    void zoomActualSize();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PreviewWindow(bool shared, QWidget *parent);
    void loadForm();
    void showPage(int page);
    void printAndReport(const QString &device, int firstPage, int lastPage);
    /// The page number shown and the page buttons that can move.
    void updatePageControls();
    void setZoom(double zoom);

    bool m_shared = false;
    bool m_hiding = false;
    QWidget *m_buttonBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    PageView *m_pageView = nullptr;
    QPushButton *m_firstPageButton = nullptr;
    QPushButton *m_previousPageButton = nullptr;
    QPushButton *m_nextPageButton = nullptr;
    QPushButton *m_lastPageButton = nullptr;
    QLabel *m_pageNumberLabel = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_printButton = nullptr;
    SaveDialog m_saveDialog;
    PrinterDialog m_printerDialog;
    PrintFunction m_print;
};

} // namespace zelmora::gui
