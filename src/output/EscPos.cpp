#include "EscPos.h"

#include "OutputFile.h"

#include "ChartPainter.h"
#include "Document.h"
#include "Renderers.h"
#include "ReportPage.h"
#include "base/CodePage.h"
#include "base/SettingsStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <memory>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace zelmora::output::escpos {

namespace {

constexpr char kEsc = 0x1b;
constexpr char kFs = 0x1c;
constexpr char kGs = 0x1d;
constexpr char kLf = 0x0a;
constexpr int kDefaultColumns = 42;
// A printer that takes no byte for this long is taken to be gone (cover open, paper out, cable pulled).
constexpr int kStallTimeoutMs = 15000;
// A raw port stays open until the sender closes it; a printer that drops the
// connection right after taking the bytes has most likely not printed them.
constexpr int kSettleMs = 300;

// Rows of one raster command: small enough for any printer's buffer.
constexpr int kRasterBand = 128;

const QString kPrefix = QStringLiteral("escpos:");

QByteArray command(char a, char b)
{
    const char bytes[] = {a, b};
    return QByteArray(bytes, 2);
}

QByteArray command(char a, char b, char n)
{
    const char bytes[] = {a, b, n};
    return QByteArray(bytes, 3);
}

// The text in the code page, cut so that it takes at most room columns (a
// byte is a column). Control characters become blanks, so that text from the
// database never turns into printer commands.
QByteArray encodeLine(const QString &text, int room)
{
    QByteArray out;
    out.reserve(room);
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString unit(text.at(i));
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 || c == 0x7f)
            unit = u" "_s;
        else if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            unit.append(text.at(++i));
        const QByteArray bytes = codepage::encode(unit);
        if (out.size() + bytes.size() > room)
            break;
        out += bytes;
    }
    return out;
}

QByteArray ruleLine(int from, int to, const QByteArray &box)
{
    QByteArray out(from, ' ');
    const int width = std::max(0, to - from);
    // The box-drawing character is two columns wide; an odd column stays blank.
    if (box.size() == 2 && width >= 2)
        out += box.repeated(width / 2);
    else
        out += QByteArray(width, '-');
    return out;
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool writeFile(const QByteArray &bytes, const QString &path, const QString &device, QString *error)
{
    QString why;
    if (!writeOutputFile(path, bytes, &why))
        return fail(error, u"無法寫入收據印表機 "_s + device + u": "_s + why);
    return true;
}

bool writeDeviceFile(const QByteArray &bytes, const QString &path, const QString &device, QString *error)
{
    QFile file(path);
    // A device that is not there must not become a new file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::ExistingOnly))
        return fail(error, u"無法開啟收據印表機 "_s + device + u": "_s + file.errorString());
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        const QString why = written < 0 ? file.errorString()
                                        : u"只送出 %1 / %2 位元組"_s.arg(written).arg(bytes.size());
        return fail(error, u"收據印表機 "_s + device + u" 未收到完整資料: "_s + why);
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(error, u"收據印表機 "_s + device + u" 未收到完整資料: "_s + file.errorString());
    return true;
}

// Waits up to ms for the connection to drop; bytes the printer sends back
// (status) are read and ignored. False when it dropped.
bool staysConnected(QTcpSocket &socket, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (socket.state() == QAbstractSocket::ConnectedState) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return true;
        if (socket.waitForReadyRead(int(left)))
            socket.readAll();
        else if (socket.state() == QAbstractSocket::ConnectedState)
            return true;
    }
    return false;
}

#ifdef Q_OS_LINUX
// Bytes the printer has not acknowledged yet; -1 when unknown.
int unacknowledged(const QTcpSocket &socket)
{
    int pending = 0;
    if (::ioctl(int(socket.socketDescriptor()), SIOCOUTQ, &pending) != 0)
        return -1;
    return pending;
}
#endif

// A network printer may serve one connection at a time, so the connection
// that the check before a report opened is the one its print uses. It is
// kept for kHoldMs at most, so that a report nobody prints does not keep the
// printer from the other tills.
class HeldConnection
{
public:
    static HeldConnection &instance()
    {
        static HeldConnection held;
        return held;
    }

    void hold(const QString &device, std::unique_ptr<QTcpSocket> socket)
    {
        QMutexLocker lock(&m_mutex);
        m_socket = std::move(socket);
        m_device = device;
        m_expiry = QDeadlineTimer(kHoldMs);
        // Where an event loop runs (the window program), the connection closes when its time is up.
        QTimer::singleShot(kHoldMs, m_socket.get(), [socket = m_socket.get()] { socket->abort(); });
        static const bool cleanUp = [] {
            qAddPostRoutine([] { instance().take({}); });
            return true;
        }();
        Q_UNUSED(cleanUp);
    }

    /// The connection held for device, when it is still open and this thread's;
    /// any other held connection is closed.
    std::unique_ptr<QTcpSocket> take(const QString &device)
    {
        QMutexLocker lock(&m_mutex);
        std::unique_ptr<QTcpSocket> socket = std::move(m_socket);
        if (!socket)
            return nullptr;
        if (socket->thread() == QThread::currentThread() && !device.isEmpty() && device == m_device
            && !m_expiry.hasExpired()) {
            // Notices a connection the printer closed meanwhile.
            socket->waitForReadyRead(0);
            socket->readAll();
            if (socket->state() == QAbstractSocket::ConnectedState)
                return socket;
        }
        if (socket->thread() == QThread::currentThread())
            socket->abort();
        else
            socket.release()->deleteLater();
        return nullptr;
    }

private:
    static constexpr int kHoldMs = 30000;
    QMutex m_mutex;
    std::unique_ptr<QTcpSocket> m_socket;
    QString m_device;
    QDeadlineTimer m_expiry;
};

// A new connection to the printer; nullptr with the reason in why.
std::unique_ptr<QTcpSocket> connectTo(const Address &address, QString *why)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(address.host, address.port);
    if (socket->waitForConnected(kConnectTimeoutMs))
        return socket;
    *why = socket->error() == QAbstractSocket::SocketTimeoutError
               ? u"%1 秒內沒有回應"_s.arg(kConnectTimeoutMs / 1000.0)
               : socket->errorString();
    socket->abort();
    return nullptr;
}

bool writeNetwork(const QByteArray &bytes, const Address &address, const QString &device, QString *error)
{
    std::unique_ptr<QTcpSocket> connection = HeldConnection::instance().take(device);
    if (!connection) {
        QString why;
        connection = connectTo(address, &why);
        if (!connection)
            return fail(error, u"無法連線到收據印表機 "_s + device + u": "_s + why);
    }
    QTcpSocket &socket = *connection;
    const auto broken = [&](const QString &why) {
        // Whatever did not reach the printer is dropped rather than printed later.
        socket.abort();
        return fail(error, u"傳送到收據印表機 "_s + device + u" 時中斷: "_s + why);
    };

    if (socket.write(bytes) != bytes.size())
        return broken(socket.errorString());
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kStallTimeoutMs))
            return broken(socket.state() == QAbstractSocket::ConnectedState ? u"印表機不再接收資料"_s
                                                                             : socket.errorString());
    }

#ifdef Q_OS_LINUX
    // Written is not yet received: wait until the printer acknowledged every byte.
    QElapsedTimer stalled;
    stalled.start();
    int lastPending = -1;
    for (int pending = unacknowledged(socket); pending > 0; pending = unacknowledged(socket)) {
        if (pending != lastPending) {
            lastPending = pending;
            stalled.restart();
        } else if (stalled.hasExpired(kStallTimeoutMs)) {
            return broken(u"印表機不再接收資料"_s);
        }
        if (!staysConnected(socket, 20))
            return broken(socket.errorString());
    }
#endif

    if (!staysConnected(socket, kSettleMs))
        return broken(socket.errorString());
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
    return true;
}

} // namespace

bool isEscPosDevice(const QString &device)
{
    return device.startsWith(kPrefix, Qt::CaseInsensitive);
}

Address parseDevice(const QString &device)
{
    Address address;
    if (!isEscPosDevice(device))
        return address;
    const QString rest = device.mid(kPrefix.size());
    if (rest.startsWith(u"file:"_s, Qt::CaseInsensitive)) {
        address.path = rest.mid(5);
        if (!address.path.isEmpty())
            address.kind = Address::Kind::File;
    } else if (rest.startsWith(u"tcp:"_s, Qt::CaseInsensitive)) {
        const QUrl url(rest, QUrl::StrictMode);
        const int port = url.port(9100);
        if (url.isValid() && !url.host().isEmpty() && port > 0
            && (url.path().isEmpty() || url.path() == u"/"_s) && !url.hasQuery()
            && url.userInfo().isEmpty()) {
            address.kind = Address::Kind::Network;
            address.host = url.host();
            address.port = quint16(port);
        }
    } else if (rest.startsWith(u'/')) {
        address.kind = Address::Kind::DeviceFile;
        address.path = rest;
    }
    return address;
}

int receiptColumns()
{
    bool ok = false;
    const int columns = settings::get(u"Zelmora"_s, u"Receipt"_s, u"Columns"_s).trimmed().toInt(&ok);
    return ok && columns >= 2 ? columns : kDefaultColumns;
}

bool receiptCharts()
{
    return settings::get(u"Zelmora"_s, u"Receipt"_s, u"Charts"_s).trimmed().compare(u"Y"_s, Qt::CaseInsensitive) == 0;
}

int dotWidth(int columns)
{
    return columns >= 48 ? 576 : 512;
}

QByteArray rasterImage(const QImage &image)
{
    const QImage dots = image.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::OrderedDither);
    const int widthBytes = (dots.width() + 7) / 8;
    QByteArray out;
    for (int top = 0; top < dots.height(); top += kRasterBand) {
        const int rows = std::min(kRasterBand, dots.height() - top);
        out += command(kGs, 'v', '0');
        out += char(0);
        out += char(widthBytes & 0xff);
        out += char(widthBytes >> 8);
        out += char(rows & 0xff);
        out += char(rows >> 8);
        for (int y = top; y < top + rows; ++y) {
            for (int byte = 0; byte < widthBytes; ++byte) {
                char bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = byte * 8 + bit;
                    if (x < dots.width() && qGray(dots.pixel(x, y)) < 128)
                        bits = char(bits | (0x80 >> bit));
                }
                out += bits;
            }
        }
    }
    return out;
}

QByteArray render(const ReportPage &page, int columns, int firstPage, int lastPage, bool charts)
{
    int first = firstPage;
    int last = lastPage;
    if (columns < 2 || !resolvePageRange(page.pageCount(), first, last))
        return {};
    const QList<ReceiptLine> lines = receiptLines(page, columns, first, last);
    const QByteArray box = codepage::encode(u"─"_s);

    QByteArray out;
    out.reserve(lines.size() * (columns + 8) + 16);
    out += command(kEsc, '@');
    out += command(kFs, '&');
    bool bold = false;
    bool large = false;
    bool centred = false;
    const auto setModes = [&](bool wantBold, bool wantLarge, bool wantCentred) {
        if (wantBold != bold)
            out += command(kEsc, 'E', wantBold ? 1 : 0);
        if (wantLarge != large)
            out += command(kGs, '!', wantLarge ? 0x11 : 0x00);
        if (wantCentred != centred)
            out += command(kEsc, 'a', wantCentred ? 1 : 0);
        bold = wantBold;
        large = wantLarge;
        centred = wantCentred;
    };

    const auto printCharts = [&](int pageNumber) {
        if (!charts)
            return;
        for (const PageItem &item : page.document().pages.at(pageNumber - 1).items) {
            if (item.kind != ItemKind::Chart)
                continue;
            setModes(false, false, false);
            out += rasterImage(receiptChartImage(*item.chart, dotWidth(columns)));
        }
    };
    int linePage = first;
    for (const ReceiptLine &line : lines) {
        for (; linePage < line.page; ++linePage)
            printCharts(linePage);
        if (line.rule) {
            setModes(false, false, false);
            out += ruleLine(std::clamp(line.ruleFrom, 0, columns), std::clamp(line.ruleTo, 0, columns), box);
        } else {
            setModes(line.bold, line.large, line.centred);
            // Double size takes two columns a character.
            out += encodeLine(line.centred ? line.text.trimmed() : line.text, line.large ? columns / 2 : columns);
        }
        out += kLf;
    }
    for (; linePage <= last; ++linePage)
        printCharts(linePage);
    setModes(false, false, false);
    out += command(kFs, '.');
    // Feed to the cutter and cut partially.
    out += command(kGs, 'V', 66);
    out += char(0);
    return out;
}

bool isInstalled(const QString &device, QString *reason)
{
    // The system's own words for what is wrong, as it would say them on a write.
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const auto writable = [&refuse](const QString &path) {
        return ::access(QFile::encodeName(path).constData(), W_OK) == 0 || refuse(qt_error_string(errno));
    };
    const Address address = parseDevice(device);
    switch (address.kind) {
    case Address::Kind::Invalid:
        return refuse(u"not a receipt-printer address"_s);
    case Address::Kind::DeviceFile:
        if (QFileInfo(address.path).isDir())
            return refuse(qt_error_string(EISDIR));
        return writable(address.path);
    case Address::Kind::File: {
        const QFileInfo info(address.path);
        if (info.isDir())
            return refuse(qt_error_string(EISDIR));
        const QFileInfo folder(info.absolutePath());
        if (folder.exists() && !folder.isDir())
            return refuse(qt_error_string(ENOTDIR));
        return writable(folder.absoluteFilePath());
    }
    case Address::Kind::Network: {
        HeldConnection &held = HeldConnection::instance();
        std::unique_ptr<QTcpSocket> socket = held.take(device);
        QString why;
        if (!socket)
            socket = connectTo(address, &why);
        if (!socket)
            return refuse(why);
        held.hold(device, std::move(socket));
        return true;
    }
    }
    return false;
}

bool send(const QByteArray &bytes, const QString &device, QString *error)
{
    const Address address = parseDevice(device);
    switch (address.kind) {
    case Address::Kind::Invalid:
        break;
    case Address::Kind::File:
        return writeFile(bytes, address.path, device, error);
    case Address::Kind::DeviceFile:
        return writeDeviceFile(bytes, address.path, device, error);
    case Address::Kind::Network:
        return writeNetwork(bytes, address, device, error);
    }
    return fail(error, u"無法辨識的收據印表機: "_s + device);
}

bool print(const ReportPage &page, const QString &device, int firstPage, int lastPage, QString *error)
{
    if (parseDevice(device).kind == Address::Kind::Invalid)
        return fail(error, u"無法辨識的收據印表機: "_s + device);
    // The whole stream is built before anything goes out, so that a failure
    // while building never leaves half a report on the printer.
    const QByteArray bytes = render(page, receiptColumns(), firstPage, lastPage, receiptCharts());
    if (bytes.isEmpty())
        return fail(error, u"沒有可列印的頁面"_s);
    return send(bytes, device, error);
}

} // namespace zelmora::output::escpos
