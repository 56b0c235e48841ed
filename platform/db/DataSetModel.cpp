/*
 * Adapts a DataSet to Qt's table model interface for grid views. The constructor relays the
 * dataset's reset, insert, remove and change signals into the model's matching begin/end calls and
 * dataChanged, so views follow the dataset's visible rows. reset() maps each shown column to a
 * field index: every field in order, or the names given to setColumns, with -1 for names the
 * dataset lacks. data, flags and setData read and write through the dataset by row and field
 * index, and sort hands the chosen column to the dataset's client sort.
 */
#include "platform/db/DataSetModel.h"
#include "platform/db/DataSet.h"

namespace pellor::db {

// Editing through the model: setData moves the dataset to the row, puts it in edit
// state and sets the value; the row is posted when the dataset's cursor leaves it (the
// next setData on another row, a scroll) or when the window posts. A failing set or
// post is reported by editFailed() and setData answers false; Abort stays silent.

DataSetModel::DataSetModel(DataSet *ds, QObject *parent)
    : QAbstractTableModel(parent), m_ds(ds)
{
    // With no dataset nothing is connected and reset() never runs, so m_fieldIndex stays empty and
    // the model has no columns.
    if (!ds)
        return;
    connect(ds, &DataSet::layoutAboutToReset, this, [this] { beginResetModel(); });
    // The column map is rebuilt before endResetModel, because a reopening may bring other fields
    // and views read columnCount at the end of the reset.
    connect(ds, &DataSet::layoutReset, this, [this] {
        reset();
        endResetModel();
    });
    // Each insert or remove spans one row, and the dataset signals before and after, giving
    // matching begin/end pairs.
    connect(ds, &DataSet::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(ds, &DataSet::rowInserted, this, [this](int) { endInsertRows(); });
    connect(ds, &DataSet::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(ds, &DataSet::rowRemoved, this, [this](int) { endRemoveRows(); });
    // The row bounds are checked here, so a row the model does not hold never becomes an invalid
    // index range.
    connect(ds, &DataSet::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(ds, &DataSet::allRowsChanged, this, [this] {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
    // Builds the initial column map from the fields the dataset has at construction.
    reset();
}

void DataSetModel::reset()
{
    // Cleared first, so a dataset that has gone away leaves zero columns.
    m_fieldIndex.clear();
    if (!m_ds)
        return;
    if (m_columns.isEmpty()) {
        for (int i = 0; i < m_ds->fieldCount(); ++i)
            m_fieldIndex << i;
    } else {
        // A missing name still takes a slot (-1), so column positions keep matching m_columns and
        // m_labels.
        for (const QString &name : m_columns) {
            Field *f = m_ds->findField(name);
            m_fieldIndex << (f ? f->index() : -1);
        }
    }
}

void DataSetModel::setColumns(const QStringList &fieldNames)
{
    // Wrapped in a model reset because the number and meaning of columns may change.
    beginResetModel();
    m_columns = fieldNames;
    reset();
    endResetModel();
}

int DataSetModel::columnOf(const QString &fieldName) const
{
    for (int c = 0; c < m_fieldIndex.size(); ++c) {
        // Compared through fieldNameAt, so with chosen columns this matches the name as given to
        // setColumns, ignoring case.
        if (fieldNameAt(c).compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

QString DataSetModel::fieldNameAt(int column) const
{
    if (column < 0 || column >= m_fieldIndex.size())
        return QString();
    // With chosen columns the name is returned as given, even when the dataset has no such field.
    if (!m_columns.isEmpty())
        return m_columns.at(column);
    Field *f = m_ds ? m_ds->field(m_fieldIndex.at(column)) : nullptr;
    return f ? f->name() : QString();
}

void DataSetModel::setColumnLabels(const QStringList &labels)
{
    m_labels = labels;
    // The guard avoids emitting a range whose last section is -1 when there are no columns.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void DataSetModel::setReadOnly(bool ro)
{
    if (ro == m_readOnly)
        return;
    m_readOnly = ro;
    // Every cell's editability changes with this flag, so the whole table is reported changed.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    // Not gated on isActive(): open() ends the reset before the state turns to
    // Browse, and views read the row count at the end of the reset. A closed
    // dataset holds no rows anyway.
    if (parent.isValid() || !m_ds)
        return 0;
    return m_ds->recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_fieldIndex.size();
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_ds || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    // The decorate hook is asked first for every role; any valid answer wins, even over
    // DisplayRole text.
    if (decorate) {
        const QVariant v = decorate(index.row(), index.column(), role);
        if (v.isValid())
            return v;
    }
    const int fi = m_fieldIndex.at(index.column());
    Field *f = m_ds->field(fi);
    if (!f)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return f->displayTextFor(m_ds->valueAt(index.row(), fi));
    case Qt::EditRole:
        return m_ds->valueAt(index.row(), fi);
    case Qt::TextAlignmentRole:
        // Numeric fields are right-aligned; other fields leave alignment to the view.
        if (f->isNumeric())
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant();
    default:
        return QVariant();
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !m_ds || index.row() >= rowCount()
        || index.column() >= columnCount())
        return false;
    // A read-only model or field refuses here, before the dataset is touched.
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    const int fi = m_fieldIndex.at(index.column());
    // Abort is caught first and stays silent; a DbError reports its message, and any other
    // std::exception its what() text as UTF-8. Anything not derived from std::exception passes
    // through.
    try {
        m_ds->setValueAt(index.row(), fi, value);
    } catch (const Abort &) {
        return false;
    } catch (const DbError &e) {
        emit editFailed(e.message());
        return false;
    } catch (const std::exception &e) {
        emit editFailed(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Cells stay selectable and enabled when not editable.
    if (m_readOnly || !m_ds || index.column() >= columnCount())
        return f;
    const Field *field = m_ds->field(m_fieldIndex.at(index.column()));
    if (field && !field->isReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Vertical headers number rows from 1.
    if (o == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount() || !m_ds)
        return QVariant();
    // m_labels.value gives an empty string past the list's end, so missing and empty labels both
    // fall back to the field.
    if (!m_labels.value(section).isEmpty())
        return m_labels.at(section);
    const Field *f = m_ds->field(m_fieldIndex.at(section));
    return f ? f->displayLabel() : m_columns.value(section);
}

void DataSetModel::sort(int column, Qt::SortOrder order)
{
    // A closed dataset ignores sorting from the view.
    if (!m_ds || !m_ds->isActive())
        return;
    // An out-of-range column, such as -1 when the view clears its sort indicator, removes the
    // client sort.
    if (column < 0 || column >= columnCount()) {
        m_ds->setSort({});
        return;
    }
    try {
        // One key only; an unknown field name or a failing post is reported through editFailed.
        m_ds->setSort({{fieldNameAt(column), order == Qt::AscendingOrder}});
    } catch (const std::exception &e) {
        emit editFailed(QString::fromUtf8(e.what()));
    }
}

} // namespace pellor::db
