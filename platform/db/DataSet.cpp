#include "platform/db/DataSet.h"
#include "platform/db/ClientFilter.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/SqlText.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVarLengthArray>
#include <algorithm>
#include <deque>
#include <cmath>
#include <limits>

namespace pellor::db {

using detail::isNullValue;
using RecordStatus = DataSet::RecordStatus;

namespace {

// How a value read from SQLite becomes the type its column was declared with.
enum class ReadConv : quint8 { None, ToDouble, ToLongLong, ToBool, ToDateTime, ToDate };

struct Rec {
    QVector<QVariant> v;
    std::unique_ptr<QVector<QVariant>> orig;   // values as read, while changes are pending
    qint64 id = 0;
    RecordStatus status = RecordStatus::Unchanged;
};

// The columns an update statement works with, resolved once per open.
struct Target {
    bool resolved = false;
    QString table;                  // as the catalog spells it
    QVector<int> column;            // per field: index in the table's columns, -1 when not written
    QVector<QString> columnSql;     // per field: quoted column name
    QVector<int> keyFields;         // fields locating a row
    QVector<bool> identity;         // per field: filled by the database on insert
    QVector<int> columnKind;        // per field: 0 plain, 1 float, 2 datetime, 3 blob, 4 decimal
    QVector<int> scale;             // per field: places of a decimal column, -1 when not fixed
    QVector<QString> castType;      // per field: the column's type, for a bound value cast to it
    QHash<QByteArray, QSqlQuery> statements;   // prepared writes by shape
};

// Records live side by side in chunks, so that a pass over all of them (filter, sort,
// batch) walks memory in order instead of hopping between single allocations.
class RecPool {
public:
    Rec *take()
    {
        if (!m_free.empty()) {
            Rec *r = m_free.back();
            m_free.pop_back();
            return r;
        }
        m_store.emplace_back();
        return &m_store.back();
    }
    void give(Rec *r)
    {
        r->v = QVector<QVariant>();
        r->orig.reset();
        r->status = RecordStatus::Unchanged;
        r->id = 0;
        m_free.push_back(r);
    }
    // Once no record is in use the chunks go too.
    void releaseIfUnused(size_t live)
    {
        if (live == 0) {
            m_free.clear();
            m_store.clear();
        }
    }
private:
    std::deque<Rec> m_store;
    std::vector<Rec *> m_free;
};

struct RecDeleter {
    RecPool *pool = nullptr;
    void operator()(Rec *r) const { pool->give(r); }
};
using RecPtr = std::unique_ptr<Rec, RecDeleter>;

class ReentryGuard {
public:
    explicit ReentryGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~ReentryGuard() { m_flag = false; }
private:
    bool &m_flag;
};

} // namespace

struct DataSet::Impl {
    DataSet *q;
    RecPool pool;                               // before recs: outlives them
    std::vector<RecPtr> recs;                   // natural order; batch-deleted records stay, hidden
    std::vector<Rec *> view;                    // visible order
    int cur = -1;
    std::vector<std::unique_ptr<Field>> fields;
    std::vector<std::unique_ptr<Field>> retired; // fields of an earlier statement (pointers stay valid)
    QHash<QString, int> byName;                 // lower-case name -> index
    // The column facts the fields were last made from: while a reopening brings the
    // same ones, the fields stay as they are.
    std::shared_ptr<const ResultColumns> fieldsFrom;
    qint64 nextId = 1;

    // The statement text with positional markers, worked out once per SQL text.
    detail::PositionalSql positionalSql;
    bool positionalValid = false;

    Rec *editRec = nullptr;
    // Working buffers of the row writes.
    QVector<int> scratchFields;
    QByteArray scratchShape;
    QVariantList scratchBinds;
    QVector<QVariant> editBackup;
    bool modified = false;
    bool inNewRecord = false;

    std::shared_ptr<detail::FilterNode> pred;
    bool predCompiled = false;

    QString updateTable;
    QStringList keyColumns;
    Target target;

    bool pendingReset = false, pendingData = false, pendingCurrent = false, pendingState = false;

    // A batch written inside a transaction of the caller's: the records are marked
    // written, but until the transaction ends the marks can be taken back. What
    // each record was before the batch (the first batch of the transaction counts),
    // and the deleted records themselves.
    struct Unconfirmed {
        Rec *rec = nullptr;
        RecordStatus status = RecordStatus::Unchanged;
        std::unique_ptr<QVector<QVariant>> orig;
        bool hadIdentity = false;
        QVariant identity;          // the identity field's value before the batch
    };
    std::vector<Unconfirmed> unconfirmed;
    QHash<const Rec *, size_t> unconfirmedIndex;
    std::vector<RecPtr> unconfirmedDeleted;
    QMetaObject::Connection transactionWatch;
    QMetaObject::Connection closeWatch;

    // Prepared writes belong to the database handle they were made on: a closing
    // connection takes them (and the catalog facts) away; the next write makes them again.
    void watchClose()
    {
        QObject::disconnect(closeWatch);
        if (q->m_connection)
            closeWatch = QObject::connect(q->m_connection, &Connection::aboutToClose, q, [this] { target = Target(); });
    }

    explicit Impl(DataSet *owner) : q(owner) {}

    Unconfirmed &remember(Rec *r)
    {
        auto it = unconfirmedIndex.constFind(r);
        if (it != unconfirmedIndex.constEnd())
            return unconfirmed[it.value()];
        Unconfirmed u;
        u.rec = r;
        u.status = r->status;
        u.orig = std::move(r->orig);   // the record is marked written right after
        unconfirmedIndex.insert(r, unconfirmed.size());
        unconfirmed.push_back(std::move(u));
        return unconfirmed.back();
    }
    void forgetUnconfirmed()
    {
        QObject::disconnect(transactionWatch);
        unconfirmed.clear();
        unconfirmedIndex.clear();
        unconfirmedDeleted.clear();
    }
    void transactionEnded(bool committed);
    // Until the caller's transaction ends, its outcome decides what the written
    // records are: transactionEnded hears of it.
    void watchTransaction()
    {
        if (!transactionWatch)
            transactionWatch = QObject::connect(q->m_connection, &Connection::transactionEnded, q,
                                                [this](bool committed) { transactionEnded(committed); });
    }
    // A single record written at once (optimistic post) inside the caller's
    // transaction: what it was before the write is kept like a batch's records, so a
    // rollback leaves it pending with the values as read (an insert without its
    // identity) and the next post writes it again from there.
    void rememberPosted(Rec *r, const QVector<QVariant> &asRead)
    {
        Unconfirmed &u = remember(r);
        if (u.status == RecordStatus::Unchanged && !u.orig) {
            u.status = RecordStatus::Modified;
            u.orig = std::make_unique<QVector<QVariant>>(asRead);
        }
        watchTransaction();
    }

    RecPtr newRec() { return RecPtr(pool.take(), RecDeleter{&pool}); }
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
        recs.clear();
        pool.releaseIfUnused(recs.size());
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

    Rec *current() const { return cur >= 0 && cur < int(view.size()) ? view[cur] : nullptr; }

    int naturalIndex(const Rec *r) const
    {
        for (size_t i = 0; i < recs.size(); ++i)
            if (recs[i].get() == r)
                return int(i);
        return -1;
    }
    int viewIndex(const Rec *r) const
    {
        for (size_t i = 0; i < view.size(); ++i)
            if (view[i] == r)
                return int(i);
        return -1;
    }

    int resolveField(const QString &name, QMetaType *type) const
    {
        const auto it = byName.constFind(name.toLower());
        if (it == byName.constEnd())
            return -1;
        if (type)
            *type = fields[it.value()]->type();
        return it.value();
    }

    void compileFilter()
    {
        pred = detail::compileFilter(q->m_filterText, [this](const QString &n, QMetaType *t) {
            return resolveField(n, t);
        });
        predCompiled = true;
    }

    // Rebuilds the visible list from filter and sort; the cursor stays on keep when it
    // remains visible, else goes to the first record.
    void rebuildView(Rec *keep)
    {
        view.clear();
        view.reserve(recs.size());
        const detail::FilterNode *p = (q->m_filtered && pred) ? pred.get() : nullptr;
        for (const auto &r : recs) {
            if (r->status == RecordStatus::Deleted)
                continue;
            if (p && !p->eval(r->v))
                continue;
            view.push_back(r.get());
        }
        if (!q->m_sort.isEmpty())
            sortView();
        cur = view.empty() ? -1 : 0;
        if (keep) {
            const int i = viewIndex(keep);
            if (i >= 0)
                cur = i;
        }
    }

    void sortView()
    {
        QVector<QPair<int, bool>> keys;
        for (const SortKey &k : q->m_sort) {
            const int f = resolveField(k.field, nullptr);
            if (f < 0)
                throw DbError(QStringLiteral("cannot sort: there is no field \"%1\"").arg(k.field));
            keys.append({f, k.ascending});
        }
        std::stable_sort(view.begin(), view.end(), [&keys](const Rec *a, const Rec *b) {
            for (const auto &k : keys) {
                const int c = detail::compareValues(a->v.at(k.first), b->v.at(k.first), true);
                if (c != 0)
                    return k.second ? c < 0 : c > 0;
            }
            return false;
        });
    }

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

    QVariant convertForField(const Field &f, const QVariant &v) const;

    // ---- writing ----
    void resolveTarget();
    void addWhere(const QVector<QVariant> &orig, const QVector<int> &compared, QVariantList &binds,
                  QByteArray &shape, QStringList *parts) const;
    // The prepared write of that shape; buildSql gives its text the first time.
    template <typename BuildSql>
    QSqlQuery &statement(const QByteArray &shape, const BuildSql &buildSql)
    {
        auto it = target.statements.find(shape);
        if (it != target.statements.end())
            return it.value();
        return prepareStatement(shape, buildSql());
    }
    QSqlQuery &prepareStatement(const QByteArray &shape, const QString &sql);
    void execWrite(QSqlQuery &query, const QVariantList &binds, bool expectRow, QVariant *identity,
                   const char *what);
    QVariant writeInsert(const Rec &r);
    void writeUpdate(const QVector<QVariant> &values, const QVector<QVariant> &orig);
    void writeDelete(const QVector<QVariant> &orig);
    QVector<int> changedFields(const QVector<QVariant> &values, const QVector<QVariant> &orig) const
    {
        QVector<int> out;
        for (int i = 0; i < values.size(); ++i)
            if (!detail::sameValue(values.at(i), orig.at(i)))
                out << i;
        return out;
    }
    int identityField() const
    {
        for (int i = 0; i < target.identity.size(); ++i)
            if (target.identity.at(i))
                return i;
        return -1;
    }
};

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
    if (r->orig)
        return r->orig->at(m_index);
    if (r->status == RecordStatus::Inserted)
        return QVariant();
    if (d.editRec == r && m_owner->m_state == DataSetState::Edit)
        return d.editBackup.at(m_index);
    return r->v.at(m_index);
}

void Field::setValue(const QVariant &v)
{
    DataSet::Impl &d = *m_owner->d;
    if (m_index < 0)
        throw DbError(QStringLiteral("field \"%1\" is not part of the open dataset").arg(m_name));
    if (!m_owner->isEditing())
        throw DbError(QStringLiteral("cannot set field \"%1\": the dataset is not in edit or insert state").arg(m_name));
    QVariant value = d.convertForField(*this, v);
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

QVariant DataSet::Impl::convertForField(const Field &f, const QVariant &v) const
{
    return detail::toFieldValue(v, f.type(), f.name());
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
    d->target = Target();
    d->watchClose();
}

void DataSet::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    d->positionalValid = false;
    d->target = Target();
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
    d->target = Target();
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
        QVarLengthArray<ReadConv, 64> conv(n);
        for (int i = 0; i < n; ++i) {
            conv[i] = ReadConv::None;
            const QMetaType mt = columns->declared.at(i);
            if (!mt.isValid())
                continue;
            types[i] = mt;
            switch (mt.id()) {
            case QMetaType::Double: conv[i] = ReadConv::ToDouble; break;
            case QMetaType::LongLong: conv[i] = ReadConv::ToLongLong; break;
            case QMetaType::Bool: conv[i] = ReadConv::ToBool; break;
            case QMetaType::QDateTime: conv[i] = ReadConv::ToDateTime; break;
            case QMetaType::QDate: conv[i] = ReadConv::ToDate; break;
            default: break;
            }
        }

        // Fields: those of an earlier open keep their settings (formats, labels, flags)
        // and their addresses when the statement gives a column of the same name.
        if (d->fieldsFrom == columns && int(d->fields.size()) == n) {
            for (int i = 0; i < n; ++i)
                d->fields[size_t(i)]->m_type = types[i];
        } else {
            d->takeFields(rec, types);
            d->fieldsFrom = columns;
            for (int i = 0; i < n; ++i)
                d->fields[size_t(i)]->m_size = columns->lengths.value(i, -1);
        }

        // Rows.
        d->dropAllRecords();
        bool anyConv = false;
        for (ReadConv c : conv)
            anyConv = anyConv || c != ReadConv::None;
        QVarLengthArray<int, 64> textColumns;
        for (int i = 0; i < n; ++i)
            if (types[i].id() == QMetaType::QString)
                textColumns << i;
        const QVariant *prev = nullptr;
        while (query.next()) {
            auto r = d->newRec();
            r->v.reserve(n);
            for (int i = 0; i < n; ++i)
                r->v.append(query.value(i));   // moved in, not assigned over a blank
            QVariant *out = r->v.data();
            // Units, terms, ports... repeat from row to row: share the text of the row
            // before instead of keeping one copy per row.
            if (prev) {
                for (int i : textColumns) {
                    QVariant &x = out[i];
                    const QVariant &p = prev[i];
                    if (x.typeId() != QMetaType::QString || p.typeId() != QMetaType::QString)
                        continue;
                    const QString &a = *static_cast<const QString *>(x.constData());
                    const QString &b = *static_cast<const QString *>(p.constData());
                    if (a.size() == b.size() && !a.isEmpty() && a == b && !isNullValue(p))
                        x = p;
                }
            }
            if (anyConv) {
                for (int i = 0; i < n; ++i) {
                    if (conv[i] == ReadConv::None)
                        continue;
                    QVariant &x = out[i];
                    if (isNullValue(x))
                        continue;
                    const int t = x.typeId();
                    switch (conv[i]) {
                    case ReadConv::ToDouble:
                        if (t != QMetaType::Double) {
                            bool ok = false;
                            const double dv = x.toDouble(&ok);
                            if (ok)
                                x = QVariant(dv);
                        }
                        break;
                    case ReadConv::ToLongLong:
                        if (t != QMetaType::LongLong) {
                            bool ok = false;
                            const qlonglong lv = x.toLongLong(&ok);
                            if (ok)
                                x = QVariant(lv);
                        }
                        break;
                    case ReadConv::ToBool:
                        if (t != QMetaType::Bool) {
                            if (t == QMetaType::QString) {
                                const QString s = x.toString().trimmed();
                                x = QVariant(s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                             || (s.toDouble() != 0));
                            } else {
                                x = QVariant(x.toLongLong() != 0);
                            }
                        }
                        break;
                    case ReadConv::ToDateTime:
                        if (t == QMetaType::QString) {
                            const QDateTime dt = detail::parseDateTime(*static_cast<const QString *>(x.constData()));
                            if (dt.isValid())
                                x = QVariant(dt);
                        }
                        break;
                    case ReadConv::ToDate:
                        if (t == QMetaType::QString) {
                            const QDateTime dt = detail::parseDateTime(*static_cast<const QString *>(x.constData()));
                            if (dt.isValid())
                                x = QVariant(dt.date());
                        }
                        break;
                    case ReadConv::None:
                        break;
                    }
                }
            }
            r->id = d->nextId++;
            prev = r->v.constData();
            d->recs.push_back(std::move(r));
        }
        lease = StatementLease();   // finished and back in the cache

        d->predCompiled = false;
        d->pred.reset();
        d->target = Target();
        d->editRec = nullptr;
        d->editBackup.clear();
        d->modified = false;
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
    d->editRec = nullptr;
    d->editBackup.clear();
    d->modified = false;
    d->target = Target();   // prepared statements go with the rows
    d->dropAllRecords();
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

QList<QPair<QString, QVariant>> DataSet::changedValues() const
{
    QList<QPair<QString, QVariant>> out;
    const Rec *r = d->current();
    if (!r)
        return out;
    for (const auto &f : d->fields) {
        const QVariant v = f->value();
        const bool unwritten = m_state == DataSetState::Insert || r->status == RecordStatus::Inserted;
        if (unwritten ? !isNullValue(v) : !detail::sameValue(v, f->oldValue()))
            out.append({f->name(), v});
    }
    return out;
}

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
    if (isEditing())
        post();
    if (beforeInsert)
        beforeInsert(*this);
    auto r = d->newRec();
    r->v.resize(int(d->fields.size()));
    r->status = RecordStatus::Inserted;
    r->id = d->nextId++;
    Rec *raw = r.get();
    const int row = atEnd ? int(d->view.size()) : (d->cur < 0 ? 0 : d->cur);
    d->aboutInsert(row);
    if (atEnd) {
        d->recs.push_back(std::move(r));
        d->view.push_back(raw);
    } else {
        Rec *before = d->current();
        const int natural = before ? d->naturalIndex(before) : int(d->recs.size());
        d->recs.insert(d->recs.begin() + natural, std::move(r));
        d->view.insert(d->view.begin() + row, raw);
    }
    d->didInsert(row);
    d->cur = row;
    d->editRec = raw;
    d->editBackup.clear();
    d->modified = false;
    m_bof = m_eof = false;
    m_state = DataSetState::Insert;   // the state change is announced after newRecord
    try {
        ReentryGuard g(d->inNewRecord);
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        m_state = DataSetState::Browse;
        d->editRec = nullptr;
        const int vr = d->viewIndex(raw);
        d->aboutRemove(vr);
        d->view.erase(d->view.begin() + vr);
        d->recs.erase(d->recs.begin() + d->naturalIndex(raw));
        d->didRemove(vr);
        d->cur = std::min(vr, int(d->view.size()) - 1);
        throw;
    }
    m_state = DataSetState::Browse;
    d->setState(DataSetState::Insert);
    d->movedTo(d->cur);
    d->scrolled();
}

void DataSet::edit()
{
    d->checkActive("edit");
    if (isEditing())
        return;
    Rec *r = d->current();
    if (!r)
        throw DbError(QStringLiteral("there is no record to edit"));
    if (beforeEdit)
        beforeEdit(*this);
    d->editRec = r;
    d->editBackup = r->v;
    d->modified = false;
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
        const QVariant id = d->writeInsert(*r);
        if (unconfirmed) {
            DataSet::Impl::Unconfirmed &u = d->remember(r);
            const int idField = d->identityField();
            if (idField >= 0 && id.isValid() && !u.hadIdentity) {
                u.hadIdentity = true;
                u.identity = r->v[idField];
            }
            d->watchTransaction();
        }
        r->status = RecordStatus::Unchanged;
        r->orig.reset();
        if (id.isValid())
            r->v[d->identityField()] = id;
    };
    if (m_state == DataSetState::Edit) {
        const QVector<QVariant> &original = r->orig ? *r->orig : d->editBackup;
        if (r->status == RecordStatus::Inserted) {
            if (m_lockType == LockType::Optimistic)   // an insert not written yet (lock type switched)
                writeInsert();
        } else if (!d->changedFields(r->v, original).isEmpty()) {
            if (m_lockType == LockType::Optimistic) {
                d->writeUpdate(r->v, original);
                if (unconfirmed)
                    d->rememberPosted(r, original);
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
    d->editRec = nullptr;
    d->editBackup.clear();
    d->modified = false;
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
        const int row = d->viewIndex(r);
        d->editRec = nullptr;
        d->aboutRemove(row);
        d->view.erase(d->view.begin() + row);
        d->recs.erase(d->recs.begin() + d->naturalIndex(r));
        d->didRemove(row);
        d->cur = std::min(row, int(d->view.size()) - 1);
    } else {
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
        d->unconfirmedDeleted.push_back(std::move(*it));
        d->recs.erase(it);
        d->watchTransaction();
    } else if (m_lockType == LockType::Optimistic || r->status == RecordStatus::Inserted) {
        d->recs.erase(d->recs.begin() + d->naturalIndex(r));
    } else {
        r->status = RecordStatus::Deleted;
    }
    d->didRemove(row);
    d->cur = std::min(row, int(d->view.size()) - 1);
    m_bof = m_eof = d->view.empty();
    if (wasEdit)
        d->setState(DataSetState::Browse);
    if (afterDelete)
        afterDelete(*this);
    d->movedTo(d->cur);
    d->scrolled();
}

DataSet::RecordStatus DataSet::recordStatus(int row) const
{
    if (row < 0 || row >= int(d->view.size()))
        return RecordStatus::Unchanged;
    return d->view[row]->status;
}

bool DataSet::hasPendingUpdates() const
{
    for (const auto &r : d->recs)
        if (r->status != RecordStatus::Unchanged)
            return true;
    return false;
}

// The caller's transaction ended. Committed: the batch stands. Rolled back: the
// database holds the rows as before the batch, so the records are pending again
// exactly as they were, and the next updateBatch writes them once more.
void DataSet::Impl::transactionEnded(bool committed)
{
    if (committed) {
        forgetUnconfirmed();
        return;
    }
    const int idField = identityField();
    // Records an optimistic dataset deleted are visible again: the rows are still there.
    const bool reshow = q->m_lockType == LockType::Optimistic && !unconfirmedDeleted.empty();
    Rec *keep = current();
    if (reshow)
        aboutReset();
    std::vector<Rec *> dropped;
    for (Unconfirmed &u : unconfirmed) {
        Rec *r = u.rec;
        if (u.hadIdentity && idField >= 0)
            r->v[idField] = u.identity;
        if (r->status == RecordStatus::Deleted && !(reshow && u.status != RecordStatus::Inserted)) {
            // Deleted since the batch: a row the rollback took away needs no delete.
            if (u.status == RecordStatus::Inserted)
                dropped.push_back(r);
            else
                r->orig = std::move(u.orig);
            continue;
        }
        r->status = u.status;
        r->orig = std::move(u.orig);
    }
    for (RecPtr &r : unconfirmedDeleted)
        recs.push_back(std::move(r));
    unconfirmedDeleted.clear();
    for (Rec *r : dropped) {
        auto it = std::find_if(recs.begin(), recs.end(), [r](const RecPtr &p) { return p.get() == r; });
        if (it != recs.end())
            recs.erase(it);
    }
    forgetUnconfirmed();
    if (reshow) {
        rebuildView(keep);
        q->m_bof = q->m_eof = view.empty();
        didReset();
        movedTo(cur);
        return;
    }
    changedAll();
}

void DataSet::updateBatch()
{
    d->checkActive("updateBatch");
    if (isEditing())
        post();
    if (!hasPendingUpdates())
        return;
    d->resolveTarget();
    Connection &conn = *m_connection;
    const bool own = !conn.inTransaction();
    if (own)
        conn.beginTrans();
    std::vector<std::pair<Rec *, QVariant>> identities;
    try {
        for (const auto &r : d->recs)
            if (r->status == RecordStatus::Inserted) {
                QVariant id = d->writeInsert(*r);
                if (id.isValid())
                    identities.emplace_back(r.get(), id);
            }
        for (const auto &r : d->recs)
            if (r->status == RecordStatus::Modified)
                d->writeUpdate(r->v, *r->orig);
        for (const auto &r : d->recs)
            if (r->status == RecordStatus::Deleted)
                d->writeDelete(r->orig ? *r->orig : r->v);
        if (own)
            conn.commitTrans();
    } catch (...) {
        if (own)
            conn.rollbackTrans();
        throw;
    }
    // Everything is written: the records are as read again. Inside the caller's
    // transaction that holds only if it commits: until then what the records were
    // is kept, and a rollback makes them pending again (see transactionEnded).
    const bool keep = !own;
    if (keep)
        d->watchTransaction();
    const int idField = d->identityField();
    for (auto &[rec, id] : identities) {
        if (idField < 0)
            continue;
        if (keep) {
            Impl::Unconfirmed &u = d->remember(rec);
            if (!u.hadIdentity) {
                u.hadIdentity = true;
                u.identity = rec->v[idField];
            }
        }
        rec->v[idField] = id;
    }
    for (auto it = d->recs.begin(); it != d->recs.end();) {
        Rec *r = it->get();
        if (r->status == RecordStatus::Unchanged) {
            ++it;
            continue;
        }
        if (keep)
            d->remember(r);
        if (r->status == RecordStatus::Deleted) {
            // Out of the view already; kept aside while the transaction may still fail.
            if (keep)
                d->unconfirmedDeleted.push_back(std::move(*it));
            it = d->recs.erase(it);
            continue;
        }
        r->status = RecordStatus::Unchanged;
        r->orig.reset();
        ++it;
    }
    if (!identities.empty())
        d->changedAll();
}

void DataSet::cancelBatch()
{
    d->checkActive("cancelBatch");
    if (isEditing())
        cancel();
    if (!hasPendingUpdates())
        return;
    Rec *keep = d->current();
    d->aboutReset();
    for (auto it = d->recs.begin(); it != d->recs.end();) {
        Rec *r = it->get();
        if (r->status == RecordStatus::Inserted) {
            if (r == keep)
                keep = nullptr;
            it = d->recs.erase(it);
            continue;
        }
        if (r->orig)
            r->v = *r->orig;
        r->orig.reset();
        r->status = RecordStatus::Unchanged;
        ++it;
    }
    d->rebuildView(keep);
    m_bof = m_eof = d->view.empty();
    d->didReset();
    d->movedTo(d->cur);
    d->scrolled();
}

DataSet::Bookmark DataSet::bookmark() const
{
    const Rec *r = d->current();
    return r ? r->id : 0;
}

bool DataSet::gotoBookmark(Bookmark b)
{
    d->checkActive("gotoBookmark");
    for (size_t i = 0; i < d->view.size(); ++i) {
        if (d->view[i]->id == b) {
            d->moveTo(int(i));
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

bool DataSet::bookmarkValid(Bookmark b) const
{
    for (const Rec *r : d->view)
        if (r->id == b)
            return true;
    return false;
}

bool DataSet::locate(const QStringList &fieldNames, const QVariantList &values, bool caseInsensitive)
{
    d->checkActive("locate");
    if (fieldNames.size() != values.size())
        throw DbError(QStringLiteral("locate: %1 fields but %2 values").arg(fieldNames.size()).arg(values.size()));
    QVector<int> idx;
    for (const QString &n : fieldNames) {
        const int i = d->resolveField(n, nullptr);
        if (i < 0)
            throw DbError(QStringLiteral("locate: there is no field \"%1\"").arg(n));
        idx << i;
    }
    if (isEditing())
        post();
    for (size_t row = 0; row < d->view.size(); ++row) {
        const Rec *r = d->view[row];
        bool all = true;
        for (int k = 0; k < idx.size() && all; ++k) {
            const QVariant &v = r->v.at(idx[k]);
            const QVariant &want = values.at(k);
            if (isNullValue(v) || isNullValue(want))
                all = isNullValue(v) && isNullValue(want);
            else
                all = detail::compareValues(v, want, caseInsensitive) == 0;
        }
        if (all) {
            d->moveTo(int(row));
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

void DataSet::setFilter(const QString &text)
{
    if (isActive()) {
        // Compile first: a malformed text leaves everything as it was.
        auto compiled = detail::compileFilter(text, [this](const QString &n, QMetaType *t) {
            return d->resolveField(n, t);
        });
        if (isEditing() && m_filtered)
            post();
        m_filterText = text;
        d->pred = compiled;
        d->predCompiled = true;
        if (m_filtered) {
            Rec *keep = d->current();
            d->aboutReset();
            d->rebuildView(keep);
            m_bof = m_eof = d->view.empty();
            d->didReset();
            d->movedTo(d->cur);
            if (d->current() != keep)
                d->scrolled();
        }
    } else {
        // Fields are known only once open: check the grammar now, the names at open.
        detail::compileFilter(text, [](const QString &, QMetaType *) { return 0; });
        m_filterText = text;
        d->predCompiled = false;
    }
}

void DataSet::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (!isActive()) {
        m_filtered = on;
        return;
    }
    if (isEditing())
        post();
    if (on && !d->predCompiled)
        d->compileFilter();   // FilterError: stays unfiltered
    m_filtered = on;
    Rec *keep = d->current();
    d->aboutReset();
    d->rebuildView(keep);
    m_bof = m_eof = d->view.empty();
    d->didReset();
    d->movedTo(d->cur);
    if (d->current() != keep)
        d->scrolled();
}

void DataSet::setSort(const QList<SortKey> &keys)
{
    if (!isActive()) {
        m_sort = keys;
        return;
    }
    for (const SortKey &k : keys)
        if (d->resolveField(k.field, nullptr) < 0)
            throw DbError(QStringLiteral("cannot sort: there is no field \"%1\"").arg(k.field));
    if (isEditing())
        post();
    m_sort = keys;
    Rec *keep = d->current();
    d->aboutReset();
    d->rebuildView(keep);
    d->didReset();
    d->movedTo(d->cur);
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
    if (d->pendingReset) {
        emit layoutAboutToReset();
        emit layoutReset();
    } else if (d->pendingData) {
        emit allRowsChanged();
    }
    if (d->pendingCurrent || d->pendingReset)
        emit currentChanged(d->cur);
    if (d->pendingState)
        emit stateChanged(m_state);
    d->pendingReset = d->pendingData = d->pendingCurrent = d->pendingState = false;
}

// ---------------------------------------------------------------- writing

void DataSet::Impl::resolveTarget()
{
    if (target.resolved)
        return;
    Connection *conn = q->m_connection;
    if (!conn || !conn->isOpen())
        throw DbError(QStringLiteral("the dataset's connection is not open"));
    QString table = updateTable;
    if (table.isEmpty()) {
        const QStringList t = detail::tablesOf(q->m_sql);
        if (t.isEmpty())
            throw DbError(QStringLiteral("cannot tell which table the dataset writes to"));
        table = t.first();
    }
    const Connection::TableInfo &info = conn->tableInfo(table);
    if (info.name.isEmpty())
        throw DbError(QStringLiteral("the dataset writes to table \"%1\", which does not exist").arg(table));
    Target t;
    t.table = info.name;
    const int n = int(fields.size());
    t.column.resize(n);
    t.columnSql.resize(n);
    t.identity.resize(n);
    t.columnKind.resize(n);
    t.scale.fill(-1, n);
    t.castType.resize(n);
    for (int i = 0; i < n; ++i) {
        const int c = info.indexOf(fields[i]->name());
        t.column[i] = c;
        if (c < 0)
            continue;
        const Connection::ColumnInfo &col = info.columns.at(c);
        t.columnSql[i] = Dialect::quoteIdentifier(col.name);
        t.identity[i] = col.identity;
        const QMetaType mt = Connection::typeOfDeclared(col.declaredType, conn->provider());
        t.columnKind[i] = col.decimal ? 4
                          : mt.id() == QMetaType::Double ? 1
                          : (mt.id() == QMetaType::QDateTime || mt.id() == QMetaType::QDate) ? 2
                          : mt.id() == QMetaType::QByteArray ? 3 : 0;
        t.scale[i] = col.scale;
        t.castType[i] = col.declaredType.startsWith(QLatin1String("real")) ? QStringLiteral("real")
                                                                           : QStringLiteral("double precision");
    }
    const QStringList keys = keyColumns.isEmpty() ? info.primaryKey() : keyColumns;
    for (const QString &k : keys) {
        int f = -1;
        for (int i = 0; i < n; ++i)
            if (t.column[i] >= 0 && fields[i]->name().compare(k, Qt::CaseInsensitive) == 0)
                f = i;
        if (f < 0)
            throw DbError(QStringLiteral("the key column \"%1\" of table \"%2\" is not in the dataset").arg(k, info.name));
        t.keyFields << f;
    }
    if (t.keyFields.isEmpty()) {
        // No key: a row is found by all its original values.
        for (int i = 0; i < n; ++i)
            if (t.column[i] >= 0 && t.columnKind[i] != 3)
                t.keyFields << i;
    }
    t.resolved = true;
    target = t;
}

// A row is found by its key and the original values of the compared columns. The
// statement's text depends only on which columns take part and which originals are
// null: that "shape" picks a prepared statement, reused for every row of that shape.
void DataSet::Impl::addWhere(const QVector<QVariant> &orig, const QVector<int> &compared, QVariantList &binds,
                             QByteArray &shape, QStringList *parts) const
{
    const bool sqlite = q->m_connection->provider() == Provider::SQLite;
    auto add = [&](int f) {
        const QVariant &v = orig.at(f);
        const bool null = isNullValue(v);
        shape += char(null ? 'n' : 'v');
        shape += char(f & 0xff);
        shape += char((f >> 8) & 0xff);
        const QString &col = target.columnSql.at(f);
        if (null) {
            if (parts)
                *parts << col + QStringLiteral(" IS NULL");
            return;
        }
        switch (target.columnKind.at(f)) {
        case 1:     // floats: the very number read
        case 4: {   // decimals: the very decimal read
            bool ok = false;
            const double x = v.toDouble(&ok);
            if (!ok || !std::isfinite(x))
                break;
            if (sqlite) {
                // Held as the same binary number the client read (a decimal column too:
                // SQLite stores it as a float).
                shape += 'f';
                if (parts)
                    *parts << col + QStringLiteral(" = ?");
                binds << x;
                return;
            }
            // The server's decimal is the one the client's number rounds to at the
            // column's places, while the number holds that many digits exactly; else,
            // and for floats, the server's value read as a float is the client's number
            // itself (both read the shortest text that gives the same binary number).
            const int places = target.scale.at(f);
            if (target.columnKind.at(f) == 4 && places >= 0 && places <= 15
                && std::fabs(x) * std::pow(10.0, places) < 4503599627370496.0) {
                shape += 'd';
                if (parts)
                    *parts << col + QStringLiteral(" = CAST(? AS numeric)");
                binds << QString::number(x, 'f', places);
                return;
            }
            shape += 'f';
            if (parts) {
                const QString type = target.columnKind.at(f) == 4 ? QStringLiteral("double precision") : target.castType.at(f);
                *parts << (target.columnKind.at(f) == 4 ? QStringLiteral("CAST(%1 AS double precision)").arg(col) : col)
                              + QStringLiteral(" = CAST(? AS %1)").arg(type);
            }
            binds << QString::number(x, 'g', 17);
            return;
        }
        case 2:
            // Times are read to the millisecond (the server may hold microseconds, and
            // texts of one time may be spelled differently): equal within that.
            if (parts)
                *parts << (sqlite ? QStringLiteral("abs(julianday(%1) - julianday(?)) * 86400000.0 < 1.0").arg(col)
                                  : QStringLiteral("abs(extract(epoch FROM (%1 - CAST(? AS timestamp)))) < 0.001").arg(col));
            binds << detail::bindable(v);
            return;
        case 3:
            shape += 'b';
            return;   // pictures are not compared
        default:
            break;
        }
        if (parts)
            *parts << col + QStringLiteral(" = ?");
        binds << detail::bindable(v);
    };
    for (int f : target.keyFields)
        add(f);
    for (int f : compared)
        if (!target.keyFields.contains(f) && target.column.at(f) >= 0)
            add(f);
}

QSqlQuery &DataSet::Impl::prepareStatement(const QByteArray &shape, const QString &sql)
{
    Connection &conn = *q->m_connection;
    QSqlQuery query(conn.database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        conn.fail(QStringLiteral("cannot prepare \"%1\"").arg(sql.left(200)), query.lastError());
    return target.statements.insert(shape, query).value();
}

void DataSet::Impl::execWrite(QSqlQuery &query, const QVariantList &binds, bool expectRow, QVariant *identity,
                              const char *what)
{
    Connection &conn = *q->m_connection;
    conn.clearErrors();
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, binds.at(i));
    if (!query.exec()) {
        const QSqlError e = query.lastError();
        query.finish();
        conn.fail(QStringLiteral("cannot %1 a row of table \"%2\"").arg(QLatin1String(what), target.table), e);
    }
    if (identity) {
        if (conn.provider() == Provider::PostgreSQL) {
            if (query.next())
                *identity = query.value(0);
        } else {
            *identity = query.lastInsertId();
        }
    }
    const int affected = query.numRowsAffected();
    if (identity)
        query.finish();   // a write without returned rows holds none to release
    if (expectRow && affected == 0) {
        const QString text = QStringLiteral("the row of table \"%1\" was changed or deleted by another user "
                                            "since it was read; nothing was written")
                                 .arg(target.table);
        conn.recordError(QStringLiteral("conflict"),
                         QSqlError(QStringLiteral("conflict"), text, QSqlError::TransactionError));
        throw ConflictError(text, conn.errors());
    }
}

QVariant DataSet::Impl::writeInsert(const Rec &r)
{
    resolveTarget();
    const int n = int(fields.size());
    QByteArray shape;
    shape.reserve(n + 1);
    shape += 'I';
    QVariantList binds;
    binds.reserve(n);
    int idField = -1;
    for (int i = 0; i < n; ++i) {
        if (target.column.at(i) < 0) {
            shape += '-';
            continue;
        }
        const QVariant &v = r.v.at(i);
        if (isNullValue(v)) {
            if (target.identity.at(i))
                idField = i;
            shape += '0';
            continue;   // the column's default applies
        }
        shape += '1';
        binds << detail::bindable(v);
    }
    const bool pg = q->m_connection->provider() == Provider::PostgreSQL;
    QSqlQuery &query = statement(shape, [&] {
        QStringList cols, marks;
        for (int i = 0; i < n; ++i) {
            if (shape.at(i + 1) != '1')
                continue;
            cols << target.columnSql.at(i);
            marks << QStringLiteral("?");
        }
        const QString table = Dialect::quoteIdentifier(target.table);
        QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        if (idField >= 0 && pg)
            sql += QStringLiteral(" RETURNING ") + target.columnSql.at(idField);
        return sql;
    });
    QVariant id;
    execWrite(query, binds, false, idField >= 0 ? &id : nullptr, "insert");
    if (idField < 0)
        return QVariant();
    if (id.isValid()) {
        // Read back as the field's own type.
        if (fields[idField]->type().id() == QMetaType::Int)
            id = QVariant(id.toInt());
        else
            id = QVariant(id.toLongLong());
    }
    return id;
}

void DataSet::Impl::writeUpdate(const QVector<QVariant> &values, const QVector<QVariant> &orig)
{
    resolveTarget();
    // Buffers kept from row to row: a batch writes thousands of rows.
    QVector<int> &changed = scratchFields;
    changed.clear();
    for (int f = 0; f < values.size(); ++f)
        if (target.column.at(f) >= 0 && !detail::sameValue(values.at(f), orig.at(f)))
            changed << f;
    if (changed.isEmpty())
        return;
    QByteArray &shape = scratchShape;
    shape.truncate(0);
    shape += 'U';
    QVariantList &binds = scratchBinds;
    binds.clear();
    for (int f : changed) {
        shape += char(f & 0xff);
        shape += char((f >> 8) & 0xff);
        binds << detail::bindable(values.at(f));
    }
    shape += '|';
    addWhere(orig, changed, binds, shape, nullptr);
    QSqlQuery &query = statement(shape, [&] {
        QStringList sets, parts;
        QVariantList ignored;
        QByteArray again;
        for (int f : changed)
            sets << target.columnSql.at(f) + QStringLiteral(" = ?");
        addWhere(orig, changed, ignored, again, &parts);
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(Dialect::quoteIdentifier(target.table), sets.join(QStringLiteral(", ")),
                 parts.join(QStringLiteral(" AND ")));
    });
    execWrite(query, binds, true, nullptr, "update");
}

void DataSet::Impl::writeDelete(const QVector<QVariant> &orig)
{
    resolveTarget();
    // The row as it was read: a row someone changed since in any column is not
    // deleted over their change.
    QVector<int> changed;
    for (int f = 0; f < orig.size(); ++f)
        if (target.column.at(f) >= 0)
            changed << f;
    QByteArray shape("D");
    QVariantList binds;
    addWhere(orig, changed, binds, shape, nullptr);
    QSqlQuery &query = statement(shape, [&] {
        QStringList parts;
        QVariantList ignored;
        QByteArray again;
        addWhere(orig, changed, ignored, again, &parts);
        return QStringLiteral("DELETE FROM %1 WHERE %2")
            .arg(Dialect::quoteIdentifier(target.table), parts.join(QStringLiteral(" AND ")));
    });
    execWrite(query, binds, true, nullptr, "delete");
}

} // namespace pellor::db
