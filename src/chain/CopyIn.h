#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelmora::db {
class Connection;
}

namespace zelmora::chain {

/// Rows in PostgreSQL's COPY text format: fields apart by tabs, NULL as \N.
class CopyRows
{
public:
    void append(const QList<std::optional<QString>> &fields);
    const QByteArray &data() const { return m_data; }
    qint64 count() const { return m_count; }

private:
    QByteArray m_data;
    qint64 m_count = 0;
};

/// Sends the rows into the table's columns with COPY … FROM STDIN on the
/// connection's own session, so they join its open transaction. Throws
/// db::DbError with the server's reason.
void copyIn(db::Connection &central, const QString &table, const QStringList &columns, const CopyRows &rows);

} // namespace zelmora::chain
