#pragma once
// A workstation on a PostgreSQL server: the server named as libpq names it, the
// demo databases made there, and the machine store that points the workstation
// at it.
//
// The two catalogs are two databases of the server, "trade" and "master". No
// password is ever taken from the command line or written anywhere: libpq finds
// it in its password file (~/.pgpass, PGPASSFILE) or in PGPASSWORD.
#include <QString>

namespace pellor::host {

struct ServerAddress {
    QString dataSource;   // "host", "host:port", "/socket-folder" or "/socket-folder:port"
    QString user;         // empty: libpq's default (the system user)
    QString database;     // the database connected to while making trade and master
};

// Reads a libpq connection string ("host=db1 port=5432 user=clerk dbname=postgres")
// or URI ("postgresql://clerk@db1:5432/postgres"). A password in it is refused:
// it would be seen in the process list. False with *error naming the fault.
bool parseServer(const QString &text, ServerAddress *out, QString *error);

// "Provider=PostgreSQL;Data Source=<..>;Initial Catalog=<catalog>;User ID=<..>"
QString serverConnectionString(const ServerAddress &server, const QString &catalog = QStringLiteral("trade"));

// Makes the databases trade and master on the server (an existing one must hold no
// table: nothing of a company's data is replaced), their tables, the demo data and
// the logins "sa" and "corvanta" of the deletion, then writes the machine store of
// machineDir (Provider, ServerName, UserID). False with *error.
bool createDemoOnServer(const QString &machineDir, const QString &server, QString *summary, QString *error);

// Writes "Provider"=PostgreSQL, "ServerName" and "UserID" into the machine store in
// use. False with *error.
bool writeServerMachineStore(const ServerAddress &server, QString *error);

// The window connection string the machine store names when its provider is
// PostgreSQL; empty otherwise (the workstation works on a data folder).
QString windowConnectionStringFromMachineStore();

} // namespace pellor::host
