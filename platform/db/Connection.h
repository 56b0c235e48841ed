#pragma once
// Connection: the suite's ADO connection on Qt SQL (QSQLITE or QPSQL).
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVector>
#include <QVariant>

#include <memory>

namespace pellor::db {

class Connection;

namespace detail {
struct CachedStatement;
}

// What the columns of a select read as, worked out once for a statement and kept
// with it while it stays prepared: the names, and per column the type its declared
// column gives (invalid where the driver's own type applies).
struct ResultColumns {
    QVector<QString> names;
    QVector<QMetaType> declared;
    QVector<int> lengths;   // most characters of a text column, -1 when unbounded or unknown
};

// A prepared statement lent out of the connection's cache for one run. A statement
// still lent out is never lent again: whoever asks for the same text meanwhile gets a
// statement of its own, so two runs never share one cursor. When the lease ends the
// query is finished (its rows released) and the statement is ready for the next run.
class StatementLease {
public:
    StatementLease() = default;
    StatementLease(StatementLease &&other) noexcept;
    StatementLease &operator=(StatementLease &&other) noexcept;
    StatementLease(const StatementLease &) = delete;
    StatementLease &operator=(const StatementLease &) = delete;
    ~StatementLease();

    QSqlQuery &query() const;
    // The column facts kept with the statement (null until someone stores them).
    std::shared_ptr<const ResultColumns> columns() const;
    void setColumns(std::shared_ptr<const ResultColumns> columns);
    // Takes the statement out of the cache, so that the next run prepares it afresh
    // (after a failure that may have come from a stale plan).
    void discard();

private:
    friend class Connection;
    void release();
    std::shared_ptr<detail::CachedStatement> m_entry;
    Connection *m_connection = nullptr;
};

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    // Sets the connection string (does not open).
    explicit Connection(const QString &connectionString, QObject *parent = nullptr);
    ~Connection() override;

    void setConnectionString(const QString &text);
    QString connectionString() const { return m_connectionString; }
    Provider provider() const;
    ConnectionString parsedConnectionString() const;  // throws DbError when malformed

    // Opens the database. A missing SQLite file is an error naming the file
    // (a window never creates an empty database by accident) unless
    // setCreateIfMissing(true) was called (schema set-up, demo data, tests).
    void open();
    void close();
    bool isOpen() const;
    void setCreateIfMissing(bool create) { m_createIfMissing = create; }

    // How long a statement waits for a lock another session holds (a long write
    // transaction, a locked row) before it fails with a message that names the
    // wait: SQLite's busy timeout, PostgreSQL's lock_timeout. Takes effect at the
    // next open. The default for new connections is 5 s (setDefaultLockTimeout).
    void setLockTimeout(int milliseconds) { m_lockTimeoutMs = milliseconds; }
    int lockTimeout() const { return m_lockTimeoutMs; }
    static void setDefaultLockTimeout(int milliseconds);
    static int defaultLockTimeout();
    // True after a failure that lost the server (terminated, gone away). The next
    // command outside a transaction opens the connection again first.
    bool connectionLost() const { return m_lost; }

    // SQLite takes the write lock at begin (BEGIN IMMEDIATE), so two workstations
    // saving at once wait for each other (the lock timeout) instead of failing late.
    // Nested transactions are not supported (DbError).
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTransaction; }

    // The error list of the last failure (cleared when the next statement starts).
    // Each failure also throws DbError carrying a copy.
    const QList<ErrorItem> &errors() const { return m_errors; }
    void clearErrors() { m_errors.clear(); }

    // Runs one statement with bound ":Name" parameters (names case-insensitive; every
    // name used must be in params, else DbError); returns rows affected.
    // Dates and times are bound as text "yyyy-MM-dd hh:mm:ss[.zzz]" on both backends.
    int execute(const QString &sql, const QVariantMap &params = {});
    // First column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    // Every row of a query, values by column index (small look-ups; windows use DataSet).
    QVector<QVariantList> selectRows(const QString &sql, const QVariantMap &params = {});
    // Key of the row just inserted into a table with an identity column.
    qint64 lastInsertId(const QString &table, const QString &keyColumn);
    // True when the table exists (case-insensitive name).
    bool tableExists(const QString &table);

    // Sends payload on channel to every session listening on it (see ChangeWatch).
    // Inside a transaction it leaves only when the transaction commits, and never
    // when it is rolled back. PostgreSQL carries it (NOTIFY); SQLite has no server
    // to carry anything, so nothing is sent there and the result is false.
    bool notify(const QString &channel, const QString &payload);
    // Tells this connection's writes apart from every other session's, in this
    // process or another, on this machine or another (a fresh UUID text).
    QString sessionTag() const { return m_sessionTag; }

    // Platform internals (DataSet, StoredProc, the dialect helper).
    QSqlDatabase database() const;
    // Records the failure of a Qt SQL call in the error list and throws DbError.
    // A lock wait that timed out and a lost server get a first sentence that says so.
    [[noreturn]] void fail(const QString &context, const QSqlError &error);
    void recordError(const QString &context, const QSqlError &error);
    // A prepared statement for positional-'?' SQL, kept per SQL text for reuse.
    // For a run that is over before the caller returns (no handler runs in between).
    QSqlQuery &cachedQuery(const QString &positionalSql);
    // The same statement lent out for a run during which other statements may run
    // (see StatementLease). Throws DbError when it cannot be prepared.
    // context starts the message of a failure to prepare.
    StatementLease leaseQuery(const QString &positionalSql, const QString &context = QString());
    // Column facts of a table, read once per connection (see TableInfo).
    struct ColumnInfo {
        QString name;           // as the catalog spells it
        QString declaredType;   // lower-case, as declared
        bool primaryKey = false;
        bool identity = false;  // filled by the database when left out of an INSERT
        // From the declared type: the most characters a text column holds (-1 when
        // unbounded), and for an exact decimal column (decimal, numeric) its places
        // after the point (-1 when the type fixes none).
        int length = -1;
        bool decimal = false;
        int scale = -1;
    };
    struct TableInfo {
        QString name;           // as the catalog spells it; empty when no such table
        QVector<ColumnInfo> columns;
        QStringList primaryKey() const;
        int indexOf(const QString &column) const;   // case-insensitive, -1 when absent
    };
    const TableInfo &tableInfo(const QString &table);
    // The value type a declared column type reads as (SQLite hands out texts and
    // integers for dates, floats and bits; the declared type says what they are).
    static QMetaType typeOfDeclared(const QString &declaredType, Provider p);
    // Fills the length, decimal and scale of a column from its declared type
    // ("varchar(30)", "character varying(30)", "decimal(18,4)", "numeric").
    static void describeDeclared(ColumnInfo &column);

signals:
    // A transaction begun with beginTrans ended: committed, or rolled back (also
    // when the connection closes with it open).
    void transactionEnded(bool committed);
    // The connection is about to close (before a reopening, too): statements
    // prepared on it are dropped now and made again on the next open.
    void aboutToClose();

private:
    friend class StatementLease;
    struct Private;
    Private *p() const;
    // Opens the connection again after the server was lost (outside a transaction).
    void reconnectIfLost();
    QString m_connectionString;
    int m_lockTimeoutMs = defaultLockTimeout();
    bool m_lost = false;
    QString m_name;
    QString m_sessionTag;
    bool m_createIfMissing = false;
    bool m_inTransaction = false;
    QList<ErrorItem> m_errors;
    mutable Private *m_p = nullptr;
};

} // namespace pellor::db
