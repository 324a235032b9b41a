/*
 * Implements SystemPrinters with Qt's print support. names and defaultName come from QPrinterInfo.
 * print opens the named printer at high resolution, sets a page the size of the report's document
 * and paints the requested pages through paintPage. Each failing step writes a message into error,
 * when one is given, and returns false.
 */
#include "QtSystemPrinters.h"

#include "output/Document.h"
#include "output/Renderers.h"
#include "output/ReportPage.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::StringLiterals;

namespace zelmora::printing {

using output::Document;
using output::ReportPage;

QStringList QtSystemPrinters::names() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString QtSystemPrinters::defaultName() const
{
    return QPrinterInfo::defaultPrinterName();
}

bool QtSystemPrinters::print(const ReportPage &page, const QString &device, int first, int last, QString *error) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(device);
    // An unknown or unusable printer name fails before anything is painted.
    if (!printer.isValid()) {
        if (error)
            *error = u"無法使用印表機 "_s + device;
        return false;
    }
    const Document &doc = page.document();
    printer.setDocName(u"Zelmora"_s);
    // A full page with zero margins puts the document's origin at the paper's corner.
    printer.setFullPage(true);
    // Dividing the document's 1440-per-inch size by 20 gives points; a 12240 by 15840 document
    // becomes a 612 by 792-point page.
    printer.setPageSize(QPageSize(QSizeF(doc.width / 20.0, doc.height / 20.0), QPageSize::Point, u"Zelmora"_s,
                                  QPageSize::ExactMatch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = u"無法開始列印到 "_s + device;
        return false;
    }
    // first and last are one-based and inclusive, and a new sheet starts before each page after
    // the first.
    for (int p = first; p <= last; ++p) {
        if (p > first && !printer.newPage()) {
            painter.end();
            if (error)
                *error = u"列印到 "_s + device + u" 時無法換頁"_s;
            return false;
        }
        // paintPage gets the printer's resolution, so the page is drawn at its real size.
        paintPage(painter, page, p - 1, printer.resolution());
    }
    if (!painter.end()) {
        if (error)
            *error = u"列印到 "_s + device + u" 失敗"_s;
        return false;
    }
    return true;
}

} // namespace zelmora::printing
