#pragma once
// Internal: the record store of a DataSet, the rows as read with their originals.
#include "platform/db/DataSet.h"

#include <QSqlQuery>
#include <QVarLengthArray>
#include <QVariant>
#include <QVector>
#include <deque>
#include <memory>
#include <vector>

namespace pellor::db::detail {

// One row of the dataset: its values, and while a change waits to be written the
// values it was read with.
struct Rec {
    QVector<QVariant> v;
    std::unique_ptr<QVector<QVariant>> orig;   // values as read, while changes are pending
    qint64 id = 0;
    DataSet::RecordStatus status = DataSet::RecordStatus::Unchanged;
};

// Records live side by side in chunks, so that a pass over all of them (filter, sort,
// batch) walks memory in order instead of hopping between single allocations.
class RecPool {
public:
    Rec *take()
    {
        if (!m_free.empty()) {
            Rec *r = m_free.back();
            m_free.pop_back();
            return r;
        }
        m_store.emplace_back();
        return &m_store.back();
    }
    void give(Rec *r)
    {
        r->v = QVector<QVariant>();
        r->orig.reset();
        r->status = DataSet::RecordStatus::Unchanged;
        r->id = 0;
        m_free.push_back(r);
    }
    // Once no record is in use the chunks go too.
    void releaseIfUnused(size_t live)
    {
        if (live == 0) {
            m_free.clear();
            m_store.clear();
        }
    }
private:
    std::deque<Rec> m_store;
    std::vector<Rec *> m_free;
};

struct RecDeleter {
    RecPool *pool = nullptr;
    void operator()(Rec *r) const { pool->give(r); }
};
using RecPtr = std::unique_ptr<Rec, RecDeleter>;

// How a value read from SQLite becomes the type its column was declared with.
enum class ReadConv : quint8 { None, ToDouble, ToLongLong, ToBool, ToDateTime, ToDate };
ReadConv readConvFor(QMetaType declared);

// The records in the order they were read (new ones where they were put; batch-
// deleted ones stay, hidden, until written).
struct RecordStore {
    RecPool pool;                  // before recs: outlives them
    std::vector<RecPtr> recs;
    qint64 nextId = 1;             // bookmarks

    RecPtr newRec() { return RecPtr(pool.take(), RecDeleter{&pool}); }
    int naturalIndex(const Rec *r) const;
    void eraseRecord(const Rec *r);
    bool anyPending() const;
    void clearRecords()
    {
        recs.clear();
        pool.releaseIfUnused(recs.size());
    }
    // Appends every row the query still has, converted by conv (one per column);
    // texts repeating from one row to the next share their data.
    void readRows(QSqlQuery &query, const QVarLengthArray<ReadConv, 64> &conv,
                  const QVarLengthArray<int, 64> &textColumns);
};

} // namespace pellor::db::detail
