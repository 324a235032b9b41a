#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zelmora::chain {

/// The longest store id.
constexpr qsizetype kMaxStoreIdLength = 16;

/// True for a store id: 1 to 16 ASCII letters, digits, '-' and '_', and not
/// "all". Only such ids reach SQL, where they name partitions and schemas.
bool isStoreId(const QString &id);

/// What --store names: every store of the central database, or these.
struct StoreChoice
{
    bool all = false;
    QStringList ids;
    /// One store's own report rather than the chain's.
    bool single() const { return !all && ids.size() == 1; }
};

/// "all", one id or a comma-separated list of ids (repeats dropped). Empty
/// with the reason in error when an id is not a store id.
std::optional<StoreChoice> readStoreChoice(const QString &text, QString *error);

} // namespace zelmora::chain
