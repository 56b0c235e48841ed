#pragma once
// Empty throw-away databases for tests, on either backend.
//
//   SQLite:     a temp folder holding trade.db (and master.db), removed at the end.
//   PostgreSQL: fresh, uniquely named databases on the cluster that env
//               PELLOR_TEST_PG names (a connection string to any database of it),
//               dropped at the end. The databases are reached through the usual
//               catalog names "trade" and "master": the connection string carries a
//               "Database Prefix" that makes the server database name unique.
//
// Typical use with a backend column:
//   void tst::case_data() { pellor::test::TestDatabase::addBackendColumn(); }
//   void tst::case() {
//       QFETCH(pellor::test::Backend, backend);
//       PELLOR_SKIP_UNLESS_AVAILABLE(backend);
//       pellor::test::TestDatabase tdb(backend);
//       auto conn = tdb.connect();           // opened connection to "trade"
//   }
#include "platform/db/ConnectionString.h"

#include <QMetaType>
#include <QString>
#include <QTest>
#include <memory>

namespace pellor::db {
class Connection;
}

namespace pellor::test {

enum class Backend { SQLite, PostgreSQL };

class TestDatabase {
public:
    // Creates the empty "trade" database and, when withMaster, the "master" one.
    // Throws pellor::db::DbError when the backend is not available or creation fails.
    explicit TestDatabase(Backend backend = Backend::SQLite, bool withMaster = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // SQLite always; PostgreSQL when PELLOR_TEST_PG is set.
    static bool available(Backend backend);
    static QString skipReason(Backend backend);     // why it is not available
    static QString backendName(Backend backend);    // "SQLite" / "PostgreSQL"
    // Adds the column "backend" and one row per backend ("sqlite", "postgresql"),
    // available or not: the test skips the unavailable ones.
    static void addBackendColumn();

    Backend backend() const { return m_backend; }
    pellor::db::Provider provider() const;

    // The suite's connection string for a catalog ("trade" or "master").
    QString connectionString(const QString &catalog = QStringLiteral("trade")) const;
    QString masterConnectionString() const { return connectionString(QStringLiteral("master")); }
    // SQLite: the folder holding the .db files; PostgreSQL: empty.
    QString folder() const;
    // A new connection to the catalog, already open. The caller owns it.
    std::unique_ptr<pellor::db::Connection> connect(const QString &catalog = QStringLiteral("trade")) const;

private:
    struct Impl;
    Backend m_backend;
    std::unique_ptr<Impl> d;
};

} // namespace pellor::test

Q_DECLARE_METATYPE(pellor::test::Backend)

#define PELLOR_SKIP_UNLESS_AVAILABLE(backend)                                               \
    do {                                                                                    \
        if (!pellor::test::TestDatabase::available(backend))                                \
            QSKIP(qPrintable(pellor::test::TestDatabase::skipReason(backend)));             \
    } while (false)
