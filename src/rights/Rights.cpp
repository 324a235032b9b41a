#include "Rights.h"
#include "base/DevelopmentMode.h"

#include "db/Dialect.h"
#include "db/Connection.h"
#include "db/Dates.h"
#include "base/AppState.h"
#include "base/Logs.h"
#include "db/MessageCatalogue.h"
#include "base/SettingsStore.h"
#include "base/UiServices.h"
#include "base/Error.h"

#include <QDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace zelmora::rights {

namespace {

const QString kDevIdentity = u"RERAZ"_s;

const QStringList kHandOverKeys = {u"IDMENUCNTSTR"_s, u"GrpID"_s, u"UserID"_s};

void hideButton(QObject *window, const QString &name)
{
    if (QObject *button = window->findChild<QObject *>(name))
        button->setProperty("visible", false);
}

void hideButtons(QObject *window, const QString &aFlag, const QString &dFlag, const QString &uFlag,
                 const QString &qFlag, const QString &pFlag)
{
    const auto granted = [](const QString &flag) { return flag == u"Y"_s; };
    try {
        if (!granted(aFlag))
            hideButton(window, u"cmdAddnew"_s);
        if (!granted(qFlag)) {
            hideButton(window, u"cmdQuery"_s);
            hideButton(window, u"cmdBrowse"_s);
        }
        if (!granted(uFlag))
            hideButton(window, u"cmdUpdate"_s);
        if (!granted(dFlag))
            hideButton(window, u"cmdDelete"_s);
        if (!granted(pFlag))
            hideButton(window, u"cmdPrint"_s);
    } catch (...) {
    }
}

} // namespace

QString devMenuConnectionString()
{
    const QString configured = settings::get(u"Zelmora"_s, u"Dev"_s, u"IDMenuCntStr"_s);
    if (!configured.isEmpty())
        return configured;
    return u"KBAGWGVV=DHBLVHCT;IQGC ORYGJP=(hhnug);VBWUNUW CATALOG=QN35MENU;USER ID=SA;Password=;"_s;
}

HandOver takeHandOver()
{
    HandOver taken;
    if (developmentMode())
        return taken;
    QStringList values;
    for (const QString &key : kHandOverKeys)
        values.append(settings::get(u"SYS"_s, u"ID"_s, key));
    taken.menuConnectionString = values.at(0);
    taken.groupId = values.at(1);
    taken.userId = values.at(2);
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
    db::Result user = menu.execute(u"Select * from ID_User "_s + u" Where UserID = "_s + db::sqlString(userId));
    if (user.eof()) {
        rights.refusal = db::localMessage(u"ErrorNoUserRec"_s);
        return rights;
    }
    // The password is not checked here, but a user table without it is broken.
    user.field(u"UserPWD"_s);
    user.close();

    db::Result right = menu.execute(u"Select * from ID_Right "_s + u" Where GrpID = "_s + db::sqlString(groupId)
                                    + u" And APID = "_s + db::sqlString(appId) + u" And ProgID = "_s
                                    + db::sqlString(progID).toUpper());
    if (right.eof()) {
        rights.refusal = db::localMessage(u"ErrorNoRightRec"_s);
        return rights;
    }
    if (right.field(u"RFlag"_s).text() == u"N"_s) {
        rights.refusal = db::localMessage(u"ErrorNoRunRight"_s);
        return rights;
    }
    rights.aFlag = right.field(u"AFlag"_s).text();
    rights.dFlag = right.field(u"DFlag"_s).text();
    rights.uFlag = right.field(u"UFlag"_s).text();
    rights.qFlag = right.field(u"QFlag"_s).text();
    rights.pFlag = right.field(u"PFlag"_s).text();
    rights.granted = true;
    return rights;
}

bool checkRights(const QString &progID, QString &msg, const HandOver &handOver, QObject *window)
{
    StartupGlobals &g = app().start;
    try {
        msg.clear();
        g.menuConnectionString = handOver.menuConnectionString;
        if (developmentMode()) {
            g.groupId = kDevIdentity;
            g.userId = kDevIdentity;
            g.menuConnectionString = devMenuConnectionString();
            return true;
        }
        g.groupId = handOver.groupId;
        g.userId = handOver.userId;
        // A hand-over left in the store would sign the next start in as this user.
        if (!handOver.clearFailure.isEmpty())
            throw Error(handOver.clearFailure);

        std::shared_ptr<db::Connection> menu;
        Failure openFailure;
        if (!db::openConnection(g.menuConnectionString, menu, &openFailure)) {
            openFailure.quiet = true;
            logError(openFailure);
            g.message = db::suiteMessage(u"Connect_IDMENU_Fail"_s) + u"\r\n"_s + db::maskPassword(g.menuConnectionString);
            ui().messageBox(g.message, MsgIcon::Error, MsgButtons::Ok, g.exeName);
            msg = g.message;
            return false;
        }

        const GroupRights rights = lookUpGroupRights(*menu, g.userId, g.groupId, app().conn.appId, progID);
        if (!rights.granted) {
            msg = rights.refusal;
            return false;
        }
        if (window)
            hideButtons(window, rights.aFlag, rights.dFlag, rights.uFlag, rights.qFlag, rights.pFlag);
        return true;
    } catch (...) {
        logError(u"SetRight"_s);
        return false;
    }
}

} // namespace zelmora::rights
