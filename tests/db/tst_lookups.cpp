/*
 * Tests the parameter, code, shift, payment-type and grid lookups against a real database. Each
 * test gets a fresh sales fixture, either an SQLite file in a temporary folder or a PostgreSQL
 * database when a server string is given. init seeds the fixture and sets the shared connection
 * and globals, and cleanup tears them down. Tests check both the values returned and the exact SQL
 * text the shared connection last ran, so spacing inside those statements is part of what is
 * tested. Failures are provoked by dropping tables and observed through the recorded message boxes
 * and the error log. main runs the class on SQLite, then again on PostgreSQL when a server is
 * named, and adds up the failure counts.
 */
#include "db/Connection.h"
#include "db/Dates.h"
#include "db/Lookups.h"
#include "support/TableModelSink.h"
#include "base/AppState.h"
#include "base/CodePage.h"
#include "base/UiServices.h"
#include "support/GlobalsGuard.h"
#include "support/SalesFixture.h"
#include "db/Dialect.h"
#include "startup/ConnectionSetup.h"
#include "startup/SharedLookups.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelmora;

class TestLookups : public QObject
{
    Q_OBJECT

public:
    /// Runs on a fresh SQLite file, or on PostgreSQL when a server is given.
    explicit TestLookups(QString server = {}) : m_server(std::move(server)) {}

private:
    // Empty selects a new SQLite file per test; otherwise it is handed to SalesFixture::onServer
    // as the server to connect to.
    QString m_server;
    QTemporaryDir m_dir;
    // Collects the message boxes and beeps the code under test raises; init replaces it with an
    // empty one before each test.
    RecordingUi m_ui;
    // Optional so init can emplace a new guard for every test and cleanup can reset it before the
    // next one.
    std::optional<support::GlobalsGuard> m_globals;
    // Incremented in init so each test writes its own sales file and error log (sales1.db,
    // ZELMORA1.ERR, then sales2.db, ...), and never reads an earlier test's rows or log.
    int m_fixture = 0;

    // Dereferences app().conn.shared without a check, so it is valid only after init has set the
    // shared connection.
    static db::Connection &conn() { return *app().conn.shared; }

    static void run(const QString &sql)
    {
        // Runs on the underlying QSqlDatabase, so fixture changes bypass the lookup code and never
        // reach its error log or lastStatement.
        QSqlQuery query(conn().database());
        // A failing QVERIFY2 returns from run only, with the statement as the message; the failure
        // is still recorded for the calling test.
        QVERIFY2(query.exec(sql), qPrintable(sql));
    }

    static QString one(const QString &sql)
    {
        db::Result result = conn().execute(sql);
        // A missing row gives "<no row>", so it can be told apart from a row whose field is NULL
        // or empty.
        return result.eof() ? u"<no row>"_s : result.field(0).text();
    }

    static QByteArray errorLog()
    {
        QFile file(app().start.errorFile);
        // An unopenable log reads as empty, which is how "nothing was logged yet" shows.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        m_ui = RecordingUi{};
        // The guard is emplaced before any global is set, because a GlobalsGuard resets the
        // globals and would otherwise wipe the settings below.
        m_globals.emplace(&m_ui);
        app().start.errorFile = m_dir.filePath(u"ZELMORA%1.ERR"_s.arg(++m_fixture));
        // The error log is written in this code page and decoded with codepage::decode, so both
        // sides must agree.
        codepage::setName(u"Big5"_s);
        app().conn.dateQuote = u"'"_s;
        // A fresh database for every test, with the program's own schema.
        const support::SalesFixture db =
            m_server.isEmpty() ? support::SalesFixture::createFile(m_dir.filePath(u"sales%1.db"_s.arg(m_fixture)))
                               : support::SalesFixture::onServer(m_server, u"zelmora_lookups"_s);
        app().conn.shared = db.sharedConnection();
        db.param(u"OPDATE"_s, u"2024/05/31"_s);
        // An empty value; paramValues expects this lookup to report not found and clear the
        // caller's variable.
        db.param(u"Sign0301"_s, u""_s);
        // An id holding an apostrophe, to check that the lookup quotes it inside the WHERE clause.
        db.param(u"it's"_s, u"quoted"_s);
        db.code(u"KPTYPE"_s, u"1"_s, u"熱炒"_s);
        // A code whose description is empty, which codeAndShiftLookups expects to be found and to
        // yield an empty description.
        db.code(u"KPTYPE"_s, u"2"_s, u""_s);
        db.shift(u"1"_s, u"早班"_s);
    }

    void cleanup() { m_globals.reset(); }

    // Each row gives the id as passed, the expected return value and the expected out value. The
    // out value starts as "caller's default", so "missing row" shows that it is left alone, while
    // "empty value" shows that it is cleared.
    void paramValues_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");
        QTest::newRow("set") << u"OPDATE"_s << true << u"2024/05/31"_s;
        QTest::newRow("blanks around the id") << u"  OPDATE "_s << true << u"2024/05/31"_s;
        QTest::newRow("apostrophe in the id") << u"it's"_s << true << u"quoted"_s;
        QTest::newRow("empty value clears the variable") << u"Sign0301"_s << false << QString();
        QTest::newRow("missing row leaves the variable") << u"Sign0213"_s << false << u"caller's default"_s;
    }

    void paramValues()
    {
        QFETCH(QString, id);
        QFETCH(bool, found);
        QFETCH(QString, value);
        QString got = u"caller's default"_s;
        QCOMPARE(startup::getParamValue(id, got), found);
        QCOMPARE(got, value);
        // The expected statement quotes the id exactly as the row passes it, so db::sqlString
        // decides how blanks and apostrophes appear in the statement.
        QCOMPARE(startup::sharedConnection().lastStatement(), u"Select *  from xxPARAM WHERE ParamID = "_s + db::sqlString(id));
    }

    void setParamUpdatesExistingRow()
    {
        // OPDATE exists from init, so this takes the update path, which stamps UpdDate through the
        // dialect's date function and leaves FileDate NULL.
        QVERIFY(startup::setParamValue(u"OPDATE"_s, u"2024/06/01"_s));
        QCOMPARE(startup::sharedConnection().lastStatement(), u"Update xxPARAM  Set ParamValue = '2024/06/01' , UpdDate = "_s +
                                      db::dialectOf(startup::sharedConnection()).dateFunction + u" WHERE ParamID = 'OPDATE'"_s);
        // A count of one proves the call updated the row instead of inserting a second one.
        QCOMPARE(one(u"SELECT count(*) FROM xxPARAM WHERE ParamID = 'OPDATE'"_s), u"1"_s);
        QCOMPARE(one(u"SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'"_s), u"2024/06/01"_s);
        QVERIFY(!one(u"SELECT UpdDate FROM xxPARAM WHERE ParamID = 'OPDATE'"_s).isEmpty());
        QCOMPARE(one(u"SELECT FileDate FROM xxPARAM WHERE ParamID = 'OPDATE'"_s), QString());
    }

    void setParamInsertsNewRow()
    {
        // ABC is new, so this takes the insert path, which stamps FileDate and leaves UpdDate
        // NULL, the reverse of the update path.
        QVERIFY(startup::setParamValue(u"ABC"_s, u"1"_s));
        QCOMPARE(startup::sharedConnection().lastStatement(),
                 u"INSERT INTO xxPARAM (ParamID, ParamValue, FileDate)  VALUES ( 'ABC' , '1' , "_s +
                     db::dialectOf(startup::sharedConnection()).dateFunction + u")"_s);
        QCOMPARE(one(u"SELECT ParamValue FROM xxPARAM WHERE ParamID = 'ABC'"_s), u"1"_s);
        QVERIFY(!one(u"SELECT FileDate FROM xxPARAM WHERE ParamID = 'ABC'"_s).isEmpty());
        QCOMPARE(one(u"SELECT UpdDate FROM xxPARAM WHERE ParamID = 'ABC'"_s), QString());
        // A second call updates the row it inserted.
        QVERIFY(startup::setParamValue(u"ABC"_s, u"2"_s));
        QCOMPARE(one(u"SELECT count(*) FROM xxPARAM WHERE ParamID = 'ABC'"_s), u"1"_s);
    }

    void setParamStoresApostrophesWithoutBlanks()
    {
        // Blanks around both id and value are dropped before storing, while apostrophes in the
        // value are kept and read back unchanged.
        QVERIFY(startup::setParamValue(u"  Sign0213 "_s, u" O'Neil's shift "_s));
        QString value;
        QVERIFY(startup::getParamValue(u"Sign0213"_s, value));
        QCOMPARE(value, u"O'Neil's shift"_s);
        // Codes compare without regard to case, which PostgreSQL refuses for LIKE: find the row by its value.
        QCOMPARE(one(u"SELECT ParamID FROM xxPARAM WHERE ParamValue = 'O''Neil''s shift'"_s), u"Sign0213"_s);
    }

    // A found code overwrites the output even when its description is empty, a missing code leaves
    // the output as it was, and the shift id is trimmed before lookup.
    void codeAndShiftLookups()
    {
        QString dscp = u"untouched"_s;
        QVERIFY(db::codeDescription(startup::sharedConnection(), u"KPTYPE"_s, u"1"_s, dscp));
        QCOMPARE(dscp, u"熱炒"_s);
        QCOMPARE(startup::sharedConnection().lastStatement(), u"Select *  from xxCODE  WHERE CodeType = 'KPTYPE'   AND Code = '1'"_s);
        QVERIFY(db::codeDescription(startup::sharedConnection(), u"KPTYPE"_s, u"2"_s, dscp));
        QCOMPARE(dscp, QString());
        dscp = u"untouched"_s;
        QVERIFY(!db::codeDescription(startup::sharedConnection(), u"KPTYPE"_s, u"3"_s, dscp));
        QCOMPARE(dscp, u"untouched"_s);

        QString name = u"untouched"_s;
        QVERIFY(startup::getShiftName(u" 1 "_s, name));
        QCOMPARE(name, u"早班"_s);
        QCOMPARE(startup::sharedConnection().lastStatement(), u"Select *  from SHIFT  WHERE ShiftID = '1'"_s);
        name = u"untouched"_s;
        QVERIFY(!startup::getShiftName(u"9"_s, name));
        QCOMPARE(name, u"untouched"_s);
        // None of these lookups, found or not, shows a message box.
        QVERIFY(m_ui.boxes.isEmpty());
    }

    // Only codes 1 to 4 of PayType are asked for; code 5 and the KPTYPE row must not leak into the
    // results.
    void mainPayTypesWithGaps()
    {
        run(u"INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('PayType', '1', '信用卡')"_s);
        run(u"INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('PayType', '3', '禮券')"_s);
        run(u"INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('PayType', '5', '簽帳')"_s);
        run(u"INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('KPTYPE', '4', '主食')"_s);
        QString n1 = u"old"_s, n2 = u"old"_s, n3 = u"old"_s, n4 = u"old"_s;
        QVERIFY(db::mainPaymentTypeNames(startup::sharedConnection(), n1, n2, n3, &n4));
        QCOMPARE(n1, u"信用卡"_s);
        // PayType code 2 is absent, so its name is cleared to empty rather than left as "old".
        QCOMPARE(n2, QString());
        QCOMPARE(n3, u"禮券"_s);
        QCOMPARE(n4, QString());
        QCOMPARE(startup::sharedConnection().lastStatement(), u"SELECT Code, Dscp From XXCODE WHERE CodeType = 'PayType'   AND Code in "
                                  u"('1', '2', '3', '4') ORDER BY Code"_s);

        run(u"INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('PayType', '4', '行動支付')"_s);
        QVERIFY(db::mainPaymentTypeNames(startup::sharedConnection(), n1, n2, n3));
        QVERIFY(db::mainPaymentTypeNames(startup::sharedConnection(), n1, n2, n3, &n4));
        QCOMPARE(n4, u"行動支付"_s);
    }

    void failingLookupsKeepOutputsAndLog()
    {
        // With the three tables gone, every lookup's statement fails on either backend.
        run(u"DROP TABLE xxPARAM"_s);
        run(u"DROP TABLE SHIFT"_s);
        run(u"DROP TABLE xxCODE"_s);

        QString value = u"keep"_s;
        QVERIFY(!startup::getParamValue(u"OPDATE"_s, value));
        QCOMPARE(value, u"keep"_s);
        QVERIFY(codepage::decode(errorLog()).contains(u"處理程序: (getParamValue)"_s));
        // getParamValue's failure is only written to the log, whereas getShiftName and
        // setParamValue below each add one box.
        QVERIFY2(m_ui.boxes.isEmpty(), "a missing parameter table is only recorded");

        QString name = u"keep"_s;
        QVERIFY(!startup::getShiftName(u"1"_s, name));
        QCOMPARE(name, u"keep"_s);
        QCOMPARE(m_ui.boxes.size(), 1);
        QVERIFY(m_ui.boxes.at(0).text.contains(u"(getShiftName)"_s));

        QVERIFY(!startup::setParamValue(u"OPDATE"_s, u"x"_s));
        QCOMPARE(m_ui.boxes.size(), 2);
        QVERIFY(m_ui.boxes.at(1).text.contains(u"(SetParamValue)"_s));

        // On a connection of its own a lookup's failure is the caller's to name.
        QString n1 = u"old"_s, n2 = u"old"_s, n3 = u"old"_s, n4 = u"old"_s;
        // mainPaymentTypeNames throws instead of reporting. n4 staying "old" and the box count
        // staying two show that it neither writes its outputs nor shows a box on failure.
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::mainPaymentTypeNames(startup::sharedConnection(), n1, n2, n3, &n4));
        QCOMPARE(n4, u"old"_s);
        QCOMPARE(m_ui.boxes.size(), 2);
    }

    void gridLoadsThreeFields()
    {
        run(u"CREATE TABLE T (a TEXT, b INTEGER, c TEXT)"_s);
        run(u"INSERT INTO T VALUES ('甲', 12, NULL)"_s);
        run(u"INSERT INTO T VALUES ('乙', 3, 'x')"_s);
        // The model starts with 5 columns, 4 rows and a heading, so the checks below show which of
        // these loadGrid resets.
        support::GridModel model;
        model.setFixedRows(1);
        model.setCols(5);
        model.setRows(4);
        model.setTextMatrix(0, 0, u"heading"_s);
        support::TableModelSink sink(model);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);

        // Columns become the field count (3) and rows become the fixed row plus the data rows (1 +
        // 2 = 3); the heading survives, and NULL and 12 show as an empty string and "12".
        QVERIFY(startup::loadGrid(sink, u"SELECT a, b, c FROM T ORDER BY b DESC"_s));
        QCOMPARE(model.cols(), 3);
        QCOMPARE(model.rows(), 3);
        QCOMPARE(model.textMatrix(0, 0), u"heading"_s);
        QCOMPARE(model.rowTexts(1), (QStringList{u"甲"_s, u"12"_s, QString()}));
        QCOMPARE(model.rowTexts(2), (QStringList{u"乙"_s, u"3"_s, u"x"_s}));
        // The first row under the fixed heading row is made current.
        QCOMPARE(model.currentRow(), 1);
        // Drawing is off for the whole load: views hear of it once.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(inserts.size(), 0);
        // Redraw is switched back on after the load.
        QVERIFY(model.redraw());
    }

    void gridWithoutRowsKeepsHeadings()
    {
        support::GridModel model;
        model.setFixedRows(1);
        model.setCols(2);
        model.addRow({u"日期"_s, u"金額"_s});
        model.addRow({u"old"_s, u"row"_s});
        support::TableModelSink sink(model);
        // No rows found gives false: the old data row is dropped, down to the one fixed row, and
        // the column count stays 2 even though SHIFT has a different field count.
        QVERIFY(!startup::loadGrid(sink, u"SELECT * FROM SHIFT WHERE ShiftID = 'none'"_s));
        QCOMPARE(model.rows(), 1);
        QCOMPARE(model.cols(), 2);
        QCOMPARE(model.rowTexts(0), (QStringList{u"日期"_s, u"金額"_s}));
        QVERIFY(model.redraw());
        // An empty result is not an error and raises no box.
        QVERIFY(m_ui.boxes.isEmpty());
    }

    void failingGridLoadNamesTheStatement()
    {
        support::GridModel model;
        model.setCols(1);
        model.addRow({u"kept"_s});
        support::TableModelSink sink(model);
        const QString sql = u"SELECT nothing FROM NoSuchTable"_s;
        // Even on a failing statement, redraw is restored and the existing row is kept.
        QVERIFY(!startup::loadGrid(sink, sql));
        QVERIFY(model.redraw());
        QCOMPARE(model.rows(), 1);
        QCOMPARE(m_ui.boxes.size(), 1);
        // The logged name carries the statement after a CRLF, so the same text is checked both in
        // the box and in the error log.
        const QString expected = u"處理程序: (FGLoad\r\npvSQL:"_s + sql + u")\r\n"_s;
        QVERIFY(m_ui.boxes.at(0).text.startsWith(expected));
        QVERIFY(codepage::decode(errorLog()).contains(expected));
    }
};

int main(int argc, char *argv[])
{
    // The application object is created before either test run and shared by both.
    QCoreApplication application(argc, argv);
    TestLookups onSqlite;
    // qExec returns the number of failed cases; the sum becomes the exit code.
    int failed = QTest::qExec(&onSqlite, argc, argv);
    // The same cases on PostgreSQL when scripts/pg-test-cluster.sh has started one.
    if (const QString server = qEnvironmentVariable("ZELMORA_TEST_PG"); !server.isEmpty()) {
        TestLookups onPostgres(server);
        failed += QTest::qExec(&onPostgres, argc, argv);
    }
    return failed;
}
#include "tst_lookups.moc"
