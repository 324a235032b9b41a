#pragma once

#include <QString>

#include <cstdio>

namespace zelmora::support {

/// Sends one of the process's standard streams into a file while it lives.
class StreamCapture
{
public:
    StreamCapture(FILE *stream, const QString &path);
    ~StreamCapture() { finish(); }
    StreamCapture(const StreamCapture &) = delete;
    StreamCapture &operator=(const StreamCapture &) = delete;
    /// Puts the stream back and returns what was written to it.
    QString finish();

private:
    FILE *m_stream;
    QString m_path;
    int m_fd = -1;
    int m_saved = -1;
};

} // namespace zelmora::support
