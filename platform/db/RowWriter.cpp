/*
 * Writes single dataset rows back to one table. resolveTarget maps each field to a column once,
 * recording its quoted name, identity flag, comparison kind, scale and float cast type, and it
 * picks the key fields. writeInsert, writeUpdate and writeDelete each build a shape byte string
 * for the row and get a prepared statement for that shape through statement(), passing the SQL
 * builder as a lambda. Updates and deletes find their row by the key plus original values through
 * addWhere. execWrite runs the statement and turns an update or delete that touched no row into a
 * ConflictError.
 */
#include "platform/db/RowWriter.h"
#include "platform/db/ClientFilter.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/SqlText.h"

#include <QSqlError>
#include <cmath>

namespace pellor::db::detail {

Connection &RowWriter::connection() const
{
    // The shared connection slot is read on every call, so a connection that was swapped or closed
    // after the target was resolved is refused before the next write.
    Connection *conn = m_connection ? *m_connection : nullptr;
    if (!conn || !conn->isOpen())
        throw DbError(QStringLiteral("the dataset's connection is not open"));
    return *conn;
}

// The first field mapped to an identity column, or -1 when there is none.
int RowWriter::identityField() const
{
    for (int i = 0; i < target.identity.size(); ++i)
        if (target.identity.at(i))
            return i;
    return -1;
}

void RowWriter::resolveTarget()
{
    if (target.resolved)
        return;
    Connection *conn = *m_connection;
    if (!conn || !conn->isOpen())
        throw DbError(QStringLiteral("the dataset's connection is not open"));
    // Without an explicit updateTable, the first table named in the dataset's SQL is the target.
    QString table = updateTable;
    if (table.isEmpty()) {
        const QStringList t = tablesOf(*m_sql);
        if (t.isEmpty())
            throw DbError(QStringLiteral("cannot tell which table the dataset writes to"));
        table = t.first();
    }
    const Connection::TableInfo &info = conn->tableInfo(table);
    if (info.name.isEmpty())
        throw DbError(QStringLiteral("the dataset writes to table \"%1\", which does not exist").arg(table));
    Target t;
    t.table = info.name;
    const int n = int(m_fields->size());
    t.column.resize(n);
    t.columnSql.resize(n);
    t.identity.resize(n);
    t.columnKind.resize(n);
    t.scale.fill(-1, n);
    t.castType.resize(n);
    // A field with no column of its name keeps column -1, and every write skips it.
    for (int i = 0; i < n; ++i) {
        const int c = info.indexOf((*m_fields)[i]->name());
        t.column[i] = c;
        if (c < 0)
            continue;
        const Connection::ColumnInfo &col = info.columns.at(c);
        t.columnSql[i] = Dialect::quoteIdentifier(col.name);
        t.identity[i] = col.identity;
        const QMetaType mt = Connection::typeOfDeclared(col.declaredType, conn->provider());
        // Kind 4 is decimal, 1 float, 2 date or time, 3 binary, and 0 anything else; the kind
        // picks how addWhere compares the original value.
        t.columnKind[i] = col.decimal ? 4
                          : mt.id() == QMetaType::Double ? 1
                          : (mt.id() == QMetaType::QDateTime || mt.id() == QMetaType::QDate) ? 2
                          : mt.id() == QMetaType::QByteArray ? 3 : 0;
        t.scale[i] = col.scale;
        // Used for float comparisons: real and money columns compare against their own type, and
        // any other column against double precision.
        t.castType[i] = col.declaredType.startsWith(QLatin1String("real"))    ? QStringLiteral("real")
                        : col.declaredType.startsWith(QLatin1String("money")) ? QStringLiteral("money")
                                                                               : QStringLiteral("double precision");
    }
    // Explicit keyColumns take precedence over the table's primary key. Names match fields
    // case-insensitively, and when several fields match, the last one wins. A key that is not
    // among the mapped fields throws.
    const QStringList keys = keyColumns.isEmpty() ? info.primaryKey() : keyColumns;
    for (const QString &k : keys) {
        int f = -1;
        for (int i = 0; i < n; ++i)
            if (t.column[i] >= 0 && (*m_fields)[i]->name().compare(k, Qt::CaseInsensitive) == 0)
                f = i;
        if (f < 0)
            throw DbError(QStringLiteral("the key column \"%1\" of table \"%2\" is not in the dataset").arg(k, info.name));
        t.keyFields << f;
    }
    // Binary columns are left out of the fallback key.
    if (t.keyFields.isEmpty()) {
        // No key: a row is found by all its original values.
        for (int i = 0; i < n; ++i)
            if (t.column[i] >= 0 && t.columnKind[i] != 3)
                t.keyFields << i;
    }
    // target is replaced whole only after every check has passed, so a thrown error leaves it
    // unresolved. The fresh Target also starts with an empty statement cache.
    t.resolved = true;
    target = t;
}

// A row is found by its key and the original values of the compared columns. The
// statement's text depends only on which columns take part and which originals are
// null: that "shape" picks a prepared statement, reused for every row of that shape.
void RowWriter::addWhere(const QVector<QVariant> &orig, const QVector<int> &compared, QVariantList &binds,
                             QByteArray &shape, QStringList *parts) const
{
    const bool sqlite = connection().provider() == Provider::SQLite;
    auto add = [&](int f) {
        const QVariant &v = orig.at(f);
        const bool null = isNullValue(v);
        // Nullness is part of the shape because a null original is matched by IS NULL and binds
        // nothing. Example: field 3 with a value adds 'v', 3, 0.
        shape += char(null ? 'n' : 'v');
        // The field index is stored as two bytes, low byte first, so field 260 adds 4 then 1.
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
            // A non-numeric or infinite original falls through to the plain '=' comparison below.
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
            // Example: a decimal column of scale 2 holding 12.3 binds "12.30" against CAST(? AS
            // numeric). The bound limit keeps the scaled number below 2^52, where a double still
            // holds every digit.
            if (target.columnKind.at(f) == 4 && places >= 0 && places <= 15
                && std::fabs(x) * std::pow(10.0, places) < 4503599627370496.0) {
                shape += 'd';
                if (parts)
                    *parts << col + QStringLiteral(" = CAST(? AS numeric)");
                binds << QString::number(x, 'f', places);
                return;
            }
            // Otherwise the column is compared with the value as 17-digit text cast to the float
            // type; a decimal column is first cast to double precision. For example, 0.1 binds as
            // 0.10000000000000001.
            shape += 'f';
            if (parts) {
                const QString type = target.columnKind.at(f) == 4 ? QStringLiteral("double precision") : target.castType.at(f);
                *parts << (target.columnKind.at(f) == 4 ? QStringLiteral("CAST(%1 AS double precision)").arg(col) : col)
                              + QStringLiteral(" = CAST(? AS %1)").arg(type);
            }
            binds << QString::number(x, 'g', 17);
            return;
        }
        // This kind adds no shape byte, since its SQL text depends only on the provider.
        case 2:
            // Times are read to the millisecond (the server may hold microseconds, and
            // texts of one time may be spelled differently): equal within that.
            if (parts)
                *parts << (sqlite ? QStringLiteral("abs(julianday(%1) - julianday(?)) * 86400000.0 < 1.0").arg(col)
                                  : QStringLiteral("abs(extract(epoch FROM (%1 - CAST(? AS timestamp)))) < 0.001").arg(col));
            binds << bindable(v);
            return;
        // A binary column adds only its marker and binds nothing.
        case 3:
            shape += 'b';
            return;   // pictures are not compared
        default:
            break;
        }
        if (parts)
            *parts << col + QStringLiteral(" = ?");
        binds << bindable(v);
    };
    // Key fields come first, then compared fields that are mapped and not already keys. The shape
    // pass and the parts pass run in the same order, which keeps binds in step with the '?' marks.
    for (int f : target.keyFields)
        add(f);
    for (int f : compared)
        if (!target.keyFields.contains(f) && target.column.at(f) >= 0)
            add(f);
}

// Prepares a forward-only query on the connection's database and stores it under shape in
// target.statements, returning the stored entry. A failed prepare is reported to conn.fail with
// the first 200 characters of the SQL.
QSqlQuery &RowWriter::prepareStatement(const QByteArray &shape, const QString &sql)
{
    Connection &conn = connection();
    QSqlQuery query(conn.database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        conn.fail(QStringLiteral("cannot prepare \"%1\"").arg(sql.left(200)), query.lastError());
    return target.statements.insert(shape, query).value();
}

// Clears the connection's errors, binds the values by position in binds order, and runs the query;
// on failure it finishes the query before reporting. For an insert that asks for the identity,
// PostgreSQL reads the row its RETURNING clause gives, and other providers use lastInsertId.
void RowWriter::execWrite(QSqlQuery &query, const QVariantList &binds, bool expectRow, QVariant *identity,
                              const char *what)
{
    Connection &conn = connection();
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
    // With expectRow, an update or delete whose WHERE matched no row means the stored row no
    // longer equals the originals. The conflict is recorded on the connection first, so
    // ConflictError carries it in its error list.
    if (expectRow && affected == 0) {
        const QString text = QStringLiteral("the row of table \"%1\" was changed or deleted by another user "
                                            "since it was read; nothing was written")
                                 .arg(target.table);
        conn.recordError(QStringLiteral("conflict"),
                         QSqlError(QStringLiteral("conflict"), text, QSqlError::TransactionError));
        throw ConflictError(text, conn.errors());
    }
}

// Each field adds one shape byte after 'I': '-' for unmapped, '0' for null (the column's default
// applies), '1' for a bound value. Example: a null identity id, name "a" and an unmapped field
// give "I01-" with binds ["a"]. The result is the generated id converted to the field's type, or
// invalid when there is no null identity field.
QVariant RowWriter::writeInsert(const QVector<QVariant> &values)
{
    resolveTarget();
    const int n = int(m_fields->size());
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
        const QVariant &v = values.at(i);
        if (isNullValue(v)) {
            // Only a null identity field asks for a generated id, and with several the last one is
            // used. A given identity value is bound like any other value.
            if (target.identity.at(i))
                idField = i;
            shape += '0';
            continue;   // the column's default applies
        }
        shape += '1';
        binds << bindable(v);
    }
    const bool pg = connection().provider() == Provider::PostgreSQL;
    QSqlQuery &query = statement(shape, [&] {
        QStringList cols, marks;
        for (int i = 0; i < n; ++i) {
            if (shape.at(i + 1) != '1')
                continue;
            cols << target.columnSql.at(i);
            marks << QStringLiteral("?");
        }
        const QString table = Dialect::quoteIdentifier(target.table);
        // With every mapped field null, the row takes all column defaults through DEFAULT VALUES.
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
        if ((*m_fields)[idField]->type().id() == QMetaType::Int)
            id = QVariant(id.toInt());
        else
            id = QVariant(id.toLongLong());
    }
    return id;
}

void RowWriter::writeUpdate(const QVector<QVariant> &values, const QVector<QVariant> &orig)
{
    resolveTarget();
    // Buffers kept from row to row: a batch writes thousands of rows.
    QVector<int> &changed = m_scratchFields;
    changed.clear();
    // Only mapped fields whose value differs from the original are set. With no change, no
    // statement runs at all.
    for (int f = 0; f < values.size(); ++f)
        if (target.column.at(f) >= 0 && !detail::sameValue(values.at(f), orig.at(f)))
            changed << f;
    if (changed.isEmpty())
        return;
    QByteArray &shape = m_scratchShape;
    shape.truncate(0);
    shape += 'U';
    QVariantList &binds = m_scratchBinds;
    binds.clear();
    // The shape is 'U', then the changed field indexes, then '|', then the WHERE shape. The binds
    // hold the SET values followed by the WHERE values, in statement order.
    for (int f : changed) {
        shape += char(f & 0xff);
        shape += char((f >> 8) & 0xff);
        binds << bindable(values.at(f));
    }
    shape += '|';
    addWhere(orig, changed, binds, shape, nullptr);
    // The builder reruns addWhere with parts into throwaway binds and shape, so the SQL text and
    // the binds come from one routine.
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

void RowWriter::writeDelete(const QVector<QVariant> &orig)
{
    resolveTarget();
    // The row as it was read: a row someone changed since in any column is not
    // deleted over their change.
    QVector<int> changed;
    // Every mapped column is compared, not only the key.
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

} // namespace pellor::db::detail
