// The dataset's statement, opening and closing, the cursor and the fields; the
// editing, batch and view operations are in DataSetEditing.cpp, DataSetBatch.cpp
// and DataSetView.cpp, the parts they use in DataSetImpl.h.
#include "platform/db/DataSetImpl.h"
#include "platform/db/ValueConversion.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVarLengthArray>

namespace pellor::db {

using detail::Rec;
using detail::RecPtr;
using RecordStatus = DataSet::RecordStatus;

// ---------------------------------------------------------------- Field (current record)

QVariant Field::value() const
{
    if (m_index < 0 || !m_owner)
        return QVariant();
    const Rec *r = m_owner->d->current();
    return r ? r->v.at(m_index) : QVariant();
}

QVariant Field::oldValue() const
{
    if (m_index < 0 || !m_owner)
        return QVariant();
    const DataSet::Impl &d = *m_owner->d;
    const Rec *r = d.current();
    if (!r)
        return QVariant();
    return d.oldValue(r, m_index, m_owner->m_state == DataSetState::Edit);
}

void Field::setValue(const QVariant &v)
{
    DataSet::Impl &d = *m_owner->d;
    if (m_index < 0)
        throw DbError(QStringLiteral("field \"%1\" is not part of the open dataset").arg(m_name));
    if (!m_owner->isEditing())
        throw DbError(QStringLiteral("cannot set field \"%1\": the dataset is not in edit or insert state").arg(m_name));
    QVariant value = detail::toFieldValue(v, m_type, m_name);
    if (m_size > 0 && value.typeId() == QMetaType::QString) {
        // Counted in characters, as both backends count a column's length.
        const QString &text = *static_cast<const QString *>(value.constData());
        const qsizetype chars = text.size() > m_size ? text.toUcs4().size() : text.size();
        if (chars > m_size)
            throw DbError(QStringLiteral("the text for field \"%1\" is %2 characters long; the field holds at most %3")
                              .arg(m_name, QString::number(chars), QString::number(m_size)));
    }
    Rec *r = d.editRec;
    r->v[m_index] = std::move(value);
    if (!d.inNewRecord)
        d.modified = true;
    d.changedRow(d.cur);
    if (m_owner->onFieldChange)
        m_owner->onFieldChange(*this);
}

// ---------------------------------------------------------------- DataSet

DataSet::DataSet(Connection *connection, QObject *parent)
    : QObject(parent), m_connection(connection), d(std::make_unique<Impl>(this))
{
    d->watchClose();
}

DataSet::~DataSet()
{
    // Handlers are not run for a dataset that goes away with its window.
    for (auto &f : d->fields)
        f->m_owner = nullptr;
    for (auto &f : d->retired)
        f->m_owner = nullptr;
}

void DataSet::setConnection(Connection *c)
{
    if (c == m_connection)
        return;
    close();
    d->forgetUnconfirmed();
    m_connection = c;
    d->dropStatements();
    d->watchClose();
}

void DataSet::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    d->positionalValid = false;
    d->dropStatements();
}

void DataSet::setParam(const QString &name, const QVariant &value)
{
    QString n = name.toLower();
    if (n.startsWith(QLatin1Char(':')) || n.startsWith(QLatin1Char('@')))
        n.remove(0, 1);
    m_params.insert(n, value);
}

QVariant DataSet::param(const QString &name) const
{
    QString n = name.toLower();
    if (n.startsWith(QLatin1Char(':')) || n.startsWith(QLatin1Char('@')))
        n.remove(0, 1);
    return m_params.value(n);
}

QStringList DataSet::paramNames() const
{
    QStringList out;
    for (const QString &n : d->positional().names)
        if (!out.contains(n))
            out << n;
    return out;
}

void DataSet::setUpdateTable(const QString &table, const QStringList &keyColumns)
{
    d->updateTable = table;
    d->keyColumns = keyColumns;
    d->dropStatements();
}

QString DataSet::updateTable() const
{
    if (d->target.resolved)
        return d->target.table;
    if (!d->updateTable.isEmpty())
        return d->updateTable;
    const QStringList t = detail::tablesOf(m_sql);
    return t.isEmpty() ? QString() : t.first();
}

QStringList DataSet::keyColumns() const
{
    if (d->target.resolved) {
        QStringList out;
        for (int f : d->target.keyFields)
            out << d->fields[f]->name();
        return out;
    }
    return d->keyColumns;
}

void DataSet::notifyReset()
{
    d->aboutReset();
    d->didReset();
}

// Names and declared types of a result's columns. On SQLite a column named like a
// column of one of the statement's tables reads as that column's declared type.
std::shared_ptr<const ResultColumns> DataSet::Impl::columnsOf(const QSqlRecord &rec, bool *complete) const
{
    auto out = std::make_shared<ResultColumns>();
    const int n = rec.count();
    out->names.resize(n);
    out->declared.resize(n);
    out->lengths.fill(-1, n);
    for (int i = 0; i < n; ++i)
        out->names[i] = rec.fieldName(i);
    Connection &conn = *q->m_connection;
    if (conn.provider() != Provider::SQLite) {
        // The server's driver knows a text column's length.
        for (int i = 0; i < n; ++i) {
            const QSqlField f = rec.field(i);
            if (f.metaType().id() == QMetaType::QString && f.length() > 0)
                out->lengths[i] = f.length();
        }
        return out;
    }
    QVector<const Connection::TableInfo *> infos;
    try {
        for (const QString &t : detail::tablesOf(q->m_sql))
            infos << &conn.tableInfo(t);
    } catch (const DbError &) {
        // a name the catalog does not know: keep the driver's types
        *complete = false;
    }
    for (int i = 0; i < n; ++i) {
        for (const Connection::TableInfo *info : infos) {
            const int c = info->indexOf(out->names.at(i));
            if (c < 0)
                continue;
            out->declared[i] = Connection::typeOfDeclared(info->columns.at(c).declaredType, Provider::SQLite);
            out->lengths[i] = info->columns.at(c).length;
            break;
        }
    }
    return out;
}

// Fields for the columns of rec, reusing those of the last open (or retired ones)
// by name, so that their settings and addresses survive a change of statement.
void DataSet::Impl::takeFields(const QSqlRecord &rec, const QVarLengthArray<QMetaType, 64> &types)
{
    const int n = rec.count();
    std::vector<std::unique_ptr<Field>> old = std::move(fields);
    fields.clear();
    byName.clear();
    byAsked.clear();
    for (int i = 0; i < n; ++i) {
        const QString name = rec.fieldName(i);
        std::unique_ptr<Field> f;
        for (auto &o : old) {
            if (o && o->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                f = std::move(o);
                break;
            }
        }
        if (!f) {
            for (auto it = retired.begin(); it != retired.end(); ++it) {
                if ((*it)->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                    f = std::move(*it);
                    retired.erase(it);
                    break;
                }
            }
        }
        if (f) {
            f->m_index = i;
            f->m_type = types[i];
            f->m_name = name;
        } else {
            f = std::make_unique<Field>(q, i, name, types[i]);
        }
        const QString key = name.toLower();
        if (!byName.contains(key))
            byName.insert(key, i);
        fields.push_back(std::move(f));
    }
    for (auto &o : old) {
        if (o) {
            o->m_index = -1;
            retired.push_back(std::move(o));
        }
    }
}

void DataSet::open()
{
    if (isActive())
        close();
    if (!m_connection)
        throw DbError(QStringLiteral("the dataset has no connection"));
    if (!m_connection->isOpen())
        throw DbError(QStringLiteral("the dataset's connection is not open"));
    Connection &conn = *m_connection;
    conn.clearErrors();

    d->aboutReset();
    bool announced = true;
    auto finishReset = [&]() {
        if (announced) {
            announced = false;
            d->didReset();
        }
    };
    try {
        // The statement stays prepared on the connection between openings; the lease
        // keeps it to this dataset until every row has been read.
        const detail::PositionalSql &ps = d->positional();
        StatementLease lease = conn.leaseQuery(ps.sql, QStringLiteral("cannot prepare the query"));
        QSqlQuery &query = lease.query();
        for (int i = 0; i < ps.names.size(); ++i)
            query.bindValue(i, detail::bindable(m_params.value(ps.names.at(i))));
        if (!query.exec()) {
            const QSqlError e = query.lastError();
            lease.discard();   // prepared afresh next time, in case its plan went stale
            conn.fail(QStringLiteral("the query failed"), e);
        }

        const QSqlRecord rec = query.record();
        const int n = rec.count();

        // Column types: the driver's, or on SQLite the declared type of the column
        // (worked out once for the statement, while its columns stay the same).
        QVarLengthArray<QMetaType, 64> types(n);
        std::shared_ptr<const ResultColumns> columns = lease.columns();
        bool same = columns && columns->names.size() == n;
        for (int i = 0; i < n; ++i) {
            const QSqlField f = rec.field(i);
            types[i] = f.metaType();
            if (same && f.name() != columns->names.at(i))
                same = false;
        }
        if (!same) {
            bool complete = true;
            columns = d->columnsOf(rec, &complete);
            // A catalog that could not be read is asked again at the next opening.
            lease.setColumns(complete ? columns : nullptr);
        }
        QVarLengthArray<detail::ReadConv, 64> conv(n);
        for (int i = 0; i < n; ++i) {
            const QMetaType mt = columns->declared.at(i);
            conv[i] = detail::readConvFor(mt);
            if (mt.isValid())
                types[i] = mt;
        }

        // Fields: those of an earlier open keep their settings (formats, labels, flags)
        // and their addresses when the statement gives a column of the same name.
        if (d->fieldsFrom == columns && int(d->fields.size()) == n) {
            for (int i = 0; i < n; ++i)
                d->fields[size_t(i)]->m_type = types[i];
        } else {
            d->takeFields(rec, types);
            d->fieldsFrom = columns;
            d->dropStatements();   // prepared for other fields
            for (int i = 0; i < n; ++i)
                d->fields[size_t(i)]->m_size = columns->lengths.value(i, -1);
        }

        // Rows.
        d->dropAllRecords();
        QVarLengthArray<int, 64> textColumns;
        for (int i = 0; i < n; ++i)
            if (types[i].id() == QMetaType::QString)
                textColumns << i;
        d->readRows(query, conv, textColumns);
        lease = StatementLease();   // finished and back in the cache

        d->predCompiled = false;
        d->pred.reset();
        d->endEdit();
        try {
            d->compileFilter();
        } catch (const FilterError &) {
            // The names are checked against the fields now; it matters only when filtering.
            if (m_filtered)
                throw;
            d->pred.reset();
            d->predCompiled = false;
        }
        d->rebuildView(nullptr);
    } catch (...) {
        d->dropAllRecords();
        d->cur = -1;
        finishReset();
        throw;
    }
    m_bof = true;
    m_eof = d->view.empty();
    finishReset();
    d->setState(DataSetState::Browse);
    if (afterOpen)
        afterOpen(*this);
    d->movedTo(d->cur);
    d->scrolled();
}

void DataSet::close()
{
    if (!isActive())
        return;
    if (beforeClose)
        beforeClose(*this);
    d->aboutReset();
    d->endEdit();
    d->dropAllRecords();   // the prepared writes stay, for the next opening
    d->cur = -1;
    m_bof = m_eof = true;
    d->didReset();
    d->setState(DataSetState::Inactive);
}

void DataSet::refresh()
{
    d->checkActive("refresh");
    if (isEditing())
        post();
    // Find the record again by its key after re-reading.
    QVariantList keyValues;
    QStringList keyNames;
    const int oldRow = recNo();
    if (Rec *r = d->current()) {
        try {
            d->resolveTarget();
            for (int f : d->target.keyFields) {
                keyNames << d->fields[f]->name();
                keyValues << r->v.at(f);
            }
        } catch (const DbError &) {
            keyNames.clear();
            keyValues.clear();
        }
        if (keyNames.isEmpty()) {   // no key in the statement: the record's values
            for (int f = 0; f < int(d->fields.size()); ++f) {
                if (d->fields[f]->type().id() == QMetaType::QByteArray)
                    continue;
                keyNames << d->fields[f]->name();
                keyValues << r->v.at(f);
            }
        }
    }
    close();
    open();
    if (!keyNames.isEmpty() && locate(keyNames, keyValues))
        return;
    if (oldRow > 0)
        setRecNo(oldRow);
}

int DataSet::recordCount() const
{
    return int(d->view.size());
}

int DataSet::recNo() const
{
    return d->cur;
}

void DataSet::setRecNo(int row)
{
    d->checkActive("setRecNo");
    d->moveTo(row);
    m_bof = m_eof = d->view.empty();
}

void DataSet::first()
{
    d->checkActive("first");
    d->moveTo(0);
    m_bof = true;
    m_eof = d->view.empty();
}

void DataSet::last()
{
    d->checkActive("last");
    d->moveTo(int(d->view.size()) - 1);
    m_eof = true;
    m_bof = d->view.empty();
}

void DataSet::next()
{
    d->checkActive("next");
    if (isEditing())
        post();
    if (d->cur + 1 < int(d->view.size())) {
        d->moveTo(d->cur + 1);
        m_bof = m_eof = false;
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    d->checkActive("prior");
    if (isEditing())
        post();
    if (d->cur > 0) {
        d->moveTo(d->cur - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

int DataSet::fieldCount() const
{
    return int(d->fields.size());
}

Field *DataSet::field(int i) const
{
    if (i < 0 || i >= int(d->fields.size()))
        return nullptr;
    return d->fields[i].get();
}

Field *DataSet::findField(const QString &name) const
{
    const int i = d->resolveField(name, nullptr);
    return i < 0 ? nullptr : d->fields[i].get();
}

Field *DataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DbError(QStringLiteral("there is no field \"%1\" in the dataset").arg(name));
    return f;
}

QVariant DataSet::valueAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= int(d->view.size()) || fieldIndex < 0 || fieldIndex >= int(d->fields.size()))
        return QVariant();
    return d->view[row]->v.at(fieldIndex);
}

void DataSet::setValueAt(int row, int fieldIndex, const QVariant &v)
{
    d->checkActive("setValueAt");
    if (row < 0 || row >= int(d->view.size()) || fieldIndex < 0 || fieldIndex >= int(d->fields.size()))
        throw DbError(QStringLiteral("setValueAt: row %1, field %2 out of range").arg(row).arg(fieldIndex));
    if (row != d->cur)
        setRecNo(row);
    edit();
    d->fields[fieldIndex]->setValue(v);
}

bool DataSet::isModified() const
{
    return isEditing() && d->modified;
}

void DataSet::disableControls()
{
    if (m_disableCount++ == 0)
        d->pendingReset = d->pendingData = d->pendingCurrent = d->pendingState = false;
}

void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // Taken before telling anyone: a listener may hold and release the views again.
    const bool reset = d->pendingReset, data = d->pendingData, current = d->pendingCurrent,
               state = d->pendingState;
    d->pendingReset = d->pendingData = d->pendingCurrent = d->pendingState = false;
    if (reset) {
        emit layoutAboutToReset();
        emit layoutReset();
    } else if (data) {
        emit allRowsChanged();
    }
    if (current || reset)
        emit currentChanged(d->cur);
    if (state)
        emit stateChanged(m_state);
}

} // namespace pellor::db
