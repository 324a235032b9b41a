#pragma once

#include "MessageWindow.h"

#include <QDialog>
#include <QTimer>

class QFrame;
class QLabel;
class QPlainTextEdit;

namespace zelmora {
class WidgetUiServices;
}

namespace zelmora::output {

/// The program's file description, shown at the top of the message window.
inline const QString kFileDescription = QStringLiteral("Zelmora 銷售報表");

/// The message window: a fixed blue dialog that shows a message modally for
/// some seconds, beeping once a second, and closes by itself, at any key or
/// at a click on its frame or its text.
class frmMsg : public QDialog
{
    Q_OBJECT

public:
    explicit frmMsg(QWidget *parent = nullptr);

    /// Shows pvMsg modally for pvSeconds; returns when the window has closed.
    void SHOWMSG(const QString &pvMsg, int pvSeconds = MessageWindowTimer::kDefaultSeconds);

    const MessageWindowTimer &state() const { return m_state; }

public Q_SLOTS:
    /// One tick of the one-second timer.
    void Timer1_Timer();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *m_frame = nullptr;
    QLabel *m_lblCustName = nullptr;
    QLabel *m_lblMsg = nullptr;
    QLabel *m_imgLogo = nullptr;
    QPlainTextEdit *m_txtMsg = nullptr;
    QTimer m_timer1;
    MessageWindowTimer m_state;
};

/// Creates a message window, shows pvMsg in it modally for pvSeconds and
/// destroys it when it closes.
void SHOWMSG(const QString &pvMsg, int pvSeconds = MessageWindowTimer::kDefaultSeconds);

/// Makes ui().showMessageWindow open the message window.
void installMessageWindow(WidgetUiServices &services);

} // namespace zelmora::output
