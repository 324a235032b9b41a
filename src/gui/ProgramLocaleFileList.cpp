/*
 * Rewrites the file size and date columns of a QFileSystemModel source with QLocale(), the
 * program's default locale. Every other role, column or source model passes through unchanged.
 */
#include "ProgramLocaleFileList.h"

#include <QFileSystemModel>
#include <QLocale>

namespace zelmora::gui {

namespace {
// QFileSystemModel's columns.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;
} // namespace

QVariant ProgramLocaleFileList::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != kSizeColumn && index.column() != kDateColumn))
        return QIdentityProxyModel::data(index, role);
    const QFileInfo info = files->fileInfo(mapToSource(index));
    // Dates are written in the locale's short format.
    if (index.column() == kDateColumn)
        return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
    // A folder has no size in the list.
    return info.isFile() ? QVariant(QLocale().formattedDataSize(info.size())) : QIdentityProxyModel::data(index, role);
}

} // namespace zelmora::gui
