/*
 * Copies an Access (Jet) file into an SQLite database through libmdb. importAccessFile opens the
 * file with openAccess and sets the formats in which libmdb renders dates, yes/no values and bound
 * columns. It then reads the table catalogue and, inside one transaction on the target, calls
 * copyTable for each user table. copyTable reads the column definitions, creates a matching SQLite
 * table, binds one buffer per column and inserts each fetched row through a prepared statement.
 * Any failure rolls the whole import back, so the target gets every table or none.
 */
#include "AccessImport.h"

#include "Connection.h"
#include "base/CodePage.h"

#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <mdbtools.h>

#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace zelmora::db {

namespace {

// Memo fields longer than this are cut; the program's tables hold short texts.
constexpr size_t kBindSize = 64 * 1024;

// Double quotes inside the name are doubled: a"b becomes "a""b".
QString quoteName(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

// Picks the column affinity of the SQLite table; dates, texts, memos and any type not listed
// become TEXT.
QString sqliteType(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return u"INTEGER"_s;
    case MDB_MONEY:
    case MDB_NUMERIC:
        return u"NUMERIC"_s;
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return u"REAL"_s;
    case MDB_BINARY:
    case MDB_OLE:
        return u"BLOB"_s;
    default:
        return u"TEXT"_s;
    }
}

// Jet 3 files keep texts in the workstation's code page; libmdb reads the
// name of that code page from the environment when the file is opened. The
// environment is the process's: files are opened one at a time, so that the
// web server's workers opening theirs at once keep each other's setting.
MdbHandle *openAccess(const QString &path)
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    const QByteArray oldCharset = qgetenv("MDB_JET3_CHARSET");
    const bool hadCharset = qEnvironmentVariableIsSet("MDB_JET3_CHARSET");
    if (!hadCharset) {
        const QString page = codepage::name();
        // Big5 is passed under the name CP950; any other code page name is passed as Latin-1 text.
        qputenv("MDB_JET3_CHARSET", page.compare(u"Big5"_s, Qt::CaseInsensitive) == 0 ? "CP950" : page.toLatin1());
    }
    MdbHandle *mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    // The variable is put back right after the open, unset or at its earlier value, while the lock
    // is still held.
    if (!hadCharset)
        qunsetenv("MDB_JET3_CHARSET");
    else
        qputenv("MDB_JET3_CHARSET", oldCharset);
    return mdb;
}

void failIfError(const QSqlQuery &query)
{
    const QSqlError error = query.lastError();
    if (error.isValid())
        throw DbError(error.text().trimmed());
}

void copyTable(MdbHandle *mdb, MdbCatalogEntry *entry, QSqlDatabase &db)
{
    MdbTableDef *table = mdb_read_table(entry);
    if (!table)
        throw DbError(u"Cannot read table "_s + QString::fromUtf8(entry->object_name));
    // Frees the table definition on every exit, including the throws below.
    auto freeTable = qScopeGuard([table] { mdb_free_tabledef(table); });
    if (!mdb_read_columns(table))
        throw DbError(u"Cannot read the columns of table "_s + QString::fromUtf8(table->name));
    mdb_rewind_table(table);

    const int columnCount = int(table->num_cols);
    // Each buffer is kBindSize + 1 zero-filled bytes and libmdb is told a bind size of kBindSize,
    // so the extra byte keeps even a full-length text terminated.
    std::vector<std::vector<char>> buffers(columnCount, std::vector<char>(kBindSize + 1, 0));
    std::vector<int> lengths(columnCount, 0);
    std::vector<int> types(columnCount, 0);
    QStringList definitions;
    QStringList marks;
    for (int c = 0; c < columnCount; ++c) {
        auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, c));
        types[c] = column->col_type;
        // libmdb numbers its columns from 1, so column c is bound as c + 1.
        mdb_bind_column(table, c + 1, buffers[c].data(), &lengths[c]);
        definitions.append(quoteName(QString::fromUtf8(column->name)) + u' ' + sqliteType(column->col_type));
        marks.append(u"?"_s);
    }
    const QString name = quoteName(QString::fromUtf8(table->name));
    QSqlQuery query(db);
    // Fails, and so ends the import, when the target already has a table of this name.
    query.exec(u"CREATE TABLE "_s + name + u" ("_s + definitions.join(u", "_s) + u')');
    failIfError(query);
    if (!query.prepare(u"INSERT INTO "_s + name + u" VALUES ("_s + marks.join(u", "_s) + u')'))
        failIfError(query);

    std::vector<MdbField> fields(MDB_MAX_COLS);
    std::vector<bool> nulls(columnCount);
    while (mdb_fetch_row(table)) {
        // The bound buffers do not tell NULL from an empty text: crack the
        // current row again for its null flags.
        std::fill(nulls.begin(), nulls.end(), false);
        int start = 0;
        size_t size = 0;
        // cur_row has already moved past the row just fetched, hence the - 1. When the row cannot
        // be found again, every column counts as not NULL.
        if (mdb_find_row(mdb, int(table->cur_row) - 1, &start, &size) == 0) {
            const int count = mdb_crack_row(table, start, size, fields.data());
            for (int f = 0; f < count && f < MDB_MAX_COLS; ++f) {
                if (fields[f].colnum >= 0 && fields[f].colnum < columnCount)
                    nulls[fields[f].colnum] = fields[f].is_null != 0;
            }
        }
        for (int c = 0; c < columnCount; ++c) {
            const char *data = buffers[c].data();
            if (types[c] == MDB_BOOL) {
                // A yes/no field keeps its value in the null mask: never NULL.
                query.addBindValue(QString::fromLatin1(data, qsizetype(std::strlen(data))));
            } else if (nulls[c]) {
                query.addBindValue(QVariant(QMetaType::fromType<QString>()));
            } else if (types[c] == MDB_BINARY || types[c] == MDB_OLE) {
                // The length libmdb reported is clamped to 0..kBindSize before the bytes are
                // copied.
                query.addBindValue(QByteArray(data, qBound(0, lengths[c], int(kBindSize))));
            } else {
                // The text stops at the first zero byte or after kBindSize bytes, whichever comes
                // first, and is read as UTF-8.
                query.addBindValue(QString::fromUtf8(data, qsizetype(::strnlen(data, kBindSize))));
            }
        }
        if (!query.exec())
            failIfError(query);
    }
}

} // namespace

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The 16-byte header ends in a zero byte. A file that cannot be opened, or is shorter than 16
    // bytes, gives false.
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

void importAccessFile(const QString &path, const QSqlDatabase &target)
{
    MdbHandle *mdb = openAccess(path);
    if (!mdb)
        throw DbError(u"Unrecognized database format '"_s + path + u"'."_s);
    auto closeFile = qScopeGuard([mdb] { mdb_close(mdb); });
    // Both date formats carry a time, so even a date-only value reads as text ending in a time
    // part.
    mdb_set_date_fmt(mdb, "%Y/%m/%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb, "%Y/%m/%d %H:%M:%S");
    // Yes/no values come out as the texts 1 and 0, which copyTable's MDB_BOOL branch binds as they
    // are.
    mdb_set_boolean_fmt_numbers(mdb);
    mdb_set_bind_size(mdb, kBindSize);
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        throw DbError(u"Unrecognized database format '"_s + path + u"'."_s);

    // A copy of the handle that refers to the same Qt connection, so the transaction is the
    // target's own.
    QSqlDatabase db = target;
    if (!db.transaction())
        throw DbError(db.lastError().text().trimmed());
    try {
        for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            // System tables are skipped.
            if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
                copyTable(mdb, entry, db);
        }
    } catch (...) {
        // Rolled back before rethrowing, so tables created before the failure do not stay.
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw DbError(db.lastError().text().trimmed());
}

} // namespace zelmora::db
