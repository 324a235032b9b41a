/*
 * Redirects a C stream's file descriptor into a file with dup2 and keeps a duplicate of the
 * original; finish restores it once, guarded by m_saved, then reads the file back as UTF-8.
 */
#include "StreamCapture.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace zelmora::support {

StreamCapture::StreamCapture(FILE *stream, const QString &path)
    : m_stream(stream), m_path(path)
{
    // Flushing first keeps earlier buffered output out of the file.
    std::fflush(m_stream);
    m_fd = fileno(m_stream);
    m_saved = dup(m_fd);
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, m_fd);
    ::close(file);
}

QString StreamCapture::finish()
{
    if (m_saved >= 0) {
        std::fflush(m_stream);
        dup2(m_saved, m_fd);
        ::close(m_saved);
        m_saved = -1;
    }
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace zelmora::support
