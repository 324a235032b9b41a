#pragma once

#include <QObject>
#include <QString>

namespace zelmora::rights {

/// Takes over the hand-over values of the main menu, checks the user's group
/// rights for progID in the menu database and hides the buttons (found by
/// object name on window) whose flag is not "Y". False when refused; msg then
/// holds the refusal text.
bool SetRight(const QString &progID, QString &msg, QObject *window = nullptr);

} // namespace zelmora::rights
