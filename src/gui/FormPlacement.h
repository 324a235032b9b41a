#pragma once

class QWidget;

namespace zelmora::gui {

/// Places a window at the bottom-right of the screen, 375 twips above the bottom.
void placeForm(QWidget *window);

} // namespace zelmora::gui
