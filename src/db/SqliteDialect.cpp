/*
 * Rewrites SQL written for other servers so SQLite accepts it, and adds the current-time functions
 * the dialect table relies on. translate walks the text once and copies string literals, quoted
 * names and comments unchanged through skipOpaque. It turns #date# literals into quoted strings
 * and LEFT(x, n) into substr(x, 1, n), translating each argument again. registerFunctions must run
 * on each SQLite connection before its SQL calls getDate() or now().
 */
#include "SqliteDialect.h"

#include "base/Clock.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QStringList>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace zelmora::db::SqliteDialect {

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Index just past the quoted run whose opening character is at i; a doubled
// closing quote stands for itself.
qsizetype skipQuoted(const QString &s, qsizetype i, QChar close)
{
    for (++i; i < s.size(); ++i) {
        if (s.at(i) != close)
            continue;
        // A doubled quote, as in 'it''s', stands for one character and does not end the run.
        // Brackets have no such escape, so the first ] closes.
        if (close != u']' && i + 1 < s.size() && s.at(i + 1) == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    // A run that is never closed extends to the end of the text.
    return s.size();
}

// Index past a string literal, quoted name or comment starting at i; i when none does.
qsizetype skipOpaque(const QString &s, qsizetype i)
{
    const QChar c = s.at(i);
    if (c == u'\'')
        return skipQuoted(s, i, u'\'');
    if (c == u'"')
        return skipQuoted(s, i, u'"');
    if (c == u'`')
        return skipQuoted(s, i, u'`');
    if (c == u'[')
        return skipQuoted(s, i, u']');
    if (i + 1 < s.size()) {
        if (c == u'-' && s.at(i + 1) == u'-') {
            const qsizetype end = s.indexOf(u'\n', i);
            // A line comment ends after its newline, or at the end of the text when there is none.
            return end < 0 ? s.size() : end + 1;
        }
        if (c == u'/' && s.at(i + 1) == u'*') {
            const qsizetype end = s.indexOf(u"*/"_s, i + 2);
            return end < 0 ? s.size() : end + 2;
        }
    }
    return i;
}

// The top-level arguments of the parenthesis opened at open; end is set past
// its closing parenthesis. False when it is never closed.
bool splitArguments(const QString &s, qsizetype open, QStringList &args, qsizetype &end)
{
    int depth = 0;
    qsizetype start = open + 1;
    qsizetype i = open + 1;
    while (i < s.size()) {
        const qsizetype past = skipOpaque(s, i);
        if (past != i) {
            i = past;
            continue;
        }
        const QChar c = s.at(i);
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // Only a parenthesis at depth 0 closes the call; nested ones just track depth. For
            // "(a, f(b, c))" the arguments are "a" and " f(b, c)".
            if (depth == 0) {
                args.append(s.mid(start, i - start));
                end = i + 1;
                return true;
            }
            --depth;
        } else if (c == u',' && depth == 0) {
            args.append(s.mid(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    return false;
}

void currentTime(sqlite3_context *context, int, sqlite3_value **)
{
    const QByteArray text = zelmora::now().toString(u"yyyy/MM/dd HH:mm:ss"_s).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, since the byte array is freed when this
    // returns.
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

} // namespace

QString translate(const QString &sql)
{
    static const QRegularExpression accessDate(
        uR"(#(\d{4}/\d{1,2}/\d{1,2}(?: \d{1,2}:\d{1,2}(?::\d{1,2})?)?)#)"_s);
    QString out;
    out.reserve(sql.size() + 16);
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const qsizetype past = skipOpaque(sql, i);
        if (past != i) {
            out += QStringView(sql).mid(i, past - i);
            i = past;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == u'#') {
            const auto match = accessDate.match(sql, i, QRegularExpression::NormalMatch,
                                                QRegularExpression::AnchorAtOffsetMatchOption);
            // A # that does not open a date literal is copied below as a plain character.
            if (match.hasMatch()) {
                // "#yyyy/m/d hh:mm#" becomes "'yyyy/m/d hh:mm'", with the optional time part kept
                // as written.
                out += u'\'' + match.captured(1) + u'\'';
                i += match.capturedLength();
                continue;
            }
        }
        // A word is considered only where a name starts, not inside a name or after a dot, so
        // "myleft" and "t.left" are left alone.
        if (isNameStart(c) && (i == 0 || (!isNameChar(sql.at(i - 1)) && sql.at(i - 1) != u'.'))) {
            qsizetype k = i;
            while (k < n && isNameChar(sql.at(k)))
                ++k;
            const QStringView word = QStringView(sql).mid(i, k - i);
            if (word.compare(u"left", Qt::CaseInsensitive) == 0) {
                qsizetype p = k;
                while (p < n && sql.at(p).isSpace())
                    ++p;
                QStringList args;
                qsizetype end = 0;
                // Only LEFT followed by a parenthesis with exactly two arguments is rewritten.
                // LEFT JOIN and any other form is copied as it is.
                if (p < n && sql.at(p) == u'(' && splitArguments(sql, p, args, end) && args.size() == 2) {
                    out += u"substr("_s + translate(args.at(0).trimmed()) + u", 1, "_s
                           + translate(args.at(1).trimmed()) + u')';
                    i = end;
                    continue;
                }
            }
            out += word;
            i = k;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

bool registerFunctions(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The handle's type is checked so that only an SQLite connection is cast; any other driver
    // gives false.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    if (!db)
        return false;
    for (const char *name : {"getdate", "now"}) {
        // Both names get the same zero-argument function, which returns the time as text in
        // yyyy/MM/dd HH:mm:ss form.
        if (sqlite3_create_function_v2(db, name, 0, SQLITE_UTF8, nullptr, &currentTime, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace zelmora::db::SqliteDialect
