/*
 * Supplies login data: a menu-database connection string for development, a one-time hand-over of
 * the menu connection, group and user ids from the settings store, and a group's right to run a
 * program as read from the menu database's user and rights tables.
 */
#include "Rights.h"
#include "base/DevelopmentMode.h"

#include "db/Connection.h"
#include "db/Dates.h"
#include "base/SettingsStore.h"

#include <QDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace zelmora::rights {

namespace {

// The order matches the fields taken below.
const QStringList kHandOverKeys = {u"IDMENUCNTSTR"_s, u"GrpID"_s, u"UserID"_s};

} // namespace

QString devMenuConnectionString()
{
    // A configured value wins over the built-in default.
    const QString configured = settings::get(u"Zelmora"_s, u"Dev"_s, u"IDMenuCntStr"_s);
    if (!configured.isEmpty())
        return configured;
    return u"KBAGWGVV=DHBLVHCT;IQGC ORYGJP=(hhnug);VBWUNUW CATALOG=QN35MENU;USER ID=SA;Password=;"_s;
}

HandOver takeHandOver()
{
    HandOver taken;
    // In development mode nothing is read or cleared, and an empty hand-over is returned.
    if (developmentMode())
        return taken;
    QStringList values;
    for (const QString &key : kHandOverKeys)
        values.append(settings::get(u"SYS"_s, u"ID"_s, key));
    taken.menuConnectionString = values.at(0);
    taken.groupId = values.at(1);
    taken.userId = values.at(2);
    // Each non-empty key is blanked after it is read, so the hand-over is taken only once; only
    // the first write failure is reported, naming the settings file.
    for (qsizetype i = 0; i < kHandOverKeys.size(); ++i) {
        if (values.at(i).isEmpty())
            continue;
        QString error;
        if (!settings::set(u"SYS"_s, u"ID"_s, kHandOverKeys.at(i), QString(), &error) && taken.clearFailure.isEmpty())
            taken.clearFailure = u"主選單交付的登入資料無法清除: 設定檔 %1 無法寫入"_s.arg(
                QDir::toNativeSeparators(settings::storeFile()));
    }
    return taken;
}

GroupRights lookUpGroupRights(db::Connection &menu, const QString &userId, const QString &groupId,
                              const QString &appId, const QString &progID)
{
    GroupRights rights;
    // A missing user refuses before the rights are read.
    db::Result user = menu.execute(u"Select * from ID_User "_s + u" Where UserID = "_s + db::sqlString(userId));
    if (user.eof()) {
        rights.refusal = Refusal::NoUser;
        return rights;
    }
    // The password is not checked here, but a user table without it is broken.
    user.field(u"UserPWD"_s);
    user.close();

    // The program id is compared upper-cased.
    db::Result right = menu.execute(u"Select * from ID_Right "_s + u" Where GrpID = "_s + db::sqlString(groupId)
                                    + u" And APID = "_s + db::sqlString(appId) + u" And ProgID = "_s
                                    + db::sqlString(progID).toUpper());
    if (right.eof()) {
        rights.refusal = Refusal::NoRight;
        return rights;
    }
    // A row with RFlag N exists but grants no run.
    if (right.field(u"RFlag"_s).text() == u"N"_s) {
        rights.refusal = Refusal::NoRunRight;
        return rights;
    }
    // No window of this program has the buttons these flags hide, but a
    // rights table without them is broken.
    for (const QString &flag : {u"AFlag"_s, u"DFlag"_s, u"UFlag"_s, u"QFlag"_s, u"PFlag"_s})
        right.field(flag);
    rights.granted = true;
    return rights;
}

} // namespace zelmora::rights
