/*
 * Shows a message in a modal box for a set number of seconds, then closes it; any key, or a click
 * on its frame or text, closes it sooner. The constructor lays out the store name, the
 * description, an optional logo and a read-only text box at twip positions. The member showMessage
 * starts the countdown state and a one-second timer, then blocks in exec until onTimer closes the
 * box. The free showMessage builds a new box over the active window for each call, and
 * installMessageWindow hands that function to the UI services.
 */
#include "MessageDialog.h"

#include "base/AppState.h"
#include "FormDesign.h"
#include "startup/Logs.h"
#include "WidgetUiServices.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace zelmora::gui {

namespace {

const QColor kBlue(0x00, 0x00, 0xC0);
const QColor kLightCyan(0x80, 0xFF, 0xFF);
const QColor kDarkRed(0xC0, 0x00, 0x00);
const QColor kLightYellow(0xFF, 0xFF, 0xC0);

} // namespace

MessageDialog::MessageDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(u"frmMsg"_s);
    setFixedSize(gui::twips(7065, this), gui::twips(4320, this));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBlue);
    setPalette(palette);

    m_frame = new QFrame(this);
    m_frame->setObjectName(u"Frame1"_s);
    // Set after the fixed size, so the frame covers the whole final window and catches clicks
    // anywhere on it.
    m_frame->setGeometry(rect());
    m_frame->setAutoFillBackground(true);
    m_frame->setPalette(palette);

    m_storeNameLabel = new QLabel(m_frame);
    m_storeNameLabel->setObjectName(u"lblCustName"_s);
    m_storeNameLabel->setGeometry(gui::twipsRect(this, 150, 210, 2625, 375));
    m_storeNameLabel->setFont(gui::designFont(u"Arial"_s, 14.25, false));
    gui::setForeground(m_storeNameLabel, kLightCyan);
    m_storeNameLabel->setText(app().start.customerName);

    m_descriptionLabel = new QLabel(m_frame);
    m_descriptionLabel->setObjectName(u"lblMsg"_s);
    m_descriptionLabel->setFont(gui::designFont(u"Times New Roman"_s, 18, true));
    m_descriptionLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    gui::setForeground(m_descriptionLabel, kLightCyan);
    m_descriptionLabel->setText(kFileDescription);
    m_descriptionLabel->adjustSize();
    // Sized to its text from the right part of the top row, kept inside the window.
    const int msgLeft = std::min(gui::twips(5670, this), width() - gui::twips(150, this) - m_descriptionLabel->width());
    // The max keeps the label inside the window: if the window is 400 px wide and the label 450
    // px, msgLeft is negative and the label sits at 0.
    m_descriptionLabel->move(std::max(0, msgLeft), gui::twips(150, this));

    m_logo = new QLabel(m_frame);
    m_logo->setObjectName(u"imgLogo"_s);
    m_logo->setGeometry(gui::twipsRect(this, 180, 750, 615, 585));
    m_logo->setScaledContents(true);
    // The logo is only set when a file is named and loads; otherwise the label stays blank.
    if (!app().start.logoFile.isEmpty()) {
        const QPixmap logo(app().start.logoFile);
        if (!logo.isNull())
            m_logo->setPixmap(logo);
    }

    m_messageText = new QPlainTextEdit(m_frame);
    m_messageText->setObjectName(u"txtMsg"_s);
    m_messageText->setGeometry(gui::twipsRect(this, 780, 600, 5445, 3195));
    m_messageText->setReadOnly(true);
    m_messageText->setFont(gui::designFont(u"Times New Roman"_s, 15.75, true));
    QPalette textPalette = m_messageText->palette();
    textPalette.setColor(QPalette::Base, kLightYellow);
    textPalette.setColor(QPalette::Text, kDarkRed);
    m_messageText->setPalette(textPalette);
    m_messageText->clear();
    m_frame->installEventFilter(this);
    m_messageText->installEventFilter(this);
    // The viewport is watched too, since mouse presses on a QPlainTextEdit arrive at its viewport,
    // not at the box itself.
    m_messageText->viewport()->installEventFilter(this);

    m_tickTimer.setObjectName(u"Timer1"_s);
    m_tickTimer.setInterval(1000);
    connect(&m_tickTimer, &QTimer::timeout, this, &MessageDialog::onTimer);
    // A close by key or click ends the dialog, and this stops the timer so no tick reaches a
    // closed box.
    connect(this, &QDialog::finished, &m_tickTimer, &QTimer::stop);
}

void MessageDialog::showMessage(const QString &text, int seconds)
{
    try {
        hide();
        m_state.start(seconds);
        m_tickTimer.start();
        m_messageText->setPlainText(text);
        setEnabled(true);
        // Blocks here until the timer, a key or a click closes the box.
        exec();
    } catch (...) {
        startup::logError(u"SHOWMSG"_s);
    }
    // Reached after a normal close or a logged exception, so the timer and countdown are always
    // stopped.
    m_tickTimer.stop();
    m_state.stop();
}

void MessageDialog::onTimer()
{
    try {
        // While the countdown runs, each tick keeps the box enabled and focused; when it ends, the
        // box closes.
        if (m_state.tick()) {
            setEnabled(true);
            activateWindow();
            setFocus();
        } else {
            m_tickTimer.stop();
            close();
        }
    } catch (...) {
        startup::logError(u"frmMsg_Timer1_Timer"_s);
    }
}

void MessageDialog::keyPressEvent(QKeyEvent *event)
{
    // Accepted, so no key passes on to the parent.
    event->accept();
    close();
}

bool MessageDialog::eventFilter(QObject *watched, QEvent *event)
{
    const bool onText = watched == m_messageText || watched == m_messageText->viewport();
    if (event->type() == QEvent::KeyPress && onText) {
        // Every key reaches the window before the text box.
        close();
        // Returning true keeps the key from ever reaching the read-only text box.
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && (onText || watched == m_frame)) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void showMessage(const QString &text, int seconds)
{
    try {
        // Lives only for this call and is destroyed when it returns; its parent is null if no
        // window is active.
        MessageDialog window(QApplication::activeWindow());
        window.showMessage(text, seconds);
    } catch (...) {
        startup::logError(u"SHOWMSG"_s);
    }
}

void installMessageWindow(WidgetUiServices &services)
{
    // Forwards to the free function, so each message gets its own box.
    services.setMessageWindow([](const QString &text, int seconds) { showMessage(text, seconds); });
}

} // namespace zelmora::gui
