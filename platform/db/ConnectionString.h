#pragma once
// The suite's connection strings: "key=value;" pairs, keys case-insensitive.
//   Provider=SQLite;Data Source=<folder>;Initial Catalog=trade        -> <folder>/trade.db
//   Provider=PostgreSQL;Data Source=<host[:port]>;Initial Catalog=trade;User ID=..;Password=..
// Keys and the provider name are case-insensitive; spaces around keys and values are
// dropped; a value may be quoted ("..." or '...', the quote doubled inside) to hold ';'.
// PostgreSQL Data Source: "host", "host:port", or a socket folder "/path" or "/path:port".
// An optional "Database Prefix" is put before the catalog to form the server database
// name (test clusters hold many uniquely named "trade"/"master" pairs).
#include <QMap>
#include <QString>

namespace pellor::db {

enum class Provider { SQLite, PostgreSQL };

struct ConnectionString {
    Provider provider = Provider::SQLite;
    QString dataSource;      // folder (SQLite) or host[:port] / socket folder (PostgreSQL)
    QString catalog;         // "Initial Catalog"
    QString userId;
    QString password;
    QMap<QString, QString> extra; // keys the layer does not use, kept as given (lower-case keys)

    // Throws DbError naming what is wrong (unknown or missing provider, ...).
    static ConnectionString parse(const QString &text);
    QString toString() const;                   // the password included: never log it
    QString toDisplayString() const;            // the password replaced by "***"
    // SQLite: <Data Source>/<Initial Catalog>.db (the catalog must be a plain name)
    QString sqliteFile() const;
    // PostgreSQL: the server database name ("Database Prefix" + catalog).
    QString databaseName() const;
    // PostgreSQL: host (or socket folder) and port (0 when not given) of Data Source.
    QString host() const;
    int port() const;
    // The same connection string for another catalog ("master" beside "trade").
    ConnectionString withCatalog(const QString &catalog) const;
};

} // namespace pellor::db
