#pragma once
// The suite's database objects: tables, indexes and fixed rows of the "trade"
// catalog, and the "master" catalog with SYSKEYROOM. One SQL text per backend.
#include "platform/db/ConnectionString.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace pellor::db { class Connection; }

namespace pellor::suite {

// Document types of the shared tables (FILELIST, UsersRights, DocumentAURights).
enum DocumentType {
    DocSample = 1,
    DocEquote = 2,
    DocPellor = 9,
    DocGoods = 101,
    DocSupplier = 103,
};

// The schema texts (statements separated by ';' at line ends).
QString tradeSchemaSql(db::Provider p);
QString masterSchemaSql(db::Provider p);
// The statements of a schema text, comments dropped, in order.
QStringList splitStatements(const QString &sql);

// Creates every table and index of the trade catalog on an open, empty database,
// inside one transaction (throws DbError, nothing is left half made).
void createSchema(db::Connection &c);
// Creates SYSKEYROOM on an open, empty "master" database.
void createMasterSchema(db::Connection &c);

// Tables whose key is an identity column: lower-case table name -> key column.
QMap<QString, QString> identityColumns(db::Provider p);
// After rows were inserted with explicit keys: PostgreSQL's identity counters are
// moved past the highest key (SQLite keeps its counters by itself).
void syncIdentityKeys(db::Connection &c);

enum class Existing { Fail, Replace };

// SQLite: creates <folder> when needed and <folder>/trade.db and <folder>/master.db
// with their schemas. With Existing::Fail an existing trade.db or master.db is an
// error (DbError naming the file) and nothing is touched; Replace removes them first.
// Returns the window connection string of the trade catalog.
QString createDatabaseFolder(const QString &folder, Existing existing = Existing::Fail);

// "Provider=SQLite;Data Source=<folder>;Initial Catalog=<catalog>"
QString sqliteConnectionString(const QString &folder, const QString &catalog = QStringLiteral("trade"));

} // namespace pellor::suite
