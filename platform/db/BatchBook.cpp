/*
 * Keeps, for each record written inside a caller's transaction, its status and original values
 * from before the first write, so that a rollback can put them back. remember finds or adds an
 * entry through an index into the vector, and rememberPosted and rememberIdentity build on it.
 * restoreUnconfirmed replays the entries, returns the kept deleted records to the store, erases
 * rows inserted and then deleted, and finally forgets everything.
 */
#include "platform/db/BatchBook.h"

#include <algorithm>

namespace pellor::db::detail {

using RecordStatus = DataSet::RecordStatus;

BatchBook::Unconfirmed &BatchBook::remember(Rec *r)
{
    // A record already in the transaction keeps its first entry, because later writes must not
    // overwrite what it was before the first one.
    auto it = unconfirmedIndex.constFind(r);
    if (it != unconfirmedIndex.constEnd())
        return unconfirmed[it.value()];
    Unconfirmed u;
    u.rec = r;
    u.status = r->status;
    u.orig = std::move(r->orig);   // the record is marked written right after
    // The index holds the record's position in the vector, taken before push_back. Entries are
    // only ever cleared all together, never removed one by one, so the positions stay valid.
    unconfirmedIndex.insert(r, unconfirmed.size());
    unconfirmed.push_back(std::move(u));
    return unconfirmed.back();
}

void BatchBook::rememberPosted(Rec *r, const QVector<QVariant> &asRead)
{
    Unconfirmed &u = remember(r);
    // Only an entry that is unchanged and has no originals takes the values as read. A rollback
    // then shows the record as modified from those values, while an inserted or modified entry
    // keeps its own originals.
    if (u.status == RecordStatus::Unchanged && !u.orig) {
        u.status = RecordStatus::Modified;
        u.orig = std::make_unique<QVector<QVariant>>(asRead);
    }
}

void BatchBook::rememberIdentity(Rec *r, const QVariant &before)
{
    Unconfirmed &u = remember(r);
    if (!u.hadIdentity) {
        u.hadIdentity = true;
        u.identity = before;
    }
}

void BatchBook::forgetUnconfirmed()
{
    QObject::disconnect(transactionWatch);
    unconfirmed.clear();
    unconfirmedIndex.clear();
    unconfirmedDeleted.clear();
}

void BatchBook::restoreUnconfirmed(RecordStore &store, int idField, bool reshowDeleted)
{
    std::vector<Rec *> dropped;
    for (Unconfirmed &u : unconfirmed) {
        Rec *r = u.rec;
        if (u.hadIdentity && idField >= 0)
            r->v[idField] = u.identity;
        // Example: a record inserted in the transaction and then deleted (entry Inserted, now
        // Deleted) is erased from the store. With reshowDeleted, an older record that is now
        // deleted falls through and gets its earlier status back.
        if (r->status == RecordStatus::Deleted && !(reshowDeleted && u.status != RecordStatus::Inserted)) {
            // Deleted since the write: a row the rollback took away needs no delete.
            if (u.status == RecordStatus::Inserted)
                dropped.push_back(r);
            else
                r->orig = std::move(u.orig);
            continue;
        }
        r->status = u.status;
        r->orig = std::move(u.orig);
    }
    for (RecPtr &r : unconfirmedDeleted)
        store.recs.push_back(std::move(r));
    unconfirmedDeleted.clear();
    // Erasing waits until after the loop, which still reads through the entries' record pointers.
    for (Rec *r : dropped)
        store.eraseRecord(r);
    forgetUnconfirmed();
}

} // namespace pellor::db::detail
