#pragma once

#include <QObject>
#include <QRect>

class QWidget;

namespace zelmora::gui {

/// A window's frame moved, and shrunk where it is larger, as little as
/// needed to lie within the available area of its screen.
QRect fitWithin(const QRect &frame, const QRect &available);

/// A frame of that size at the bottom-right of the available area, gap above
/// its bottom, shrunk and moved so that it stays within the area.
QRect bottomRightWithin(const QSize &frameSize, const QRect &available, int gap);

/// Places a window at the bottom-right of its screen's available area, 375
/// twips above the bottom, shrunk to fit where the screen is too small.
void placeForm(QWidget *window);

/// Moves and shrinks a window so that it lies within its screen's available
/// area; a maximised or full-screen window is left to the window system.
void keepOnScreen(QWidget *window);

/// Keeps every window of the application on the screen as it is shown:
/// install it on the application object.
class OnScreenKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace zelmora::gui
