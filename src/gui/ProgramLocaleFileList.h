#pragma once

#include <QIdentityProxyModel>

namespace zelmora::gui {

/// Qt's file list in its file dialogs writes sizes and dates in the system's
/// locale; set on a dialog (QFileDialog::setProxyModel), this writes them in
/// the program's own, Traditional Chinese whatever the system's.
class ProgramLocaleFileList : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

} // namespace zelmora::gui
