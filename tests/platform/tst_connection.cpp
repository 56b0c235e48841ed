// Connection strings, opening, transactions and the error list.
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "tests/platform/DbTestTables.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace pellor::db;
using pellor::test::Backend;
using pellor::test::TestDatabase;

// The private slots run in the order they are declared. Slots paired with a _data slot that calls
// addBackendColumn run once per backend row, and PELLOR_SKIP_UNLESS_AVAILABLE skips a row whose
// backend cannot be reached.
class TstConnection : public QObject {
    Q_OBJECT
private slots:
    // Declaration order is what keeps this test first. Moved lower, a connection made by an
    // earlier test could already have changed the environment, and the before and after values
    // would match anyway.
    void leavesTheProcessEnvironmentAlone();
    void parse_data();
    void parse();
    void parseRefuses_data();
    void parseRefuses();
    void passwordNeverShown();
    void sqliteMissingFileIsNamed();
    void sqliteNotADatabase_data();
    void sqliteNotADatabase();
    void lockWaitIsBounded_data() { TestDatabase::addBackendColumn(); }
    void lockWaitIsBounded();
    void lostServerIsNamedAndReconnected();
    void sqliteCatalogIsNoPath();
    void executeBindsByNameCaseInsensitive_data() { TestDatabase::addBackendColumn(); }
    void executeBindsByNameCaseInsensitive();
    void rollbackAndErrorList_data() { TestDatabase::addBackendColumn(); }
    void rollbackAndErrorList();
    void tableFacts_data() { TestDatabase::addBackendColumn(); }
    void tableFacts();
    void dialectExpressions_data() { TestDatabase::addBackendColumn(); }
    void dialectExpressions();
};

// The module lives in someone else's process: making and opening connections
// changes nothing process-wide (the time zone the host runs in, for one). First of
// the tests, so that no connection was made before.
void TstConnection::leavesTheProcessEnvironmentAlone()
{
    // Both the value and whether TZ is set are kept, because qgetenv returns an empty array for an
    // unset variable and for an empty one alike.
    const QByteArray tzBefore = qgetenv("TZ");
    const bool tzSet = qEnvironmentVariableIsSet("TZ");
    {
        // The inner scope destroys both connections before the checks, so closing them is covered
        // as well as opening.
        TestDatabase tdb(Backend::SQLite);
        auto conn = tdb.connect();
        // A Connection built without a string and never opened is made and destroyed too.
        Connection another;
        QCOMPARE(conn->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    }
    QCOMPARE(qEnvironmentVariableIsSet("TZ"), tzSet);
    QCOMPARE(qgetenv("TZ"), tzBefore);
}

// Each row is the text to parse followed by the five fields it must yield. A field the text leaves
// out is expected as an empty string.
void TstConnection::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // The suite writes its strings with spaces after ';' and keys in any case.
    QTest::newRow("suite form") << "Provider=PostgreSQL; Persist Security Info=True; User ID=corvanta;  "
                                   "Initial Catalog=master;  Data Source=db1:5433;Password=s3cret"
                                << int(Provider::PostgreSQL) << "db1:5433" << "master" << "corvanta" << "s3cret";
    // Spaces around keys, values and ';', keys in any case and a trailing ';' are all accepted.
    // User ID and Password are absent here and come back empty.
    QTest::newRow("keys any case, spaces") << "  provider = sqlite ;DATA SOURCE= /tmp/x ; initial catalog=trade;"
                                           << int(Provider::SQLite) << "/tmp/x" << "trade" << "" << "";
    // Inside double quotes a ';' does not end the value and "" stands for one quote, so "a;b""c"
    // reads as a;b"c.
    QTest::newRow("quoted value holds ;") << "Provider=PostgreSQL;Password=\"a;b\"\"c\";Data Source=h"
                                          << int(Provider::PostgreSQL) << "h" << "" << "" << "a;b\"c";
    // Only the first '=' of a part divides key from value, so /x=y stays whole.
    QTest::newRow("value holds =") << "Provider=SQLite;Data Source=/x=y;Initial Catalog=trade"
                                   << int(Provider::SQLite) << "/x=y" << "trade" << "" << "";
}

void TstConnection::parse()
{
    QFETCH(QString, text);
    QFETCH(int, provider);
    QFETCH(QString, source);
    QFETCH(QString, catalog);
    QFETCH(QString, user);
    QFETCH(QString, password);
    const ConnectionString cs = ConnectionString::parse(text);
    QCOMPARE(int(cs.provider), provider);
    QCOMPARE(cs.dataSource, source);
    QCOMPARE(cs.catalog, catalog);
    QCOMPARE(cs.userId, user);
    QCOMPARE(cs.password, password);
    // What toString writes reads back the same.
    const ConnectionString again = ConnectionString::parse(cs.toString());
    // Only dataSource, password and extra are compared after the round trip. The quoted-password
    // row checks that toString quotes whatever parse would otherwise split.
    QCOMPARE(again.dataSource, source);
    QCOMPARE(again.password, password);
    QCOMPARE(again.extra, cs.extra);
}

void TstConnection::parseRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    // The named column is text the error message must contain, ignoring case, so each refusal
    // points at the offending key or part.
    QTest::newRow("unknown provider") << "Provider=SQLOLEDB.1;Data Source=x" << "SQLOLEDB.1";
    QTest::newRow("no provider") << "Data Source=x;Initial Catalog=trade" << "Provider";
    // An empty string is refused for lacking a Provider rather than given a default one.
    QTest::newRow("empty") << "" << "Provider";
    QTest::newRow("part without =") << "Provider=SQLite;garbage" << "garbage";
    QTest::newRow("open quote") << "Provider=SQLite;Password=\"abc" << "Password";
}

void TstConnection::parseRefuses()
{
    QFETCH(QString, text);
    QFETCH(QString, named);
    try {
        ConnectionString::parse(text);
        // Reached only if parse returns. An exception other than DbError is not caught and fails
        // the test.
        QFAIL("no error");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(named, Qt::CaseInsensitive), qPrintable(e.message()));
    }
}

void TstConnection::passwordNeverShown()
{
    // The data source points at a socket path that does not exist, so open() fails and the error
    // text can be searched for the password.
    const QString text = QStringLiteral("Provider=PostgreSQL;Data Source=/nonexistent/socket:1;Initial Catalog=trade;"
                                        "User ID=u;Password=Hunter2Secret");
    QVERIFY(!ConnectionString::parse(text).toDisplayString().contains(QLatin1String("Hunter2Secret")));
    Connection c(text);
    try {
        c.open();
        QFAIL("opened a connection to nowhere");
    } catch (const DbError &e) {
        QVERIFY(!e.message().contains(QLatin1String("Hunter2Secret")));
        // The password must appear in neither the message nor any error item's description or
        // native text.
        for (const ErrorItem &item : e.errors()) {
            QVERIFY(!item.description.contains(QLatin1String("Hunter2Secret")));
            QVERIFY(!item.nativeError.contains(QLatin1String("Hunter2Secret")));
        }
        // The message must still name the catalog, so the password is kept out without blanking
        // the whole message.
        QVERIFY2(e.message().contains(QLatin1String("trade")), qPrintable(e.message()));
    }
}

void TstConnection::sqliteMissingFileIsNamed()
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=trade").arg(dir.path());
    Connection c(text);
    try {
        c.open();
        QFAIL("a window connection created an empty database");
    } catch (const DbError &e) {
        // The database file is the Data Source folder plus the catalog plus ".db": Data
        // Source=/tmp/d with Initial Catalog=trade opens /tmp/d/trade.db.
        QVERIFY2(e.message().contains(dir.path() + QStringLiteral("/trade.db")), qPrintable(e.message()));
    }
    // The refused open must not leave an empty file behind.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("trade.db"))));
    // Only after setCreateIfMissing(true) does open() create the file.
    c.setCreateIfMissing(true);
    c.open();
    QVERIFY(c.isOpen());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("trade.db"))));
}

void TstConnection::sqliteNotADatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("another kind of file") << "text";
    // SQLite would take an empty file for a new database and write one into it.
    QTest::newRow("an empty file") << "empty";
    QTest::newRow("a folder") << "folder";
    // A valid-looking header written to a file whose permissions are then removed.
    QTest::newRow("a file nobody may read") << "unreadable";
}

void TstConnection::sqliteNotADatabase()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trade.db"));
    // A directory stands where the database file would be.
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("text"))
            f.write(QByteArray(4096, 'x'));
        else if (kind == QLatin1String("unreadable"))
            f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0'));
        f.close();
        if (kind == QLatin1String("unreadable")) {
            QVERIFY(f.setPermissions({}));
            // Root ignores permission bits, so the row cannot be tested when the file is still
            // readable.
            if (QFile(path).open(QIODevice::ReadOnly))
                QSKIP("this user reads every file (root)");
        }
    }
    // The size taken before open() is compared afterwards to show that nothing was written into
    // the file.
    const qint64 sizeBefore = QFileInfo(path).size();
    Connection c(QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=trade").arg(dir.path()));
    try {
        c.open();
        QFAIL("opened a file that is no database");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QLatin1String("trade.db")), qPrintable(e.message()));
    }
    QVERIFY(!c.isOpen());
    QCOMPARE(QFileInfo(path).size(), sizeBefore);   // nothing was written into it
    // No write-ahead journal may appear either.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
}

void TstConnection::lockWaitIsBounded()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    TestDatabase tdb(backend, false);
    auto holder = tdb.connect();
    holder->execute(QStringLiteral("CREATE TABLE Lk (Id INTEGER PRIMARY KEY, V INTEGER)"));
    holder->execute(QStringLiteral("INSERT INTO Lk (Id, V) VALUES (1, 10)"));

    // A plain Connection is used so the lock timeout can be set before open().
    Connection waiter(tdb.connectionString());
    waiter.setLockTimeout(1000);
    waiter.open();
    // Another workstation in the middle of a long save: it holds the row (and on
    // SQLite the whole file) until it ends.
    holder->beginTrans();
    holder->execute(QStringLiteral("UPDATE Lk SET V = 11 WHERE Id = 1"));

    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        // The holder's open transaction keeps the row locked, so this update must wait for it.
        waiter.beginTrans();
        waiter.execute(QStringLiteral("UPDATE Lk SET V = 12 WHERE Id = 1"));
        waiter.commitTrans();
    } catch (const DbError &e) {
        message = e.message();
        // Rolling back in the catch ends the waiter's transaction, so the same connection can
        // begin again below.
        waiter.rollbackTrans();
    }
    const qint64 waited = timer.elapsed();
    // The message must contain both fixed user-facing phrases, the busy notice and the mention of
    // another workstation.
    QVERIFY2(message.contains(QStringLiteral("数据库正忙")) && message.contains(QStringLiteral("另一个工作站")),
             qPrintable(message));
    // With a 1000 ms timeout, a wait of at least 800 ms shows the waiter waited rather than
    // failing at once. The 10000 ms ceiling shows it did not hang.
    QVERIFY2(waited >= 800 && waited < 10000, qPrintable(QString::number(waited)));

    // The lock gone, the same save goes through on the same connection.
    holder->rollbackTrans();
    // The holder's rollback has released the lock, so this same update now goes through.
    waiter.beginTrans();
    waiter.execute(QStringLiteral("UPDATE Lk SET V = 12 WHERE Id = 1"));
    waiter.commitTrans();
    // The value is read through the holder to show the commit is visible to another connection.
    QCOMPARE(holder->scalar(QStringLiteral("SELECT V FROM Lk WHERE Id = 1")).toInt(), 12);
}

void TstConnection::lostServerIsNamedAndReconnected()
{
    PELLOR_SKIP_UNLESS_AVAILABLE(Backend::PostgreSQL);
    TestDatabase tdb(Backend::PostgreSQL, false);
    auto admin = tdb.connect();
    Connection c(tdb.connectionString());
    c.open();
    // The backend pid is taken first so the reconnected session can be told apart from the old
    // one.
    const qint64 pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    c.beginTrans();
    // The admin connection ends c's server session while c is inside a transaction.
    admin->scalar(QStringLiteral("SELECT pg_terminate_backend(:p)"), {{QStringLiteral("p"), pid}});
    QString message;
    try {
        c.execute(QStringLiteral("CREATE TABLE Gone (Id INTEGER)"));
        c.commitTrans();
    } catch (const DbError &e) {
        message = e.message();
        // Rollback after the failure clears the transaction so the connection can be used again.
        c.rollbackTrans();
    }
    QVERIFY2(message.contains(QStringLiteral("连接已断开")), qPrintable(message));
    // connectionLost stays true until a later command reconnects.
    QVERIFY(c.connectionLost());
    // The next command opens the connection again.
    QVERIFY(c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong() != pid);
    QVERIFY(!c.connectionLost());
}

void TstConnection::sqliteCatalogIsNoPath()
{
    QTemporaryDir dir;
    // The catalog climbs out of the Data Source folder with "../". open() refuses it even with
    // creation allowed.
    Connection c(QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=../../etc/x").arg(dir.path()));
    c.setCreateIfMissing(true);
    QVERIFY_THROWS_EXCEPTION(DbError, c.open());
}

void TstConnection::executeBindsByNameCaseInsensitive()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    TestDatabase tdb(backend, false);
    auto c = tdb.connect();
    pellor::test::createItemTable(*c);
    // A name used twice, spelled differently, and a text holding a colon.
    QCOMPARE(c->execute(QStringLiteral("INSERT INTO Item (Code, Name) VALUES (:Code, ':not a param ' || :CODE)"),
                        {{QStringLiteral("code"), QStringLiteral("A1")}}),
             1);
    // The key "C" binds :c, so the lookup ignores case in both directions.
    QCOMPARE(c->scalar(QStringLiteral("SELECT Name FROM Item WHERE Code = :c"), {{QStringLiteral("C"), QStringLiteral("A1")}})
                 .toString(),
             QStringLiteral(":not a param A1"));
    // A parameter left without a value throws instead of binding null.
    QVERIFY_THROWS_EXCEPTION(DbError, c->execute(QStringLiteral("DELETE FROM Item WHERE Code = :missing")));
    // Times go in and come back as the same local time on both backends.
    const QDateTime t(QDate(2024, 5, 6), QTime(7, 8, 9));
    // addItem returns lastInsertId for Item.Id, so a positive id shows the insert produced a key.
    const qint64 id = pellor::test::addItem(*c, QStringLiteral("T"), QStringLiteral("time"), 1, 0, true, t);
    QVERIFY(id > 0);
    // Binding the same QDateTime back must match the stored row exactly, on both backends.
    QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Item WHERE Made = :t"), {{QStringLiteral("t"), t}}).toInt(), 1);
    // No row gives an invalid QVariant, not an empty string.
    QVERIFY(!c->scalar(QStringLiteral("SELECT Code FROM Item WHERE Code = 'nothing'")).isValid());
}

void TstConnection::rollbackAndErrorList()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    TestDatabase tdb(backend, false);
    auto c = tdb.connect();
    pellor::test::createItemTable(*c);
    // The unique index makes the second "A" a constraint violation.
    c->execute(QStringLiteral("CREATE UNIQUE INDEX ixItemCode ON Item (Code)"));
    pellor::test::addItem(*c, QStringLiteral("A"), QStringLiteral("kept"));

    c->beginTrans();
    QVERIFY(c->inTransaction());
    // A nested begin throws and leaves the outer transaction open, as the later rollback shows.
    QVERIFY_THROWS_EXCEPTION(DbError, c->beginTrans());   // no nesting
    pellor::test::addItem(*c, QStringLiteral("B"), QStringLiteral("rolled back"));
    try {
        pellor::test::addItem(*c, QStringLiteral("A"), QStringLiteral("duplicate"));
        QFAIL("duplicate key accepted");
    } catch (const DbError &e) {
        // One failure gives one error item, and its source is the backend's name.
        QCOMPARE(e.errors().size(), 1);
        const ErrorItem &item = e.errors().first();
        QCOMPARE(item.source, TestDatabase::backendName(backend));
        QVERIFY(!item.description.isEmpty());
        QVERIFY(!item.sqlState.isEmpty());
        QVERIFY(!item.nativeError.isEmpty());
        // isUniqueViolation classifies the error from the exception alone.
        QVERIFY(Dialect::isUniqueViolation(e));
        // The connection keeps the same list until the next statement.
        QCOMPARE(c->errors().size(), 1);
        QCOMPARE(c->errors().first().description, item.description);
    }
    // The rollback discards "B", so only the committed "A" is counted.
    c->rollbackTrans();
    QVERIFY(!c->inTransaction());
    QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM Item")).toInt(), 1);
    // The count query was a later statement, so the kept error list is now empty.
    QVERIFY(c->errors().isEmpty());

    // A second connection sees only what was committed.
    c->beginTrans();
    pellor::test::addItem(*c, QStringLiteral("C"), QStringLiteral("committed"));
    c->commitTrans();
    auto other = tdb.connect();
    // The second connection counts "A" and "C" only, 2 rows.
    QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM Item")).toInt(), 2);
    // A commit with no open transaction throws.
    QVERIFY_THROWS_EXCEPTION(DbError, c->commitTrans());   // none open
}

void TstConnection::tableFacts()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    TestDatabase tdb(backend, false);
    auto c = tdb.connect();
    pellor::test::createItemTable(*c);
    // Table names are looked up regardless of case: "ITEM" and "item" both find Item.
    QVERIFY(c->tableExists(QStringLiteral("ITEM")));
    QVERIFY(!c->tableExists(QStringLiteral("Nothing")));
    const Connection::TableInfo &info = c->tableInfo(QStringLiteral("item"));
    QCOMPARE(info.primaryKey().size(), 1);
    // The key name is lowered before comparing because backends may report the column's case
    // differently.
    QCOMPARE(info.primaryKey().first().toLower(), QStringLiteral("id"));
    QVERIFY(info.columns.at(info.indexOf(QStringLiteral("Id"))).identity);
    QVERIFY(!info.columns.at(info.indexOf(QStringLiteral("Code"))).identity);
    // typeOfDeclared maps decimal(18,4) to Double for either provider.
    QCOMPARE(Connection::typeOfDeclared(info.columns.at(info.indexOf(QStringLiteral("Price"))).declaredType, tdb.provider()).id(),
             int(QMetaType::Double));
}

void TstConnection::dialectExpressions()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    TestDatabase tdb(backend, false);
    auto c = tdb.connect();
    const Provider p = tdb.provider();
    pellor::test::createItemTable(*c);
    // This code contains both LIKE wildcards. "50X_OFFER" below would also match if they were not
    // escaped.
    pellor::test::addItem(*c, QStringLiteral("50%_OFF"), QStringLiteral("a"), 1, 0, true,
                          QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
    pellor::test::addItem(*c, QStringLiteral("50X_OFFER"), QStringLiteral("b"));
    // The Dialect helpers return SQL text for the provider, so one query checks formatDate with
    // the default and a '.' separator, month and year.
    const QString sql = QStringLiteral("SELECT %1, %2, %3, %4 FROM Item WHERE Code = '50%_OFF'")
                            .arg(Dialect::formatDate(p, QStringLiteral("Made")),
                                 Dialect::formatDate(p, QStringLiteral("Made"), QLatin1Char('.')),
                                 Dialect::month(p, QStringLiteral("Made")), Dialect::year(p, QStringLiteral("Made")));
    const auto rows = c->selectRows(sql);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().at(0).toString(), QStringLiteral("2024-03-01"));
    QCOMPARE(rows.first().at(1).toString(), QStringLiteral("2024.03.01"));
    QCOMPARE(rows.first().at(2).toInt(), 3);
    QCOMPARE(rows.first().at(3).toInt(), 2024);
    // A user's "%" and "_" are plain characters; case does not matter.
    const QString like = QStringLiteral("SELECT COUNT(*) FROM Item WHERE ") +
                         Dialect::ilike(p, QStringLiteral("Code"), QStringLiteral(":pattern"));
    // escapeLike makes "50%_o" literal and the appended '%' is a real wildcard. Only "50%_OFF"
    // matches, with ilike ignoring case, so the count is 1.
    QCOMPARE(c->scalar(like, {{QStringLiteral("pattern"), Dialect::escapeLike(QStringLiteral("50%_o")) + QLatin1Char('%')}})
                 .toInt(),
             1);
    // Unescaped, "50%" is "50" followed by anything and matches both codes, so the count is 2.
    QCOMPARE(c->scalar(like, {{QStringLiteral("pattern"), QStringLiteral("50%")}}).toInt(), 2);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstConnection)
#include "tst_connection.moc"
