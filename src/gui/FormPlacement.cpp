/*
 * Works out where top-level windows go within their screen's available area and applies the
 * result. fitWithin and bottomRightWithin are plain rectangle arithmetic. placeForm and
 * keepOnScreen feed them a window's frame and screen, and applyFrame turns the frame rectangle
 * back into a client size and a position. OnScreenKeeper runs keepOnScreen whenever a normal
 * window or dialog is shown.
 */
#include "FormPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zelmora::gui {

namespace {

// The window's client size for a frame of that size, never below what its layout needs.
QSize clientSizeFor(const QWidget *window, const QSize &frameSize)
{
    // The title bar and borders: the frame's size minus the client size.
    const QSize decoration = window->frameGeometry().size() - window->size();
    return (frameSize - decoration).expandedTo(window->minimumSize());
}

void applyFrame(QWidget *window, const QRect &frame)
{
    // Resizes only when the frame size changes, converting it back to a client size because
    // resize() takes one.
    if (frame.size() != window->frameGeometry().size())
        window->resize(clientSizeFor(window, frame.size()));
    // A window whose layout cannot shrink far enough keeps its top-left corner, and with it its caption, in reach.
    window->move(frame.topLeft());
}

} // namespace

QRect fitWithin(const QRect &frame, const QRect &available)
{
    const QSize size = frame.size().boundedTo(available.size());
    // size is already bounded by the area, so the clamp's upper limit is never below its lower
    // one. For example, in an area 1920 wide from 0, a frame 400 wide at x 1800 moves to x 1520.
    const int left = std::clamp(frame.left(), available.left(), available.left() + available.width() - size.width());
    const int top = std::clamp(frame.top(), available.top(), available.top() + available.height() - size.height());
    return {QPoint(left, top), size};
}

QRect bottomRightWithin(const QSize &frameSize, const QRect &available, int gap)
{
    // Puts the right edge flush with the area's and the bottom gap pixels above the area's bottom;
    // fitWithin then deals with frames larger than the area or corners past its left or top.
    const QPoint corner(available.left() + available.width() - frameSize.width(),
                        available.top() + available.height() - frameSize.height() - gap);
    return fitWithin(QRect(corner, frameSize), available);
}

void placeForm(QWidget *window)
{
    if (!window || !window->screen())
        return;
    // 375 twips in pixels, truncated: 25 at 96 dpi.
    const int gap = int(375.0 / 1440.0 * window->logicalDpiY());
    applyFrame(window, bottomRightWithin(window->frameGeometry().size(), window->screen()->availableGeometry(), gap));
}

void keepOnScreen(QWidget *window)
{
    if (!window || !window->screen() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect frame = window->frameGeometry();
    const QRect fitted = fitWithin(frame, window->screen()->availableGeometry());
    if (fitted != frame)
        applyFrame(window, fitted);
}

bool OnScreenKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::WindowType type = widget->windowType();
        // Only top-level plain windows and dialogs are kept on screen; tool windows, popups and
        // child widgets are left alone.
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog))
            keepOnScreen(widget);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zelmora::gui
