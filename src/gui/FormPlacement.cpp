#include "FormPlacement.h"

#include <QScreen>
#include <QWidget>

namespace zelmora::gui {

void placeForm(QWidget *window)
{
    if (!window || !window->screen())
        return;
    const QRect screen = window->screen()->geometry();
    const int gap = int(375.0 / 1440.0 * window->logicalDpiY());
    const QRect frame = window->frameGeometry();
    window->move(screen.right() + 1 - frame.width(), std::max(screen.top(), screen.bottom() + 1 - frame.height() - gap));
}

} // namespace zelmora::gui
