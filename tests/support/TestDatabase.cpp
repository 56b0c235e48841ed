/*
 * Creates the throw-away databases for tests on SQLite or PostgreSQL and hands out connection
 * strings and open connections to them by catalog name. On SQLite the constructor makes a temp
 * folder and creates each catalog's file by opening it once; on PostgreSQL it parses the server
 * from PELLOR_TEST_PG, builds a unique name prefix and creates one database per catalog through an
 * admin connection. The destructor drops the PostgreSQL databases it recorded, while the SQLite
 * folder goes with the Impl.
 */
#include "tests/support/TestDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace pellor::test {

using pellor::db::Connection;
using pellor::db::ConnectionString;
using pellor::db::DbError;
using pellor::db::Provider;

namespace {
// Process-wide, so two fixtures made in the same process get different prefixes even when the
// process id and the random draw match.
QAtomicInt g_counter;

QString pgEnv()
{
    return qEnvironmentVariable("PELLOR_TEST_PG");
}
} // namespace

struct TestDatabase::Impl {
    std::unique_ptr<QTemporaryDir> dir;     // SQLite
    ConnectionString server;                // PostgreSQL: the cluster from the environment
    QString prefix;                         // PostgreSQL: makes the database names unique
    QStringList created;                    // PostgreSQL: databases to drop

    // Connects to whatever database the environment string names; it runs CREATE and DROP
    // DATABASE, since a database cannot be dropped over a connection to itself.
    std::unique_ptr<Connection> admin() const
    {
        auto c = std::make_unique<Connection>(server.toString());
        c->open();
        return c;
    }
};

TestDatabase::TestDatabase(Backend backend, bool withMaster)
    : m_backend(backend), d(std::make_unique<Impl>())
{
    // Checked first, so nothing is created for an unavailable backend.
    if (!available(backend))
        throw DbError(skipReason(backend));
    QStringList catalogs{QStringLiteral("trade")};
    if (withMaster)
        catalogs << QStringLiteral("master");
    if (backend == Backend::SQLite) {
        // The six X are replaced by random characters; the folder and its .db files are removed
        // when the Impl is destroyed.
        d->dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pellor-db-XXXXXX"));
        if (!d->dir->isValid())
            throw DbError(QStringLiteral("cannot create a temporary folder: %1").arg(d->dir->errorString()));
        for (const QString &c : catalogs) {
            Connection conn(connectionString(c));
            // Opening with create-if-missing leaves an empty .db file behind, which later
            // connections find.
            conn.setCreateIfMissing(true);
            conn.open();
            conn.close();
        }
        return;
    }
    d->server = ConnectionString::parse(pgEnv());
    if (d->server.provider != Provider::PostgreSQL)
        throw DbError(QStringLiteral("PELLOR_TEST_PG does not name a PostgreSQL server"));
    // fetchAndAddOrdered returns the old value, so the first fixture gets 1: with process id 4242
    // and a draw of 37, "trade" becomes the database "pt_4242_1_37_trade".
    d->prefix = QStringLiteral("pt_%1_%2_%3_")
                    .arg(QCoreApplication::applicationPid())
                    .arg(g_counter.fetchAndAddOrdered(1) + 1)
                    .arg(QRandomGenerator::global()->bounded(1000000));
    auto admin = d->admin();
    for (const QString &c : catalogs) {
        const QString name = d->prefix + c;   // digits, letters and '_' only
        // The name goes in unquoted, so it must stay a plain identifier. template0 lets the
        // encoding be set to UTF8 whatever template1 uses.
        admin->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name));
        // Recorded only after CREATE succeeded, so the destructor drops only databases that exist.
        d->created << name;
    }
}

TestDatabase::~TestDatabase()
{
    // SQLite needs no work here: its files go with the temporary folder.
    if (m_backend != Backend::PostgreSQL || d->created.isEmpty())
        return;
    try {
        auto admin = d->admin();
        for (const QString &name : d->created)
            admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    } catch (const DbError &e) {
        // A destructor must not throw: a failed drop only warns and leaves the database on the
        // server.
        qWarning("could not drop a test database: %s", qPrintable(e.message()));
    }
}

bool TestDatabase::available(Backend backend)
{
    // Any non-blank value counts; whether it names a PostgreSQL server is checked only by the
    // constructor.
    return backend == Backend::SQLite || !pgEnv().trimmed().isEmpty();
}

QString TestDatabase::skipReason(Backend backend)
{
    return available(backend) ? QString()
                              : QStringLiteral("PELLOR_TEST_PG is not set: no PostgreSQL cluster to test against");
}

QString TestDatabase::backendName(Backend backend)
{
    return backend == Backend::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

void TestDatabase::addBackendColumn()
{
    QTest::addColumn<Backend>("backend");
    QTest::newRow("sqlite") << Backend::SQLite;
    QTest::newRow("postgresql") << Backend::PostgreSQL;
}

Provider TestDatabase::provider() const
{
    return m_backend == Backend::SQLite ? Provider::SQLite : Provider::PostgreSQL;
}

QString TestDatabase::connectionString(const QString &catalog) const
{
    if (m_backend == Backend::SQLite)
        return QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=%2").arg(d->dir->path(), catalog);
    ConnectionString cs = d->server.withCatalog(catalog);
    // Adds the prefix so that the catalog "trade" reaches the prefixed database created above.
    cs.extra.insert(QStringLiteral("database prefix"), d->prefix);
    return cs.toString();
}

QString TestDatabase::folder() const
{
    return m_backend == Backend::SQLite ? d->dir->path() : QString();
}

std::unique_ptr<Connection> TestDatabase::connect(const QString &catalog) const
{
    auto c = std::make_unique<Connection>(connectionString(catalog));
    c->open();
    return c;
}

} // namespace pellor::test
