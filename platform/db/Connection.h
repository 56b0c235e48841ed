#pragma once
// Connection: the suite's ADO connection on Qt SQL (QSQLITE or QPSQL).
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"

#include <QObject>
#include <QSqlDatabase>
#include <QVariant>

namespace pellor::db {

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    void setConnectionString(const QString &text);
    QString connectionString() const { return m_connectionString; }
    Provider provider() const;

    // Opens the database. A missing SQLite file is an error naming the file
    // (a window never creates an empty database by accident) unless
    // setCreateIfMissing(true) was called (schema set-up, demo data, tests).
    void open();
    void close();
    bool isOpen() const;
    void setCreateIfMissing(bool create) { m_createIfMissing = create; }

    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTransaction; }

    // The error list of the last failure (cleared by the next statement that succeeds
    // in being prepared). Each failure also throws DbError carrying a copy.
    const QList<ErrorItem> &errors() const { return m_errors; }
    void clearErrors() { m_errors.clear(); }

    // Runs one statement with bound ":Name" parameters; returns rows affected.
    int execute(const QString &sql, const QVariantMap &params = {});
    // First column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    // Key of the row just inserted into a table with an identity column.
    qint64 lastInsertId(const QString &table, const QString &keyColumn);

    // Platform internals (DataSet, StoredProc, the dialect helper).
    QSqlDatabase database() const;
    // Records the failure of a Qt SQL call in the error list and throws DbError.
    [[noreturn]] void fail(const QString &context, const QSqlError &error);
    void recordError(const QString &context, const QSqlError &error);

private:
    QString m_connectionString;
    QString m_name;
    bool m_createIfMissing = false;
    bool m_inTransaction = false;
    QList<ErrorItem> m_errors;
};

} // namespace pellor::db
