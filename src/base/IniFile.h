#pragma once

#include <QString>

namespace zelmora {

/// Value of a key of a Windows INI file decoded in the code page, cut to
/// 127 characters; empty when the file, section or key is missing.
QString readIni(const QString &file, const QString &section, const QString &key);

/// The same lookup on the bytes of a file already read (used by the fuzzer).
QString readIniValue(const QByteArray &content, const QString &section, const QString &key);

} // namespace zelmora
