// DataSet: states and the order of its events, cursor rules, field types, and the two
// lock modes with their conflicts, on both backends.
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Dialect.h"
#include "tests/platform/DbTestTables.h"
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pellor::db;
using pellor::test::Backend;
using pellor::test::TestDatabase;

namespace {

// Records every handler of a dataset by name, in order.
struct EventLog {
    QStringList events;
    void hook(DataSet &ds)
    {
        auto log = [this](const char *name) { return [this, name](DataSet &) { events << QLatin1String(name); }; };
        ds.beforePost.connect(&ds, log("beforePost"));
        ds.afterPost.connect(&ds, log("afterPost"));
        ds.onNewRecord.connect(&ds, log("newRecord"));
        ds.afterScroll.connect(&ds, log("afterScroll"));
        ds.beforeClose.connect(&ds, log("beforeClose"));
        ds.afterOpen.connect(&ds, log("afterOpen"));
        ds.beforeCancel.connect(&ds, log("beforeCancel"));
        ds.beforeDelete.connect(&ds, log("beforeDelete"));
        ds.afterDelete.connect(&ds, log("afterDelete"));
        ds.beforeEdit.connect(&ds, log("beforeEdit"));
        ds.beforeInsert.connect(&ds, log("beforeInsert"));
        ds.onStateChange.connect(&ds, [this](DataSet &d) {
            static const char *names[] = {"Inactive", "Browse", "Edit", "Insert"};
            events << QStringLiteral("state:%1").arg(QLatin1String(names[int(d.state())]));
        });
        ds.onFieldChange.connect(&ds, [this](Field &f) { events << QStringLiteral("field:%1").arg(f.name().toLower()); });
    }
    QStringList take()
    {
        QStringList e = events;
        events.clear();
        return e;
    }
};

struct Fixture {
    explicit Fixture(Backend b) : tdb(b, false), conn(tdb.connect())
    {
        pellor::test::createItemTable(*conn);
        pellor::test::addItem(*conn, QStringLiteral("A1"), QStringLiteral("first"), 1.5, 10);
        pellor::test::addItem(*conn, QStringLiteral("B2"), QStringLiteral("second"), 2, 20, false);
        pellor::test::addItem(*conn, QStringLiteral("C3"), QStringLiteral("third"), 3, 30);
    }
    std::unique_ptr<DataSet> items(LockType lock = LockType::Optimistic)
    {
        auto ds = std::make_unique<DataSet>(conn.get());
        ds->setSql(QStringLiteral("SELECT Id, Code, Name, Qty, Price, Active, Made FROM Item ORDER BY Code"));
        ds->setLockType(lock);
        ds->open();
        return ds;
    }
    int count(const QString &where = QStringLiteral("1=1"))
    {
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM Item WHERE ") + where).toInt();
    }
    TestDatabase tdb;
    std::unique_ptr<Connection> conn;
};

} // namespace

class TstDataSet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<DataSetState>(); }
    void eventOrder_data() { TestDatabase::addBackendColumn(); }
    void eventOrder();
    void abortAndFailuresLeaveStateAlone_data() { TestDatabase::addBackendColumn(); }
    void abortAndFailuresLeaveStateAlone();
    void cursorRules();
    void fieldsAndTypes_data() { TestDatabase::addBackendColumn(); }
    void fieldsAndTypes();
    void dateTextsAreOneSet_data();
    void dateTextsAreOneSet();
    void paramsAndReopen();
    void integerFieldsRefuseWhatTheyCannotHold_data() { TestDatabase::addBackendColumn(); }
    void integerFieldsRefuseWhatTheyCannotHold();
    void textsLongerThanTheirColumnAreRefused_data() { TestDatabase::addBackendColumn(); }
    void textsLongerThanTheirColumnAreRefused();
    void keptStatementServesEveryOpening_data() { TestDatabase::addBackendColumn(); }
    void keptStatementServesEveryOpening();
    void disableControlsHoldsViewSignals();
    void optimisticWritesAtOnce_data() { TestDatabase::addBackendColumn(); }
    void optimisticWritesAtOnce();
    void writesAfterReopen_data() { TestDatabase::addBackendColumn(); }
    void writesAfterReopen();
    void batchWriteAndCancel_data() { TestDatabase::addBackendColumn(); }
    void batchWriteAndCancel();
    void failedBatchIsRewrittenWhole_data() { TestDatabase::addBackendColumn(); }
    void failedBatchIsRewrittenWhole();
    void batchInCallersTransaction_data();
    void batchInCallersTransaction();
    void postInCallersTransaction_data();
    void postInCallersTransaction();
    void conflictWithSecondConnection_data();
    void conflictWithSecondConnection();
    void unchangedColumnsDoNotConflict_data() { TestDatabase::addBackendColumn(); }
    void unchangedColumnsDoNotConflict();
    void numbersAndNullsCompareExactly_data();
    void numbersAndNullsCompareExactly();
    void timesCompareAsTheyAreRead_data();
    void timesCompareAsTheyAreRead();
    void bookmarksAndLocate();
};

void TstDataSet::eventOrder()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    DataSet ds(fx.conn.get());
    EventLog log;
    log.hook(ds);
    ds.setSql(QStringLiteral("SELECT Id, Code, Name, Qty FROM Item ORDER BY Code"));
    ds.setUpdateTable(QStringLiteral("Item"));
    ds.setLockType(LockType::BatchOptimistic);

    ds.open();
    QCOMPARE(log.take(), QStringList({"state:Browse", "afterOpen", "afterScroll"}));
    ds.next();
    QCOMPARE(log.take(), QStringList({"afterScroll"}));

    ds.edit();
    QCOMPARE(log.take(), QStringList({"beforeEdit", "state:Edit"}));
    ds.edit();   // already editing: nothing
    ds.setValue(QStringLiteral("NAME"), QStringLiteral("changed"));
    QCOMPARE(log.take(), QStringList({"field:name"}));
    ds.post();
    QCOMPARE(log.take(), QStringList({"beforePost", "state:Browse", "afterPost"}));
    ds.post();   // not editing: nothing
    QVERIFY(log.take().isEmpty());

    // Defaults set while the record is new do not count as a change.
    ds.onNewRecord.connect(&ds, [&](DataSet &d) {
        log.events << QStringLiteral("newRecord");
        d.setValue(QStringLiteral("Code"), QStringLiteral("NEW"));
    });
    ds.append();
    QCOMPARE(log.take(), QStringList({"beforeInsert", "newRecord", "field:code", "state:Insert", "afterScroll"}));
    QCOMPARE(ds.state(), DataSetState::Insert);
    QVERIFY(!ds.isModified());
    QCOMPARE(ds.recNo(), 3);
    ds.cancel();
    QCOMPARE(log.take(), QStringList({"beforeCancel", "state:Browse", "afterScroll"}));
    QCOMPARE(ds.recordCount(), 3);

    // Moving off an edited record posts it first.
    ds.first();
    log.take();
    ds.edit();
    ds.setValue(QStringLiteral("Qty"), 7);
    QVERIFY(ds.isModified());
    log.take();
    ds.next();
    QCOMPARE(log.take(), QStringList({"beforePost", "state:Browse", "afterPost", "afterScroll"}));

    ds.insert();   // before the current (second) record
    QCOMPARE(ds.recNo(), 1);
    log.take();
    ds.remove();   // removing a new record is cancelling it
    QCOMPARE(log.take(), QStringList({"beforeCancel", "state:Browse", "afterScroll"}));

    ds.edit();
    log.take();
    ds.remove();
    QCOMPARE(log.take(), QStringList({"beforeDelete", "state:Browse", "afterDelete", "afterScroll"}));
    QCOMPARE(ds.recordCount(), 2);

    ds.close();
    QCOMPARE(log.take(), QStringList({"beforeClose", "state:Inactive"}));
    QVERIFY(!ds.isActive());
}

void TstDataSet::abortAndFailuresLeaveStateAlone()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    auto ds = fx.items();
    ds->edit();
    ds->setValue(QStringLiteral("Name"), QStringLiteral("not yet"));
    ds->beforePost.connect(ds.get(), [](DataSet &) { throw Abort(); });
    QVERIFY_THROWS_EXCEPTION(Abort, ds->post());
    QCOMPARE(ds->state(), DataSetState::Edit);
    QCOMPARE(ds->value(QStringLiteral("Name")).toString(), QStringLiteral("not yet"));
    QCOMPARE(fx.count(QStringLiteral("Name = 'not yet'")), 0);
    ds->beforePost.disconnect();

    // A write the database refuses keeps the record in edit with the typed values.
    ds->setValue(QStringLiteral("Code"), QVariant());   // NOT NULL
    QVERIFY_THROWS_EXCEPTION(DbError, ds->post());
    QCOMPARE(ds->state(), DataSetState::Edit);
    ds->cancel();
    QCOMPARE(ds->value(QStringLiteral("Code")).toString(), QStringLiteral("A1"));
    QCOMPARE(ds->value(QStringLiteral("Name")).toString(), QStringLiteral("first"));

    // Values are only set while editing, and only values of the field's kind.
    QVERIFY_THROWS_EXCEPTION(DbError, ds->setValue(QStringLiteral("Name"), QStringLiteral("x")));
    ds->edit();
    QVERIFY_THROWS_EXCEPTION(DbError, ds->setValue(QStringLiteral("Qty"), QStringLiteral("abc")));
    ds->setValue(QStringLiteral("Qty"), QStringLiteral("1,234.5"));
    QCOMPARE(ds->value(QStringLiteral("Qty")).toDouble(), 1234.5);
    ds->setValue(QStringLiteral("Qty"), QString());
    QVERIFY(ds->fieldByName(QStringLiteral("Qty"))->isNull());
    ds->cancel();

    // A failing statement leaves the dataset closed with the error listed.
    DataSet bad(fx.conn.get());
    bad.setSql(QStringLiteral("SELECT Nothing FROM Item"));
    try {
        bad.open();
        QFAIL("opened a broken statement");
    } catch (const DbError &e) {
        QVERIFY(!e.errors().isEmpty());
    }
    QVERIFY(!bad.isActive());
}

void TstDataSet::cursorRules()
{
    Fixture fx(Backend::SQLite);
    auto ds = fx.items();
    QVERIFY(ds->bof());
    QVERIFY(!ds->eof());
    QStringList seen;
    for (ds->first(); !ds->eof(); ds->next())
        seen << ds->value(QStringLiteral("Code")).toString();
    QCOMPARE(seen, QStringList({"A1", "B2", "C3"}));
    QCOMPARE(ds->recNo(), 2);   // next() on the last record does not move
    seen.clear();
    for (ds->last(); !ds->bof(); ds->prior())
        seen << ds->value(QStringLiteral("Code")).toString();
    QCOMPARE(seen, QStringList({"C3", "B2", "A1"}));
    ds->setRecNo(99);
    QCOMPARE(ds->recNo(), 2);

    DataSet empty(fx.conn.get());
    empty.setSql(QStringLiteral("SELECT * FROM Item WHERE 1 = 0"));
    empty.open();
    QVERIFY(empty.isEmpty() && empty.bof() && empty.eof());
    QCOMPARE(empty.recNo(), -1);
    QVERIFY(!empty.field(0)->value().isValid());
    QVERIFY_THROWS_EXCEPTION(DbError, empty.edit());
    QVERIFY_THROWS_EXCEPTION(DbError, empty.remove());
}

void TstDataSet::fieldsAndTypes()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    auto ds = fx.items();
    QCOMPARE(ds->fieldCount(), 7);
    QVERIFY(ds->findField(QStringLiteral("qTy")));
    QVERIFY(!ds->findField(QStringLiteral("Nothing")));
    QVERIFY_THROWS_EXCEPTION(DbError, ds->fieldByName(QStringLiteral("Nothing")));
    // SQLite hands out integers and texts for these; the declared types decide.
    QCOMPARE(ds->value(QStringLiteral("Qty")).typeId(), int(QMetaType::Double));
    QVERIFY(ds->fieldByName(QStringLiteral("Price"))->isNumeric());
    ds->next();
    QCOMPARE(ds->value(QStringLiteral("Price")).typeId(), int(QMetaType::Double));   // 20 stored as an integer
    QCOMPARE(ds->value(QStringLiteral("Active")).typeId(), int(QMetaType::Bool));
    QCOMPARE(ds->value(QStringLiteral("Active")).toBool(), false);
    QCOMPARE(ds->value(QStringLiteral("Made")).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
    QVERIFY(ds->fieldByName(QStringLiteral("Made"))->isDateTime());
    Field *qty = ds->fieldByName(QStringLiteral("Qty"));
    QCOMPARE(qty->asInt(), 2);
    QCOMPARE(ds->fieldByName(QStringLiteral("Active"))->asBool(), false);
    QCOMPARE(ds->fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("second"));

    // The same Field objects, with their settings, survive a reopen.
    qty->setDisplayFormat(QStringLiteral("0.00"));
    qty->setReadOnly(true);
    ds->close();
    ds->open();
    QCOMPARE(ds->fieldByName(QStringLiteral("QTY")), qty);
    QCOMPARE(qty->displayText(), QStringLiteral("1.50"));
    QVERIFY(qty->isReadOnly());
}

// A number typed into an integer field is rounded (halves away from zero); one the
// field cannot hold is refused, never wrapped round into another number.
// A date typed into a field and a date in a filter are read by the same rules: a
// text one refuses the other refuses too, and a time keeps its milliseconds typed,
// written and read again.
void TstDataSet::dateTextsAreOneSet_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");   // invalid: refused
    const QDate day(2023, 3, 1);   // the fixture's items were made in 2024
    struct Row {
        const char *name, *text;
        QDateTime expected;
    };
    const Row rows[] = {
        {"date", "2023-03-01", QDateTime(day, QTime(0, 0))},
        {"date with slashes", "2023/03/01", QDateTime(day, QTime(0, 0))},
        {"minutes", "2023-03-01 09:30", QDateTime(day, QTime(9, 30))},
        {"milliseconds", "2023-03-01 09:30:00.123", QDateTime(day, QTime(9, 30, 0, 123))},
        {"milliseconds after T", "2023-03-01T09:30:00.123", QDateTime(day, QTime(9, 30, 0, 123))},
        {"finer rounds", "2023-03-01 09:30:00.1235", QDateTime(day, QTime(9, 30, 0, 124))},
        {"zone not kept", "2023-03-01 09:30:00Z", QDateTime(day, QTime(9, 30))},
        {"dots", "2023.03.01", QDateTime()},
        {"day first", "01/03/2024", QDateTime()},
        {"mixed separators", "2023-03/01", QDateTime()},
        {"no month 13", "2023-13-01", QDateTime()},
        {"no hour 25", "2023-03-01 25:00", QDateTime()},
        {"words after", "2023-03-01 09:30 tomorrow", QDateTime()},
    };
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL}) {
        const char *n = b == Backend::SQLite ? "sqlite" : "postgresql";
        for (const Row &r : rows)
            QTest::addRow("%s %s", n, r.name) << b << QString::fromLatin1(r.text) << r.expected;
    }
}

void TstDataSet::dateTextsAreOneSet()
{
    QFETCH(Backend, backend);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    auto ds = fx.items();
    const QString made = QStringLiteral("Made");
    const QString filter = QStringLiteral("Made = #%1#").arg(text);
    ds->edit();
    bool typed = true;
    try {
        ds->setValue(made, text);
    } catch (const DbError &) {
        typed = false;
    }
    bool filtered = true;
    try {
        DataSet probe(fx.conn.get());
        probe.setFilter(filter);
    } catch (const FilterError &) {
        filtered = false;
    }
    QCOMPARE(typed, expected.isValid());
    QCOMPARE(filtered, expected.isValid());
    if (!expected.isValid())
        return;
    QCOMPARE(ds->value(made).toDateTime(), expected);
    ds->post();
    auto again = fx.items();
    again->setFilter(filter);
    again->setFiltered(true);
    QCOMPARE(again->recordCount(), 1);
    QCOMPARE(again->value(QStringLiteral("Code")).toString(), QStringLiteral("A1"));
    QCOMPARE(again->value(made).toDateTime(), expected);
}

void TstDataSet::integerFieldsRefuseWhatTheyCannotHold()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    TestDatabase tdb(backend, false);
    auto conn = tdb.connect();
    conn->execute(QStringLiteral("CREATE TABLE Num (Id %1, N int, Big bigint)")
                      .arg(pellor::db::Dialect::identityColumn(conn->provider())));
    conn->execute(QStringLiteral("INSERT INTO Num (N, Big) VALUES (1, 1)"));
    DataSet ds(conn.get());
    ds.setSql(QStringLiteral("SELECT Id, N, Big FROM Num"));
    ds.open();
    ds.edit();
    for (const char *name : {"N", "Big"}) {
        const QString f = QString::fromLatin1(name);
        ds.setValue(f, QStringLiteral("2.5"));
        QCOMPARE(ds.value(f).toLongLong(), 3);
        ds.setValue(f, -2.5);
        QCOMPARE(ds.value(f).toLongLong(), -3);
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(f, 1e19));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(f, QStringLiteral("-1e19")));
        QCOMPARE(ds.value(f).toLongLong(), -3);   // a refused value changes nothing
    }
    // An int column holds no more than 2147483647 where the server says int.
    const bool narrow = ds.fieldByName(QStringLiteral("N"))->type().id() == QMetaType::Int;
    if (narrow) {
        ds.setValue(QStringLiteral("N"), 2147483647.0);
        QCOMPARE(ds.value(QStringLiteral("N")).toLongLong(), 2147483647);
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(QStringLiteral("N"), QStringLiteral("3000000000")));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(QStringLiteral("N"), -2147483649.0));
    }
    ds.setValue(QStringLiteral("Big"), QStringLiteral("3000000000"));
    ds.post();
    QCOMPARE(conn->scalar(QStringLiteral("SELECT Big FROM Num")).toLongLong(), 3000000000LL);
}

// A text column's declared length holds on both backends, counted in characters
// (a character beyond the basic plane is one); a computed text has no length.
void TstDataSet::textsLongerThanTheirColumnAreRefused()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    auto ds = std::make_unique<DataSet>(fx.conn.get());
    ds->setSql(QStringLiteral("SELECT Id, Code, Name, Code || Name AS Both FROM Item ORDER BY Code"));
    ds->open();
    QCOMPARE(ds->fieldByName(QStringLiteral("Code"))->size(), 20);
    QCOMPARE(ds->fieldByName(QStringLiteral("Name"))->size(), 50);
    QCOMPARE(ds->fieldByName(QStringLiteral("Both"))->size(), -1);
    ds->edit();
    QVERIFY_THROWS_EXCEPTION(DbError, ds->setValue(QStringLiteral("Code"), QString(21, QLatin1Char('x'))));
    QCOMPARE(ds->value(QStringLiteral("Code")).toString(), QStringLiteral("A1"));
    const QString faces = QString::fromUcs4(std::u32string(20, U'\U0001F600').c_str(), 20);   // 40 UTF-16 units
    ds->setValue(QStringLiteral("Code"), faces);
    ds->setValue(QStringLiteral("Both"), QString(100, QLatin1Char('b')));
    ds->post();
    QCOMPARE(fx.conn->scalar(QStringLiteral("SELECT Code FROM Item WHERE Id = :id"),
                             {{QStringLiteral("id"), ds->value(QStringLiteral("Id"))}}).toString(), faces);
}

void TstDataSet::paramsAndReopen()
{
    Fixture fx(Backend::SQLite);
    DataSet ds(fx.conn.get());
    ds.setSql(QStringLiteral("SELECT Code FROM Item WHERE Qty >= :MinQty AND Code <> :skip ORDER BY Code"));
    QCOMPARE(ds.paramNames(), QStringList({"minqty", "skip"}));
    ds.setParam(QStringLiteral("minqty"), 2);
    ds.setParam(QStringLiteral(":SKIP"), QStringLiteral("C3"));
    ds.open();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.value(QStringLiteral("code")).toString(), QStringLiteral("B2"));
    ds.setParam(QStringLiteral("MinQty"), 0);
    ds.refresh();
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.value(QStringLiteral("code")).toString(), QStringLiteral("B2"));   // stays on its record
}

// A statement stays prepared on the connection between openings: datasets of the
// same text each read their own rows with their own parameters, a reopening sees
// rows written meanwhile, and a failed opening leaves nothing stale behind.
void TstDataSet::keptStatementServesEveryOpening()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    const QString sql = QStringLiteral("SELECT Code, Qty FROM Item WHERE Qty >= :MinQty ORDER BY Code");
    DataSet a(fx.conn.get()), b(fx.conn.get());
    for (DataSet *ds : {&a, &b})
        ds->setSql(sql);
    a.setParam(QStringLiteral("MinQty"), 3);
    b.setParam(QStringLiteral("MinQty"), 0);
    a.open();
    b.open();
    QCOMPARE(a.recordCount(), 1);
    QCOMPARE(b.recordCount(), 3);
    QCOMPARE(a.value(QStringLiteral("Code")).toString(), QStringLiteral("C3"));

    pellor::test::addItem(*fx.conn, QStringLiteral("D4"), QStringLiteral("fourth"), 4);
    a.close();
    a.open();
    QCOMPARE(a.recordCount(), 2);
    QCOMPARE(b.recordCount(), 3);   // the other dataset keeps what it read

    // The table goes: the opening fails with a clear error and the dataset stays closed.
    a.close();
    fx.conn->execute(QStringLiteral("DROP TABLE Item"));
    QVERIFY_THROWS_EXCEPTION(DbError, a.open());
    QVERIFY(!a.isActive());
    // Made again with another column order: the next opening reads it right.
    fx.conn->execute(QStringLiteral("CREATE TABLE Item (Qty float, Code varchar(20))"));
    fx.conn->execute(QStringLiteral("INSERT INTO Item (Qty, Code) VALUES (7, 'Z9')"));
    a.open();
    QCOMPARE(a.recordCount(), 1);
    QCOMPARE(a.value(QStringLiteral("Code")).toString(), QStringLiteral("Z9"));
    QCOMPARE(a.value(QStringLiteral("Qty")).toDouble(), 7.0);
}

void TstDataSet::disableControlsHoldsViewSignals()
{
    Fixture fx(Backend::SQLite);
    auto ds = fx.items(LockType::BatchOptimistic);
    QSignalSpy reset(ds.get(), &DataSet::layoutReset);
    QSignalSpy changed(ds.get(), &DataSet::rowChanged);
    QSignalSpy inserted(ds.get(), &DataSet::rowInserted);
    QSignalSpy all(ds.get(), &DataSet::allRowsChanged);
    QSignalSpy moved(ds.get(), &DataSet::currentChanged);
    int scrolls = 0;
    ds->afterScroll.connect(ds.get(), [&](DataSet &) { ++scrolls; });

    ds->disableControls();
    ds->disableControls();   // nested
    for (ds->first(); !ds->eof(); ds->next()) {
        ds->edit();
        ds->setValue(QStringLiteral("Qty"), 0);
        ds->post();
    }
    ds->enableControls();
    QCOMPARE(changed.size() + all.size() + moved.size(), 0);
    QVERIFY(scrolls > 0);   // handlers still run
    ds->enableControls();
    QCOMPARE(all.size(), 1);   // values only: one "everything changed"
    QCOMPARE(reset.size(), 0);
    QCOMPARE(moved.size(), 1);

    ds->disableControls();
    ds->append();
    ds->setValue(QStringLiteral("Code"), QStringLiteral("Z"));
    ds->post();
    QCOMPARE(inserted.size(), 0);
    ds->enableControls();
    QCOMPARE(reset.size(), 1);   // rows came and went: views start over

    // A listener that holds and releases the views while being told of a reset
    // (work put off until the end of a batch) does not swallow the rest of the news.
    const int movedBefore = int(moved.size());
    const auto nested = connect(ds.get(), &DataSet::layoutReset, ds.get(), [&] {
        ds->disableControls();
        ds->enableControls();
    });
    ds->disableControls();
    ds->append();
    ds->setValue(QStringLiteral("Code"), QStringLiteral("Y"));
    ds->post();
    ds->enableControls();
    disconnect(nested);
    QCOMPARE(reset.size(), 2);
    QCOMPARE(int(moved.size()), movedBefore + 1);
}

void TstDataSet::optimisticWritesAtOnce()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    auto ds = fx.items();
    ds->append();
    ds->setValue(QStringLiteral("Code"), QStringLiteral("D4"));
    ds->setValue(QStringLiteral("Qty"), 4.25);
    ds->setValue(QStringLiteral("Made"), QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    QVERIFY(ds->fieldByName(QStringLiteral("Id"))->isNull());
    ds->post();
    // The identity the database gave is read back into the record.
    const qint64 id = ds->value(QStringLiteral("Id")).toLongLong();
    QVERIFY(id > 3);
    QCOMPARE(fx.conn->scalar(QStringLiteral("SELECT Code FROM Item WHERE Id = :id"), {{QStringLiteral("id"), id}}).toString(),
             QStringLiteral("D4"));
    QVERIFY(!ds->hasPendingUpdates());

    ds->edit();
    ds->setValue(QStringLiteral("Name"), QStringLiteral("fourth"));
    ds->post();
    QCOMPARE(fx.count(QStringLiteral("Name = 'fourth'")), 1);
    // The time written compares equal when the row is changed again.
    ds->edit();
    ds->setValue(QStringLiteral("Made"), QDateTime(QDate(2025, 2, 2), QTime(0, 0)));
    ds->post();
    ds->remove();
    QCOMPARE(fx.count(), 3);
    QCOMPARE(ds->recordCount(), 3);
}

// The writes a dataset prepared belong to the connection's database handle: after
// the connection is closed and opened again (a reconnect) they are made afresh.
void TstDataSet::writesAfterReopen()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    auto ds = fx.items();
    auto batch = fx.items(LockType::BatchOptimistic);
    auto save = [&](const QString &name) {
        ds->edit();
        ds->setValue(QStringLiteral("Name"), name);
        ds->post();
        ds->append();
        ds->setValue(QStringLiteral("Code"), name);
        ds->post();
        batch->last();
        batch->edit();
        batch->setValue(QStringLiteral("Name"), name);
        batch->updateBatch();
    };
    save(QStringLiteral("before"));
    for (int round = 0; round < 2; ++round) {
        fx.conn->close();
        fx.conn->open();
        const QString name = QStringLiteral("after %1").arg(round);
        save(name);
        QCOMPARE(fx.count(QStringLiteral("Name = '%1'").arg(name)), 2);
        QCOMPARE(fx.count(QStringLiteral("Code = '%1'").arg(name)), 1);
    }
    ds->first();
    ds->remove();
    QCOMPARE(fx.count(), 5);
}

void TstDataSet::batchWriteAndCancel()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    auto ds = fx.items(LockType::BatchOptimistic);

    ds->edit();   // A1
    ds->setValue(QStringLiteral("Name"), QStringLiteral("edited"));
    ds->next();   // B2: posted into the client only
    ds->remove();
    ds->append();
    ds->setValue(QStringLiteral("Code"), QStringLiteral("N1"));
    ds->post();
    ds->append();
    ds->setValue(QStringLiteral("Code"), QStringLiteral("N2"));
    ds->post();
    QVERIFY(ds->hasPendingUpdates());
    QCOMPARE(ds->recordCount(), 4);
    QCOMPARE(ds->recordStatus(0), DataSet::RecordStatus::Modified);
    QCOMPARE(ds->recordStatus(3), DataSet::RecordStatus::Inserted);
    QCOMPARE(fx.count(), 3);   // nothing written yet
    QCOMPARE(fx.count(QStringLiteral("Name = 'edited'")), 0);

    // cancelBatch: everything as read.
    ds->cancelBatch();
    QVERIFY(!ds->hasPendingUpdates());
    QCOMPARE(ds->recordCount(), 3);
    QStringList codes;
    for (ds->first(); !ds->eof(); ds->next())
        codes << ds->value(QStringLiteral("Code")).toString() + QLatin1Char('/') + ds->value(QStringLiteral("Name")).toString();
    QCOMPARE(codes, QStringList({"A1/first", "B2/second", "C3/third"}));

    // The same changes again, written this time.
    ds->first();
    ds->edit();
    ds->setValue(QStringLiteral("Name"), QStringLiteral("edited"));
    ds->next();
    ds->remove();
    ds->append();
    ds->setValue(QStringLiteral("Code"), QStringLiteral("N1"));
    ds->post();
    ds->updateBatch();
    QVERIFY(!ds->hasPendingUpdates());
    QVERIFY(!fx.conn->inTransaction());
    QCOMPARE(fx.count(), 3);
    QCOMPARE(fx.count(QStringLiteral("Name = 'edited'")), 1);
    QCOMPARE(fx.count(QStringLiteral("Code = 'B2'")), 0);
    QVERIFY(ds->locate({QStringLiteral("Code")}, {QStringLiteral("N1")}));
    QVERIFY(ds->value(QStringLiteral("Id")).toLongLong() > 3);

    // Inside the caller's transaction the batch is the caller's to commit or roll back.
    ds->edit();
    ds->setValue(QStringLiteral("Name"), QStringLiteral("in txn"));
    ds->post();
    fx.conn->beginTrans();
    ds->updateBatch();
    QVERIFY(fx.conn->inTransaction());
    fx.conn->rollbackTrans();
    QCOMPARE(fx.count(QStringLiteral("Name = 'in txn'")), 0);
}

void TstDataSet::failedBatchIsRewrittenWhole()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    fx.conn->execute(QStringLiteral("CREATE UNIQUE INDEX ixItemCode ON Item (Code)"));
    auto ds = fx.items(LockType::BatchOptimistic);
    ds->append();
    ds->setValue(QStringLiteral("Code"), QStringLiteral("OK1"));
    ds->post();
    ds->append();
    ds->setValue(QStringLiteral("Code"), QStringLiteral("A1"));   // duplicate: the batch fails
    ds->post();
    QVERIFY_THROWS_EXCEPTION(DbError, ds->updateBatch());
    QCOMPARE(fx.count(), 3);   // the first insert was rolled back with the rest
    QVERIFY(ds->hasPendingUpdates());
    QVERIFY(ds->fieldByName(QStringLiteral("Id"))->isNull());
    // Fix the record and retry: both inserts are written.
    ds->edit();
    ds->setValue(QStringLiteral("Code"), QStringLiteral("OK2"));
    ds->post();
    ds->updateBatch();
    QCOMPARE(fx.count(), 5);
    QCOMPARE(fx.count(QStringLiteral("Code IN ('OK1', 'OK2')")), 2);
}

// A batch written inside the caller's transaction counts as written only when that
// transaction commits: rolled back (a failed COMMIT, a later write of the same save
// failing), the inserts, changes and deletes are pending again as before and the
// next updateBatch writes them all.
void TstDataSet::batchInCallersTransaction_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("commits");
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL}) {
        const QByteArray name = TestDatabase::backendName(b).toLatin1();
        QTest::newRow(name + " rolled back") << b << false;
        QTest::newRow(name + " committed") << b << true;
    }
}

void TstDataSet::batchInCallersTransaction()
{
    QFETCH(Backend, backend);
    QFETCH(bool, commits);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    auto ds = fx.items(LockType::BatchOptimistic);
    ds->append();
    ds->setValue(QStringLiteral("Code"), QStringLiteral("N1"));
    ds->post();
    QVERIFY(ds->locate({QStringLiteral("Code")}, {QStringLiteral("A1")}));
    ds->edit();
    ds->setValue(QStringLiteral("Name"), QStringLiteral("changed"));
    ds->post();
    QVERIFY(ds->locate({QStringLiteral("Code")}, {QStringLiteral("B2")}));
    ds->remove();

    fx.conn->beginTrans();
    ds->updateBatch();
    QVERIFY(!ds->hasPendingUpdates());
    QVERIFY(ds->locate({QStringLiteral("Code")}, {QStringLiteral("N1")}));
    QVERIFY(!ds->fieldByName(QStringLiteral("Id"))->isNull());
    if (commits) {
        fx.conn->commitTrans();
        QVERIFY(!ds->hasPendingUpdates());
        QCOMPARE(fx.count(), 3);
        QCOMPARE(fx.count(QStringLiteral("Name = 'changed'")), 1);
        return;
    }
    fx.conn->rollbackTrans();
    QCOMPARE(fx.count(), 3);
    QCOMPARE(fx.count(QStringLiteral("Code = 'N1' OR Name = 'changed'")), 0);
    // Pending again as before the batch, the new record without its key.
    QVERIFY(ds->hasPendingUpdates());
    QCOMPARE(ds->recordCount(), 3);
    QVERIFY(ds->locate({QStringLiteral("Code")}, {QStringLiteral("N1")}));
    QVERIFY(ds->fieldByName(QStringLiteral("Id"))->isNull());
    QCOMPARE(ds->recordStatus(ds->recNo()), DataSet::RecordStatus::Inserted);
    QVERIFY(ds->locate({QStringLiteral("Code")}, {QStringLiteral("A1")}));
    QCOMPARE(ds->recordStatus(ds->recNo()), DataSet::RecordStatus::Modified);
    QCOMPARE(ds->fieldByName(QStringLiteral("Name"))->oldValue().toString(), QStringLiteral("first"));

    // Saved again, in a transaction that commits: everything is written once.
    fx.conn->beginTrans();
    ds->updateBatch();
    fx.conn->commitTrans();
    QVERIFY(!ds->hasPendingUpdates());
    QCOMPARE(fx.count(), 3);
    QCOMPARE(fx.count(QStringLiteral("Code = 'N1'")), 1);
    QCOMPARE(fx.count(QStringLiteral("Code = 'B2'")), 0);
    QCOMPARE(fx.count(QStringLiteral("Name = 'changed'")), 1);
    // A rollback of a later transaction takes nothing back any more.
    fx.conn->beginTrans();
    fx.conn->rollbackTrans();
    QVERIFY(!ds->hasPendingUpdates());
}

// An optimistic post inside the caller's transaction (a header saved with its lines)
// is written only if that transaction commits: rolled back, the record again holds
// the values it was read with (a new record no identity), so the next post finds the
// row as it was read and writes the change again, neither a false conflict nor a lost
// change.
void TstDataSet::postInCallersTransaction_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("commits");
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL}) {
        const QByteArray name = TestDatabase::backendName(b).toLatin1();
        QTest::newRow(name + " rolled back") << b << false;
        QTest::newRow(name + " committed") << b << true;
    }
}

void TstDataSet::postInCallersTransaction()
{
    QFETCH(Backend, backend);
    QFETCH(bool, commits);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    auto ds = fx.items();
    const QString name = QStringLiteral("Name");
    auto end = [&] {
        if (commits)
            fx.conn->commitTrans();
        else
            fx.conn->rollbackTrans();
    };

    // A change to a row read before.
    fx.conn->beginTrans();
    ds->edit();   // A1
    ds->setValue(name, QStringLiteral("changed"));
    ds->post();
    QCOMPARE(fx.count(QStringLiteral("Name = 'changed'")), 1);
    end();
    QCOMPARE(fx.count(QStringLiteral("Name = 'changed'")), commits ? 1 : 0);
    QCOMPARE(ds->value(name).toString(), QStringLiteral("changed"));
    QCOMPARE(ds->fieldByName(name)->oldValue().toString(), commits ? QStringLiteral("changed") : QStringLiteral("first"));
    // Saved again with one more change: the row is found as it was read.
    ds->edit();
    ds->setValue(QStringLiteral("Qty"), 7);
    ds->post();
    QCOMPARE(fx.count(QStringLiteral("Name = 'changed' AND Qty = 7")), 1);
    QVERIFY(!ds->hasPendingUpdates());

    // A new record.
    fx.conn->beginTrans();
    ds->append();
    ds->setValue(QStringLiteral("Code"), QStringLiteral("N1"));
    ds->post();
    QVERIFY(!ds->fieldByName(QStringLiteral("Id"))->isNull());
    end();
    QCOMPARE(fx.count(QStringLiteral("Code = 'N1'")), commits ? 1 : 0);
    QCOMPARE(ds->fieldByName(QStringLiteral("Id"))->isNull(), !commits);
    QCOMPARE(ds->recordStatus(ds->recNo()),
             commits ? DataSet::RecordStatus::Unchanged : DataSet::RecordStatus::Inserted);
    ds->edit();
    ds->setValue(name, QStringLiteral("new"));
    ds->post();
    QCOMPARE(fx.count(QStringLiteral("Code = 'N1' AND Name = 'new'")), 1);
    QVERIFY(!ds->fieldByName(QStringLiteral("Id"))->isNull());

    // A deleted record comes back with a rollback and is deleted by the next try.
    QVERIFY(ds->locate({QStringLiteral("Code")}, {QStringLiteral("B2")}));
    fx.conn->beginTrans();
    ds->remove();
    end();
    QCOMPARE(fx.count(QStringLiteral("Code = 'B2'")), commits ? 0 : 1);
    QCOMPARE(ds->locate({QStringLiteral("Code")}, {QStringLiteral("B2")}), !commits);
    if (!commits) {
        ds->remove();
        QCOMPARE(fx.count(QStringLiteral("Code = 'B2'")), 0);
    }
    QCOMPARE(ds->recordCount(), 3);
    QVERIFY(!ds->hasPendingUpdates());
    // A later transaction takes nothing back.
    fx.conn->beginTrans();
    fx.conn->rollbackTrans();
    QCOMPARE(fx.count(), 3);
    QVERIFY(!ds->hasPendingUpdates());
}

void TstDataSet::conflictWithSecondConnection_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("otherChange");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("deleteMine");
    const QString changed = QStringLiteral("UPDATE Item SET Name = 'theirs' WHERE Code = 'A1'");
    const QString deleted = QStringLiteral("DELETE FROM Item WHERE Code = 'A1'");
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL}) {
        const char *n = b == Backend::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s changed, optimistic", n) << b << changed << false << false;
        QTest::addRow("%s deleted, optimistic", n) << b << deleted << false << false;
        QTest::addRow("%s changed, batch", n) << b << changed << true << false;
        QTest::addRow("%s deleted, batch", n) << b << deleted << true << false;
        QTest::addRow("%s deleted, my delete", n) << b << deleted << true << true;
        QTest::addRow("%s changed, my delete", n) << b << changed << true << true;
        QTest::addRow("%s changed, my optimistic delete", n) << b << changed << false << true;
    }
}

void TstDataSet::conflictWithSecondConnection()
{
    QFETCH(Backend, backend);
    QFETCH(QString, otherChange);
    QFETCH(bool, batch);
    QFETCH(bool, deleteMine);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    auto ds = fx.items(batch ? LockType::BatchOptimistic : LockType::Optimistic);
    QCOMPARE(ds->value(QStringLiteral("Code")).toString(), QStringLiteral("A1"));

    auto other = fx.tdb.connect();
    QCOMPARE(other->execute(otherChange), 1);

    try {
        if (deleteMine) {
            ds->remove();
        } else {
            ds->edit();
            ds->setValue(QStringLiteral("Name"), QStringLiteral("mine"));
            ds->post();
        }
        if (batch)
            ds->updateBatch();
        QFAIL("the other connection's change was overwritten");
    } catch (const ConflictError &e) {
        QVERIFY(!e.errors().isEmpty());
    }
    QCOMPARE(fx.count(QStringLiteral("Name = 'mine'")), 0);
    if (otherChange.startsWith(QLatin1String("UPDATE")))
        QCOMPARE(fx.count(QStringLiteral("Name = 'theirs'")), 1);
    QVERIFY(!fx.conn->inTransaction());
    if (batch)
        QVERIFY(ds->hasPendingUpdates());   // kept for the user to decide
    else if (deleteMine)
        QCOMPARE(ds->recordCount(), 3);     // the record stays
    else
        QCOMPARE(ds->state(), DataSetState::Edit);
    if (deleteMine && otherChange.startsWith(QLatin1String("UPDATE")))
        QCOMPARE(fx.count(), 3);            // their row stays
}

void TstDataSet::unchangedColumnsDoNotConflict()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    auto ds = fx.items();
    // Someone changed a column this workstation does not touch: no conflict.
    auto other = fx.tdb.connect();
    other->execute(QStringLiteral("UPDATE Item SET Qty = 99 WHERE Code = 'A1'"));
    ds->edit();
    ds->setValue(QStringLiteral("Name"), QStringLiteral("mine"));
    ds->post();
    QCOMPARE(fx.count(QStringLiteral("Name = 'mine' AND Qty = 99")), 1);
    // Floats, times and nulls read back compare equal to what is stored.
    fx.conn->execute(QStringLiteral("UPDATE Item SET Qty = 0.1 + 0.2, Name = NULL WHERE Code = 'B2'"));
    ds->refresh();
    QVERIFY(ds->locate({QStringLiteral("code")}, {QStringLiteral("b2")}, true));
    ds->edit();
    ds->setValue(QStringLiteral("Qty"), 5);
    ds->setValue(QStringLiteral("Name"), QStringLiteral("was null"));
    ds->setValue(QStringLiteral("Made"), QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
    ds->post();
    QCOMPARE(fx.count(QStringLiteral("Name = 'was null' AND Qty = 5")), 1);
}

// Another workstation's change is found however small: a decimal by its decimal
// value (never as a float within a tolerance), a float by the very number read, a
// null against a value either way. An unchanged value is never taken for a change.
// Updates compare the columns they change; a delete compares the whole row.
void TstDataSet::numbersAndNullsCompareExactly_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");   // SQL literal written before the read
    QTest::addColumn<QString>("theirs");   // SQL literal another workstation writes after it; empty: none
    QTest::addColumn<QVariant>("mine");
    struct Row {
        const char *name, *column, *stored, *theirs;
        QVariant mine;
    };
    const Row rows[] = {
        {"decimal 100 to 100.00000001", "Dec8", "100", "100.00000001", 5},
        {"decimal 100 unchanged", "Dec8", "100", "", 5},
        {"decimal 0.1 unchanged", "Dec8", "0.1", "", 5},
        {"decimal 1,000,000.0001 to .0002", "Dec4", "1000000.0001", "1000000.0002", 5},
        {"decimal 1,000,000.0001 unchanged", "Dec4", "1000000.0001", "", 5},
        {"decimal 99,999,999,999.9999 unchanged", "Dec4", "99999999999.9999", "", 5},
        {"decimal null to 0", "Dec4", "NULL", "0", 5},
        {"decimal 0 to null", "Dec4", "0", "NULL", 5},
        {"float 0.30000000000000004 to 0.3", "Flt", "0.30000000000000004", "0.3", 5},
        {"float 0.30000000000000004 unchanged", "Flt", "0.30000000000000004", "", 5},
        {"float 1e-300 unchanged", "Flt", "1e-300", "", 5},
        {"float 1e15 to 1e15 + 0.125", "Flt", "1e15", "1000000000000000.125", 5},
        {"text null to a value", "Name", "NULL", "'theirs'", QStringLiteral("mine")},
        {"text a value to null", "Name", "'first'", "NULL", QStringLiteral("mine")},
        {"text null unchanged", "Name", "NULL", "", QStringLiteral("mine")},
    };
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL}) {
        const char *n = b == Backend::SQLite ? "sqlite" : "postgresql";
        for (const Row &r : rows)
            QTest::addRow("%s %s", n, r.name) << b << QString::fromLatin1(r.column) << QString::fromLatin1(r.stored)
                                              << QString::fromLatin1(r.theirs) << r.mine;
    }
}

void TstDataSet::numbersAndNullsCompareExactly()
{
    QFETCH(Backend, backend);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, theirs);
    QFETCH(QVariant, mine);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    TestDatabase tdb(backend, false);
    auto conn = tdb.connect();
    const bool pg = backend == Backend::PostgreSQL;
    conn->execute(QStringLiteral("CREATE TABLE Amount (Id %1, Code varchar(20), Dec8 decimal(20,8), "
                                 "Dec4 decimal(18,4), Flt %2, Name varchar(50))")
                      .arg(Dialect::identityColumn(conn->provider()), pg ? QStringLiteral("double precision") : QStringLiteral("float")));
    for (const char *code : {"upd", "batch", "del"})
        conn->execute(QStringLiteral("INSERT INTO Amount (Code, %1) VALUES ('%2', %3)").arg(column, QLatin1String(code), stored));
    auto open = [&](LockType lock) {
        auto ds = std::make_unique<DataSet>(conn.get());
        ds->setSql(QStringLiteral("SELECT Id, Code, Dec8, Dec4, Flt, Name FROM Amount ORDER BY Id"));
        ds->setLockType(lock);
        ds->open();
        return ds;
    };
    auto optimistic = open(LockType::Optimistic);
    auto batch = open(LockType::BatchOptimistic);
    auto deleting = open(LockType::BatchOptimistic);
    if (!theirs.isEmpty()) {
        auto other = tdb.connect();
        QCOMPARE(other->execute(QStringLiteral("UPDATE Amount SET %1 = %2").arg(column, theirs)), 3);
    }
    const bool conflict = !theirs.isEmpty();
    auto save = [&](const std::function<void()> &fn) {
        try {
            fn();
        } catch (const ConflictError &) {
            return true;
        }
        return false;
    };
    const bool updated = save([&] {
        optimistic->edit();
        optimistic->setValue(column, mine);
        optimistic->post();
    });
    QCOMPARE(updated, conflict);
    const bool batchUpdated = save([&] {
        batch->setRecNo(1);
        batch->edit();
        batch->setValue(column, mine);
        batch->updateBatch();
    });
    QCOMPARE(batchUpdated, conflict);
    QCOMPARE(batch->hasPendingUpdates(), conflict);
    const bool deleted = save([&] {
        deleting->setRecNo(2);
        deleting->remove();
        deleting->updateBatch();
    });
    QCOMPARE(deleted, conflict);
    QCOMPARE(deleting->hasPendingUpdates(), conflict);
    QCOMPARE(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM Amount")).toInt(), conflict ? 3 : 2);
}

// A time another program stored finer than the client reads it (the server keeps
// microseconds, a text may have more digits) is still the time that was read: changing
// it is no conflict, and the row can be saved. A time someone else changed is.
void TstDataSet::timesCompareAsTheyAreRead_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("stored");   // written by another program before the read
    QTest::addColumn<QString>("theirs");   // written by another user after the read, or none
    QTest::addColumn<bool>("batch");
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL}) {
        const char *n = b == Backend::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s microseconds", n) << b << "2024-03-01 09:30:00.123456" << QString() << false;
        QTest::addRow("%s microseconds, batch", n) << b << "2024-03-01 09:30:00.123756" << QString() << true;
        QTest::addRow("%s read as the next second", n) << b << "2024-03-01 09:30:59.9996" << QString() << false;
        QTest::addRow("%s spelled with T", n) << b << "2024-03-01T09:30:00.5" << QString() << false;
        QTest::addRow("%s changed by a second", n) << b << "2024-03-01 09:30:00.123456"
                                                   << "2024-03-01 09:30:01.123456" << false;
        QTest::addRow("%s changed by 5 ms, batch", n) << b << "2024-03-01 09:30:00.120"
                                                      << "2024-03-01 09:30:00.125" << true;
    }
}

void TstDataSet::timesCompareAsTheyAreRead()
{
    QFETCH(Backend, backend);
    QFETCH(QString, stored);
    QFETCH(QString, theirs);
    QFETCH(bool, batch);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    const QString setMade = QStringLiteral("UPDATE Item SET Made = :m WHERE Code = 'A1'");
    QCOMPARE(fx.conn->execute(setMade, {{QStringLiteral("m"), stored}}), 1);
    auto ds = fx.items(batch ? LockType::BatchOptimistic : LockType::Optimistic);
    QCOMPARE(ds->value(QStringLiteral("Code")).toString(), QStringLiteral("A1"));
    if (!theirs.isEmpty()) {
        auto other = fx.tdb.connect();
        QCOMPARE(other->execute(setMade, {{QStringLiteral("m"), theirs}}), 1);
    }
    const QDateTime mine(QDate(2030, 5, 6), QTime(7, 8, 9));
    ds->edit();
    ds->setValue(QStringLiteral("Made"), mine);
    bool conflict = false;
    try {
        ds->post();
        if (batch)
            ds->updateBatch();
    } catch (const ConflictError &) {
        conflict = true;
    }
    QCOMPARE(conflict, !theirs.isEmpty());
    const int saved = fx.conn->scalar(QStringLiteral("SELECT COUNT(*) FROM Item WHERE Made = :m"),
                                      {{QStringLiteral("m"), mine}}).toInt();
    QCOMPARE(saved, conflict ? 0 : 1);
}

void TstDataSet::bookmarksAndLocate()
{
    Fixture fx(Backend::SQLite);
    auto ds = fx.items(LockType::BatchOptimistic);
    ds->setRecNo(1);
    const DataSet::Bookmark b = ds->bookmark();
    ds->first();
    ds->insert();   // records shift; the bookmark still finds B2
    ds->setValue(QStringLiteral("Code"), QStringLiteral("X"));
    ds->post();
    QVERIFY(ds->gotoBookmark(b));
    QCOMPARE(ds->value(QStringLiteral("Code")).toString(), QStringLiteral("B2"));
    ds->remove();
    QVERIFY(!ds->bookmarkValid(b));
    QVERIFY(!ds->gotoBookmark(b));

    ds->first();
    QVERIFY(!ds->locate({QStringLiteral("Code")}, {QStringLiteral("c3")}));   // exact by default
    QCOMPARE(ds->recNo(), 0);                                                 // stays
    QVERIFY(ds->locate({QStringLiteral("Code")}, {QStringLiteral("c3")}, true));
    QVERIFY(ds->locate({QStringLiteral("Code"), QStringLiteral("Qty")}, {QStringLiteral("A1"), 1.5}));
    QVERIFY(ds->locate({QStringLiteral("Id")}, {QVariant()}));   // the new record's null key
    QCOMPARE(ds->value(QStringLiteral("Code")).toString(), QStringLiteral("X"));
    QVERIFY_THROWS_EXCEPTION(DbError, ds->locate({QStringLiteral("Nothing")}, {1}));
}

QTEST_GUILESS_MAIN(TstDataSet)
#include "tst_dataset.moc"
