#pragma once

#include <QSqlDatabase>
#include <QString>

namespace zelmora::db {

/// True when the file starts with SQLite's header.
bool isSqliteFile(const QString &path);

/// Copies every user table of an Access (Jet) file into an open SQLite
/// database through libmdb: one table per Access table with its columns and
/// rows; dates become "YYYY/MM/DD hh:mm:ss" text, yes/no fields 1 and 0, Jet 3
/// texts are read in the store's code page. Throws DbError when the file is
/// not an Access database.
void importAccessFile(const QString &path, const QSqlDatabase &target);

} // namespace zelmora::db
