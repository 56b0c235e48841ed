// The save of a header and its batches in one transaction: what a failure leaves
// behind is exactly what the user had, and the next save writes it whole, once.
#include "frame/SaveTransaction.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Dialect.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

using namespace pellor;
using pellor::db::DataSet;
using pellor::test::Backend;
using pellor::test::TestDatabase;

namespace {

// A sheet table and its lines; a line without its sheet is refused.
struct Fixture {
    explicit Fixture(Backend b) : tdb(b, false), conn(tdb.connect())
    {
        const QString id = db::Dialect::identityColumn(conn->provider());
        conn->execute(QStringLiteral("CREATE TABLE Sheet (Id %1, No varchar(20) NOT NULL, Memo varchar(50))").arg(id));
        conn->execute(QStringLiteral("CREATE TABLE Line (Id %1, Sheet integer NOT NULL, Name varchar(50))").arg(id));
        conn->execute(QStringLiteral("INSERT INTO Sheet (No, Memo) VALUES ('S-1', 'as read')"));
        sheet = std::make_unique<DataSet>(conn.get());
        sheet->setSql(QStringLiteral("SELECT Id, No, Memo FROM Sheet ORDER BY Id"));
        sheet->open();
        lines = std::make_unique<DataSet>(conn.get());
        lines->setSql(QStringLiteral("SELECT Id, Sheet, Name FROM Line ORDER BY Id"));
        lines->setLockType(db::LockType::BatchOptimistic);
        lines->open();
    }
    void addLine(const QVariant &sheetId, const QString &name)
    {
        lines->append();
        lines->setValue(QStringLiteral("Sheet"), sheetId);
        lines->setValue(QStringLiteral("Name"), name);
        lines->post();
    }
    bool save()
    {
        frame::SaveSteps steps;
        steps.prepare = [this] {
            ++prepared;
            QVERIFY(!conn->inTransaction());   // no lock held while a refusal is read
            if (refuse)
                throw db::Abort();
        };
        steps.batches = {[this] { lines->updateBatch(); }};
        return frame::SaveInTransaction(nullptr, *conn, *sheet, steps);
    }
    int count(const QString &table)
    {
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

    TestDatabase tdb;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<DataSet> sheet, lines;
    ui::ScriptedDialogs dialogs;
    int prepared = 0;
    bool refuse = false;
};

} // namespace

class TstSaveTransaction : public QObject {
    Q_OBJECT
private slots:
    void failedSaveIsRetriedWhole_data();
    void failedSaveIsRetriedWhole();
    void refusalWritesNothing();
    void errorTexts();
    void cancelDropsWhatTheFailedSaveLeft();
};

// The header edited or new, the lines batch refused: everything is rolled back and
// kept, and once the line is put right the next save writes header and lines once.
void TstSaveTransaction::failedSaveIsRetriedWhole_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("newSheet");
    for (auto b : {Backend::SQLite, Backend::PostgreSQL}) {
        const QByteArray name = TestDatabase::backendName(b).toLatin1();
        QTest::newRow(name + " edited sheet") << b << false;
        QTest::newRow(name + " new sheet") << b << true;
    }
}

void TstSaveTransaction::failedSaveIsRetriedWhole()
{
    QFETCH(Backend, backend);
    QFETCH(bool, newSheet);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Fixture fx(backend);
    const int id = fx.sheet->value(QStringLiteral("Id")).toInt();
    if (newSheet) {
        fx.sheet->append();
        fx.sheet->setValue(QStringLiteral("No"), QStringLiteral("S-2"));
    } else {
        fx.sheet->edit();
    }
    fx.sheet->setValue(QStringLiteral("Memo"), QStringLiteral("mine"));
    fx.addLine(id, QStringLiteral("good"));
    fx.addLine(QVariant(), QStringLiteral("bad"));   // refused: no sheet

    fx.dialogs.answer(ui::IdOk);
    QVERIFY(!fx.save());
    QCOMPARE(fx.dialogs.shown().size(), 1);
    QVERIFY(!fx.conn->inTransaction());
    QCOMPARE(fx.count(QStringLiteral("Sheet")), 1);
    QCOMPARE(fx.count(QStringLiteral("Line")), 0);
    QCOMPARE(fx.conn->scalar(QStringLiteral("SELECT Memo FROM Sheet")).toString(), QStringLiteral("as read"));
    QVERIFY(fx.sheet->isEditing());
    QCOMPARE(fx.sheet->value(QStringLiteral("Memo")).toString(), QStringLiteral("mine"));
    QCOMPARE(fx.lines->recordCount(), 2);
    QVERIFY(fx.lines->hasPendingUpdates());

    fx.lines->last();
    fx.lines->edit();
    fx.lines->setValue(QStringLiteral("Sheet"), id);
    QVERIFY(fx.save());
    QCOMPARE(fx.dialogs.shown().size(), 1);
    QVERIFY(!fx.sheet->isEditing());
    QVERIFY(!fx.sheet->hasPendingUpdates());
    QCOMPARE(fx.count(QStringLiteral("Sheet")), newSheet ? 2 : 1);
    QCOMPARE(fx.count(QStringLiteral("Line")), 2);
    QCOMPARE(fx.conn->scalar(QStringLiteral("SELECT COUNT(*) FROM Sheet WHERE Memo = 'mine'")).toInt(), 1);
    if (newSheet)   // the key the database gave the row written at last
        QCOMPARE(fx.sheet->value(QStringLiteral("Id")).toInt(),
                 fx.conn->scalar(QStringLiteral("SELECT Id FROM Sheet WHERE No = 'S-2'")).toInt());
}

void TstSaveTransaction::refusalWritesNothing()
{
    Fixture fx(Backend::SQLite);
    fx.sheet->edit();
    fx.sheet->setValue(QStringLiteral("Memo"), QStringLiteral("mine"));
    fx.refuse = true;
    QVERIFY(!fx.save());
    QCOMPARE(fx.prepared, 1);
    QVERIFY(fx.dialogs.shown().isEmpty());   // the refusal has said why itself
    QVERIFY(!fx.conn->inTransaction());
    QVERIFY(fx.sheet->isEditing());
    fx.refuse = false;
    QVERIFY(fx.save());
    QCOMPARE(fx.conn->scalar(QStringLiteral("SELECT Memo FROM Sheet")).toString(), QStringLiteral("mine"));
}

// The header's own write failing shows the bare error list; a batch's failure, or
// another workstation's change of the header, heads it with "存盘失败！".
void TstSaveTransaction::errorTexts()
{
    const QStringList labels = {"错误号:", "错误源:", "错误描述:", "错误帮助:", "SQL错误状态:", "源生错误:"};
    auto checkList = [&](const QString &text, int from) {
        const QStringList lines = text.split(QStringLiteral("\r\n")).mid(from);
        QVERIFY2(lines.size() >= 6, qPrintable(text));
        for (int i = 0; i < 6; ++i)
            QVERIFY2(lines.at(i).startsWith(labels.at(i)), qPrintable(text));
    };
    {
        Fixture fx(Backend::SQLite);
        fx.sheet->edit();
        fx.sheet->setValue(QStringLiteral("No"), QVariant());   // NOT NULL
        fx.dialogs.answer(ui::IdOk);
        QVERIFY(!fx.save());
        QCOMPARE(fx.dialogs.last().caption, QStringLiteral("错误"));
        QCOMPARE(fx.dialogs.last().style, ui::Style::Ok | ui::Style::IconWarning);
        checkList(fx.dialogs.last().text, 0);
    }
    {
        Fixture fx(Backend::SQLite);
        fx.addLine(QVariant(), QStringLiteral("bad"));
        fx.dialogs.answer(ui::IdOk);
        QVERIFY(!fx.save());
        QVERIFY(fx.dialogs.last().text.startsWith(QStringLiteral("存盘失败！\r\n")));
        checkList(fx.dialogs.last().text, 1);
    }
    {
        Fixture fx(Backend::SQLite);
        fx.sheet->edit();
        fx.sheet->setValue(QStringLiteral("Memo"), QStringLiteral("mine"));
        auto other = fx.tdb.connect();
        other->execute(QStringLiteral("UPDATE Sheet SET Memo = 'theirs'"));
        fx.dialogs.answer(ui::IdOk);
        QVERIFY(!fx.save());
        QVERIFY(fx.dialogs.last().text.startsWith(QStringLiteral("存盘失败！\r\n")));
        checkList(fx.dialogs.last().text, 1);
        QCOMPARE(fx.conn->scalar(QStringLiteral("SELECT Memo FROM Sheet")).toString(), QStringLiteral("theirs"));
    }
}

void TstSaveTransaction::cancelDropsWhatTheFailedSaveLeft()
{
    Fixture fx(Backend::SQLite);
    fx.sheet->edit();
    fx.sheet->setValue(QStringLiteral("Memo"), QStringLiteral("mine"));
    fx.addLine(QVariant(), QStringLiteral("bad"));
    fx.dialogs.answer(ui::IdOk);
    QVERIFY(!fx.save());
    frame::CancelSave(*fx.conn, *fx.sheet);
    QVERIFY(!fx.sheet->isEditing());
    QVERIFY(!fx.sheet->hasPendingUpdates());
    QCOMPARE(fx.sheet->value(QStringLiteral("Memo")).toString(), QStringLiteral("as read"));
}

QTEST_MAIN(TstSaveTransaction)
#include "tst_savetransaction.moc"
