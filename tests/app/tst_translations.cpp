// Qt's own dialogs and standard buttons speak Traditional Chinese, as every
// text of the program does.

#include "gui/WidgetUiServices.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(zelmora::installQtTranslations(), "qtbase_zh_TW.qm is not installed"); }

    void standardButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << u"是"_s;
        QTest::newRow("No") << int(QDialogButtonBox::No) << u"否"_s;
        QTest::newRow("OK") << int(QDialogButtonBox::Ok) << u"確定"_s;
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << u"取消"_s;
        QTest::newRow("Save") << int(QDialogButtonBox::Save) << u"儲存"_s;
    }

    void standardButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, expected);
        QDialogButtonBox box{QDialogButtonBox::StandardButton(button)};
        const QString text = box.button(QDialogButtonBox::StandardButton(button))->text();
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    // The save dialog's own labels ("Look in:", "File name:") are Qt's.
    void saveDialog()
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList labels;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            labels.append(label->text());
        QVERIFY2(!labels.contains(u"Look in:"_s), qPrintable(labels.join(u" | "_s)));
        QVERIFY2(!labels.contains(u"File &name:"_s), qPrintable(labels.join(u" | "_s)));
        bool chinese = false;
        for (const QString &text : labels)
            for (const QChar c : text)
                chinese = chinese || (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF);
        QVERIFY2(chinese, qPrintable(labels.join(u" | "_s)));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
