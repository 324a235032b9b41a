#pragma once

#include "base/UiServices.h"

#include <functional>

namespace zelmora {

/// The user-interface services on widgets: QMessageBox, the system beep,
/// the application's override cursor, the main window's progress line and
/// the message window.
class WidgetUiServices : public UiServices
{
public:
    MsgResult messageBox(const QString &text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok,
                         const QString &title = {}) override;
    void beep() override;
    void setBusy(bool busy) override;
    void processEvents() override;
    void sleep(int milliseconds) override;
    ProgressLine &progressLine() override;
    void showMessageWindow(const QString &text, int seconds) override;

    /// The main window's progress line, once it exists.
    void setProgressLine(ProgressLine *line) { m_line = line; }
    /// Shows the message window; installed by the window program.
    void setMessageWindow(std::function<void(const QString &, int)> show) { m_showMessage = std::move(show); }

private:
    ProgressLine *m_line = nullptr;
    PlainProgressLine m_fallbackLine;
    std::function<void(const QString &, int)> m_showMessage;
};

/// Loads Qt's own Traditional Chinese texts (Debian's qt6-translations-l10n),
/// so that standard buttons and dialogs (Yes, No, OK, Cancel, Save, Look in)
/// speak the language of the rest of the program. False when they are not
/// installed; the program then runs with Qt's English texts.
bool installQtTranslations();

} // namespace zelmora
