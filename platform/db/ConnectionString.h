#pragma once
// The suite's connection strings: "key=value;" pairs, keys case-insensitive.
//   Provider=SQLite;Data Source=<folder>;Initial Catalog=trade        -> <folder>/trade.db
//   Provider=PostgreSQL;Data Source=<host[:port]>;Initial Catalog=trade;User ID=..;Password=..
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
    // SQLite: <Data Source>/<Initial Catalog>.db
    QString sqliteFile() const;
};

} // namespace pellor::db
