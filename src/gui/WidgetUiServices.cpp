/*
 * Carries the UiServices calls out on Qt widgets. messageBox maps the icon and button enums onto
 * QMessageBox, and setBusy drives the application's override cursor. The progress line and the
 * message window forward to whatever the window program installs, with a plain fallback line and a
 * silent no-op until then. useTraditionalChinese sets the default locale and installs translators
 * for Qt's own texts.
 */
#include "WidgetUiServices.h"

#include <QApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QThread>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace zelmora {

MsgResult WidgetUiServices::messageBox(const QString &text, MsgIcon icon, MsgButtons buttons, const QString &title)
{
    QMessageBox box(QApplication::activeWindow());
    box.setText(text);
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    // Only YesNo gets two buttons; every other MsgButtons value shows a single OK and returns Ok.
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MsgResult::Ok;
}

void WidgetUiServices::beep()
{
    QApplication::beep();
}

void WidgetUiServices::setBusy(bool busy)
{
    // One level of override cursor at most, however often a report asks.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // Because the cursor stack is cleared first, setBusy(false) removes every wait cursor, and
    // calling setBusy(true) twice still leaves just one.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void WidgetUiServices::processEvents()
{
    QApplication::processEvents();
}

void WidgetUiServices::sleep(int milliseconds)
{
    QThread::msleep(ulong(milliseconds));
}

namespace {

// Texts of Qt's file dialog that Qt 6.4's qtbase_zh_TW does not carry.
class MissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const QHash<QByteArray, QString> fileTypes{
            {"Drive", u"磁碟機"_s}, {"Folder", u"資料夾"_s}, {"Alias", u"別名"_s}, {"Shortcut", u"捷徑"_s}};
        // Other contexts, and unknown texts through QHash::value, return a null string, which lets
        // the lookup fall through to the other installed translators.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return fileTypes.value(QByteArray(sourceText));
    }

    // Reports itself as non-empty although it loads no file, because its texts come from the table
    // above.
    bool isEmpty() const override { return false; }
};

} // namespace

bool useTraditionalChinese()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
    // The application owns them from here on; the last installed is asked first.
    QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
    auto *translator = new QTranslator(QCoreApplication::instance());
    // On failure the unused translator is deleted, while the MissingQtTexts translator stays
    // installed either way.
    if (!translator->load(u"qtbase_zh_TW"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

ProgressLine &WidgetUiServices::progressLine()
{
    // Until setProgressLine gives it a line, progress goes to the member fallback line.
    return m_line ? *m_line : m_fallbackLine;
}

void WidgetUiServices::showMessageWindow(const QString &text, int seconds)
{
    // With no message window installed, the message is silently dropped.
    if (m_showMessage)
        m_showMessage(text, seconds);
}

} // namespace zelmora
