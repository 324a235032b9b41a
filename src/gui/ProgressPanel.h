#pragma once

#include "base/UiServices.h"

#include <QFrame>

class QLabel;
class QProgressBar;

namespace zelmora::gui {

/// The progress line of the main window's status bar: a caption and a flood bar.
class ProgressPanel : public QFrame, public ProgressLine
{
    Q_OBJECT

public:
    explicit ProgressPanel(QWidget *parent = nullptr);

    void setCaption(const QString &text) override;
    QString caption() const override;
    void setFlood(int percent) override;
    int flood() const override;

private:
    QLabel *m_caption;
    QProgressBar *m_flood;
};

} // namespace zelmora::gui
