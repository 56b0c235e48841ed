// A window hears of what other sessions commit: on the server through a notice
// sent inside the writer's transaction, on SQLite through the data version read
// on a timer. Two connections on one database stand for two workstations.
#include "platform/db/ChangeWatch.h"
#include "platform/db/Connection.h"
#include "tests/platform/DbTestTables.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

using namespace pellor::db;
using pellor::test::Backend;
using pellor::test::TestDatabase;

namespace {

const QString kChannel = QStringLiteral("items_changed");

// What the watching window heard: each payload, or "changed" for a moved version.
struct Heard {
    explicit Heard(ChangeWatch &w)
    {
        QObject::connect(&w, &ChangeWatch::notified, &w, [this](const QString &p) { list << p; });
        QObject::connect(&w, &ChangeWatch::versionChanged, &w, [this] { list << QStringLiteral("changed"); });
    }
    QStringList list;
};

// Gives a notice that is on its way the time to arrive (and the timer its ticks).
void settle(ChangeWatch &w)
{
    QTest::qWait(300);
    w.poll();
}

// Sessions on the server that listen for notices, whoever opened them.
int listeners(Connection &c)
{
    return c.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                   "AND query LIKE 'LISTEN%'"))
        .toInt();
}

} // namespace

class TstChangeWatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ChangeWatch::setDefaultInterval(20); }
    void heardOnlyOnceCommitted_data() { TestDatabase::addBackendColumn(); }
    void heardOnlyOnceCommitted();
    void ownCommitsLeaveTheVersionAlone();
    void nothingRunsOutsideStartAndStop_data() { TestDatabase::addBackendColumn(); }
    void nothingRunsOutsideStartAndStop();
    void anotherWindowOnTheFileKeepsOthersCommitsInView();
};

void TstChangeWatch::heardOnlyOnceCommitted()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    TestDatabase tdb(backend, false);
    auto window = tdb.connect();
    auto other = tdb.connect();
    pellor::test::createItemTable(*other);
    ChangeWatch watch(window.get(), kChannel);
    Heard heard(watch);
    watch.start();
    QVERIFY(watch.isActive());
    const bool server = backend == Backend::PostgreSQL;
    const QString expected = server ? QStringLiteral("one") : QStringLiteral("changed");

    other->beginTrans();
    pellor::test::addItem(*other, QStringLiteral("A1"), QStringLiteral("first"));
    QCOMPARE(other->notify(kChannel, QStringLiteral("one")), server);
    settle(watch);
    QCOMPARE(heard.list, QStringList());   // still inside the writer's transaction
    other->commitTrans();
    QTRY_COMPARE(heard.list, QStringList{expected});

    // A rolled-back write is never heard of.
    other->beginTrans();
    pellor::test::addItem(*other, QStringLiteral("A2"), QStringLiteral("second"));
    other->notify(kChannel, QStringLiteral("two"));
    other->rollbackTrans();
    settle(watch);
    QCOMPARE(heard.list, QStringList{expected});

    // A notice on another channel is someone else's business.
    other->notify(QStringLiteral("other_channel"), QStringLiteral("three"));
    settle(watch);
    QCOMPARE(heard.list, QStringList{expected});
}

void TstChangeWatch::ownCommitsLeaveTheVersionAlone()
{
    TestDatabase tdb(Backend::SQLite, false);
    auto window = tdb.connect();
    pellor::test::createItemTable(*window);
    ChangeWatch watch(window.get(), kChannel);
    Heard heard(watch);
    watch.start();
    window->beginTrans();
    pellor::test::addItem(*window, QStringLiteral("B1"), QStringLiteral("mine"));
    window->commitTrans();
    pellor::test::addItem(*window, QStringLiteral("B2"), QStringLiteral("mine too"));
    settle(watch);
    QCOMPARE(heard.list, QStringList());
}

void TstChangeWatch::nothingRunsOutsideStartAndStop()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    TestDatabase tdb(backend, false);
    auto window = tdb.connect();
    auto other = tdb.connect();
    pellor::test::createItemTable(*other);
    const bool server = backend == Backend::PostgreSQL;
    {
        ChangeWatch watch(window.get(), kChannel);
        Heard heard(watch);
        QCOMPARE(ChangeWatch::activeCount(), 0);
        if (server)
            QCOMPARE(listeners(*other), 0);
        // Not started: a commit elsewhere goes unheard and nothing is read.
        pellor::test::addItem(*other, QStringLiteral("C1"), QStringLiteral("before"));
        other->notify(kChannel, QStringLiteral("before"));
        settle(watch);
        QCOMPARE(heard.list, QStringList());

        watch.start();
        QCOMPARE(ChangeWatch::activeCount(), 1);
        if (server)
            QTRY_COMPARE(listeners(*other), 1);
        watch.stop();
        QCOMPARE(ChangeWatch::activeCount(), 0);
        if (server)
            QTRY_COMPARE(listeners(*other), 0);
        pellor::test::addItem(*other, QStringLiteral("C2"), QStringLiteral("after"));
        other->notify(kChannel, QStringLiteral("after"));
        settle(watch);
        QCOMPARE(heard.list, QStringList());

        watch.start();   // and it goes with the window that owns it
    }
    QCOMPARE(ChangeWatch::activeCount(), 0);
    if (server)
        QTRY_COMPARE(listeners(*other), 0);
}

// Workstations are processes: locks on a file belong to a process, and a second
// window of this one that opens the same file must not take the first one's
// away. Without them, another workstation that closes takes itself for the last
// one and removes the write-ahead journal under the first window, which then
// never sees what is committed afterwards.
void TstChangeWatch::anotherWindowOnTheFileKeepsOthersCommitsInView()
{
    TestDatabase tdb(Backend::SQLite, false);
    auto window = tdb.connect();
    pellor::test::createItemTable(*window);
    ChangeWatch watch(window.get(), kChannel);
    Heard heard(watch);
    watch.start();
    tdb.connect();   // another window opens the file, and goes

    // Two other workstations, one after the other, each the only one beside us.
    for (const QString &code : {QStringLiteral("W1"), QStringLiteral("W2")}) {
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--commit"), tdb.connectionString(), code});
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        heard.list.clear();
        settle(watch);
        QCOMPARE(heard.list, QStringList{QStringLiteral("changed")});
    }
    QCOMPARE(window->scalar(QStringLiteral("SELECT count(*) FROM Item")).toInt(), 2);
}

// "--commit <connection string> <code>": another workstation adds one item.
int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--commit") == 0) {
        QCoreApplication app(argc, argv);
        try {
            Connection c(QString::fromUtf8(argv[2]));
            c.open();
            pellor::test::addItem(c, QString::fromUtf8(argv[3]), QStringLiteral("other"));
        } catch (const DbError &e) {
            qWarning("%s", qPrintable(e.message()));
            return 1;
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    TstChangeWatch tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_changewatch.moc"
