#include "FormDesign.h"

#include <QFontDatabase>
#include <QHash>
#include <QPalette>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace zelmora::gui {

int twips(int value, const QWidget *widget)
{
    const int dpi = widget ? widget->logicalDpiY() : 96;
    return qRound(double(value) * dpi / 1440.0);
}

QRect twipsRect(const QWidget *widget, int left, int top, int width, int height)
{
    return {twips(left, widget), twips(top, widget), twips(width, widget), twips(height, widget)};
}

namespace {

bool isInstalled(const QString &family)
{
    static QHash<QString, bool> known;
    const auto found = known.constFind(family);
    if (found != known.cend())
        return *found;
    return known[family] = QFontDatabase::hasFamily(family);
}

} // namespace

QFont designFont(const QString &family, qreal pointSize, bool bold)
{
    // The Windows fonts of the suite's forms are rarely installed here; the
    // Noto CJK faces carry both the Latin and the Traditional Chinese glyphs.
    static const QStringList sansFamilies{u"MS Sans Serif"_s, u"Tahoma"_s, u"Arial"_s};
    const QString fallback = sansFamilies.contains(family) ? u"Noto Sans CJK TC"_s : u"Noto Serif CJK TC"_s;
    QFont font;
    // A family that is not installed still costs a font look-up and a
    // fallback search of its own for every size: name it only when it is there.
    if (isInstalled(family))
        font.setFamilies({family, fallback});
    else
        font.setFamily(fallback);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setForeground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

} // namespace zelmora::gui
