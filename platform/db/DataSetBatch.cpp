// The batch of a BatchOptimistic dataset (changes kept in the client until
// updateBatch or cancelBatch), and what becomes of records written inside the
// caller's transaction when it ends.
#include "platform/db/DataSetImpl.h"

namespace pellor::db {

using detail::isNullValue;
using detail::Rec;
using detail::RecPtr;
using RecordStatus = DataSet::RecordStatus;

DataSet::RecordStatus DataSet::recordStatus(int row) const
{
    if (row < 0 || row >= int(d->view.size()))
        return RecordStatus::Unchanged;
    return d->view[row]->status;
}

bool DataSet::hasPendingUpdates() const
{
    return d->anyPending();
}

// The caller's transaction ended. Committed: the batch stands. Rolled back: the
// database holds the rows as before the batch, so the records are pending again
// exactly as they were, and the next updateBatch writes them once more.
void DataSet::Impl::transactionEnded(bool committed)
{
    if (committed) {
        forgetUnconfirmed();
        return;
    }
    const int idField = identityField();
    // Records an optimistic dataset deleted are visible again: the rows are still there.
    const bool reshow = q->m_lockType == LockType::Optimistic && !unconfirmedDeleted.empty();
    Rec *keep = current();
    if (reshow)
        aboutReset();
    restoreUnconfirmed(*this, idField, reshow);
    if (reshow) {
        rebuildView(keep);
        q->m_bof = q->m_eof = view.empty();
        didReset();
        movedTo(cur);
        return;
    }
    changedAll();
}

void DataSet::updateBatch()
{
    d->checkActive("updateBatch");
    if (isEditing())
        post();
    if (!hasPendingUpdates())
        return;
    d->resolveTarget();
    Connection &conn = *m_connection;
    const bool own = !conn.inTransaction();
    if (own)
        conn.beginTrans();
    std::vector<std::pair<Rec *, QVariant>> identities;
    try {
        for (const auto &r : d->recs)
            if (r->status == RecordStatus::Inserted) {
                QVariant id = d->writeInsert(r->v);
                if (id.isValid())
                    identities.emplace_back(r.get(), id);
            }
        for (const auto &r : d->recs)
            if (r->status == RecordStatus::Modified)
                d->writeUpdate(r->v, *r->orig);
        for (const auto &r : d->recs)
            if (r->status == RecordStatus::Deleted)
                d->writeDelete(r->orig ? *r->orig : r->v);
        if (own)
            conn.commitTrans();
    } catch (...) {
        if (own)
            conn.rollbackTrans();
        throw;
    }
    // Everything is written: the records are as read again. Inside the caller's
    // transaction that holds only if it commits: until then what the records were
    // is kept, and a rollback makes them pending again (see transactionEnded).
    const bool keep = !own;
    if (keep)
        d->watchTransaction();
    const int idField = d->identityField();
    for (auto &[rec, id] : identities) {
        if (idField < 0)
            continue;
        if (keep)
            d->rememberIdentity(rec, rec->v[idField]);
        rec->v[idField] = id;
    }
    for (auto it = d->recs.begin(); it != d->recs.end();) {
        Rec *r = it->get();
        if (r->status == RecordStatus::Unchanged) {
            ++it;
            continue;
        }
        if (keep)
            d->remember(r);
        if (r->status == RecordStatus::Deleted) {
            // Out of the view already; kept aside while the transaction may still fail.
            if (keep)
                d->keepDeleted(std::move(*it));
            it = d->recs.erase(it);
            continue;
        }
        r->status = RecordStatus::Unchanged;
        r->orig.reset();
        ++it;
    }
    if (!identities.empty())
        d->changedAll();
}

void DataSet::cancelBatch()
{
    d->checkActive("cancelBatch");
    if (isEditing())
        cancel();
    if (!hasPendingUpdates())
        return;
    Rec *keep = d->current();
    d->aboutReset();
    for (auto it = d->recs.begin(); it != d->recs.end();) {
        Rec *r = it->get();
        if (r->status == RecordStatus::Inserted) {
            if (r == keep)
                keep = nullptr;
            it = d->recs.erase(it);
            continue;
        }
        if (r->orig)
            r->v = *r->orig;
        r->orig.reset();
        r->status = RecordStatus::Unchanged;
        ++it;
    }
    d->rebuildView(keep);
    m_bof = m_eof = d->view.empty();
    d->didReset();
    d->movedTo(d->cur);
    d->scrolled();
}

} // namespace pellor::db
