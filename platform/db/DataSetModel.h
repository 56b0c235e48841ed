#pragma once
// A table model over a DataSet for grids. Edits go through the dataset so its
// handlers run; read-only fields stay read-only; display formats apply; the
// dataset's client filter and sort show through. Columns are the dataset's
// fields, or a chosen list of field names.
// setData(row, value) moves the dataset to that row, calls edit() and sets the value;
// the edited row is posted when the cursor leaves it or on an explicit post().
// DisplayRole gives the formatted text, EditRole the raw value.
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <functional>

namespace pellor::db {

class DataSet;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet *ds, QObject *parent = nullptr);
    DataSet *dataSet() const { return m_ds; }

    // Shown columns by field name (empty: every field of the dataset, in order).
    void setColumns(const QStringList &fieldNames);
    QStringList columns() const { return m_columns; }
    int columnOf(const QString &fieldName) const;       // -1 when not shown
    QString fieldNameAt(int column) const;
    // Header texts by shown column; an empty or missing entry shows the field's
    // display label. They show while the dataset is closed as well, so a grid
    // that is filled later has its captions from the start.
    void setColumnLabels(const QStringList &labels);
    QStringList columnLabels() const { return m_labels; }

    void setReadOnly(bool ro);          // the whole model (window not editable)
    bool isReadOnly() const { return m_readOnly; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Optional colouring of rows (e.g. temporary goods); returns invalid for none.
    std::function<QVariant(int row, int column, int role)> decorate;

signals:
    // A value a user typed was refused or the row could not be posted (the message of
    // the DbError, or of whatever a handler threw). Abort is silent.
    void editFailed(const QString &message);

private:
    void reset();
    QPointer<DataSet> m_ds;
    QStringList m_columns;
    QStringList m_labels;
    QVector<int> m_fieldIndex;
    bool m_readOnly = false;
};

} // namespace pellor::db
