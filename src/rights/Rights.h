#pragma once

#include <QObject>
#include <QString>

namespace zelmora::rights {

/// Takes over the hand-over values of the main menu (and clears them), checks
/// the user's group rights for progID in the menu database and hides the
/// buttons (found by object name on window) whose flag is not "Y". False when
/// refused; msg then holds the refusal text. In development mode nothing is
/// looked up: the identity is "RERAZ" and the result true.
bool checkRights(const QString &progID, QString &msg, QObject *window = nullptr);

/// The menu connection string used in development mode: a setting
/// ("Zelmora"/"Dev"/"IDMenuCntStr") with the suite's fixed text as default.
QString devMenuConnectionString();

} // namespace zelmora::rights
