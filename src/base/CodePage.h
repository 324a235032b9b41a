#pragma once

#include <QByteArray>
#include <QString>

namespace zelmora::codepage {

/// The store's code page (default "Big5"). Logs, the settings file, byte
/// widths and the receipt printer all use it. A character the code page
/// lacks becomes "?". Safe on any thread.
QString name();
void setName(const QString &codePage);

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

/// Printed columns of a text: its byte count in the code page.
int byteWidth(const QString &text);

} // namespace zelmora::codepage
