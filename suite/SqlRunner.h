#pragma once
// Small statement runner for the suite's own code (procedures, demo data, schema):
// ":Name" parameters bound by value, statements prepared once and run many times,
// failures recorded in the connection's error list and thrown as DbError.
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace pellor::db {
class Connection;
class DbError;
}

namespace pellor::suite::detail {

class Query {
public:
    Query(db::Connection &c, const QString &sql);
    Query &bind(const QString &name, const QVariant &value);   // name without ':'
    Query &bind(const QVariantMap &values);
    // Runs with the values bound so far (they stay bound for the next run).
    Query &exec();
    bool next() { return m_q.next(); }
    QVariant value(int i) const { return m_q.value(i); }
    QVariant value(const QString &name) const;                 // case-insensitive
    int rowsAffected() const { return m_q.numRowsAffected(); }
    QStringList columns() const;

private:
    db::Connection &m_c;
    QSqlQuery m_q;
    QString m_sql;
    QStringList m_names;
    QVariantMap m_values;
};

// A prepared INSERT of fixed columns, run once per row with values by position
// (bulk loading: no names looked up per value).
class Inserter {
public:
    Inserter(db::Connection &c, const QString &table, const QStringList &columns);
    void row(const QVariantList &values);   // one value per column, in order
    int columnCount() const { return m_columns; }

private:
    db::Connection &m_c;
    QSqlQuery m_q;
    QString m_sql;
    int m_columns = 0;
};

// One statement, no parameters, not prepared (DDL: PostgreSQL cannot prepare it).
void runDdl(db::Connection &c, const QString &sql);
// First column of the first row, invalid when there is none.
QVariant scalar(db::Connection &c, const QString &sql, const QVariantMap &params = {});
// Rows affected.
int execute(db::Connection &c, const QString &sql, const QVariantMap &params = {});
// The failure was a unique index refusing a second row with the same key.
bool isUniqueViolation(const db::DbError &e);

} // namespace pellor::suite::detail
