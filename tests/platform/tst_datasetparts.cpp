// The parts a DataSet is made of, each without a database: the view over the
// record store, the edit buffer's originals, the bookkeeping of writes inside the
// caller's transaction, and the value conversions.
#include "platform/db/BatchBook.h"
#include "platform/db/DataSetRecords.h"
#include "platform/db/DataSetView.h"
#include "platform/db/DbError.h"
#include "platform/db/EditBuffer.h"
#include "platform/db/ValueConversion.h"

#include <QtTest>

using namespace pellor::db;
using namespace pellor::db::detail;
using Status = DataSet::RecordStatus;

namespace {

// A store of records (code, qty) in the order given.
Rec *add(RecordStore &store, const QString &code, const QVariant &qty, Status status = Status::Unchanged)
{
    auto r = store.newRec();
    r->v = {code, qty};
    r->status = status;
    r->id = store.nextId++;
    Rec *raw = r.get();
    store.recs.push_back(std::move(r));
    return raw;
}

struct QtyAbove : FilterNode {
    double limit;
    explicit QtyAbove(double l) : limit(l) {}
    int test(const QVector<QVariant> &row) const override
    {
        return row.at(1).isNull() ? -1 : (row.at(1).toDouble() > limit ? 1 : 0);
    }
};

QStringList codes(const RecordView &view)
{
    QStringList out;
    for (const Rec *r : view.view)
        out << r->v.at(0).toString();
    return out;
}

} // namespace

class TstDataSetParts : public QObject {
    Q_OBJECT
private slots:
    void viewFiltersSortsAndKeepsTheCursor();
    void editBufferOriginals();
    void rollbackPutsRecordsBack();
    void numbersAsText_data();
    void numbersAsText();
};

void TstDataSetParts::viewFiltersSortsAndKeepsTheCursor()
{
    RecordStore store;
    add(store, QStringLiteral("b"), 2);
    Rec *a = add(store, QStringLiteral("a"), 5);
    add(store, QStringLiteral("gone"), 9, Status::Deleted);
    add(store, QStringLiteral("c"), QVariant());
    add(store, QStringLiteral("A"), 1);
    RecordView view;
    view.rebuild(store.recs, nullptr, {}, nullptr);
    QCOMPARE(codes(view), QStringList({"b", "a", "c", "A"}));   // natural order, deleted hidden
    QCOMPARE(view.cur, 0);
    // Text sorts without case and stably; the cursor stays on its record.
    view.rebuild(store.recs, nullptr, {{0, true}}, a);
    QCOMPARE(codes(view), QStringList({"a", "A", "b", "c"}));
    QCOMPARE(view.current(), a);
    // Nulls first; descending.
    view.rebuild(store.recs, nullptr, {{1, false}}, nullptr);
    QCOMPARE(codes(view), QStringList({"a", "b", "A", "c"}));
    // A filtered-out record leaves the cursor on the first; unknown is no match.
    QtyAbove above(4);
    store.recs[1]->v[1] = 3;   // a
    view.rebuild(store.recs, &above, {}, a);
    QCOMPARE(codes(view), QStringList());
    QCOMPARE(view.cur, -1);
    QtyAbove some(1.5);
    view.rebuild(store.recs, &some, {}, a);
    QCOMPARE(codes(view), QStringList({"b", "a"}));
    QCOMPARE(view.rowOfId(a->id), 1);
    QCOMPARE(view.current(), a);
}

void TstDataSetParts::editBufferOriginals()
{
    RecordStore store;
    Rec *r = add(store, QStringLiteral("x"), 1);
    EditBuffer edit;
    edit.beginEdit(r);
    r->v[1] = 2;
    QCOMPARE(edit.oldValue(r, 1, true), QVariant(1));
    QCOMPARE(EditBuffer::changedFields(r->v, edit.originalOf(r)), QVector<int>({1}));
    // A batch change pending: the originals are those it was read with.
    r->orig = std::make_unique<QVector<QVariant>>(QVector<QVariant>{QStringLiteral("x"), 0});
    QCOMPARE(edit.oldValue(r, 1, true), QVariant(0));
    QCOMPARE(edit.originalOf(r).at(1), QVariant(0));
    edit.endEdit();
    QVERIFY(!edit.editRec);
    Rec *fresh = add(store, QStringLiteral("n"), 1, Status::Inserted);
    QVERIFY(edit.oldValue(fresh, 1, false).isNull());
}

// The caller's transaction rolled back: every record is as before its first write
// there, deleted ones back in the store, a new one without its identity again.
void TstDataSetParts::rollbackPutsRecordsBack()
{
    RecordStore store;
    Rec *changed = add(store, QStringLiteral("changed"), 1);
    Rec *inserted = add(store, QStringLiteral("new"), QVariant(), Status::Inserted);
    Rec *deleted = add(store, QStringLiteral("deleted"), 3);
    BatchBook book;
    // What the writes do to the records, remembered first.
    book.rememberPosted(changed, changed->v);
    changed->v[1] = 10;
    book.rememberPosted(changed, changed->v);   // a second write: the first counts
    book.rememberIdentity(inserted, inserted->v[1]);
    inserted->v[1] = 77;
    inserted->status = Status::Unchanged;
    book.remember(deleted);
    deleted->status = Status::Deleted;
    auto it = store.recs.begin() + store.naturalIndex(deleted);
    book.keepDeleted(std::move(*it));
    store.recs.erase(it);
    QCOMPARE(store.recs.size(), size_t(2));

    book.restoreUnconfirmed(store, 1, true);
    QCOMPARE(store.recs.size(), size_t(3));
    QCOMPARE(changed->status, Status::Modified);
    QCOMPARE(changed->orig->at(1), QVariant(1));
    QCOMPARE(changed->v.at(1), QVariant(10));
    QCOMPARE(inserted->status, Status::Inserted);
    QVERIFY(inserted->v.at(1).isNull());
    QCOMPARE(deleted->status, Status::Unchanged);   // shown again
    QVERIFY(book.unconfirmed.empty() && book.unconfirmedDeleted.empty());
}

void TstDataSetParts::numbersAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << " 12.5 " << true << 12.5;
    QTest::newRow("grouped") << "1,234,567.25" << true << 1234567.25;
    QTest::newRow("negative grouped") << "-1,000" << true << -1000.0;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    QTest::newRow("comma after the point") << "1.234,5" << false << 0.0;
    QTest::newRow("comma first") << ",5" << false << 0.0;
    QTest::newRow("words") << "12 pieces" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void TstDataSetParts::numbersAsText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double d = 0;
    QCOMPARE(parseNumber(text, &d), ok);
    if (ok)
        QCOMPARE(d, value);
    // setValue takes exactly what the filter and the display read.
    if (ok)
        QCOMPARE(toFieldValue(text, QMetaType(QMetaType::Double), QStringLiteral("Qty")).toDouble(), value);
    else if (!text.isEmpty())
        QVERIFY_THROWS_EXCEPTION(DbError, toFieldValue(text, QMetaType(QMetaType::Double), QStringLiteral("Qty")));
}

QTEST_GUILESS_MAIN(TstDataSetParts)
#include "tst_datasetparts.moc"
