#pragma once
// DataSet: a query with a static client-held cursor, the module's TADOQuery.
//
// Order of events:
//   open:    beforeOpen? (none) -> rows fetched -> state Browse -> stateChanged -> afterScroll
//   scroll:  afterScroll (after the current record changed)
//   edit:    state Edit -> stateChanged
//   append/insert: new empty record at end / before current -> state Insert
//            -> newRecord (defaults may be set here, does not mark a change)
//            -> stateChanged
//   setValue: fieldChanged(field) after the value is stored
//   post:    beforePost (may throw Abort or anything: nothing changes, state stays)
//            -> write (optimistic: the row now; batch: kept in the client)
//            -> state Browse -> stateChanged -> afterPost
//            a failing write leaves the record in Edit/Insert and rethrows
//   cancel:  beforeCancel -> record restored -> state Browse -> stateChanged -> afterScroll
//   remove:  beforeDelete -> removed (optimistic: DELETE now; batch: kept) -> afterDelete -> afterScroll
//   close:   beforeClose -> rows dropped (pending batch changes too) -> state Inactive -> stateChanged
// While disableControls() is in effect views are not told of changes (the handlers
// above still run); enableControls() tells them once that everything changed.
#include "platform/db/DbError.h"
#include "platform/db/Field.h"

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
    bool hasPendingUpdates() const;
    void updateBatch();         // writes inserts, updates, deletes; on failure nothing is marked written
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
    //   Field like 'AB%' | Field = 'x' | Field <> 5 | Field > n ... , and, or, ( )
    // Text compare is case-insensitive as on the server. Malformed text throws
    // FilterError and leaves the previous filter in effect.
    void setFilter(const QString &text);
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // ---- client sort (grids); empty clears. Stable, several keys. ----
    struct SortKey { QString field; bool ascending = true; };
    void setSort(const QList<SortKey> &keys);
    QList<SortKey> sort() const { return m_sort; }

    // ---- views ----
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // ---- handlers (one each, as the designed windows hang their rules on them) ----
    std::function<void(DataSet &)> beforePost, afterPost, onNewRecord, onStateChange,
        afterScroll, beforeClose, afterOpen, beforeCancel, beforeDelete, afterDelete,
        beforeEdit, beforeInsert;
    std::function<void(Field &)> onFieldChange;

signals:
    // For views (suppressed while controls are disabled).
    void layoutReset();                 // rows or columns replaced (open, close, filter, sort)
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
