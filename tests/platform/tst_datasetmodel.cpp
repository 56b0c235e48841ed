// The grid model over a DataSet, checked with QAbstractItemModelTester.
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "tests/platform/DbTestTables.h"
#include "tests/support/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace pellor::db;
using pellor::test::Backend;
using pellor::test::TestDatabase;

// init and cleanup run around every slot, so each slot gets a fresh database with rows B, A, C in
// Id order and a model already attached.
class TstDataSetModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tracksTheDataSet();
    void editsGoThroughTheDataSet();
    void formatsAndReadOnly();
    void sortAndFilterShowThrough();

private:
    std::unique_ptr<TestDatabase> m_tdb;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<DataSet> m_ds;
    std::unique_ptr<DataSetModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TstDataSetModel::init()
{
    m_tdb = std::make_unique<TestDatabase>(Backend::SQLite, false);
    m_conn = m_tdb->connect();
    pellor::test::createItemTable(*m_conn);
    // The rows are added out of code order, so sorting by Code visibly differs from Id order.
    pellor::test::addItem(*m_conn, QStringLiteral("B"), QStringLiteral("bee"), 2, 1234.5);
    pellor::test::addItem(*m_conn, QStringLiteral("A"), QStringLiteral("ay"), 1, 0.5);
    pellor::test::addItem(*m_conn, QStringLiteral("C"), QStringLiteral("cee"), 3, 7);
    m_ds = std::make_unique<DataSet>(m_conn.get());
    m_ds->setSql(QStringLiteral("SELECT Id, Code, Name, Qty, Price FROM Item ORDER BY Id"));
    m_ds->setLockType(LockType::BatchOptimistic);
    // The model exists before the dataset opens, as in a window.
    m_model = std::make_unique<DataSetModel>(m_ds.get());
    // The tester is attached before open, so it also checks the signals the model emits while the
    // dataset opens.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_ds->open();
}

void TstDataSetModel::cleanup()
{
    // Teardown runs in reverse order of construction. The tester and model are destroyed before
    // the dataset they were built on, and the dataset before the connection.
    m_tester.reset();
    m_model.reset();
    m_ds.reset();
    m_conn.reset();
    m_tdb.reset();
}

void TstDataSetModel::tracksTheDataSet()
{
    QCOMPARE(m_model->rowCount(), 3);
    // There are five columns, one per field in the SELECT.
    QCOMPARE(m_model->columnCount(), 5);
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
    // Appending and posting one record must produce a single rowsInserted, with D placed at row 3.
    m_ds->append();
    m_ds->setValue(QStringLiteral("Code"), QStringLiteral("D"));
    m_ds->post();
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(m_model->index(3, 1).data().toString(), QStringLiteral("D"));
    m_ds->setRecNo(0);
    // Cancelling the insert removes that row, and remove deletes record 0. That makes two
    // rowsRemoved, and 4 rows fall back to 3.
    m_ds->insert();
    m_ds->cancel();
    m_ds->remove();
    QCOMPARE(removed.size(), 2);
    QCOMPARE(m_model->rowCount(), 3);
    // The model must still report 3 rows after the pending batch is discarded.
    m_ds->cancelBatch();
    QCOMPARE(m_model->rowCount(), 3);
    // The append and cancel inside disableControls/enableControls must leave the model consistent
    // once controls are enabled again.
    m_ds->disableControls();
    m_ds->append();
    m_ds->cancel();
    m_ds->enableControls();
    // Closing empties the model, and reopening refills it from the database.
    m_ds->close();
    QCOMPARE(m_model->rowCount(), 0);
    m_ds->open();
    QCOMPARE(m_model->rowCount(), 3);
}

void TstDataSetModel::editsGoThroughTheDataSet()
{
    QStringList handled;
    m_ds->onFieldChange.connect(m_ds.get(), [&](Field &f) { handled << f.name(); });
    m_ds->beforePost.connect(m_ds.get(), [&](DataSet &d) {
        if (d.value(QStringLiteral("Name")).toString() == QLatin1String("refused"))
            throw DbError(QStringLiteral("名称不能为refused"));
    });
    QSignalSpy failed(m_model.get(), &DataSetModel::editFailed);
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);

    // setData moves the dataset to record 1 and enters Edit. The record stays in Edit until
    // another row is touched.
    QVERIFY(m_model->setData(m_model->index(1, 2), QStringLiteral("edited")));
    QCOMPARE(handled, QStringList({"Name"}));
    QCOMPARE(m_ds->recNo(), 1);
    QCOMPARE(m_ds->state(), DataSetState::Edit);   // posted when the row is left
    QVERIFY(changed.size() >= 1);
    // Editing row 2 leaves row 1, which posts it. Under BatchOptimistic that marks row 1 Modified.
    QVERIFY(m_model->setData(m_model->index(2, 3), 9));
    QCOMPARE(m_ds->recordStatus(1), DataSet::RecordStatus::Modified);
    QCOMPARE(m_model->index(1, 2).data().toString(), QStringLiteral("edited"));

    // A value of the wrong kind is refused and reported, the record keeps its value.
    QVERIFY(!m_model->setData(m_model->index(2, 3), QStringLiteral("many")));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(m_model->index(2, 3).data(Qt::EditRole).toDouble(), 9.0);

    // A handler refusing the post keeps the user on the row.
    QVERIFY(m_model->setData(m_model->index(2, 2), QStringLiteral("refused")));
    // Moving to row 0 posts row 2. beforePost throws, so setData fails, editFailed carries the
    // handler's message, and the cursor stays on row 2.
    QVERIFY(!m_model->setData(m_model->index(0, 2), QStringLiteral("elsewhere")));
    QCOMPARE(failed.size(), 2);
    QCOMPARE(failed.last().first().toString(), QStringLiteral("名称不能为refused"));
    QCOMPARE(m_ds->recNo(), 2);
    // Cancelling drops the pending edits, restoring Name "cee".
    m_ds->cancel();
    QCOMPARE(m_model->index(2, 2).data().toString(), QStringLiteral("cee"));
}

void TstDataSetModel::formatsAndReadOnly()
{
    // A display format changes only DisplayRole; EditRole still returns the raw 1234.5 of row B.
    m_ds->fieldByName(QStringLiteral("Price"))->setDisplayFormat(QStringLiteral("#,##0.00"));
    m_ds->fieldByName(QStringLiteral("Id"))->setReadOnly(true);
    m_ds->fieldByName(QStringLiteral("Name"))->setDisplayLabel(QStringLiteral("名称"));
    QCOMPARE(m_model->index(0, 4).data().toString(), QStringLiteral("1,234.50"));
    QCOMPARE(m_model->index(0, 4).data(Qt::EditRole).toDouble(), 1234.5);
    QCOMPARE(m_model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("名称"));
    // A read-only field is neither flagged editable nor accepted by setData.
    QVERIFY(!(m_model->flags(m_model->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!m_model->setData(m_model->index(0, 0), 77));
    QVERIFY(m_model->flags(m_model->index(0, 1)) & Qt::ItemIsEditable);
    // Read-only on the model overrides the field flags. The refused setData never starts an edit,
    // so the dataset stays in Browse.
    m_model->setReadOnly(true);
    QVERIFY(!(m_model->flags(m_model->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(!m_model->setData(m_model->index(0, 1), QStringLiteral("x")));
    QCOMPARE(m_ds->state(), DataSetState::Browse);

    // A chosen list of columns.
    m_model->setColumns({QStringLiteral("code"), QStringLiteral("PRICE")});
    QCOMPARE(m_model->columnCount(), 2);
    QCOMPARE(m_model->columnOf(QStringLiteral("Price")), 1);
    QCOMPARE(m_model->index(0, 1).data().toString(), QStringLiteral("1,234.50"));
}

void TstDataSetModel::sortAndFilterShowThrough()
{
    // Sorting the model sets a one-key descending sort on Code in the dataset, so C comes first.
    m_model->sort(1, Qt::DescendingOrder);
    QCOMPARE(m_model->index(0, 1).data().toString(), QStringLiteral("C"));
    QCOMPARE(m_ds->sort().size(), 1);
    // Only B (Qty 2) and C (Qty 3) pass the filter. The descending sort leaves B in row 1.
    m_ds->setFilter(QStringLiteral("Qty >= 2"));
    m_ds->setFiltered(true);
    QCOMPARE(m_model->rowCount(), 2);
    QCOMPARE(m_model->index(1, 1).data().toString(), QStringLiteral("B"));
    // A column of -1 clears the sort and restores Id order, B then C.
    m_model->sort(-1);
    QCOMPARE(m_model->index(0, 1).data().toString(), QStringLiteral("B"));
}

QTEST_MAIN(TstDataSetModel)
#include "tst_datasetmodel.moc"
