#pragma once

#include "MessageWindowTimer.h"

#include <QDialog>
#include <QTimer>

class QFrame;
class QLabel;
class QPlainTextEdit;

namespace zelmora {
class WidgetUiServices;
}

namespace zelmora::gui {

/// The program's file description, shown at the top of the message window.
inline const QString kFileDescription = QStringLiteral("Zelmora 銷售報表");

/// The message window: a fixed blue dialog that shows a message modally for
/// some seconds, beeping once a second, and closes by itself, at any key or
/// at a click on its frame or its text.
class MessageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MessageDialog(QWidget *parent = nullptr);

    /// Shows text modally for seconds; returns when the window has closed.
    void showMessage(const QString &text, int seconds = MessageWindowTimer::kDefaultSeconds);

    const MessageWindowTimer &state() const { return m_state; }

public Q_SLOTS:
    /// One tick of the one-second timer.
    void onTimer();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *m_frame = nullptr;
    QLabel *m_storeNameLabel = nullptr;
    QLabel *m_descriptionLabel = nullptr;
    QLabel *m_logo = nullptr;
    QPlainTextEdit *m_messageText = nullptr;
    QTimer m_tickTimer;
    MessageWindowTimer m_state;
};

/// Creates a message window, shows text in it modally for seconds and
/// destroys it when it closes.
void showMessage(const QString &text, int seconds = MessageWindowTimer::kDefaultSeconds);

/// Makes ui().showMessageWindow open the message window.
void installMessageWindow(WidgetUiServices &services);

} // namespace zelmora::gui
