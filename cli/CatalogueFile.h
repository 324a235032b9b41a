#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace zelmora::cli {

/// Every message the programs look up in the message catalogue: key and text.
const QList<std::pair<QString, QString>> &catalogueMessages();

/// Writes the installation's message catalogue to path: an SQLite file with
/// the table Msg holding catalogueMessages(). The file is built under a
/// temporary name and renamed into place. Throws zelmora::Error on failure.
void writeMessageCatalogue(const QString &path);

} // namespace zelmora::cli
