#pragma once

#include "base/UiServices.h"

namespace zelmora::web {

/// The user-interface services of the server, which has no user at hand and
/// runs reports on several threads: nothing is shown, kept or waited for.
/// A failure's box says what the error log holds already.
class ServerUi : public UiServices
{
public:
    MsgResult messageBox(const QString &, MsgIcon, MsgButtons buttons, const QString &) override
    {
        return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    }
    void beep() override {}
    void setBusy(bool) override {}
    void processEvents() override {}
    void sleep(int) override {}
    ProgressLine &progressLine() override { return m_progress; }
    void showMessageWindow(const QString &, int) override {}

private:
    class NoProgressLine : public ProgressLine
    {
    public:
        void setCaption(const QString &) override {}
        QString caption() const override { return {}; }
        void setFlood(int) override {}
        int flood() const override { return 0; }
    };
    NoProgressLine m_progress;
};

} // namespace zelmora::web
