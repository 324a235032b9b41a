/*
 * Decides whether the handed-over user may run a program. In development mode it signs in a fixed
 * identity; otherwise it opens the menu database named by the hand-over and looks up the group's
 * rights there. checkRights writes the identity and menu connection into app().start before any
 * check, so they stay set even when the user is refused.
 */
#include "RightsCheck.h"

#include "Startup.h"
#include "base/AppState.h"
#include "base/DevelopmentMode.h"
#include "base/Error.h"
#include "Logs.h"
#include "base/UiServices.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/Dialect.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace zelmora::startup {

namespace {

const QString kDevIdentity = u"RERAZ"_s;

} // namespace

QString refusalText(rights::Refusal refusal)
{
    switch (refusal) {
    case rights::Refusal::NoUser:
        return localMessage(u"ErrorNoUserRec"_s);
    case rights::Refusal::NoRight:
        return localMessage(u"ErrorNoRightRec"_s);
    case rights::Refusal::NoRunRight:
        return localMessage(u"ErrorNoRunRight"_s);
    case rights::Refusal::None:
        break;
    }
    // None, and any value outside the listed enumerators, falls through to empty text.
    return {};
}

bool checkRights(const QString &progID, QString &msg, const rights::HandOver &handOver)
{
    StartupGlobals &g = app().start;
    try {
        msg.clear();
        // Set before the development-mode branch, which then replaces it with the development menu
        // connection.
        g.menuConnectionString = handOver.menuConnectionString;
        if (developmentMode()) {
            g.groupId = kDevIdentity;
            g.userId = kDevIdentity;
            g.menuConnectionString = rights::devMenuConnectionString();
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
            // Quiet, so the log entry adds no box of its own; the box below, which shows the
            // masked connection string, is the one the user sees.
            openFailure.quiet = true;
            logError(openFailure);
            g.message = suiteMessage(u"Connect_IDMENU_Fail"_s) + u"\r\n"_s + db::maskPassword(g.menuConnectionString);
            ui().messageBox(g.message, MsgIcon::Error, MsgButtons::Ok, g.exeName);
            msg = g.message;
            return false;
        }

        const rights::GroupRights rights =
            rights::lookUpGroupRights(*menu, g.userId, g.groupId, app().conn.appId, progID);
        if (!rights.granted) {
            // The lookup's refusal kind picks the catalogue text.
            msg = refusalText(rights.refusal);
            return false;
        }
        return true;
    } catch (...) {
        logError(u"SetRight"_s);
        return false;
    }
}

} // namespace zelmora::startup
