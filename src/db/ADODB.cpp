/*
 * Opens the program's shared database connection from stored settings, and records in global state
 * the SQL dialect that later statements use. basADODB_InitGCNT builds the connection string,
 * unscrambles the stored password with Encrypt and scramblingKey, and opens the connection through
 * ConnectADO. It then calls basADODB_SetDBType, which reads the provider back from the open
 * connection and copies one row of the dialect table into the connection globals. Failures are
 * reported or logged here rather than thrown: the opening path shows a message box and asks the
 * program to end.
 */
#include "ADODB.h"

#include "startup/AppState.h"
#include "startup/CodePage.h"
#include "startup/IniFile.h"
#include "startup/Logs.h"
#include "startup/SettingsStore.h"
#include "startup/Startup.h"
#include "startup/UiServices.h"

using namespace Qt::StringLiterals;

namespace zelmora::db {

namespace {

const QString kCrLf = u"\r\n"_s;

// The default scrambling key of stored database passwords. The suite's
// main-menu program scrambles the password with the same word when it stores
// it; an installation whose menu program uses another word sets it in the
// settings store: application "Zelmora", section "Security", key "ScrambleKey".
const QString kDefaultScrambleKey = u"ZMQN3P"_s;

struct Dialect
{
    QString selector;
    QString dbType;
    QString dateFunc;
    QString dateQuot;
    QString wildCard;
    QString newIdSql;
};

// Built once, on the first call. Rows are searched in order and the first matching selector wins;
// MSDASQL and POSTGRE both give PG_SQL. The last row, with the empty selector, is the fallback for
// any selector not listed.
const QList<Dialect> &dialects()
{
    static const QString identity = u" SELECT @@IDENTITY AS 'NewRNo' "_s;
    static const QString lastval = u" SELECT lastval() AS NewRNo "_s;
    static const QList<Dialect> table = {
        {u"SQLOLED"_s, u"MS_SQL"_s, u"getDate()"_s, u"'"_s, u"%"_s, identity},
        {u"MSDAORA"_s, u"ORACLE"_s, u"SYSDATE"_s, u"TO_DATE"_s, u"%"_s, identity},
        {u"MSDASQL"_s, u"PG_SQL"_s, u"now()"_s, u"'"_s, u"%"_s, lastval},
        {u"MICROSO"_s, u"ACCESS"_s, u"now()"_s, u"#"_s, u"%"_s, identity},
        {u"POSTGRE"_s, u"PG_SQL"_s, u"now()"_s, u"'"_s, u"%"_s, lastval},
        // The embedded database; getDate() is a function registered on every SQLite connection.
        {u"SQLITE"_s, u"SQLITE"_s, u"getDate()"_s, u"'"_s, u"%"_s, u" SELECT last_insert_rowid() AS NewRNo "_s},
        // Anything else.
        {QString(), u"SQL_DB"_s, u"getDate()"_s, u"'"_s, u"%"_s, identity},
    };
    return table;
}

} // namespace

QString scramblingKey()
{
    const QString key = settings::get(u"Zelmora"_s, u"Security"_s, u"ScrambleKey"_s);
    // An empty or missing setting falls back to the default key, so the key handed to Encrypt from
    // here is never empty.
    return key.isEmpty() ? kDefaultScrambleKey : key;
}

bool basADODB_InitGCNT(const std::optional<QString> &apid)
{
    try {
        ConnectionGlobals &c = app().conn;
        StartupGlobals &g = app().start;
        // Development mode takes the connection string whole from the GCNT entry of the ini file
        // and adds no password. gAPID is set only after a successful connect.
        if (startup::ChkDevIDE()) {
            c.gCntStr = startup::ReadINI(g.gIniFile, u"PARAM"_s, u"GCNT"_s);
            if (!ConnectADO(c.gCntStr, c.shared, &c.openFailure)) {
                ui().messageBox(u"連線失敗!"_s + kCrLf + maskPassword(c.gCntStr), MsgIcon::None, MsgButtons::Ok);
                startup::requestEnd();
                return false;
            }
            basADODB_SetDBType();
            c.gAPID = u"QN"_s;
            return true;
        }

        // An explicit apid wins over the stored one, and it then selects both the connection
        // string and the scrambled password kept under it.
        c.gAPID = apid ? *apid : settings::get(u"SYS"_s, u"ID"_s, u"APID"_s);
        c.gCntStr = settings::get(u"MX_TOR"_s, u"ADOCntStr"_s, c.gAPID);
        c.gDBPwd = Encrypt(settings::get(u"MX_TOR"_s, u"DBPWD"_s, c.gAPID), scramblingKey());
        if (c.gCntStr.isEmpty()) {
            g.gMsg = u"未設定連線字串!"_s + kCrLf + u"請系統管理人員檢查主選單系統設定"_s;
            ui().messageBox(g.gMsg, MsgIcon::Error, MsgButtons::Ok);
            startup::requestEnd();
            return false;
        }
        // The password is appended only when the string has no Password= of its own, in any letter
        // case. A string with ".Jet." after its first character, as in
        // Provider=Microsoft.Jet.OLEDB.4.0, gets Jet's database-password property instead.
        if (!c.gCntStr.contains(u"Password="_s, Qt::CaseInsensitive)) {
            // Quoted, so that a password holding ";" stays one value and stays masked.
            const QString password = quoteConnectionValue(c.gDBPwd);
            if (c.gCntStr.indexOf(u".Jet."_s, 0, Qt::CaseInsensitive) >= 1)
                c.gCntStr += u";Jet OLEDB:Database Password="_s + password + u";"_s;
            else
                c.gCntStr += u";Password="_s + password + u";"_s;
        }
        if (!ConnectADO(c.gCntStr, c.shared, &c.openFailure)) {
            // The box shows the string with its password masked; gCntStr keeps it.
            g.gMsg = u"連線失敗!"_s + kCrLf + maskPassword(c.gCntStr) + kCrLf;
            ui().messageBox(g.gMsg, MsgIcon::Error, MsgButtons::Ok);
            startup::requestEnd();
            return false;
        }
        basADODB_SetDBType();
        return true;
    } catch (...) {
        startup::WriteErrMsg(u"basADODB_InitGCNT"_s);
        return false;
    }
}

bool ConnectADO(const QString &connectionString, std::shared_ptr<Connection> &connection, QString *reason)
{
    // Cleared first, so that on failure the caller's pointer is empty rather than still holding an
    // older connection. The open waits at most 10 seconds.
    connection.reset();
    try {
        connection = Connection::open(connectionString, 10);
        return true;
    } catch (...) {
        if (reason)
            *reason = currentErrorInfo().text;
        startup::WriteErrLog(u"ConnectADO"_s);
        return false;
    }
}

QString dialectSelector(const QString &provider, const QString &connectionString)
{
    // Position 0 is not accepted, so a string that begins with PostgreSQL keeps the provider's
    // selector. Example: provider "Microsoft.Jet.OLEDB.4.0" gives "MICROSO"; "SQLite", shorter
    // than 7 characters, gives "SQLITE".
    if (connectionString.indexOf(u"PostgreSQL"_s, 0, Qt::CaseInsensitive) >= 1)
        return u"POSTGRE"_s;
    return provider.left(7).toUpper();
}

void basADODB_SetDBType(Connection *connection, const std::optional<QString> &dbType)
{
    try {
        Connection &c = connection ? *connection : shared();
        QString selector = dialectSelector(c.provider(), c.connectionString());
        // dbType is compared with the selector column, not the dbType column. "MSDAORA" selects
        // ORACLE, while "ORACLE" matches no row and falls back to SQL_DB.
        if (dbType)
            selector = *dbType;

        const QList<Dialect> &table = dialects();
        const Dialect *row = &table.last();
        for (const Dialect &d : table) {
            if (!d.selector.isEmpty() && d.selector == selector) {
                row = &d;
                break;
            }
        }
        ConnectionGlobals &g = app().conn;
        g.gDateFunc = row->dateFunc;
        g.gWildCard = row->wildCard;
        g.gDateQuot = row->dateQuot;
        g.gNewIDSQL = row->newIdSql;
        g.gDBType = row->dbType;
    } catch (...) {
        // Any exception is logged and not passed on; the globals keep the values they held before.
        startup::WriteErrMsg(u"basADODB_SetDBType"_s);
    }
}

QString Encrypt(const QString &text, const QString &key)
{
    try {
        QString result;
        // Empty text returns before the key is checked, so an empty password stays empty even with
        // an empty key.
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
            // Worked example, in a code page that encodes ASCII as itself: text 'A' (0x41) with
            // key character 'K' (0x4B) gives 0x0A, one byte, and mixing 0x0A with 'K' again gives
            // 0x41 back. A double-byte code mixed with a one-byte key code keeps its lead byte, so
            // it stays two bytes.
            const uint mixed = code ^ keyCode;
            QByteArray out;
            if (mixed > 0xFF)
                out.append(char((mixed >> 8) & 0xFF));
            out.append(char(mixed & 0xFF));
            result += codepage::decode(out);
            // The key's characters are used in turn, wrapping back to the first after the last.
            k = (k + 1) % keyChars.size();
        }
        return result;
    } catch (...) {
        startup::WriteErrMsg(u"Encrypt"_s);
        return {};
    }
}

} // namespace zelmora::db
