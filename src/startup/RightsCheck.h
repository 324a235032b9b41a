#pragma once

#include "rights/Rights.h"

#include <QString>

namespace zelmora::startup {

/// Checks the rights of the user of handOver for progID in the menu database.
/// False when refused; msg then holds the refusal text. A hand-over that
/// could not be cleared is refused as a failure of the check. In development
/// mode nothing is looked up: the identity is "RERAZ" and the result true.
bool checkRights(const QString &progID, QString &msg, const rights::HandOver &handOver);

/// The message catalogue's text for a refusal; empty for none.
QString refusalText(rights::Refusal refusal);

} // namespace zelmora::startup
