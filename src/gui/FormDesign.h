#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

namespace zelmora::gui {

/// Pixels for a length in twips at the widget's screen resolution.
int twips(int value, const QWidget *widget);
/// A rectangle given in twips, in pixels.
QRect twipsRect(const QWidget *widget, int left, int top, int width, int height);

/// The font a form names, with an installed font that has the same look and
/// every Chinese glyph behind it where the named one is missing.
QFont designFont(const QString &family, qreal pointSize, bool bold = false);

/// Sets the background colour of a widget (and makes it paint it).
void setBackground(QWidget *widget, const QColor &colour);
/// Sets the text colour of a widget.
void setForeground(QWidget *widget, const QColor &colour);

} // namespace zelmora::gui
