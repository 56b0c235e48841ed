/*
 * Gives the value a field had when its record was read, and lists which fields differ from such
 * originals.
 */
#include "platform/db/EditBuffer.h"
#include "platform/db/ClientFilter.h"

namespace pellor::db::detail {

// Precedence: pending batch originals first, then null for an inserted record, then the backup
// taken at edit() for the record being edited, else the live value.
QVariant EditBuffer::oldValue(const Rec *r, int field, bool editing) const
{
    if (r->orig)
        return r->orig->at(field);
    if (r->status == DataSet::RecordStatus::Inserted)
        return QVariant();
    if (editing && editRec == r)
        return editBackup.at(field);
    return r->v.at(field);
}

QVector<int> EditBuffer::changedFields(const QVector<QVariant> &values, const QVector<QVariant> &orig)
{
    QVector<int> out;
    for (int i = 0; i < values.size(); ++i)
        if (!sameValue(values.at(i), orig.at(i)))
            out << i;
    return out;
}

} // namespace pellor::db::detail
