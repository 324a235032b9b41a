// The message catalogue an installation ships: it holds a text for every key
// the programs look up, and start-up opens it from the installed settings
// file without a box.

#include "CatalogueFile.h"

#include "base/AppState.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "db/MessageCatalogue.h"

#include "support/GlobalsGuard.h"
#include "startup/Startup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;

class TestCatalogue : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Collects the boxes that would have been shown; init builds m_globals with it.
    RecordingUi m_ui;
    // Held in an optional so each test gets a fresh GlobalsGuard in init and releases it in
    // cleanup.
    std::optional<support::GlobalsGuard> m_globals;

    static QString sourceRoot() { return QStringLiteral(ZELMORA_SOURCE_DIR); }

    // The keys the program's code looks up, found in its sources.
    static QSet<QString> keysLookedUp()
    {
        // Captures a key only when it is written as a u"..." literal directly inside localMessage(
        // or suiteMessage(; keys passed through variables are not found.
        static const QRegularExpression lookup(u"(?:localMessage|suiteMessage)\\(u\"([^\"]+)\""_s);
        QSet<QString> keys;
        for (const QString &folder : {u"src"_s, u"app"_s, u"cli"_s}) {
            QDirIterator it(QDir(sourceRoot()).filePath(folder), {u"*.cpp"_s}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                // Unreadable files are skipped rather than failing the scan.
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QString text = QString::fromUtf8(file.readAll());
                for (auto m = lookup.globalMatch(text); m.hasNext();)
                    keys.insert(m.next().captured(1));
            }
        }
        return keys;
    }

private Q_SLOTS:
    void init() { m_globals.emplace(&m_ui); }
    void cleanup()
    {
        // The catalogue closes first, then the guard is released.
        db::closeMessageCatalogue();
        m_globals.reset();
    }

    void holdsEveryKeyLookedUp()
    {
        const QSet<QString> used = keysLookedUp();
        // Gives a clear message when the scan finds almost nothing, instead of only a set
        // mismatch.
        QVERIFY2(used.size() >= 5, "the scan found too few lookups: has the source moved?");
        QSet<QString> held;
        for (const auto &[key, text] : cli::catalogueMessages()) {
            held.insert(key);
            QVERIFY2(!text.isEmpty(), qPrintable(key));
        }
        // Set equality means no looked-up key is missing from the catalogue, and no key is held
        // that no code looks up.
        QCOMPARE(held, used);
    }

    // The installation's layout: bin/, and DAT/ with the shipped settings file
    // and the catalogue the build wrote.
    void installedCatalogueOpensWithoutABox()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(u"bin"_s));
        QVERIFY(QDir(m_dir.path()).mkpath(u"DAT"_s));
        // DAT sits beside bin, and programDir is set to the bin folder below.
        QVERIFY(QFile::copy(QDir(sourceRoot()).filePath(u"data/IDPARAM.INI"_s), m_dir.filePath(u"DAT/IDPARAM.INI"_s)));
        QVERIFY(QFile::copy(QStringLiteral(ZELMORA_MESSAGE_CATALOGUE), m_dir.filePath(u"DAT/IDMSG.db"_s)));
        app().start.programDir = m_dir.filePath(u"bin"_s);
        app().start.exeName = u"zelmora"_s;
        loadGlobalSettings();

        QVERIFY(startup::openMessageCatalogue());
        // Opening must record no box; on failure, the first box's text is printed.
        QVERIFY2(m_ui.boxes.isEmpty(), qPrintable(m_ui.boxes.value(0).text));
        for (const auto &[key, text] : cli::catalogueMessages()) {
            // Every key must read back its own text through both lookup functions.
            QCOMPARE(startup::localMessage(key), text);
            QCOMPARE(startup::suiteMessage(key), text);
        }
    }

    void writtenFileReplacesAnOldOne()
    {
        const QString path = m_dir.filePath(u"IDMSG.db"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a database");
        old.close();
        cli::writeMessageCatalogue(path);
        // No .part file may be left behind after the write.
        QVERIFY(!QFile::exists(path + u".part"_s));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // SQLite files begin with this header, so the old text content has been replaced.
        QVERIFY(written.read(16).startsWith("SQLite format 3"));
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
