// Dataset handlers bound to a receiver: a handler never runs once its receiver is
// gone, however the window and its datasets are torn down.
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "tests/platform/DbTestTables.h"
#include "tests/support/TestDatabase.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <QtTest>

using namespace pellor::db;
using pellor::test::Backend;
using pellor::test::TestDatabase;

namespace {

// Moves and closes a dataset when it is destroyed: a child of a window that does
// so runs after the window's own members are gone.
class Mover : public QObject {
public:
    Mover(DataSet *ds, QObject *parent) : QObject(parent), m_ds(ds) {}
    ~Mover() override
    {
        if (m_ds && m_ds->isActive()) {
            m_ds->last();
            m_ds->close();
        }
    }

private:
    QPointer<DataSet> m_ds;
};

// A base window that closes the datasets it was given when it goes, as a window
// base class may do after the designed window's members are gone.
class BaseWindow : public QWidget {
    Q_OBJECT
public:
    ~BaseWindow() override
    {
        for (DataSet *ds : std::as_const(closeOnDestroy))
            if (ds)
                ds->close();
    }
    QList<QPointer<DataSet>> closeOnDestroy;
};

// A designed window whose handlers use its members.
class Window : public BaseWindow {
    Q_OBJECT
public:
    Window(DataSet *outside, QStringList *calls, bool ownDataSet, bool closedByChild = true) : m_calls(calls)
    {
        m_caption = new QLabel(QStringLiteral("询价单"), this);
        if (ownDataSet) {
            // A dataset of the window's own (a child), sharing the outside one's connection.
            Query1 = new DataSet(outside->connection(), this);
            Query1->setSql(outside->sql());
            Query1->open();
            wire(Query1);
            closeOnDestroy << Query1;
        }
        wire(outside);
        if (closedByChild)
            new Mover(outside, this);
        else
            closeOnDestroy << outside;
    }
    ~Window() override { m_caption = nullptr; }   // what a handler would trip over now

    void QueryAfterScroll(DataSet &) { note(QStringLiteral("afterScroll")); }
    DataSet *Query1 = nullptr;

private:
    void wire(DataSet *ds)
    {
        ds->afterScroll.connect(this, &Window::QueryAfterScroll);
        ds->beforeClose.connect(this, [this](DataSet &) { note(QStringLiteral("beforeClose")); });
        ds->onStateChange.connect(this, [this](DataSet &) { note(QStringLiteral("state")); });
    }
    void note(const QString &what)
    {
        QVERIFY2(m_caption, "a handler ran in a window being destroyed");
        *m_calls << m_caption->text() + QLatin1Char(':') + what;
    }
    QStringList *m_calls;
    QLabel *m_caption = nullptr;
};

} // namespace

class TstHandler : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectDisconnectReplace();
    void receiverDeletedIsNeverCalled();
    void windowDestroyedWhileItsDataSetLivesOn_data();
    void windowDestroyedWhileItsDataSetLivesOn();
    void dataSetDestroyedBeforeItsWindow();
    void handlerMayReplaceItselfWhileRunning();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<DataSet> m_ds;
};

void TstHandler::init()
{
    m_db = std::make_unique<TestDatabase>(Backend::SQLite, false);
    m_conn = m_db->connect();
    pellor::test::createItemTable(*m_conn);
    for (const char *code : {"A1", "B2", "C3"})
        pellor::test::addItem(*m_conn, QLatin1String(code), QStringLiteral("x"));
    m_ds = std::make_unique<DataSet>(m_conn.get());
    m_ds->setSql(QStringLiteral("SELECT Id, Code, Name FROM Item ORDER BY Code"));
    m_ds->open();
}

void TstHandler::cleanup()
{
    m_ds.reset();
    m_conn.reset();
    m_db.reset();
}

void TstHandler::connectDisconnectReplace()
{
    QObject receiver;
    QStringList calls;
    QVERIFY(!m_ds->afterScroll);
    m_ds->afterScroll.connect(&receiver, [&](DataSet &) { calls << QStringLiteral("first"); });
    QVERIFY(bool(m_ds->afterScroll));
    m_ds->next();
    // One handler an event: a second connect replaces the first.
    m_ds->afterScroll.connect(&receiver, [&](DataSet &) { calls << QStringLiteral("second"); });
    m_ds->next();
    m_ds->afterScroll.disconnect();
    QVERIFY(!m_ds->afterScroll);
    m_ds->first();
    QCOMPARE(calls, QStringList({"first", "second"}));

    // The field handler and an exception thrown through it, as a refusing rule does.
    m_ds->onFieldChange.connect(&receiver, [](Field &f) {
        if (f.asString() == QLatin1String("no"))
            throw Abort();
    });
    m_ds->edit();
    QVERIFY_THROWS_EXCEPTION(Abort, m_ds->setValue(QStringLiteral("Name"), QStringLiteral("no")));
    m_ds->cancel();

    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             m_ds->afterScroll.connect(static_cast<QObject *>(nullptr), [](DataSet &) {}));
}

void TstHandler::receiverDeletedIsNeverCalled()
{
    int calls = 0;
    auto *receiver = new QObject;
    m_ds->afterScroll.connect(receiver, [&calls](DataSet &) { ++calls; });
    m_ds->beforeEdit.connect(receiver, [&calls](DataSet &) { ++calls; });
    m_ds->next();
    QCOMPARE(calls, 1);
    delete receiver;
    QVERIFY(!m_ds->afterScroll);
    QVERIFY(!m_ds->beforeEdit);
    m_ds->next();
    m_ds->edit();
    m_ds->cancel();
    QCOMPARE(calls, 1);
}

// The window goes while a dataset it hung handlers on lives on; its children and
// its base class still move and close that dataset after the window's own part is
// gone. With a dataset of its own among its children, that one goes with it.
void TstHandler::windowDestroyedWhileItsDataSetLivesOn_data()
{
    QTest::addColumn<bool>("ownDataSet");
    QTest::addColumn<bool>("closedByChild");
    QTest::newRow("closed by a child") << false << true;
    QTest::newRow("closed by the base class") << false << false;
    QTest::newRow("closed by a child, a dataset of its own") << true << true;
}

void TstHandler::windowDestroyedWhileItsDataSetLivesOn()
{
    QFETCH(bool, ownDataSet);
    QFETCH(bool, closedByChild);
    QStringList calls;
    auto *w = new Window(m_ds.get(), &calls, ownDataSet, closedByChild);
    m_ds->next();
    QCOMPARE(calls, QStringList({"询价单:afterScroll"}));
    calls.clear();
    delete w;
    QCOMPARE(calls, QStringList());
    QVERIFY(!m_ds->isActive());   // the child or the base class did close it
    QVERIFY(!m_ds->afterScroll);
    QVERIFY(!m_ds->beforeClose);
    m_ds->open();
    m_ds->next();
    QCOMPARE(calls, QStringList());
}

void TstHandler::dataSetDestroyedBeforeItsWindow()
{
    QStringList calls;
    Window w(m_ds.get(), &calls, true);
    delete w.Query1;   // the window's pointer to it is cleared by no one: the window must not use it
    w.Query1 = nullptr;
    m_ds.reset();      // the outside dataset goes first too
    QCOMPARE(calls, QStringList());
}

void TstHandler::handlerMayReplaceItselfWhileRunning()
{
    QObject receiver;
    QStringList calls;
    m_ds->afterScroll.connect(&receiver, [&](DataSet &ds) {
        calls << QStringLiteral("once");
        ds.afterScroll.connect(&receiver, [&](DataSet &) { calls << QStringLiteral("then"); });
    });
    m_ds->next();
    m_ds->next();
    QCOMPARE(calls, QStringList({"once", "then"}));
}

QTEST_MAIN(TstHandler)
#include "tst_handler.moc"
