#pragma once

#include <QString>

#include <optional>

namespace zelmora::db {

/// Opens the message catalogue file (an Access or SQLite file) in place of
/// the one open; throws when it cannot be opened, leaving none open.
void openMessageCatalogue(const QString &file);

/// The text of a message key with %%1, %%2, %%3 filled while the arguments
/// are given in a row; the key itself when it is not in the catalogue.
/// Throws when the catalogue cannot be read (or is not open).
QString catalogueText(const QString &msgID, const std::optional<QString> &p1 = std::nullopt,
                      const std::optional<QString> &p2 = std::nullopt, const std::optional<QString> &p3 = std::nullopt);

/// True while the catalogue is open.
bool isMessageCatalogueOpen();

/// Closes the catalogue (end of program, tests).
void closeMessageCatalogue();

} // namespace zelmora::db
