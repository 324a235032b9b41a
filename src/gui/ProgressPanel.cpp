/*
 * Builds a sunken frame with a plain-text caption above a thin progress bar that shows no text,
 * and serves the ProgressLine calls through them: caption calls go to the label, flood calls go to
 * the bar, and the bar's range stays 0 to 100.
 */
#include "ProgressPanel.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zelmora::gui {

ProgressPanel::ProgressPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"elaMsg"_s);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 2);
    layout->setSpacing(1);
    m_caption = new QLabel(this);
    m_caption->setObjectName(u"elaMsgCaption"_s);
    m_caption->setTextFormat(Qt::PlainText);
    // Ignoring the width hint lets a long caption be cut off rather than widen the status bar.
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_flood = new QProgressBar(this);
    m_flood->setObjectName(u"elaMsgFlood"_s);
    m_flood->setRange(0, 100);
    m_flood->setValue(0);
    m_flood->setTextVisible(false);
    m_flood->setMaximumHeight(5);
    layout->addWidget(m_caption, 1);
    layout->addWidget(m_flood);
}

void ProgressPanel::setCaption(const QString &text)
{
    m_caption->setText(text);
}

QString ProgressPanel::caption() const
{
    return m_caption->text();
}

void ProgressPanel::setFlood(int percent)
{
    // Out-of-range values are clamped, so -5 shows 0 and 130 shows 100.
    m_flood->setValue(std::clamp(percent, 0, 100));
}

int ProgressPanel::flood() const
{
    return m_flood->value();
}

} // namespace zelmora::gui
