#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace zelmora::output {

class ReportPage;

/// Receipt printers driven straight in their own command language (ESC/POS,
/// Epson TM-T88 class), without a system driver. Such a device is named
/// "escpos:" followed by its address, so that the receipt-printer setting can
/// hold it beside the names of system printers:
///   escpos:/dev/usb/lp0            a device file
///   escpos:tcp://HOST[:PORT]       a network printer on its raw port (9100 by default)
///   escpos:file:PATH               a file, for tests and for sending later
namespace escpos {

/// Where a receipt-printer device sends its bytes.
struct Address
{
    enum class Kind { Invalid, DeviceFile, Network, File };
    Kind kind = Kind::Invalid;
    QString path;       ///< DeviceFile and File
    QString host;       ///< Network
    quint16 port = 9100; ///< Network
};

/// How long a network printer has to accept a connection.
constexpr int kConnectTimeoutMs = 1500;

bool isEscPosDevice(const QString &device);
/// The address of an "escpos:" device; Kind::Invalid when the name is not one.
Address parseDevice(const QString &device);

/// Columns of font A on the receipt printer: settings store "Zelmora",
/// "Receipt", "Columns" (42 on a 512-dot line, 48 on a 576-dot one); 42 when
/// the setting is absent or not a number of at least 2.
int receiptColumns();

/// Whether charts are printed: settings store "Zelmora", "Receipt",
/// "Charts" = "Y". Off by default, since an image takes long on a slow printer.
bool receiptCharts();

/// Dots of a printed line: 576 for 48 columns or more, else 512.
int dotWidth(int columns);

/// The pages first to last (1-based; 0 and 0 for all) as one ESC/POS stream:
/// initialise, Chinese mode, the receipt lines of the page in the code page
/// (bold, double size and centring where the page has them, rules as a line
/// of box-drawing characters), with charts each page's charts after its
/// lines as raster images the printer's dot width wide, Chinese mode off,
/// feed and partial cut. No line passes the column count. Empty when the
/// range holds no page.
QByteArray render(const ReportPage &page, int columns, int firstPage = 0, int lastPage = 0, bool charts = false);

/// The image in the raster command (GS v 0), black where it is dark, in
/// bands the printer's buffer takes.
QByteArray rasterImage(const QImage &image);

/// Whether the device can take a document now: a device file that exists and
/// is writable, a network printer that accepts a connection within
/// kConnectTimeoutMs, a file whose folder is writable. The connection to a
/// network printer stays open for the print that follows on this thread (for
/// 30 seconds at most), so that a printer serving one connection at a time
/// takes the check and the print alike. When it cannot, reason
/// (when given) says why: "Connection refused", "No such file or directory"…
bool isInstalled(const QString &device, QString *reason = nullptr);

/// Sends a finished stream in one go: a file is written under a temporary
/// name and renamed; a device file gets one write whose count is checked; a
/// network printer gets one connection (the check's, while it is held) that
/// ends only after the printer took every byte and stayed connected. Never
/// retried. False with the reason in error.
bool send(const QByteArray &bytes, const QString &device, QString *error = nullptr);

/// Renders pages first to last with receiptColumns() and sends them.
bool print(const ReportPage &page, const QString &device, int firstPage, int lastPage, QString *error = nullptr);

} // namespace escpos
} // namespace zelmora::output
