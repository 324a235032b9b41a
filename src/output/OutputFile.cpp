#include "OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zelmora::output {

namespace {

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Writes every byte to an open descriptor, through short writes and interrupts.
bool writeAll(int fd, const QByteArray &bytes, QString *error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(error, systemError(errno));
        }
        done += n;
    }
    return true;
}

bool writeInPlace(const QString &path, const QByteArray &bytes, QString *error)
{
    // No O_CREAT: what is written in place is already there. O_APPEND keeps
    // what a redirection ("2>> log", ">> log") or a pipe already holds.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, systemError(errno));
    const bool written = writeAll(fd, bytes, error);
    if (::close(fd) != 0 && written)
        return fail(error, systemError(errno));
    return written;
}

bool replaceWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    // commit() loses an error of its own last flush (a full disk would then
    // replace the old file with a cut one): flush first and look.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(error, why);
    }
    if (!file.commit())
        return fail(error, file.errorString());
    // The temporary file was private; a new output gets the user's usual permissions.
    if (!existed)
        QFile::setPermissions(path, newFilePermissions());
    return true;
}

} // namespace

QFileDevice::Permissions newFilePermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions permissions;
    const std::pair<mode_t, QFileDevice::Permissions> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner | QFileDevice::ReadUser},
        {S_IWUSR, QFileDevice::WriteOwner | QFileDevice::WriteUser},
        {S_IRGRP, QFileDevice::ReadGroup},
        {S_IWGRP, QFileDevice::WriteGroup},
        {S_IROTH, QFileDevice::ReadOther},
        {S_IWOTH, QFileDevice::WriteOther},
    };
    for (const auto &[bit, permission] : bits)
        if (mode & bit)
            permissions |= permission;
    return permissions;
}

bool isWrittenInPlace(const QString &path)
{
    // /dev/stdout, /dev/fd/N and /proc/self/fd/N lead to whatever the caller
    // redirected: never replace what they reach.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (absolute.startsWith(u"/dev/"_s) || absolute.startsWith(u"/proc/"_s))
        return true;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false; // nothing there yet: a new file
    return !S_ISREG(info.st_mode);
}

bool isStandardOutput(const QString &path)
{
    if (path == u"-"_s)
        return true;
    static const QStringList names = {u"/dev/stdout"_s, u"/dev/fd/1"_s, u"/proc/self/fd/1"_s};
    return names.contains(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

bool writeOutputFile(const QString &path, const QByteArray &bytes, QString *error)
{
    if (path.isEmpty())
        return fail(error, u"no file name"_s);
    if (path == u"-"_s)
        return writeStandardOutput(bytes, error);
    if (QFileInfo(path).isDir())
        return fail(error, u"is a folder"_s);
    return isWrittenInPlace(path) ? writeInPlace(path, bytes, error) : replaceWhole(path, bytes, error);
}

bool writeStandardOutput(const QByteArray &bytes, QString *error)
{
    std::fflush(stdout);
    if (!writeAll(STDOUT_FILENO, bytes, error))
        return false;
    return true;
}

} // namespace zelmora::output
