#pragma once

#include <QString>

namespace zelmora::db {
class Connection;
}

namespace zelmora::rights {

/// What the suite's main menu leaves in the settings store for the one
/// program it starts: the menu database's connection string, the group and
/// the user.
struct HandOver
{
    QString menuConnectionString;
    QString groupId;
    QString userId;
    /// Why the values could not be cleared from the settings store; empty when they were.
    QString clearFailure;
};

/// Reads the hand-over and clears it in the settings store, so that it serves
/// one start only, however that start ends. Development mode leaves it alone.
HandOver takeHandOver();

/// Why the menu database refuses a user's group a program.
enum class Refusal { None, NoUser, NoRight, NoRunRight };

/// Whether the menu database lets a user's group run a program.
struct GroupRights
{
    bool granted = false;
    Refusal refusal = Refusal::None;
};

/// The rights check proper, on an open menu database: the user must be in
/// ID_User, the group must have an ID_Right row for appId and progID, and its
/// RFlag must not be "N". Database errors are thrown, a rights row without
/// the add, delete, update, query and print flags among them.
GroupRights lookUpGroupRights(db::Connection &menu, const QString &userId, const QString &groupId,
                              const QString &appId, const QString &progID);

/// The menu connection string used in development mode: a setting
/// ("Zelmora"/"Dev"/"IDMenuCntStr") with the suite's fixed text as default.
QString devMenuConnectionString();

} // namespace zelmora::rights
