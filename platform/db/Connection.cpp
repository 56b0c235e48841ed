/*
 * Connection opens one SQLite file or PostgreSQL database through a Qt SQL connection registered
 * under a process-unique name, and runs statements with named parameters against it. The caller's
 * SQL is turned into positional form once, then prepared and kept in a per-connection statement
 * cache. A StatementLease borrows a cache entry for a run that outlives the call, and meanwhile
 * the cache gives later callers a fresh entry. Database failures are recorded as ErrorItems in
 * m_errors and thrown as DbError; a lost PostgreSQL server sets a flag, so the next statement
 * outside a transaction closes and reopens the connection. Table descriptions are read from the
 * catalog on first use and cached until close, and closing rolls back an open transaction.
 */
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>
#include <memory>

namespace pellor::db {

namespace {
// Shared by all connections of this copy of the layer: each constructor takes the next value, so
// the first connection's name ends in 1.
QAtomicInt g_connectionCounter;
// Process-wide default lock wait in milliseconds; relaxed loads and stores suffice because nothing
// else is ordered by it.
QAtomicInt g_defaultLockTimeoutMs(5000);

// An existing file that SQLite must not open: an empty one it would take for a
// new database (the window would then fail later with a missing table), or one
// nobody may read. Only the file's facts are asked, the file is never opened
// here: locks on a file belong to the process, and closing any descriptor of it
// drops those that the process's open connections hold, so that another
// workstation's closing would remove the write-ahead journal under them. A file
// of another kind shows on the first statement.
QString sqliteFileProblem(const QString &file)
{
    // QFileInfo reads the file's metadata only, which keeps the rule above that the file is never
    // opened here.
    const QFileInfo info(file);
    if (!info.isReadable())
        return QStringLiteral("cannot read the database file %1").arg(QDir::toNativeSeparators(file));
    // An empty file is reported as a problem here; open() still accepts it when m_createIfMissing
    // is set.
    if (info.size() == 0)
        return QStringLiteral("the database file %1 is empty (0 bytes): it is no database")
            .arg(QDir::toNativeSeparators(file));
    return {};
}

// Decides whether an error was a lock wait that ran out, so that recordError can put the
// user-facing busy message first.
bool isLockTimeout(Provider p, const ErrorItem &item)
{
    if (p == Provider::PostgreSQL)
        return item.sqlState == QLatin1String("55P03");   // lock_not_available (lock_timeout)
    // SQLite extended result codes keep the primary code in the low byte: for example 517 & 0xff
    // gives 5, which counts as busy.
    const int primary = int(item.number & 0xff);
    return primary == 5 || primary == 6;                 // SQLITE_BUSY, SQLITE_LOCKED
}

// Only PostgreSQL connections can be lost; for SQLite this is always false, so m_lost is never set
// for a file.
bool isLostServer(Provider p, const ErrorItem &item)
{
    if (p != Provider::PostgreSQL)
        return false;
    // SQLSTATE class 08 covers connection exceptions, and the 57P codes cover administrator or
    // crash shutdowns of the session.
    if (item.sqlState.startsWith(QLatin1String("08")) || item.sqlState == QLatin1String("57P01")
        || item.sqlState == QLatin1String("57P02") || item.sqlState == QLatin1String("57P03"))
        return true;
    // Some lost connections come back without a usable SQLSTATE, so the driver's message text is
    // searched as a fallback.
    const QString d = item.description;
    return d.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive)
           || d.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive)
           || d.contains(QLatin1String("terminating connection"), Qt::CaseInsensitive)
           || d.contains(QLatin1String("connection to server"), Qt::CaseInsensitive);
}
} // namespace

void Connection::setDefaultLockTimeout(int milliseconds)
{
    // Negative values are clamped to 0.
    g_defaultLockTimeoutMs.storeRelaxed(qMax(0, milliseconds));
}

int Connection::defaultLockTimeout()
{
    return g_defaultLockTimeoutMs.loadRelaxed();
}

namespace detail {
// One prepared query in the statement cache, shared by pointer between the cache and at most one
// StatementLease.
struct CachedStatement {
    QString sql;                // positional, the key in the cache
    QSqlQuery query;
    bool prepared = false;
    bool leased = false;        // lent out for a run that has not ended yet
    // Column description of the result, stored through StatementLease::setColumns and kept with
    // the entry for its next run.
    std::shared_ptr<const ResultColumns> columns;
};
} // namespace detail

struct Connection::Private {
    // Translation cache: repeated caller texts skip toPositional; it is emptied wholesale once it
    // holds more than 500 texts.
    QHash<QString, detail::PositionalSql> positional;       // by the caller's SQL text
    // Several caller texts that translate to the same positional SQL share one prepared entry.
    QHash<QString, std::shared_ptr<detail::CachedStatement>> statements; // by positional SQL
    // Also keeps entries for tables that were not found (empty name), so a miss is not looked up
    // again until close.
    QHash<QString, TableInfo> tables;                       // by lower-case name
    bool open = false;
    Provider provider = Provider::SQLite;

    const detail::PositionalSql &positionalOf(const QString &sql)
    {
        auto it = positional.find(sql);
        if (it == positional.end()) {
            // Clearing everything rather than evicting one text keeps the cache bounded without
            // tracking use; the next lookups simply translate again.
            if (positional.size() > 500)
                positional.clear();
            it = positional.insert(sql, detail::toPositional(sql));
        }
        // The reference stays valid until the next insertion or clear, so callers use it before
        // translating another text.
        return it.value();
    }
    static QSqlQuery &bindStatement(Connection &c, Private *d, const QString &sql, const QVariantMap &params);
};

QStringList Connection::TableInfo::primaryKey() const
{
    QStringList keys;
    for (const ColumnInfo &c : columns)
        if (c.primaryKey)
            keys << c.name;
    return keys;
}

int Connection::TableInfo::indexOf(const QString &column) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}


// The delegating constructor below runs this one first, so every Connection has its name and
// session tag before any use.
Connection::Connection(QObject *parent)
    : QObject(parent)
{
    // Qt's connection names are process-wide, while each sibling library links
    // its own copy of this layer (and counter): the counter's address keeps the
    // copies apart, or one copy's connection would replace the other's.
    m_name = QStringLiteral("pellor.db.%1.%2")
                 .arg(quintptr(&g_connectionCounter), 0, 16)
                 .arg(g_connectionCounter.fetchAndAddOrdered(1) + 1);
    // Random per-object tag; its readers are outside this file.
    m_sessionTag = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Connection::Connection(const QString &connectionString, QObject *parent)
    : Connection(parent)
{
    setConnectionString(connectionString);
}

// close() rolls back an open transaction and drops the Qt connection before the private state is
// freed.
Connection::~Connection()
{
    close();
    delete m_p;
}

// Private is created lazily on first use, so a connection that is never opened or queried
// allocates nothing; isOpen and close check m_p directly to avoid creating it.
Connection::Private *Connection::p() const
{
    if (!m_p)
        m_p = new Private;
    return m_p;
}

// The new text takes effect only at the next open(); an open connection is closed first, so it
// never runs against a different string than the one stored.
void Connection::setConnectionString(const QString &text)
{
    if (isOpen())
        close();
    m_connectionString = text;
}

ConnectionString Connection::parsedConnectionString() const
{
    return ConnectionString::parse(m_connectionString);
}

// While open, the provider fixed at open() is returned; otherwise the stored string is parsed each
// time, and a string that cannot be parsed counts as SQLite.
Provider Connection::provider() const
{
    if (p()->open)
        return p()->provider;
    try {
        return parsedConnectionString().provider;
    } catch (const DbError &) {
        return Provider::SQLite;
    }
}

// Opening twice is a no-op; p()->open is set only at the very end, so any throw below leaves the
// connection closed and the Qt connection removed.
void Connection::open()
{
    if (isOpen())
        return;
    m_errors.clear();
    const ConnectionString cs = parsedConnectionString();
    QSqlDatabase db;
    if (cs.provider == Provider::SQLite) {
        const QString file = cs.sqliteFile();
        // A missing file is an error unless m_createIfMissing; then only its folder is created,
        // and SQLite creates the file when it opens it.
        if (!QFileInfo::exists(file)) {
            if (!m_createIfMissing)
                throw DbError(QStringLiteral("database file not found: %1").arg(QDir::toNativeSeparators(file)));
            QDir().mkpath(QFileInfo(file).absolutePath());
        } else if (QFileInfo(file).isDir()) {
            throw DbError(QStringLiteral("%1 is a folder, not a database file").arg(file));
        } else if (const QString problem = sqliteFileProblem(file);
                   !problem.isEmpty() && !(m_createIfMissing && QFileInfo(file).size() == 0)) {
            throw DbError(problem);
        }
        // The handle is dropped before removeDatabase on each failure path, because Qt expects no
        // QSqlDatabase or QSqlQuery to still use a connection that is being removed.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw DbError(QStringLiteral("the Qt SQL driver QSQLITE is not installed"));
        }
        db.setDatabaseName(file);
        // Two connections on one file wait for each other rather than fail at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_lockTimeoutMs));
        if (!db.open()) {
            const QSqlError e = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            // Provider is stored before fail so that recordError labels the error with the right
            // source.
            p()->provider = cs.provider;
            fail(QStringLiteral("cannot open database file %1").arg(file), e);
        }
        // The driver opens lazily: a file that is no database shows on the first statement.
        QSqlQuery check(db);
        // Switching to WAL is also the first statement that really reads the file, so a file that
        // is no SQLite database fails here rather than in the window.
        if (!check.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
            const QSqlError e = check.lastError();
            check = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            p()->provider = cs.provider;
            fail(QStringLiteral("%1 is not a usable SQLite database").arg(file), e);
        }
        // Its result is not checked: a failure only leaves SQLite's default durability.
        check.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw DbError(QStringLiteral("the Qt SQL driver QPSQL is not installed"));
        }
        // These checks come after addDatabase, so a missing driver is reported before an
        // incomplete connection string.
        if (cs.dataSource.isEmpty())
            throw DbError(QStringLiteral("the connection string names no Data Source (the server)"));
        if (cs.catalog.isEmpty())
            throw DbError(QStringLiteral("the connection string names no Initial Catalog"));
        db.setHostName(cs.host());
        if (cs.port() > 0)
            db.setPort(cs.port());
        db.setDatabaseName(cs.databaseName());
        db.setUserName(cs.userId);
        db.setPassword(cs.password);
        // Bounds the wait for an unreachable server to 10 seconds instead of the client library's
        // default.
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (!db.open()) {
            const QSqlError e = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            p()->provider = cs.provider;
            // The server's message names no password; neither does ours.
            fail(QStringLiteral("cannot open database \"%1\" on \"%2\" as user \"%3\"")
                     .arg(cs.databaseName(), cs.dataSource, cs.userId),
                 e);
        }
        // A statement waits for another session's lock a bounded time, never for as
        // long as the lock is held (statement_timeout stays off: a long report is
        // no fault).
        QSqlQuery setting(db);
        // PostgreSQL reads a unitless lock_timeout as milliseconds, so 5000 gives a five-second
        // wait.
        if (!setting.exec(QStringLiteral("SET lock_timeout = %1").arg(m_lockTimeoutMs))) {
            const QSqlError e = setting.lastError();
            setting = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            p()->provider = cs.provider;
            fail(QStringLiteral("cannot set the lock timeout"), e);
        }
    }
    // Reached only when every step above succeeded; m_lost is reset because the session is new.
    p()->provider = cs.provider;
    p()->open = true;
    m_inTransaction = false;
    m_lost = false;
}

// Reconnection is refused inside a transaction, because reopening would silently lose its
// statements; the caller then gets the server's error instead.
void Connection::reconnectIfLost()
{
    if (!m_lost || m_inTransaction || !isOpen())
        return;
    close();
    open();
}

void Connection::close()
{
    if (!m_p || !m_p->open)
        return;
    // Pending changes are rolled back before closing; a failing rollback must not stop the close,
    // so its exception is swallowed.
    if (m_inTransaction) {
        try {
            rollbackTrans();
        } catch (...) {
        }
    }
    // Emitted while the connection is still open, before the cached statements are dropped.
    emit aboutToClose();
    // Leased entries survive this clear through their leases' shared pointers; only the cache's
    // references are dropped.
    m_p->statements.clear();
    m_p->tables.clear();
    m_p->open = false;
    {
        // The scope ends the local handle before removeDatabase, which Qt expects to be called
        // with no handle still in use.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_inTransaction = false;
}

bool Connection::isOpen() const
{
    return m_p && m_p->open;
}

QSqlDatabase Connection::database() const
{
    if (!isOpen())
        throw DbError(QStringLiteral("the connection is not open"));
    // The false argument fetches the handle without opening it again.
    return QSqlDatabase::database(m_name, false);
}

void Connection::recordError(const QString &context, const QSqlError &error)
{
    ErrorItem item;
    const QString native = error.nativeErrorCode();
    bool ok = false;
    // SQLite reports a numeric native code; a PostgreSQL SQLSTATE such as "23505" parses too,
    // while one with letters such as "55P03" does not and falls back to the negated error type.
    item.number = native.toLongLong(&ok);
    if (!ok)
        item.number = -static_cast<qint64>(error.type());
    // Once open, the stored provider is used without parsing the connection string again.
    const bool pg = isOpen() ? p()->provider == Provider::PostgreSQL : provider() == Provider::PostgreSQL;
    item.source = pg ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
    // The database's own text is preferred, then the driver's, then the caller's context, so the
    // description is never empty when a context was given.
    item.description = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    if (item.description.isEmpty())
        item.description = context;
    if (pg) {
        item.sqlState = native;     // the driver reports the SQLSTATE as the native code
    } else {
        // SQLite codes are mapped to SQLSTATE classes so that callers can test sqlState the same
        // way for both providers: for example 2067 & 0xff is 19, which gives "23000".
        const int primary = int(item.number & 0xff);
        item.sqlState = primary == 19 ? QStringLiteral("23000")                // constraint
                        : primary == 5 || primary == 6 ? QStringLiteral("40001") // busy / locked
                                                       : QStringLiteral("HY000");
    }
    item.nativeError = native;
    // A wait for another session's lock that ran out and a lost server say so first,
    // wherever the error is shown (the save's box lists the descriptions).
    const Provider pv = pg ? Provider::PostgreSQL : Provider::SQLite;
    // Checked only while open: a server lost during open() throws from open() and needs no
    // reconnect flag.
    if (isOpen() && isLostServer(pv, item)) {
        m_lost = true;
        item.description = QStringLiteral("与数据库服务器的连接已断开（服务器终止了会话或已停止），未保存的修改仍保留；"
                                          "下一次操作时将重新连接。")
                           + QStringLiteral("\n") + item.description;
    } else if (isLockTimeout(pv, item)) {
        // The wait is shown in seconds with up to three significant digits: 5000 ms gives "5",
        // 2500 ms gives "2.5".
        item.description = QStringLiteral("数据库正忙：另一个工作站锁定了这些数据，等待 %1 秒后放弃；"
                                          "未保存的修改仍保留，请稍后再试。")
                               .arg(m_lockTimeoutMs / 1000.0, 0, 'g', 3)
                           + QStringLiteral("\n") + item.description;
    }
    m_errors.append(item);
}

// Throws every time, so code after a call to fail runs only when fail was not called.
void Connection::fail(const QString &context, const QSqlError &error)
{
    recordError(context, error);
    const QString detail = m_errors.last().description;
    // For example context "cannot commit the transaction" and detail "disk full" give "cannot
    // commit the transaction: disk full"; an empty detail, or one equal to the context, gives the
    // context alone.
    throw DbError(detail.isEmpty() || detail == context ? context : context + QStringLiteral(": ") + detail, m_errors);
}

// The cached entry for the text, prepared. An entry still lent out stays with its
// borrower; the cache gets a fresh one in its place.
static detail::CachedStatement &preparedEntry(Connection &c, QHash<QString, std::shared_ptr<detail::CachedStatement>> &stmts,
                                              const QString &positionalSql, const QString &context = QString())
{
    auto it = stmts.find(positionalSql);
    // An entry lent to a lease is never handed out twice: binding it again would reset a result
    // that its borrower is still reading.
    if (it == stmts.end() || it.value()->leased) {
        // The cap of 200 applies only when a new text is added, not when a leased entry is
        // replaced.
        if (it == stmts.end() && stmts.size() > 200)
            stmts.clear();   // entries lent out live on with their borrowers
        auto entry = std::make_shared<detail::CachedStatement>();
        entry->sql = positionalSql;
        entry->query = QSqlQuery(c.database());
        // Inserting under the same key replaces a leased entry in the hash; the lease still holds
        // the old one.
        it = stmts.insert(positionalSql, entry);
    }
    detail::CachedStatement &e = *it.value();
    if (!e.prepared) {
        // Must precede prepare and exec for Qt to use it; forward-only results let the driver
        // stream rows without buffering them.
        e.query.setForwardOnly(true);
        if (!e.query.prepare(positionalSql)) {
            const QSqlError err = e.query.lastError();
            // A statement that cannot be prepared is removed, so the next call tries to prepare it
            // again rather than using a broken entry.
            stmts.erase(it);
            c.fail(context.isEmpty() ? QStringLiteral("cannot prepare \"%1\"").arg(positionalSql.simplified().left(200))
                                     : context,
                   err);
        }
        // Only reached when prepare succeeded, because fail throws.
        e.prepared = true;
    }
    return e;
}

// The returned query is the cache's own and is not leased: the next call with the same text
// returns the same object, so its result must be used and finished first.
QSqlQuery &Connection::cachedQuery(const QString &positionalSql)
{
    return preparedEntry(*this, p()->statements, positionalSql).query;
}

StatementLease Connection::leaseQuery(const QString &positionalSql, const QString &context)
{
    // Reconnects before preparing, because a reopen clears the statement cache.
    reconnectIfLost();
    auto &stmts = p()->statements;
    detail::CachedStatement &e = preparedEntry(*this, stmts, positionalSql, context);
    StatementLease lease;
    // Looked up again to get the shared pointer; the assert checks that it is the entry that
    // preparedEntry just prepared.
    lease.m_entry = stmts.value(positionalSql);
    lease.m_connection = this;
    Q_ASSERT(lease.m_entry.get() == &e);
    e.leased = true;
    return lease;
}

// ---------------------------------------------------------------- StatementLease

StatementLease::StatementLease(StatementLease &&other) noexcept
    : m_entry(std::move(other.m_entry)), m_connection(other.m_connection)
{
    // Nulling the source's connection together with the moved pointer leaves the source with
    // nothing to release.
    other.m_connection = nullptr;
}

StatementLease &StatementLease::operator=(StatementLease &&other) noexcept
{
    if (this != &other) {
        // The entry this lease already holds is returned to the cache before the other one is
        // taken.
        release();
        m_entry = std::move(other.m_entry);
        m_connection = other.m_connection;
        other.m_connection = nullptr;
    }
    return *this;
}

StatementLease::~StatementLease()
{
    release();
}

// Finishes the result and clears the leased flag, so the entry can be handed out again if the
// cache still holds it; an entry the cache has replaced is freed with the last pointer.
void StatementLease::release()
{
    if (!m_entry)
        return;
    m_entry->query.finish();
    m_entry->leased = false;
    m_entry.reset();
    m_connection = nullptr;
}

QSqlQuery &StatementLease::query() const
{
    Q_ASSERT(m_entry);
    return m_entry->query;
}

std::shared_ptr<const ResultColumns> StatementLease::columns() const
{
    // An empty lease has no columns.
    return m_entry ? m_entry->columns : nullptr;
}

void StatementLease::setColumns(std::shared_ptr<const ResultColumns> columns)
{
    if (m_entry)
        m_entry->columns = std::move(columns);
}

// Removes the entry from the cache only if the cache still maps the text to this very entry; the
// lease keeps its query until release.
void StatementLease::discard()
{
    if (!m_entry || !m_connection || !m_connection->m_p)
        return;
    auto &stmts = m_connection->m_p->statements;
    const auto it = stmts.constFind(m_entry->sql);
    if (it != stmts.constEnd() && it.value() == m_entry)
        stmts.erase(it);
}

namespace {
QString shortSql(const QString &sql)
{
    QString s = sql.simplified();
    // Longer texts are cut to 157 characters plus "...": a 200-character statement shows as 160
    // characters.
    return s.size() > 160 ? s.left(157) + QStringLiteral("...") : s;
}
} // namespace

// Prepares (or reuses) the statement and binds its parameters by name.
QSqlQuery &Connection::Private::bindStatement(Connection &c, Connection::Private *d, const QString &sql,
                                              const QVariantMap &params)
{
    const detail::PositionalSql &ps = d->positionalOf(sql);
    QHash<QString, QVariant> byName;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        // Keys are lower-cased and lose one leading ':' or '@', so "Channel", ":channel" and
        // "@CHANNEL" all supply :channel; parameters the statement does not use are ignored.
        QString k = it.key().toLower();
        if (k.startsWith(QLatin1Char(':')) || k.startsWith(QLatin1Char('@')))
            k.remove(0, 1);
        byName.insert(k, it.value());
    }
    for (const QString &n : ps.names)
        if (!byName.contains(n))
            throw DbError(QStringLiteral("parameter :%1 has no value in \"%2\"").arg(n, shortSql(sql)));
    QSqlQuery &q = c.cachedQuery(ps.sql);
    for (int i = 0; i < ps.names.size(); ++i)
        q.bindValue(i, detail::bindable(byName.value(ps.names.at(i))));
    return q;
}

int Connection::execute(const QString &sql, const QVariantMap &params)
{
    reconnectIfLost();
    m_errors.clear();
    const detail::PositionalSql &ps = p()->positionalOf(sql);
    // With no parameters the text runs unprepared and uncached, exactly as given.
    if (ps.names.isEmpty()) {
        // Without parameters the statement runs as it is (DDL cannot always be prepared).
        QSqlQuery q(database());
        if (!q.exec(sql))
            fail(shortSql(sql), q.lastError());
        // Returns the driver's affected-row count, which Qt gives as -1 when the count cannot be
        // determined.
        return q.numRowsAffected();
    }
    QSqlQuery &q = Private::bindStatement(*this, p(), sql, params);
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        // The cached query is finished before failing, so a later call finds it idle.
        q.finish();
        fail(shortSql(sql), e);
    }
    const int rows = q.numRowsAffected();
    q.finish();
    return rows;
}

// Returns the first column of the first row, or an invalid QVariant when there is no row;
// tableInfo relies on that to tell a missing table.
QVariant Connection::scalar(const QString &sql, const QVariantMap &params)
{
    reconnectIfLost();
    m_errors.clear();
    QSqlQuery &q = Private::bindStatement(*this, p(), sql, params);
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        q.finish();
        fail(shortSql(sql), e);
    }
    QVariant v;
    if (q.next())
        v = q.value(0);
    q.finish();
    return v;
}

QVector<QVariantList> Connection::selectRows(const QString &sql, const QVariantMap &params)
{
    reconnectIfLost();
    m_errors.clear();
    QSqlQuery &q = Private::bindStatement(*this, p(), sql, params);
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        q.finish();
        fail(shortSql(sql), e);
    }
    QVector<QVariantList> rows;
    // The column count is read once, from the executed query's record, and reused for every row.
    const int n = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        rows << row;
    }
    q.finish();
    return rows;
}

qint64 Connection::lastInsertId(const QString &table, const QString &keyColumn)
{
    // SQLite's last_insert_rowid is per connection and ignores the table and key arguments.
    if (provider() == Provider::SQLite)
        return scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    const TableInfo &info = tableInfo(table);
    // The catalog's spelling of the table and column is used when known, so a caller's different
    // case still finds the sequence.
    const QString t = info.name.isEmpty() ? table : info.name;
    const int col = info.indexOf(keyColumn);
    const QString k = col >= 0 ? info.columns.at(col).name : keyColumn;
    // The table name is double-quoted because pg_get_serial_sequence reads its first argument as
    // an identifier and would lower-case an unquoted mixed-case name; currval fails unless this
    // session has drawn from the sequence.
    return scalar(QStringLiteral("SELECT currval(pg_get_serial_sequence(:t, :k))"),
                  {{QStringLiteral("t"), QStringLiteral("\"%1\"").arg(t)}, {QStringLiteral("k"), k}})
        .toLongLong();
}

bool Connection::tableExists(const QString &table)
{
    // Goes through tableInfo, so the answer is cached until the connection closes.
    return !tableInfo(table).name.isEmpty();
}

bool Connection::notify(const QString &channel, const QString &payload)
{
    // Only PostgreSQL has notifications; on SQLite nothing is sent and false is returned.
    if (provider() != Provider::PostgreSQL)
        return false;
    // pg_notify takes the channel as a value, so it never needs quoting.
    scalar(QStringLiteral("SELECT pg_notify(:Channel, :Payload)"),
           {{QStringLiteral("Channel"), channel}, {QStringLiteral("Payload"), payload}});
    return true;
}

const Connection::TableInfo &Connection::tableInfo(const QString &table)
{
    // The key is lower-cased, so "Orders" and "orders" share one cache entry.
    const QString key = table.toLower();
    auto it = p()->tables.find(key);
    if (it != p()->tables.end())
        return it.value();
    TableInfo info;
    if (provider() == Provider::SQLite) {
        // Views count as tables here, and the name is matched without regard to case.
        const QVariant name = scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                                    "AND lower(name) = lower(:t)"),
                                     {{QStringLiteral("t"), table}});
        if (name.isValid()) {
            info.name = name.toString();
            const auto rows = selectRows(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(:t)"),
                                         {{QStringLiteral("t"), info.name}});
            int pkCount = 0;
            for (const QVariantList &r : rows) {
                ColumnInfo c;
                c.name = r.at(0).toString();
                c.declaredType = r.at(1).toString().toLower().trimmed();
                c.primaryKey = r.at(2).toInt() > 0;
                pkCount += c.primaryKey ? 1 : 0;
                describeDeclared(c);
                info.columns << c;
            }
            // A single INTEGER PRIMARY KEY is the rowid: filled in when left out.
            if (pkCount == 1)
                for (ColumnInfo &c : info.columns)
                    if (c.primaryKey && c.declaredType == QLatin1String("integer"))
                        c.identity = true;
        }
    } else {
        // Only the current schema is searched; ordering by exact-case match first picks "Orders"
        // over "orders" when both exist and "Orders" was asked for.
        const QVariant name = scalar(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                    "WHERE n.nspname = current_schema() AND c.relkind IN ('r','v','p') "
                                                    "AND lower(c.relname) = lower(:t) ORDER BY c.relname = :t DESC LIMIT 1"),
                                     {{QStringLiteral("t"), table}});
        if (name.isValid()) {
            info.name = name.toString();
            const auto rows = selectRows(
                QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod), "
                               "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
                               "        AND a.attnum = ANY(i.indkey)), "
                               "(a.attidentity <> '' OR COALESCE(pg_get_expr(d.adbin, d.adrelid), '') LIKE 'nextval(%') "
                               "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                               "JOIN pg_namespace n ON n.oid = c.relnamespace "
                               "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                               "WHERE c.relname = :t AND n.nspname = current_schema() AND a.attnum > 0 "
                               "AND NOT a.attisdropped ORDER BY a.attnum"),
                {{QStringLiteral("t"), info.name}});
            for (const QVariantList &r : rows) {
                ColumnInfo c;
                c.name = r.at(0).toString();
                c.declaredType = r.at(1).toString().toLower();
                c.primaryKey = r.at(2).toBool();
                c.identity = r.at(3).toBool();
                describeDeclared(c);
                info.columns << c;
            }
        }
    }
    // Stored even when the table was not found (empty name); the returned reference points into
    // the cache.
    return p()->tables.insert(key, info).value();
}

QMetaType Connection::typeOfDeclared(const QString &declaredType, Provider)
{
    // Tests run in order and the first match wins: "bit" and "bool" come before the integer test,
    // and "int" excludes "point" and "interval", so "bigint" gives LongLong while "interval" falls
    // through to QString.
    const QString t = declaredType.toLower().trimmed();
    if (t.startsWith(QLatin1String("bit")) || t.startsWith(QLatin1String("bool")))
        return QMetaType(QMetaType::Bool);
    if (t.contains(QLatin1String("int")) && !t.contains(QLatin1String("point")) && !t.contains(QLatin1String("interval")))
        return QMetaType(QMetaType::LongLong);
    if (t.startsWith(QLatin1String("float")) || t.startsWith(QLatin1String("real")) || t.startsWith(QLatin1String("double"))
        || t.contains(QLatin1String("money")) || t.startsWith(QLatin1String("decimal")) || t.startsWith(QLatin1String("numeric")))
        return QMetaType(QMetaType::Double);
    // For example "timestamp without time zone" and "datetime" give QDateTime, while only the bare
    // "date" gives QDate.
    if (t.contains(QLatin1String("datetime")) || t.startsWith(QLatin1String("timestamp")))
        return QMetaType(QMetaType::QDateTime);
    if (t == QLatin1String("date"))
        return QMetaType(QMetaType::QDate);
    if (t.contains(QLatin1String("blob")) || t == QLatin1String("image") || t.contains(QLatin1String("binary"))
        || t == QLatin1String("bytea"))
        return QMetaType(QMetaType::QByteArray);
    // Anything not recognised above, including "character varying(20)", is read as text.
    return QMetaType(QMetaType::QString);
}

void Connection::describeDeclared(ColumnInfo &column)
{
    const QString t = column.declaredType.toLower().trimmed();
    QVector<int> numbers;   // the figures in "(p, s)"
    const int open = t.indexOf(QLatin1Char('('));
    if (open >= 0) {
        const int close = t.indexOf(QLatin1Char(')'), open);
        // The figures between the first '(' and the next ')' are collected; parts that are not
        // numbers are skipped.
        for (const QString &part : t.mid(open + 1, close < 0 ? -1 : close - open - 1).split(QLatin1Char(','))) {
            bool ok = false;
            const int n = part.trimmed().toInt(&ok);
            if (ok)
                numbers << n;
        }
    }
    // Reset first, so a column described again does not keep values from its earlier type.
    column.length = -1;
    column.decimal = false;
    column.scale = -1;
    // For example "character varying(20)" gives length 20, while the array "character
    // varying(20)[]" and an unsized "text" keep -1.
    if (t.contains(QLatin1String("char")) && !t.contains(QLatin1String("[]"))) {
        if (numbers.size() == 1 && numbers.first() > 0)
            column.length = numbers.first();
    } else if (t.startsWith(QLatin1String("decimal")) || t.startsWith(QLatin1String("numeric"))) {
        column.decimal = true;
        // "numeric(10,2)" gives scale 2, "numeric(10)" scale 0, and a bare "numeric" leaves scale
        // -1 while still marking the column decimal.
        if (numbers.size() == 2)
            column.scale = numbers.at(1);
        else if (numbers.size() == 1)
            column.scale = 0;
    }
}

void Connection::beginTrans()
{
    if (m_inTransaction)
        throw DbError(QStringLiteral("a transaction is already open on this connection"));
    // Reconnects before the transaction starts, since reconnectIfLost does nothing once it is
    // open.
    reconnectIfLost();
    m_errors.clear();
    QSqlQuery q(database());
    // BEGIN IMMEDIATE takes SQLite's write lock at the start, so a competing writer shows up here,
    // after the busy timeout, rather than midway through the work.
    const QString sql = provider() == Provider::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    if (!q.exec(sql))
        fail(QStringLiteral("cannot begin a transaction"), q.lastError());
    // Set only after BEGIN succeeded, because fail throws before it.
    m_inTransaction = true;
}

void Connection::commitTrans()
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("no transaction is open on this connection"));
    m_errors.clear();
    // Every cached statement's result is closed first, so no read is still active when the
    // transaction ends.
    for (auto &s : p()->statements)
        s->query.finish();
    QSqlQuery q(database());
    if (provider() == Provider::PostgreSQL) {
        // The server answers COMMIT of a transaction broken by an earlier error with a
        // silent rollback: find out first, so that the loss is reported.
        if (!q.exec(QStringLiteral("SELECT 1"))) {
            const QSqlError e = q.lastError();
            q = QSqlQuery();
            // The query is released first; rollbackTrans clears the flag and emits
            // transactionEnded(false) before the error is recorded and thrown with both entries.
            rollbackTrans();
            recordError(QStringLiteral("commit"), e);
            throw DbError(QStringLiteral("the transaction was broken by an earlier error and has been rolled back"),
                          m_errors);
        }
        q.finish();
    }
    // When COMMIT fails, fail throws before the flag below is cleared, so the transaction still
    // counts as open and the caller can roll it back.
    if (!q.exec(QStringLiteral("COMMIT")))
        fail(QStringLiteral("cannot commit the transaction"), q.lastError());
    m_inTransaction = false;
    emit transactionEnded(true);
}

void Connection::rollbackTrans()
{
    if (!m_inTransaction)
        return;
    // Cleared before ROLLBACK runs, so the transaction counts as ended even when ROLLBACK fails.
    m_inTransaction = false;
    for (auto &s : p()->statements)
        s->query.finish();
    QSqlQuery q(database());
    // A rollback runs on error paths: its own failure is listed, not thrown over the first.
    if (!q.exec(QStringLiteral("ROLLBACK")))
        recordError(QStringLiteral("cannot roll the transaction back"), q.lastError());
    // Emitted even when ROLLBACK failed, since the transaction is no longer tracked as open.
    emit transactionEnded(false);
}

} // namespace pellor::db
