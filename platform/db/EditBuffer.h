#pragma once
// Internal: the edit buffer of a DataSet, the record being edited and what it was
// when the edit began.
#include "platform/db/DataSetRecords.h"

#include <QVariant>
#include <QVector>

namespace pellor::db::detail {

class ReentryGuard {
public:
    explicit ReentryGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~ReentryGuard() { m_flag = false; }
private:
    bool &m_flag;
};

struct EditBuffer {
    Rec *editRec = nullptr;
    QVector<QVariant> editBackup;  // the record's values when edit() began
    bool modified = false;         // a value was set since (not by the new-record handler)
    bool inNewRecord = false;      // the new-record handler is running

    void beginEdit(Rec *r)
    {
        editRec = r;
        editBackup = r->v;
        modified = false;
    }
    void beginInsert(Rec *r)
    {
        editRec = r;
        editBackup.clear();
        modified = false;
    }
    void endEdit()
    {
        editRec = nullptr;
        editBackup.clear();
        modified = false;
    }
    // The values the record being edited was read with: its originals while a batch
    // change is pending, else the values when the edit began.
    const QVector<QVariant> &originalOf(const Rec *r) const { return r->orig ? *r->orig : editBackup; }
    // The value the field had as read, for the current record r (null for a record
    // not yet written).
    QVariant oldValue(const Rec *r, int field, bool editing) const;
    static QVector<int> changedFields(const QVector<QVariant> &values, const QVector<QVariant> &orig);
};

} // namespace pellor::db::detail
