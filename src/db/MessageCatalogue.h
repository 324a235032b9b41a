#pragma once

#include <QString>

#include <optional>

namespace zelmora::db {

/// Opens the message catalogue named by the suiteMessage settings key (relative to
/// P) and prepares its lookup. A missing file is announced in an information
/// box and gives false; start-up goes on without a catalogue.
bool openMessageCatalogue();

/// The text of a message key with %%1, %%2, %%3 filled while the arguments
/// are given in a row; the key itself when it is not in the catalogue; empty
/// (and logged under "LocalMsg") when the catalogue cannot be read.
QString localMessage(const QString &msgID, const std::optional<QString> &p1 = std::nullopt,
                 const std::optional<QString> &p2 = std::nullopt, const std::optional<QString> &p3 = std::nullopt);
/// The same lookup, logged under "IDMSG".
QString suiteMessage(const QString &msgID, const std::optional<QString> &p1 = std::nullopt,
              const std::optional<QString> &p2 = std::nullopt, const std::optional<QString> &p3 = std::nullopt);

/// True while the catalogue is open.
bool isMessageCatalogueOpen();

/// Closes the catalogue (end of program, tests).
void closeMessageCatalogue();

} // namespace zelmora::db
