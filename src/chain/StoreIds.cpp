/*
 * Validates store ids and parses the --store text into a StoreChoice.
 */
#include "StoreIds.h"

using namespace Qt::StringLiterals;

namespace zelmora::chain {

bool isStoreId(const QString &id)
{
    // "all" is what --store says for every store.
    if (id.isEmpty() || id.size() > kMaxStoreIdLength || id.compare(u"all"_s, Qt::CaseInsensitive) == 0)
        return false;
    for (const QChar c : id) {
        const bool ascii = c.unicode() < 128;
        // The ASCII check first limits isLetterOrNumber to A–Z, a–z and 0–9.
        if (!ascii || !(c.isLetterOrNumber() || c == u'-' || c == u'_'))
            return false;
    }
    return true;
}

std::optional<StoreChoice> readStoreChoice(const QString &text, QString *error)
{
    StoreChoice choice;
    // Only lowercase "all" selects every store; "ALL" is then refused by isStoreId.
    if (text == u"all"_s) {
        choice.all = true;
        return choice;
    }
    // Empty parts are kept by split, so "a,,b" fails on its empty id. A repeated id keeps its
    // first position.
    for (const QString &part : text.split(u',')) {
        const QString id = part.trimmed();
        if (!isStoreId(id)) {
            if (error)
                *error = u"\"%1\" is no store id (1 to %2 letters, digits, '-' or '_')"_s.arg(id).arg(kMaxStoreIdLength);
            return std::nullopt;
        }
        if (!choice.ids.contains(id))
            choice.ids.append(id);
    }
    return choice;
}

} // namespace zelmora::chain
