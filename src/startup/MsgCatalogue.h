#pragma once

#include <QString>

#include <optional>

namespace zelmora::startup {

/// Opens the message catalogue named by the IDMSG settings key (relative to
/// P) and prepares its lookup. A missing file is announced in an information
/// box and gives false; start-up goes on without a catalogue.
bool InitMsgDB();

/// The text of a message key with %%1, %%2, %%3 filled while the arguments
/// are given in a row; the key itself when it is not in the catalogue; empty
/// (and logged under "LocalMsg") when the catalogue cannot be read.
QString LocalMsg(const QString &msgID, const std::optional<QString> &p1 = std::nullopt,
                 const std::optional<QString> &p2 = std::nullopt, const std::optional<QString> &p3 = std::nullopt);
/// The same lookup, logged under "IDMSG".
QString IDMSG(const QString &msgID, const std::optional<QString> &p1 = std::nullopt,
              const std::optional<QString> &p2 = std::nullopt, const std::optional<QString> &p3 = std::nullopt);

/// True while the catalogue is open.
bool isMsgDBOpen();

/// Closes the catalogue (end of program, tests).
void closeMsgDB();

} // namespace zelmora::startup
