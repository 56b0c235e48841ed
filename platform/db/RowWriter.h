#pragma once
// Internal: the SQL row writer of a DataSet. Inserts, updates and deletes of one
// row of the dataset's table, found by its key and the original values the client
// holds; each statement shape is prepared once and kept while the connection stays
// open (a closing connection drops them, see dropStatements).
#include "platform/db/Field.h"

#include <QByteArray>
#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

namespace pellor::db {
class Connection;
}

namespace pellor::db::detail {

// The columns the writes work with, resolved once.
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

class RowWriter {
public:
    // Where the writer finds the connection, the statement text and the fields.
    void setSource(Connection *const *connection, const QString *sql, const std::vector<std::unique_ptr<Field>> *fields)
    {
        m_connection = connection;
        m_sql = sql;
        m_fields = fields;
    }

    QString updateTable;            // set by the caller; else the statement's first table
    QStringList keyColumns;         // set by the caller; else the table's primary key
    Target target;

    void resolveTarget();
    void dropStatements() { target = Target(); }
    int identityField() const;
    // The identity the database gave (of the field's own type), or invalid.
    QVariant writeInsert(const QVector<QVariant> &values);
    void writeUpdate(const QVector<QVariant> &values, const QVector<QVariant> &orig);
    void writeDelete(const QVector<QVariant> &orig);

private:
    Connection &connection() const;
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

    Connection *const *m_connection = nullptr;
    const QString *m_sql = nullptr;
    const std::vector<std::unique_ptr<Field>> *m_fields = nullptr;
    // Working buffers kept from row to row: a batch writes thousands of rows.
    QVector<int> m_scratchFields;
    QByteArray m_scratchShape;
    QVariantList m_scratchBinds;
};

} // namespace pellor::db::detail
