/*
 * Holds the process-wide UiServices pointer, falling back to a static RecordingUi when none is
 * installed. The recording classes append every call to public lists so callers can read back what
 * was asked.
 */
#include "UiServices.h"

#include <atomic>
#include <cstdio>

namespace zelmora {

namespace {
RecordingUi &defaultUi()
{
    static RecordingUi services;
    return services;
}
// Installed on the main thread, read by the log writers on any thread.
std::atomic<UiServices *> &installed()
{
    static std::atomic<UiServices *> services = nullptr;
    return services;
}
} // namespace

UiServices &ui()
{
    // The acquire load pairs with the release store in setUi, so a thread that sees the pointer
    // also sees the fully built object.
    UiServices *services = installed().load(std::memory_order_acquire);
    return services ? *services : defaultUi();
}

void setUi(UiServices *services)
{
    installed().store(services, std::memory_order_release);
}

void PlainProgressLine::setCaption(const QString &text)
{
    m_caption = text;
    // m_caption keeps only the latest caption, while captions keeps every one.
    captions.append(text);
}

void PlainProgressLine::setFlood(int percent)
{
    m_flood = percent;
    floods.append(percent);
}

namespace {

void writeLineToStderr(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

void RecordingUi::showMessageWindow(const QString &text, int seconds)
{
    messages.append({text, seconds});
    if (echoToStderr)
        writeLineToStderr(text);
}

MsgResult RecordingUi::messageBox(const QString &text, MsgIcon icon, MsgButtons buttons, const QString &title)
{
    boxes.append({text, icon, buttons, title});
    if (echoToStderr)
        writeLineToStderr(text);
    // An Ok box answers Ok without using up a queued answer. A YesNo box takes the next answer in
    // the queue.
    if (buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    return answers.isEmpty() ? MsgResult::Yes : answers.takeFirst();
}

} // namespace zelmora
