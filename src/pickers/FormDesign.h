#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace zelmora::pickers {

/// Pixels for a length in twips at the widget's screen resolution.
int twips(int value, const QWidget *widget);

/// A colour written as the suite's forms write it, &H00BBGGRR.
constexpr QColor vbColor(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

/// The font a form names, with an installed font that has the same look and
/// every Chinese glyph behind it where the named one is missing.
QFont designFont(const QString &family, qreal pointSize, bool bold = false);

/// Sets the background colour of a widget (and makes it paint it).
void setBackground(QWidget *widget, const QColor &colour);
/// Sets the text colour of a widget.
void setForeground(QWidget *widget, const QColor &colour);

} // namespace zelmora::pickers
