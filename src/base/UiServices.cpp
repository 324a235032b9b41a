#include "UiServices.h"

#include <cstdio>

namespace zelmora {

namespace {
RecordingUi &defaultUi()
{
    static RecordingUi services;
    return services;
}
UiServices *&installed()
{
    static UiServices *services = nullptr;
    return services;
}
} // namespace

UiServices &ui()
{
    return installed() ? *installed() : defaultUi();
}

void setUi(UiServices *services)
{
    installed() = services;
}

void PlainProgressLine::setCaption(const QString &text)
{
    m_caption = text;
    captions.append(text);
}

void PlainProgressLine::setFlood(int percent)
{
    m_flood = percent;
    floods.append(percent);
}

MsgResult RecordingUi::messageBox(const QString &text, MsgIcon icon, MsgButtons buttons, const QString &title)
{
    boxes.append({text, icon, buttons, title});
    if (echoToStderr) {
        std::fputs(text.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
    }
    if (buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    return answers.isEmpty() ? MsgResult::Yes : answers.takeFirst();
}

} // namespace zelmora
