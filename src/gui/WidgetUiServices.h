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

/// Makes Traditional Chinese (Taiwan) the program's locale whatever the
/// system's, so that dates and file types in Qt's dialogs read as every other
/// text does, and loads Qt's own Traditional Chinese texts (Debian's
/// qt6-translations-l10n) with the few they lack, so that standard buttons and
/// dialogs (Yes, No, OK, Cancel, Save, Look in, Folder) speak it too. False
/// when Qt's texts are not installed; their English then shows.
bool useTraditionalChinese();

} // namespace zelmora
