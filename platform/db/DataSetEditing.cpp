// Editing a dataset's records: the edit buffer's states (edit, insert, browse) and
// the optimistic writes they make at once.
#include "platform/db/DataSetImpl.h"

namespace pellor::db {

using detail::isNullValue;
using detail::Rec;
using detail::RecPtr;
using RecordStatus = DataSet::RecordStatus;

void DataSet::append()
{
    newRecord(true, "append");
}

void DataSet::insert()
{
    newRecord(false, "insert");
}

// A blank record at the end (append) or before the current one (insert), in insert
// state once the new-record handler has filled it; a handler that throws takes the
// record away again.
void DataSet::newRecord(bool atEnd, const char *what)
{
    d->checkActive(what);
    // A pending edit is posted first, so at most one record is ever in the edit buffer. A failing
    // post throws before any new record exists.
    if (isEditing())
        post();
    if (beforeInsert)
        beforeInsert(*this);
    auto r = d->newRec();
    r->v.resize(int(d->fields.size()));
    r->status = RecordStatus::Inserted;
    r->id = d->nextId++;
    Rec *raw = r.get();
    // This is the position among visible rows: the end for append, else the current row, or 0 when
    // the view is empty (cur -1). With three visible rows and cur 1, insert puts the blank at row
    // 1 and the old current record moves to row 2.
    const int row = atEnd ? int(d->view.size()) : (d->cur < 0 ? 0 : d->cur);
    d->aboutInsert(row);
    if (atEnd) {
        d->recs.push_back(std::move(r));
        d->view.push_back(raw);
    } else {
        Rec *before = d->current();
        // recs keeps the natural order apart from the filtered, sorted view. So the blank also
        // goes just before the current record there, or at the end when there is none.
        const int natural = before ? d->naturalIndex(before) : int(d->recs.size());
        d->recs.insert(d->recs.begin() + natural, std::move(r));
        d->view.insert(d->view.begin() + row, raw);
    }
    d->didInsert(row);
    d->cur = row;
    d->beginInsert(raw);
    m_bof = m_eof = false;
    m_state = DataSetState::Insert;   // the state change is announced after newRecord
    try {
        // The handler runs with the state already Insert, so it can set defaults on the new
        // record.
        detail::ReentryGuard g(d->inNewRecord);
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        // A throwing handler undoes the insert: the record leaves both view and recs, and the
        // cursor goes to the row now at that position or to the last one. No state change is
        // announced, because none was.
        m_state = DataSetState::Browse;
        d->editRec = nullptr;
        const int vr = d->viewIndex(raw);
        d->aboutRemove(vr);
        d->view.erase(d->view.begin() + vr);
        d->eraseRecord(raw);
        d->didRemove(vr);
        d->cur = std::min(vr, int(d->view.size()) - 1);
        throw;
    }
    // The state is set back to Browse just before setState(Insert), which announces the change
    // after the handler, as the order of events requires.
    m_state = DataSetState::Browse;
    d->setState(DataSetState::Insert);
    d->movedTo(d->cur);
    d->scrolled();
}

void DataSet::edit()
{
    d->checkActive("edit");
    // When already editing, nothing happens and beforeEdit does not run again.
    if (isEditing())
        return;
    Rec *r = d->current();
    if (!r)
        throw DbError(QStringLiteral("there is no record to edit"));
    if (beforeEdit)
        beforeEdit(*this);
    d->beginEdit(r);
    d->setState(DataSetState::Edit);
}

void DataSet::post()
{
    if (!isEditing())
        return;
    if (beforePost)
        beforePost(*this);
    Rec *r = d->editRec;
    // Written inside the caller's transaction, the record counts as written only once
    // that transaction commits.
    const bool unconfirmed = m_lockType == LockType::Optimistic && m_connection && m_connection->inTransaction();
    auto writeInsert = [&]() {
        const QVariant id = d->writeInsert(r->v);
        const int idField = d->identityField();
        // With a generated identity, its value from before the write is remembered so a rollback
        // can put it back; otherwise the record itself is remembered.
        if (unconfirmed) {
            if (idField >= 0 && id.isValid())
                d->rememberIdentity(r, r->v[idField]);
            else
                d->remember(r);
            d->watchTransaction();
        }
        r->status = RecordStatus::Unchanged;
        r->orig.reset();
        // The generated identity replaces the value the record was posted with.
        if (id.isValid())
            r->v[idField] = id;
    };
    if (m_state == DataSetState::Edit) {
        const QVector<QVariant> &original = d->originalOf(r);
        // An Inserted record in Edit state was added in batch mode and never written. In batch
        // mode it simply stays Inserted.
        if (r->status == RecordStatus::Inserted) {
            if (m_lockType == LockType::Optimistic)   // an insert not written yet (lock type switched)
                writeInsert();
        } else if (!d->changedFields(r->v, original).isEmpty()) {
            if (m_lockType == LockType::Optimistic) {
                d->writeUpdate(r->v, original);
                if (unconfirmed) {
                    d->rememberPosted(r, original);
                    d->watchTransaction();
                }
                r->orig.reset();
                r->status = RecordStatus::Unchanged;
            } else if (r->status == RecordStatus::Unchanged) {
                r->orig = std::make_unique<QVector<QVariant>>(d->editBackup);
                r->status = RecordStatus::Modified;
            }
        }
    } else {   // Insert
        if (m_lockType == LockType::Optimistic)
            writeInsert();
    }
    // This point is reached only when no write threw, so a failing write leaves the record in Edit
    // or Insert.
    d->endEdit();
    d->setState(DataSetState::Browse);
    d->changedRow(d->viewIndex(r));
    if (afterPost)
        afterPost(*this);
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    Rec *r = d->editRec;
    if (m_state == DataSetState::Insert) {
        // The unwritten insert disappears entirely and the cursor clamps. Dropping the blank at
        // row 3 of four rows leaves cur at 2, and an empty view gives -1.
        const int row = d->viewIndex(r);
        d->editRec = nullptr;
        d->aboutRemove(row);
        d->view.erase(d->view.begin() + row);
        d->eraseRecord(r);
        d->didRemove(row);
        d->cur = std::min(row, int(d->view.size()) - 1);
    } else {
        // The edit buffer's backup restores the values as they were when editing began.
        r->v = d->editBackup;
        d->editRec = nullptr;
        d->changedRow(d->cur);
    }
    d->editBackup.clear();
    d->modified = false;
    m_bof = m_eof = d->view.empty();
    d->setState(DataSetState::Browse);
    d->movedTo(d->cur);
    d->scrolled();
}

void DataSet::remove()
{
    d->checkActive("remove");
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    Rec *r = d->current();
    if (!r)
        throw DbError(QStringLiteral("there is no record to delete"));
    if (beforeDelete)
        beforeDelete(*this);
    const bool wasEdit = m_state == DataSetState::Edit;
    // The values as they stand before the (dropped) edit.
    const QVector<QVariant> values = wasEdit ? d->editBackup : r->v;
    if (m_lockType == LockType::Optimistic && r->status != RecordStatus::Inserted) {
        // The delete finds the row by the values as read: the batch orig when present, else the
        // pre-edit values, never those of the dropped edit.
        d->writeDelete(r->orig ? *r->orig : values);
    }
    if (wasEdit) {
        r->v = values;
        d->editRec = nullptr;
        d->editBackup.clear();
        d->modified = false;
    }
    const int row = d->cur;
    d->aboutRemove(row);
    d->view.erase(d->view.begin() + row);
    if (m_lockType == LockType::Optimistic && r->status != RecordStatus::Inserted && m_connection->inTransaction()) {
        // Deleted inside the caller's transaction: kept aside until it ends, a
        // rollback shows the record again as it was.
        d->remember(r);
        r->status = RecordStatus::Deleted;
        auto it = d->recs.begin() + d->naturalIndex(r);
        d->keepDeleted(std::move(*it));
        d->recs.erase(it);
        d->watchTransaction();
    } else if (m_lockType == LockType::Optimistic || r->status == RecordStatus::Inserted) {
        d->eraseRecord(r);
    } else {
        // In batch mode the record is out of the view but kept in recs as Deleted, for updateBatch
        // or cancelBatch.
        r->status = RecordStatus::Deleted;
    }
    d->didRemove(row);
    d->cur = std::min(row, int(d->view.size()) - 1);
    m_bof = m_eof = d->view.empty();
    // stateChanged fires only when an edit was dropped; from Browse the state does not change.
    if (wasEdit)
        d->setState(DataSetState::Browse);
    if (afterDelete)
        afterDelete(*this);
    d->movedTo(d->cur);
    d->scrolled();
}

} // namespace pellor::db
