#include "ConnectionSetup.h"
#include "db/Dialect.h"
#include "base/DevelopmentMode.h"

#include "base/AppState.h"
#include "base/Error.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "base/CodePage.h"
#include "base/IniFile.h"
#include "Logs.h"
#include "base/SettingsStore.h"
#include "Startup.h"
#include "base/UiServices.h"

using namespace Qt::StringLiterals;

namespace zelmora::startup {

using db::maskPassword;
using db::quoteConnectionValue;

namespace {

const QString kCrLf = u"\r\n"_s;

// The default scrambling key of stored database passwords. The suite's
// main-menu program scrambles the password with the same word when it stores
// it; an installation whose menu program uses another word sets it in the
// settings store: application "Zelmora", section "Security", key "ScrambleKey".
const QString kDefaultScrambleKey = u"ZMQN3P"_s;

// The driver's reason why the shared connection did not open, masked as the string is.
QString failureReason()
{
    return maskPassword(app().conn.openFailure).simplified();
}

} // namespace

db::Connection &sharedConnection()
{
    if (!app().conn.shared)
        throw db::DbError(u"No database connection"_s, -2146824584);
    return *app().conn.shared;
}

void setDialect()
{
    try {
        const db::Dialect &dialect = db::dialectOf(sharedConnection());
        app().conn.dateQuote = dialect.dateQuote;
    } catch (...) {
        logError(u"basADODB_SetDBType"_s);
    }
}

QString scramblingKey()
{
    const QString key = settings::get(u"Zelmora"_s, u"Security"_s, u"ScrambleKey"_s);
    return key.isEmpty() ? kDefaultScrambleKey : key;
}

bool openSharedConnection(const std::optional<QString> &apid)
{
    try {
        ConnectionGlobals &c = app().conn;
        StartupGlobals &g = app().start;
        if (developmentMode()) {
            if (!connectShared(readIni(g.iniFile, u"PARAM"_s, u"GCNT"_s), g.programDir)) {
                ui().messageBox(u"連線失敗!"_s + kCrLf + maskPassword(c.connectionString) + kCrLf + failureReason(),
                                MsgIcon::None, MsgButtons::Ok);
                startup::requestEnd();
                return false;
            }
            c.appId = u"QN"_s;
            return true;
        }

        c.appId = apid ? *apid : settings::get(u"SYS"_s, u"ID"_s, u"APID"_s);
        c.connectionString = settings::get(u"MX_TOR"_s, u"ADOCntStr"_s, c.appId);
        c.password = scramble(settings::get(u"MX_TOR"_s, u"DBPWD"_s, c.appId), scramblingKey());
        if (c.connectionString.isEmpty()) {
            g.message = u"未設定連線字串!"_s + kCrLf + u"請系統管理人員檢查主選單系統設定"_s;
            ui().messageBox(g.message, MsgIcon::Error, MsgButtons::Ok);
            startup::requestEnd();
            return false;
        }
        if (!c.connectionString.contains(u"Password="_s, Qt::CaseInsensitive)) {
            // Quoted, so that a password holding ";" stays one value and stays masked.
            const QString password = quoteConnectionValue(c.password);
            if (c.connectionString.indexOf(u".Jet."_s, 0, Qt::CaseInsensitive) >= 1)
                c.connectionString += u";Jet OLEDB:Database Password="_s + password + u";"_s;
            else
                c.connectionString += u";Password="_s + password + u";"_s;
        }
        if (!connectShared(c.connectionString, g.programDir)) {
            // The box shows the string with its password masked; connectionString keeps it.
            g.message = u"連線失敗!"_s + kCrLf + maskPassword(c.connectionString) + kCrLf + failureReason();
            ui().messageBox(g.message, MsgIcon::Error, MsgButtons::Ok);
            startup::requestEnd();
            return false;
        }
        return true;
    } catch (...) {
        logError(u"basADODB_InitGCNT"_s);
        return false;
    }
}

bool connectShared(const QString &connectionString, const QString &fileFolder)
{
    ConnectionGlobals &c = app().conn;
    c.connectionString = connectionString;
    c.openFailure.clear();
    Failure failure;
    if (!db::openConnection(connectionString, c.shared, &failure, fileFolder)) {
        c.openFailure = failure.error.text;
        failure.quiet = true;
        logError(failure);
        return false;
    }
    // The Access provider only reads, whatever file it names (an SQLite file too).
    if (db::chooseDriver(connectionString).provider.startsWith(u"Microsoft.Jet.OLEDB"_s, Qt::CaseInsensitive)) {
        try {
            c.shared->makeReadOnly();
        } catch (...) {
            c.openFailure = currentErrorInfo().text;
            c.shared.reset();
            return false;
        }
    }
    setDialect();
    return true;
}

QString scramble(const QString &text, const QString &key)
{
    try {
        QString result;
        if (text.isEmpty())
            return result;
        if (key.isEmpty())
            throw Error(u"Invalid procedure call or argument"_s, 5);
        const QList<uint> keyChars = key.toUcs4();
        qsizetype k = 0;
        // One character at a time, with its code in the code page: a
        // double-byte character is one code (lead byte * 256 + trail byte).
        for (const uint ch : text.toUcs4()) {
            const char32_t one[1] = {char32_t(ch)};
            const QByteArray bytes = codepage::encode(QString::fromUcs4(one, 1));
            uint code = 0;
            for (const char b : bytes)
                code = (code << 8) | uchar(b);
            const char32_t keyOne[1] = {char32_t(keyChars.at(k))};
            uint keyCode = 0;
            for (const char b : codepage::encode(QString::fromUcs4(keyOne, 1)))
                keyCode = (keyCode << 8) | uchar(b);
            const uint mixed = code ^ keyCode;
            QByteArray out;
            if (mixed > 0xFF)
                out.append(char((mixed >> 8) & 0xFF));
            out.append(char(mixed & 0xFF));
            result += codepage::decode(out);
            k = (k + 1) % keyChars.size();
        }
        return result;
    } catch (...) {
        logError(u"Encrypt"_s);
        return {};
    }
}

} // namespace zelmora::startup
