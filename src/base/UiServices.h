#pragma once

#include <QList>
#include <QString>

namespace zelmora {

/// Icons of a message box.
enum class MsgIcon { None, Information, Warning, Error, Question };
/// Buttons of a message box.
enum class MsgButtons { Ok, YesNo };
/// The button chosen.
enum class MsgResult { Ok, Yes, No };

/// The progress line: a caption and a flood bar from 0 to 100.
class ProgressLine
{
public:
    virtual ~ProgressLine() = default;
    virtual void setCaption(const QString &text) = 0;
    virtual QString caption() const = 0;
    virtual void setFlood(int percent) = 0;
    virtual int flood() const = 0;
};

/// What the core asks of the user interface. The window program installs a
/// widget form; the batch program and the tests install a recording form.
class UiServices
{
public:
    virtual ~UiServices() = default;

    virtual MsgResult messageBox(const QString &text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok,
                                 const QString &title = {}) = 0;
    virtual void beep() = 0;
    /// Hourglass (true) or normal arrow (false) for the whole application.
    virtual void setBusy(bool busy) = 0;
    /// Let pending events of the user interface run.
    virtual void processEvents() = 0;
    /// Block the user-interface thread for the given milliseconds.
    virtual void sleep(int milliseconds) = 0;
    /// The main window's progress line.
    virtual ProgressLine &progressLine() = 0;
    /// The message window: shows text modally for the given seconds.
    virtual void showMessageWindow(const QString &text, int seconds) = 0;
};

/// The services in use; a recording form until something else is installed.
UiServices &ui();
/// Installs services (not owned); nullptr restores the default recording form.
void setUi(UiServices *services);

/// A progress line that only keeps its values.
class PlainProgressLine : public ProgressLine
{
public:
    void setCaption(const QString &text) override;
    QString caption() const override { return m_caption; }
    void setFlood(int percent) override;
    int flood() const override { return m_flood; }
    /// Every caption set, in order.
    QList<QString> captions;
    /// Every flood value set, in order.
    QList<int> floods;

private:
    QString m_caption;
    int m_flood = 0;
};

/// Records what was asked and answers as told: for tests and the batch program.
class RecordingUi : public UiServices
{
public:
    struct Box
    {
        QString text;
        MsgIcon icon;
        MsgButtons buttons;
        QString title;
    };
    struct ShownMessage
    {
        QString text;
        int seconds;
    };

    MsgResult messageBox(const QString &text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok,
                         const QString &title = {}) override;
    void beep() override { ++beeps; }
    void setBusy(bool busy) override { busyStates.append(busy); }
    void processEvents() override { ++eventRuns; }
    void sleep(int milliseconds) override { sleptMs += milliseconds; }
    ProgressLine &progressLine() override { return progress; }
    void showMessageWindow(const QString &text, int seconds) override;

    /// Answers given to Yes/No boxes, in turn; Yes when the list runs out.
    QList<MsgResult> answers;
    /// When set, every box and message window is also written to standard error (the batch program).
    bool echoToStderr = false;

    QList<Box> boxes;
    QList<ShownMessage> messages;
    QList<bool> busyStates;
    int beeps = 0;
    int eventRuns = 0;
    int sleptMs = 0;
    PlainProgressLine progress;
};

/// Shows, keeps and waits for nothing, and answers OK and Yes: for programs
/// with no user at hand (the web server, the fuzzers). Safe on any thread.
class QuietUi : public UiServices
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

} // namespace zelmora
