/*
 * Builds the trade and master catalogs from fixed SQL texts. A text is chosen per backend, cut
 * into statements by splitStatements, and run statement by statement through runDdl inside one
 * transaction. runScript opens that transaction only when the caller has none. identityColumns
 * pulls the identity keys out of the same trade texts with a pattern and keeps one map per
 * provider. syncIdentityKeys then uses that map to move PostgreSQL counters after inserts with
 * explicit keys. createDatabaseFolder does the whole SQLite set-up: it refuses or removes existing
 * files, then creates and fills trade.db and master.db in turn.
 */
#include "suite/Schema.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "suite/SqlRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace pellor::suite {

namespace schematext {
extern const char *const sqlite;
extern const char *const postgresql;
extern const char *const master;
} // namespace schematext

// Any provider other than PostgreSQL gets the SQLite text.
QString tradeSchemaSql(db::Provider p)
{
    return QString::fromUtf8(p == db::Provider::PostgreSQL ? schematext::postgresql
                                                            : schematext::sqlite);
}

// The provider is ignored: master has one text for every backend.
QString masterSchemaSql(db::Provider)
{
    return QString::fromUtf8(schematext::master);
}

QStringList splitStatements(const QString &sql)
{
    // The schema files keep to a simple form: "--" comments on their own or at the
    // end of a line (never inside a quoted text), a statement ends with ';' at the
    // end of a line.
    QStringList out;
    QString current;
    const QStringList lines = sql.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Any "--" cuts the rest of the line, e.g. "Qty INT, -- count" becomes "Qty INT,", which
        // is why the form rule above matters for quoted texts.
        const int comment = line.indexOf(QLatin1String("--"));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Lines of one statement are joined with '\n' and the final ';' is dropped, e.g. "CREATE
        // TABLE T (" and "Id INT);" give "CREATE TABLE T (\nId INT".
        if (!current.isEmpty())
            current += QLatin1Char('\n');
        if (line.endsWith(QLatin1Char(';'))) {
            line.chop(1);
            current += line;
            out << current.trimmed();
            current.clear();
        } else {
            current += line;
        }
    }
    // A last statement without a closing ';' is still returned rather than lost.
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

static void runScript(db::Connection &c, const QString &sql)
{
    // A caller already inside a transaction keeps control of it: the script then neither commits
    // nor rolls back, and its statements become part of the caller's unit.
    const bool own = !c.inTransaction();
    if (own)
        c.beginTrans();
    try {
        for (const QString &statement : splitStatements(sql))
            detail::runDdl(c, statement);
        if (own)
            c.commitTrans();
    } catch (...) {
        // Only a transaction this call began, and that is still open, is rolled back; the error is
        // then rethrown unchanged.
        if (own && c.inTransaction())
            c.rollbackTrans();
        throw;
    }
}

void createSchema(db::Connection &c)
{
    runScript(c, tradeSchemaSql(c.provider()));
}

void createMasterSchema(db::Connection &c)
{
    runScript(c, masterSchemaSql(c.provider()));
}

static QMap<QString, QString> parseIdentityColumns(db::Provider p)
{
    // The first column of every table is its key; the identity ones say so.
    static const QRegularExpression re(
        QStringLiteral(R"(CREATE TABLE (\w+) \(\s*\n\s*(\w+)\s+INTEGER (PRIMARY KEY AUTOINCREMENT|GENERATED))"));
    QMap<QString, QString> out;
    // Each match adds the lower-cased table name and the first column as written, e.g. "CREATE
    // TABLE Pellor (\n  Pellor INTEGER GENERATED" gives "pellor" -> "Pellor". A table whose first
    // column is not such an INTEGER key is left out.
    auto it = re.globalMatch(tradeSchemaSql(p));
    while (it.hasNext()) {
        const auto m = it.next();
        out.insert(m.captured(1).toLower(), m.captured(2));
    }
    return out;
}

QMap<QString, QString> identityColumns(db::Provider p)
{
    // Function-local statics: each provider's text is parsed once, on first use, and the map is
    // reused by every later call.
    static const QMap<QString, QString> sqlite = parseIdentityColumns(db::Provider::SQLite);
    static const QMap<QString, QString> postgresql = parseIdentityColumns(db::Provider::PostgreSQL);
    return p == db::Provider::PostgreSQL ? postgresql : sqlite;
}

void syncIdentityKeys(db::Connection &c)
{
    // SQLite keeps its counter up to date by itself (explicit keys included).
    if (c.provider() != db::Provider::PostgreSQL)
        return;
    const auto keys = identityColumns(c.provider());
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        // Names come from our own schema text, never from outside.
        detail::Query q(c, QStringLiteral(
            "SELECT setval(pg_get_serial_sequence('%1', '%2'), "
            "COALESCE((SELECT MAX(%2) FROM %1), 0) + 1, false)").arg(it.key(), it.value().toLower()));
        // setval with false makes MAX+1 the next value handed out, e.g. keys 1..41 give 42 next,
        // and an empty table gives 1.
        q.exec();
    }
}

QString sqliteConnectionString(const QString &folder, const QString &catalog)
{
    db::ConnectionString cs;
    cs.provider = db::Provider::SQLite;
    // The folder is made absolute against the current directory at this call and cleaned of "."
    // and ".." parts.
    cs.dataSource = QDir::cleanPath(QDir(folder).absolutePath());
    cs.catalog = catalog;
    return cs.toString();
}

QString createDatabaseFolder(const QString &folder, Existing existing)
{
    // mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(folder))
        throw db::DbError(QStringLiteral("cannot create the database folder %1").arg(folder));
    const QDir dir(folder);
    const QStringList files{dir.filePath(QStringLiteral("trade.db")),
                            dir.filePath(QStringLiteral("master.db"))};
    // With Fail the first existing file throws before anything is removed. With Replace each file
    // is removed in turn, and a removal that fails stops the loop with a DbError.
    for (const QString &f : files) {
        if (!QFileInfo::exists(f))
            continue;
        if (existing == Existing::Fail)
            throw db::DbError(QStringLiteral("the database file %1 exists already").arg(f));
        if (!QFile::remove(f))
            throw db::DbError(QStringLiteral("cannot remove the database file %1").arg(f));
    }

    const QString trade = sqliteConnectionString(folder, QStringLiteral("trade"));
    {
        // Each connection lives in its own block, so it is closed and destroyed before the next
        // database file is opened.
        db::Connection c;
        c.setConnectionString(trade);
        c.setCreateIfMissing(true);
        c.open();
        createSchema(c);
        c.close();
    }
    {
        db::Connection c;
        c.setConnectionString(sqliteConnectionString(folder, QStringLiteral("master")));
        c.setCreateIfMissing(true);
        c.open();
        createMasterSchema(c);
        c.close();
    }
    // Only the trade string is returned; master.db lies in the same folder.
    return trade;
}

} // namespace pellor::suite
