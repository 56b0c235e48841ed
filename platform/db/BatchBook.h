#pragma once
// Internal: the batch and transaction bookkeeping of a DataSet. Records written
// inside a transaction of the caller's (a batch, or an optimistic post) are marked
// written, but until the transaction ends the marks can be taken back: what each
// record was before the first write of the transaction, and the deleted records
// themselves, are kept here.
#include "platform/db/DataSetRecords.h"

#include <QHash>
#include <QMetaObject>
#include <QVariant>
#include <memory>
#include <vector>

namespace pellor::db::detail {

struct BatchBook {
    struct Unconfirmed {
        Rec *rec = nullptr;
        DataSet::RecordStatus status = DataSet::RecordStatus::Unchanged;
        std::unique_ptr<QVector<QVariant>> orig;
        bool hadIdentity = false;
        QVariant identity;          // the identity field's value before the write
    };
    std::vector<Unconfirmed> unconfirmed;
    QHash<const Rec *, size_t> unconfirmedIndex;
    std::vector<RecPtr> unconfirmedDeleted;
    QMetaObject::Connection transactionWatch;

    // What r is now, kept unless the transaction already has it (its originals move here).
    Unconfirmed &remember(Rec *r);
    // A record written at once: as a change of the values asRead when it had none pending.
    void rememberPosted(Rec *r, const QVector<QVariant> &asRead);
    // An insert's identity before the database gave one.
    void rememberIdentity(Rec *r, const QVariant &before);
    // Takes r, deleted and out of the store, until the transaction ends.
    void keepDeleted(RecPtr r) { unconfirmedDeleted.push_back(std::move(r)); }
    void forgetUnconfirmed();
    // The transaction was rolled back: the records are as before its first write and
    // the deleted ones back in the store; deleted records of an optimistic dataset
    // (reshowDeleted) are plain records again. Forgets everything.
    void restoreUnconfirmed(RecordStore &store, int identityField, bool reshowDeleted);
};

} // namespace pellor::db::detail
