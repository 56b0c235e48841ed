#pragma once
// DataSet: a query with a static client-held cursor, the module's TADOQuery.
//
// Order of events:
//   open:    (an open dataset is closed first) -> rows fetched -> state Browse
//            -> stateChanged -> afterOpen -> afterScroll
//            a failing statement leaves the dataset Inactive and throws DbError
//   scroll:  a pending edit is posted first (post's events) -> afterScroll (after the
//            current record changed; no event when the cursor did not move)
//   edit:    beforeEdit -> state Edit -> stateChanged (no-op when already editing)
//   append/insert: a pending edit is posted first -> beforeInsert
//            -> new empty record at end / before current -> state Insert
//            -> newRecord (defaults may be set here, does not mark a change)
//            -> stateChanged -> afterScroll
//   setValue: fieldChanged(field) after the value is stored
//   post:    beforePost (may throw Abort or anything: nothing changes, state stays)
//            -> write (optimistic: the row now; batch: kept in the client; an
//               optimistic write inside the caller's transaction counts only once
//               that commits: a rollback leaves the record pending with the values
//               it was read with, and the next post writes it again)
//            -> state Browse -> stateChanged -> afterPost
//            a failing write leaves the record in Edit/Insert and rethrows
//            (no-op when not editing)
//   cancel:  beforeCancel -> record restored -> state Browse -> stateChanged -> afterScroll
//            (no-op when not editing)
//   remove:  in Insert state it is cancel(); otherwise beforeDelete -> the edit dropped
//            -> removed (optimistic: DELETE now; batch: kept) -> state Browse (and
//            stateChanged when it was Edit) -> afterDelete -> afterScroll
//   close:   beforeClose -> rows dropped (pending batch changes too) -> state Inactive -> stateChanged
// Abort thrown by a before-handler propagates to the caller unchanged (the action
// layer ignores it silently); the dataset is left as it was.
// While disableControls() is in effect views are not told of changes (the handlers
// above still run); enableControls() tells them once that everything changed.
// Cursor rules follow the usual loop idiom: first() sets bof, next() on the last record
// sets eof without moving, last() sets eof, prior() on the first record sets bof.
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Handler.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace pellor::db {

class Connection;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class LockType { Optimistic, BatchOptimistic };

class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(Connection *connection = nullptr, QObject *parent = nullptr);
    ~DataSet() override;

    void setConnection(Connection *c);
    Connection *connection() const { return m_connection; }

    // SQL with ":Name" parameters. Setting the text closes the dataset.
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value);   // name without ':'
    QVariant param(const QString &name) const;
    QStringList paramNames() const;

    // Where writes go: the table and its key columns. When not set, they are taken
    // from a "select ... from <table>" statement and the table's primary key.
    void setUpdateTable(const QString &table, const QStringList &keyColumns = {});
    QString updateTable() const;
    QStringList keyColumns() const;

    void setLockType(LockType t) { m_lockType = t; }
    LockType lockType() const { return m_lockType; }

    // ---- cursor ----
    void open();
    void close();
    void refresh();             // re-run the statement, keep the position by key when possible
    bool isActive() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    // A value of the record being edited was set since edit/append/insert (values set
    // by the newRecord handler do not count).
    bool isModified() const;

    int recordCount() const;    // visible records (client filter applied)
    int recNo() const;          // 0-based position among visible records, -1 when empty
    void setRecNo(int row);
    bool isEmpty() const { return recordCount() == 0; }
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    // ---- fields ----
    int fieldCount() const;
    Field *field(int i) const;
    Field *findField(const QString &name) const;     // case-insensitive; nullptr when absent
    Field *fieldByName(const QString &name) const;   // throws DbError when absent
    QVariant value(const QString &name) const { return fieldByName(name)->value(); }
    void setValue(const QString &name, const QVariant &v) { fieldByName(name)->setValue(v); }
    // Values by visible row without moving the cursor (grids, loops).
    QVariant valueAt(int row, int fieldIndex) const;
    void setValueAt(int row, int fieldIndex, const QVariant &v); // moves to row, edits, sets

    // ---- editing ----
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void remove();

    // ---- batch (BatchOptimistic) ----
    // Change status of a visible record, for grids and tests.
    enum class RecordStatus { Unchanged, Modified, Inserted, Deleted };
    RecordStatus recordStatus(int row) const;
    bool hasPendingUpdates() const;
    // Writes the inserts, then the updates, then the deletes; inside the connection's
    // transaction when one is open, else in one of its own. Updates and deletes find
    // the row as it was read (a delete by all its columns): a row changed since is a
    // ConflictError. On failure nothing is marked written (a retry writes everything
    // again) and DbError/ConflictError is thrown. A pending edit is posted first.
    void updateBatch();
    void cancelBatch();         // drops every pending change, records back as read

    // ---- positions ----
    using Bookmark = qint64;    // stable id of a record while the dataset stays open
    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark b);
    bool bookmarkValid(Bookmark b) const;
    // Moves to the first visible record whose fields equal values (case-insensitive
    // text compare when caseInsensitive). Returns false and stays when none.
    bool locate(const QStringList &fields, const QVariantList &values, bool caseInsensitive = false);

    // ---- client filter: the ADO subset ----
    //   Field like 'AB%' ('%' any run, '_' one character), Field = 'x', Field <> 5,
    //   <, >, <=, >=, Field = null, Field <> null, and, or, not, ( ), numbers,
    //   'text' ('' inside for a quote), #yyyy-mm-dd# dates; [Field Name] for odd names.
    // Text compare is case-insensitive as on the server; a comparison with a null value
    // is neither true nor false, so "not" does not turn it into a match. The text is compiled once;
    // malformed text (or an unknown field) throws FilterError and leaves the previous
    // filter in effect. The filter applies while isFiltered() (setFiltered(true)); the
    // cursor stays on its record when that remains visible, else goes to the first.
    void setFilter(const QString &text);
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // ---- client sort (grids); empty clears. Stable, several keys; nulls first; text
    // case-insensitive. Records appended afterwards stay where they were put. ----
    struct SortKey { QString field; bool ascending = true; };
    void setSort(const QList<SortKey> &keys);
    QList<SortKey> sort() const { return m_sort; }

    // ---- views ----
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // ---- handlers (one each, as the designed windows hang their rules on them),
    // connected with a receiver: ds.beforePost.connect(this, ...) ----
    Handler<DataSet &> beforePost, afterPost, onNewRecord, onStateChange, afterScroll,
        beforeClose, afterOpen, beforeCancel, beforeDelete, afterDelete, beforeEdit, beforeInsert;
    Handler<Field &> onFieldChange;

signals:
    // For views (suppressed while controls are disabled). Each change is announced
    // before it happens (the *About* signals) and reported after, as Qt models need.
    void layoutAboutToReset();
    void layoutReset();                 // rows or columns replaced (open, close, filter, sort)
    void rowAboutToBeInserted(int row);
    void rowAboutToBeRemoved(int row);
    void allRowsChanged();              // values changed while controls were disabled
    void rowChanged(int row);           // values of one visible row changed
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentChanged(int row);       // cursor moved
    void stateChanged(pellor::db::DataSetState state);

public:
    struct Impl;
private:
    friend class Field;
    void notifyReset();
    void newRecord(bool atEnd, const char *what);
    Connection *m_connection = nullptr;
    QString m_sql;
    QVariantMap m_params;
    LockType m_lockType = LockType::Optimistic;
    DataSetState m_state = DataSetState::Inactive;
    QString m_filterText;
    bool m_filtered = false;
    QList<SortKey> m_sort;
    int m_disableCount = 0;
    bool m_eof = true, m_bof = true;
    std::unique_ptr<Impl> d;
};

} // namespace pellor::db
