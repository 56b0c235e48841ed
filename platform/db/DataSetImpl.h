#pragma once
// Internal: what a DataSet is made of, one job a part:
//   RecordStore  (DataSetRecords) the rows as read, with their originals
//   RecordView   (DataSetView)    filter, sort, bookmarks, the cursor
//   EditBuffer   (EditBuffer)     the record being edited
//   BatchBook    (BatchBook)      writes inside the caller's transaction
//   RowWriter    (RowWriter)      the SQL that writes a row
// Impl joins them with the fields and the notifications for views; the DataSet
// operations that drive them live in DataSet.cpp (open, cursor, fields),
// DataSetEditing.cpp, DataSetBatch.cpp and DataSetView.cpp.
#include "platform/db/BatchBook.h"
#include "platform/db/ClientFilter.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetRecords.h"
#include "platform/db/DataSetView.h"
#include "platform/db/EditBuffer.h"
#include "platform/db/RowWriter.h"
#include "platform/db/SqlText.h"

#include <QHash>
#include <QSqlRecord>
#include <QVarLengthArray>
#include <algorithm>
#include <memory>
#include <vector>

namespace pellor::db {

struct DataSet::Impl : detail::RecordStore, detail::RecordView, detail::EditBuffer, detail::BatchBook, detail::RowWriter {
    using Rec = detail::Rec;
    using RecPtr = detail::RecPtr;

    DataSet *q;
    std::vector<std::unique_ptr<Field>> fields;
    std::vector<std::unique_ptr<Field>> retired; // fields of an earlier statement (pointers stay valid)
    QHash<QString, int> byName;                 // lower-case name -> index
    mutable QHash<QString, int> byAsked;        // name as asked -> index or -1
    // The column facts the fields were last made from: while a reopening brings the
    // same ones, the fields (and the writes prepared for them) stay as they are.
    std::shared_ptr<const ResultColumns> fieldsFrom;

    // The statement text with positional markers, worked out once per SQL text.
    detail::PositionalSql positionalSql;
    bool positionalValid = false;

    bool pendingReset = false, pendingData = false, pendingCurrent = false, pendingState = false;
    QMetaObject::Connection closeWatch;

    explicit Impl(DataSet *owner) : q(owner) { setSource(&owner->m_connection, &owner->m_sql, &fields); }

    // Prepared writes belong to the database handle they were made on: a closing
    // connection takes them (and the catalog facts) away; the next write makes them again.
    void watchClose()
    {
        QObject::disconnect(closeWatch);
        if (q->m_connection)
            closeWatch = QObject::connect(q->m_connection, &Connection::aboutToClose, q, [this] { dropStatements(); });
    }

    // ---- writes inside the caller's transaction (DataSetBatch.cpp) ----
    // Until the caller's transaction ends, its outcome decides what the written
    // records are: transactionEnded hears of it.
    void watchTransaction()
    {
        if (!transactionWatch)
            transactionWatch = QObject::connect(q->m_connection, &Connection::transactionEnded, q,
                                                [this](bool committed) { transactionEnded(committed); });
    }
    void transactionEnded(bool committed);

    const detail::PositionalSql &positional()
    {
        if (!positionalValid) {
            positionalSql = detail::toPositional(q->m_sql);
            positionalValid = true;
        }
        return positionalSql;
    }
    std::shared_ptr<const ResultColumns> columnsOf(const QSqlRecord &rec, bool *complete) const;
    void takeFields(const QSqlRecord &rec, const QVarLengthArray<QMetaType, 64> &types);
    void dropAllRecords()
    {
        forgetUnconfirmed();
        view.clear();
        clearRecords();
    }

    bool disabled() const { return q->m_disableCount > 0; }

    // ---- notifications for views ----
    void aboutReset()
    {
        if (disabled())
            pendingReset = true;
        else
            emit q->layoutAboutToReset();
    }
    void didReset()
    {
        if (!disabled())
            emit q->layoutReset();
    }
    void aboutInsert(int row)
    {
        if (disabled())
            pendingReset = true;
        else
            emit q->rowAboutToBeInserted(row);
    }
    void didInsert(int row)
    {
        if (!disabled())
            emit q->rowInserted(row);
    }
    void aboutRemove(int row)
    {
        if (disabled())
            pendingReset = true;
        else
            emit q->rowAboutToBeRemoved(row);
    }
    void didRemove(int row)
    {
        if (!disabled())
            emit q->rowRemoved(row);
    }
    void changedRow(int row)
    {
        if (disabled())
            pendingData = true;
        else if (row >= 0)
            emit q->rowChanged(row);
    }
    void changedAll()
    {
        if (disabled())
            pendingData = true;
        else
            emit q->allRowsChanged();
    }
    void movedTo(int row)
    {
        if (disabled())
            pendingCurrent = true;
        else
            emit q->currentChanged(row);
    }
    void setState(DataSetState s)
    {
        if (q->m_state == s)
            return;
        q->m_state = s;
        if (q->onStateChange)
            q->onStateChange(*q);
        if (disabled())
            pendingState = true;
        else
            emit q->stateChanged(s);
    }
    void scrolled()
    {
        if (q->afterScroll)
            q->afterScroll(*q);
    }

    void checkActive(const char *what) const
    {
        if (q->m_state == DataSetState::Inactive)
            throw DbError(QStringLiteral("%1: the dataset is not open").arg(QLatin1String(what)));
    }

    int resolveField(const QString &name, QMetaType *type) const
    {
        // Names are asked for again and again in the same spelling: that spelling is
        // remembered, so that only a new one is lowered.
        auto asked = byAsked.constFind(name);
        if (asked == byAsked.constEnd()) {
            const auto it = byName.constFind(name.toLower());
            asked = byAsked.insert(name, it == byName.constEnd() ? -1 : it.value());
        }
        const int i = asked.value();
        if (i >= 0 && type)
            *type = fields[i]->type();
        return i;
    }

    // ---- the view (DataSetView.cpp) ----
    void compileFilter();
    // Rebuilds the visible list from filter and sort; the cursor stays on keep when it
    // remains visible, else goes to the first record.
    void rebuildView(Rec *keep);
    // The filter changed or was switched: the view is made again, the cursor stays on
    // its record when that remains visible (else the first, and the move is reported).
    void refilter();
    // Moves the cursor; a pending edit is posted first. Returns true when it moved.
    bool moveTo(int row)
    {
        if (q->isEditing())
            q->post();
        if (view.empty())
            return false;
        row = std::clamp(row, 0, int(view.size()) - 1);
        if (row == cur)
            return false;
        cur = row;
        movedTo(cur);
        scrolled();
        return true;
    }
};

} // namespace pellor::db
