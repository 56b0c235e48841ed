/*
 * Runs the suite's own statements over QSqlQuery. Query converts ":Name" SQL to positional markers
 * once, at construction. It keeps bound values under lower-cased names and binds them by position
 * on every exec. Inserter builds a fixed INSERT with one '?' per column and binds each row by
 * position. Each failure is handed to the connection's fail together with the statement text. The
 * free helpers either wrap a single Query run or run DDL unprepared, and isUniqueViolation sorts a
 * caught DbError.
 */
#include "suite/SqlRunner.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlText.h"

#include <QSqlError>
#include <QSqlRecord>

namespace pellor::suite::detail {

Query::Query(db::Connection &c, const QString &sql)
    : m_c(c), m_q(c.database()), m_sql(sql)
{
    // toPositional gives the SQL with positional markers plus the parameter names in marker order;
    // exec binds values by that order.
    const db::detail::PositionalSql p = db::detail::toPositional(sql);
    m_names = p.names;
    // Forward-only: result rows can be read once, in order, with next.
    m_q.setForwardOnly(true);
    if (!m_q.prepare(p.sql))
        m_c.fail(sql, m_q.lastError());
}

Query &Query::bind(const QString &name, const QVariant &value)
{
    // Names are lower-cased, so bind("Qty") and bind("qty") set the same value, and a later bind
    // replaces an earlier one.
    m_values.insert(name.toLower(), value);
    return *this;
}

Query &Query::bind(const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        bind(it.key(), it.value());
    return *this;
}

Query &Query::exec()
{
    // A name never bound is sent as a null QVariant, so a missing parameter runs as NULL instead
    // of failing here.
    for (int i = 0; i < m_names.size(); ++i) {
        const auto it = m_values.constFind(m_names.at(i));
        m_q.bindValue(i, it == m_values.constEnd() ? QVariant() : db::detail::bindable(*it));
    }
    if (!m_q.exec())
        m_c.fail(m_sql, m_q.lastError());
    return *this;
}

QVariant Query::value(const QString &name) const
{
    // QSqlRecord::indexOf ignores case; an unknown column name gives an invalid QVariant.
    const int i = m_q.record().indexOf(name);
    return i < 0 ? QVariant() : m_q.value(i);
}

QStringList Query::columns() const
{
    QStringList out;
    const QSqlRecord r = m_q.record();
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i);
    return out;
}

Inserter::Inserter(db::Connection &c, const QString &table, const QStringList &columns)
    : m_c(c), m_q(c.database()), m_columns(int(columns.size()))
{
    QStringList marks;
    for (int i = 0; i < m_columns; ++i)
        marks << QStringLiteral("?");
    m_sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (!m_q.prepare(m_sql))
        m_c.fail(m_sql, m_q.lastError());
}

void Inserter::row(const QVariantList &values)
{
    // A count mismatch throws before anything is bound, e.g. "3 values for 4 columns".
    if (values.size() != m_columns)
        throw db::DbError(QStringLiteral("%1: %2 values for %3 columns").arg(m_sql).arg(values.size()).arg(m_columns));
    for (int i = 0; i < m_columns; ++i)
        m_q.bindValue(i, db::detail::bindable(values.at(i)));
    if (!m_q.exec())
        m_c.fail(m_sql, m_q.lastError());
}

void runDdl(db::Connection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    if (!q.exec(sql))
        c.fail(sql, q.lastError());
}

QVariant scalar(db::Connection &c, const QString &sql, const QVariantMap &params)
{
    Query q(c, sql);
    q.bind(params).exec();
    // The result is invalid when the statement returns no row; later rows are never read.
    return q.next() ? q.value(0) : QVariant();
}

int execute(db::Connection &c, const QString &sql, const QVariantMap &params)
{
    Query q(c, sql);
    return q.bind(params).exec().rowsAffected();
}

bool isUniqueViolation(const db::DbError &e)
{
    // Only the last recorded error is examined, and an empty list is never taken as a unique
    // violation.
    if (e.errors().isEmpty())
        return false;
    const db::ErrorItem &last = e.errors().last();
    // PostgreSQL names it by its SQLSTATE; SQLite by its extended result code
    // (SQLITE_CONSTRAINT_UNIQUE, SQLITE_CONSTRAINT_PRIMARYKEY) or, when the driver
    // reports only the primary code, by its message.
    return last.sqlState == QLatin1String("23505") || last.nativeError == QLatin1String("2067")
        || last.nativeError == QLatin1String("1555")
        || last.description.contains(QLatin1String("UNIQUE constraint failed"));
}

} // namespace pellor::suite::detail
