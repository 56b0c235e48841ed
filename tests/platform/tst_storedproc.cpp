// Stored procedures: the catalogue, parameter directions, out values and transactions.
#include "platform/db/Connection.h"
#include "platform/db/StoredProc.h"
#include "tests/platform/DbTestTables.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

using namespace pellor::db;
using pellor::test::Backend;
using pellor::test::TestDatabase;

namespace {

// A procedure with every direction: counts items of a code, doubles an in/out
// number, answers a message cut to its declared size and returns the count.
void registerProcs()
{
    // The fields are name, direction, type, declared size and default, so @Factor defaults to 1
    // and @ErrorMsg is sized 10 characters.
    ProcDefinition count;
    count.name = QStringLiteral("sp_Test_Count");
    count.params = {
        {QStringLiteral("@RETURN_VALUE"), ParamDirection::ReturnValue, QMetaType::Int, 0, {}},
        {QStringLiteral("@Code"), ParamDirection::Input, QMetaType::QString, 20, {}},
        {QStringLiteral("@Factor"), ParamDirection::InputOutput, QMetaType::Int, 0, 1},
        {QStringLiteral("@Found"), ParamDirection::Output, QMetaType::Int, 0, {}},
        {QStringLiteral("@ErrorMsg"), ParamDirection::Output, QMetaType::QString, 10, {}},
    };
    // The body reads "@code" in lower case, so names inside the procedure context match in any
    // case.
    count.body = [](ProcContext &ctx) {
        const int n = ctx.connection.scalar(QStringLiteral("SELECT COUNT(*) FROM Item WHERE Code = :c"),
                                            {{QStringLiteral("c"), ctx.in(QStringLiteral("@code"))}})
                          .toInt();
        // @Found gets the number of items with the code, which is also the return value set below.
        ctx.out(QStringLiteral("@Found"), n);
        ctx.out(QStringLiteral("@Factor"), ctx.in(QStringLiteral("@Factor")).toInt() * 2);
        // The message is 13 characters, longer than the declared 10, and is set only when nothing
        // was found.
        ctx.out(QStringLiteral("@ErrorMsg"), n ? QString() : QStringLiteral("没有找到这个编号的商品记录"));
        // One result row echoes the code, so open() can be checked for rows as well as out values.
        ctx.resultSet().columns = {QStringLiteral("Code")};
        ctx.resultSet().rows.append({ctx.in(QStringLiteral("@Code"))});
        ctx.setReturnValue(n);
    };
    ProcCatalogue::registerProc(count);

    // Writes a row, then fails when asked to: the write must not stay.
    ProcDefinition add;
    add.name = QStringLiteral("sp_Test_Add");
    add.params = {{QStringLiteral("@Code"), ParamDirection::Input, QMetaType::QString, 20, {}},
                  {QStringLiteral("@Fail"), ParamDirection::Input, QMetaType::Bool, 0, false}};
    // The row is added through the procedure's own connection, so a failure after it shows whether
    // that write is undone.
    add.body = [](ProcContext &ctx) {
        pellor::test::addItem(ctx.connection, ctx.in(QStringLiteral("@Code")).toString(), QStringLiteral("by proc"));
        if (ctx.in(QStringLiteral("@Fail")).toBool())
            throw DbError(QStringLiteral("asked to fail"));
    };
    ProcCatalogue::registerProc(add);
}

} // namespace

// ProcCatalogue holds the procedures for every StoredProc in these tests, with or without a
// connection.
class TstStoredProc : public QObject {
    Q_OBJECT
private slots:
    // The catalogue is filled once for the whole class; each test then looks the procedures up by
    // name.
    void initTestCase() { registerProcs(); }
    // Every data row names a backend; rows for a backend that is not available are skipped by the
    // macro at the top of the test.
    void directionsAndOutValues_data() { TestDatabase::addBackendColumn(); }
    void directionsAndOutValues();
    void transactions_data() { TestDatabase::addBackendColumn(); }
    void transactions();
    void unknownNames();
};

void TstStoredProc::directionsAndOutValues()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    TestDatabase tdb(backend, false);
    auto conn = tdb.connect();
    pellor::test::createItemTable(*conn);
    // Two items share code A, so the count seen through @Found is 2.
    pellor::test::addItem(*conn, QStringLiteral("A"), QStringLiteral("a"));
    pellor::test::addItem(*conn, QStringLiteral("A"), QStringLiteral("a again"));

    StoredProc sp(conn.get());
    // The ";1" suffix and the letter case are dropped when looking the name up in the catalogue.
    sp.setProcName(QStringLiteral("SP_TEST_COUNT;1"));   // suffix and case ignored
    // refreshParams fills params() with the catalogue's five declared parameters.
    sp.refreshParams();
    QCOMPARE(sp.params().size(), 5);
    // paramByName also finds "@Factor" from "factor", without the '@' and in another case.
    QCOMPARE(sp.paramByName(QStringLiteral("factor")).direction, ParamDirection::InputOutput);
    sp.setParam(QStringLiteral("@Code"), QStringLiteral("A"));
    sp.setParam(QStringLiteral("@Factor"), 21);
    sp.setParam(QStringLiteral("@Found"), 555);   // an output's incoming value is not seen
    sp.execProc();
    QCOMPARE(sp.paramValue(QStringLiteral("@Found")).toInt(), 2);
    // The input 21, doubled by the body, gives 42.
    QCOMPARE(sp.paramValue(QStringLiteral("@Factor")).toInt(), 42);
    QCOMPARE(sp.paramValue(QStringLiteral("@RETURN_VALUE")).toInt(), 2);
    QVERIFY(sp.paramValue(QStringLiteral("@ErrorMsg")).toString().isEmpty());
    QCOMPARE(sp.paramValue(QStringLiteral("@Code")).toString(), QStringLiteral("A"));   // inputs untouched

    sp.setParam(QStringLiteral("@Code"), QStringLiteral("none"));
    // open() runs the procedure as a query: out values are filled and the result set is kept.
    sp.open();   // as a query
    QCOMPARE(sp.paramValue(QStringLiteral("@Found")).toInt(), 0);
    // The 13-character message is cut to the declared size of 10.
    QCOMPARE(sp.paramValue(QStringLiteral("@ErrorMsg")).toString(), QStringLiteral("没有找到这个编号的商"));   // cut to its 10 characters
    QCOMPARE(sp.resultSet().rows.size(), 1);
    QCOMPARE(sp.resultSet().rows.first().first().toString(), QStringLiteral("none"));

    // Without refreshParams the caller's list gets the outputs added.
    StoredProc bare(conn.get());
    // No refreshParams here: params() holds only what the caller appends.
    bare.setProcName(QStringLiteral("sp_Test_Count"));
    // Only @Code is supplied; execProc adds the other declared parameters before running.
    bare.params().append({QStringLiteral("@Code"), ParamDirection::Input, QMetaType::QString, 20, QStringLiteral("A")});
    bare.execProc();
    QCOMPARE(bare.paramValue(QStringLiteral("@Found")).toInt(), 2);
    QCOMPARE(bare.paramValue(QStringLiteral("@Factor")).toInt(), 2);   // the declared default, doubled
}

void TstStoredProc::transactions()
{
    QFETCH(Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    TestDatabase tdb(backend, false);
    auto conn = tdb.connect();
    pellor::test::createItemTable(*conn);
    // Counts through the same connection, so rows of its open transaction are counted too.
    auto count = [&] { return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM Item")).toInt(); };

    StoredProc sp(conn.get());
    sp.setProcName(QStringLiteral("sp_Test_Add;1"));
    sp.refreshParams();
    sp.setParam(QStringLiteral("@Code"), QStringLiteral("X"));
    // Outside a transaction execProc runs the call in one of its own and commits it: the row stays
    // and no transaction is left open.
    sp.execProc();
    QCOMPARE(count(), 1);
    QVERIFY(!conn->inTransaction());

    // Alone, a failing procedure leaves nothing behind.
    sp.setParam(QStringLiteral("@Fail"), true);
    // Parameters keep their values between calls, so this run adds "X" again and then throws; its
    // own transaction is rolled back, so the count stays 1.
    QVERIFY_THROWS_EXCEPTION(DbError, sp.execProc());
    QCOMPARE(count(), 1);
    QVERIFY(!conn->inTransaction());

    // Inside the caller's transaction it is the caller's to roll back.
    conn->beginTrans();
    // With the caller's transaction open, execProc neither commits nor ends it; @Fail is cleared
    // first because it kept its true value.
    sp.setParam(QStringLiteral("@Fail"), false);
    sp.execProc();
    QVERIFY(conn->inTransaction());
    // Both X rows are counted, the second still uncommitted.
    QCOMPARE(count(), 2);
    // The caller's rollback takes the procedure's row with it, leaving the first, committed one.
    conn->rollbackTrans();
    QCOMPARE(count(), 1);
}

void TstStoredProc::unknownNames()
{
    // No connection is given.
    StoredProc sp;
    sp.setProcName(QStringLiteral("sp_Nothing;1"));
    // An unknown name fails at refreshParams, before any connection is needed.
    QVERIFY_THROWS_EXCEPTION(DbError, sp.refreshParams());
    sp.setProcName(QStringLiteral("sp_Test_Count;1"));
    // A known name loads its parameters from the catalogue even without a connection.
    sp.refreshParams();
    QVERIFY_THROWS_EXCEPTION(DbError, sp.paramByName(QStringLiteral("@Nothing")));
    // Running needs the connection, so execProc throws even though the name and parameters are
    // known.
    QVERIFY_THROWS_EXCEPTION(DbError, sp.execProc());   // no connection
}

QTEST_GUILESS_MAIN(TstStoredProc)
#include "tst_storedproc.moc"
