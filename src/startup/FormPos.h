#pragma once

class QWidget;

namespace zelmora::startup {

/// Places a window at the bottom-right of the screen, 375 twips above the bottom.
void SetFormPos(QWidget *window);

} // namespace zelmora::startup
