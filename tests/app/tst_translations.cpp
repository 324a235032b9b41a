// Qt's own dialogs and standard buttons speak Traditional Chinese, as every
// text of the program does.

#include "gui/ProgramLocaleFileList.h"
#include "gui/WidgetUiServices.h"

#include <QDialogButtonBox>
#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test builds Qt widgets or models and checks that their texts appear in Traditional Chinese.
class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The default locale is English, so a passing test shows the translation comes from
        // useTraditionalChinese and not from the machine's locale; a failure there means Qt's
        // zh_TW translation file is not installed.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(zelmora::useTraditionalChinese(), "qtbase_zh_TW.qm is not installed");
    }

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
        // contains instead of equality, so the check holds whatever else the button text carries,
        // such as an accelerator.
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    // The save dialog's file list: the type of a folder, a file's size and date.
    void fileListInTheProgramsLanguage()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
        QFile file(dir.filePath(u"old.csv"_s));
        // Exactly four bytes, which the size column is later compared with as
        // formattedDataSize(4).
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("a,b\n") == 4);
        // Buffered bytes written at close would set the time back to now.
        QVERIFY(file.flush());
        const QDateTime modified(QDate(2026, 12, 13), QTime(10, 0));
        // A fixed modification time makes the date column's prefix predictable.
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        file.close();

        QFileSystemModel files;
        zelmora::gui::ProgramLocaleFileList list;
        list.setSourceModel(&files);
        const QModelIndex folder = files.setRootPath(dir.path());
        // QTRY_COMPARE because QFileSystemModel fills in its rows in the background, after
        // setRootPath returns.
        QTRY_COMPARE(files.rowCount(folder), 2);
        const QModelIndex csv = list.mapFromSource(files.index(dir.filePath(u"old.csv"_s)));
        const QModelIndex sub = list.mapFromSource(files.index(dir.filePath(u"sub"_s)));
        // In QFileSystemModel's columns, 1 is size, 2 is type and 3 is date; the rows are looked
        // up through the proxy list.
        QCOMPARE(list.index(sub.row(), 2, sub.parent()).data().toString(), u"資料夾"_s);
        const QString date = list.index(csv.row(), 3, csv.parent()).data().toString();
        QVERIFY2(date.startsWith(u"2026/12/13"_s), qPrintable(date));
        QCOMPARE(list.index(csv.row(), 1, csv.parent()).data().toString(),
                 QLocale(QLocale::Chinese, QLocale::Taiwan).formattedDataSize(4));
        // The size must not fall back to Qt's English "bytes" wording.
        QVERIFY2(!list.index(csv.row(), 1, csv.parent()).data().toString().contains(u"bytes"_s),
                 qPrintable(list.index(csv.row(), 1, csv.parent()).data().toString()));
    }

    // The save dialog's own labels ("Look in:", "File name:") are Qt's.
    void saveDialog()
    {
        QFileDialog dialog;
        // Without the native dialog, Qt's own widgets exist, so the labels can be found as QLabel
        // children.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList labels;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            labels.append(label->text());
        QVERIFY2(!labels.contains(u"Look in:"_s), qPrintable(labels.join(u" | "_s)));
        QVERIFY2(!labels.contains(u"File &name:"_s), qPrintable(labels.join(u" | "_s)));
        // Any character in the CJK Unified Ideographs block, 0x4E00 to 0x9FFF, counts as Chinese.
        bool chinese = false;
        for (const QString &text : labels)
            for (const QChar c : text)
                chinese = chinese || (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF);
        QVERIFY2(chinese, qPrintable(labels.join(u" | "_s)));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
