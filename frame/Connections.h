#pragma once
// The module's ways to the database and its configuration stores.
//
//  - the window connection: line 4 (counting from 0) of the window's shared map,
//    taken as the host wrote it;
//  - the administrator connection string (login "sa" on catalog "trade"), built
//    afresh for each deletion from the password kept enciphered in SYSKEYROOM of
//    catalog "master", read through the bootstrap login;
//  - the host's ini file "Corvanta.ini" and the per-user store.
//
// Machine-store values (read only, section "Configuration\Login"):
//   "ServerName"          data source of the server connections (SQLite: the data folder)
//   "Provider"            provider of the server connections, default "SQLite"
//   "BootstrapPassword"   password of the bootstrap login "corvanta", default the
//                         suite's installation value
//   "LockTimeout"         seconds a statement waits for another workstation's lock
//                         before it fails (1 to 600, default 5)
//   "CipherKey1", "CipherKey2"
//                         the two key numbers handed to DecryptRSA, defaults the
//                         cipher library's installation values
// None of these is ever written to a log, a message or an exception text.
#include "abi/SharedMap.h"

#include <QString>
#include <functional>

namespace pellor::db {
class Connection;
}

namespace pellor::frame {

class TFileMap;

// Index of the window connection string among the map's lines.
constexpr int WindowConnectionLine = abi::WindowConnectionLine;

// Line 4 of the map; fewer than five lines throws db::DbError
// ("共享映射中没有连接字符串" with the index), so the window is not created.
// A later line that is also a connection string means the lines were shifted by a
// value holding a line break: refused (DbError) rather than opening either.
QString windowConnectionString(const TFileMap &map);
// Closes the connection, sets its connection string to line 4 of the map and opens
// it. Any failure is passed on (the window that called it is not created).
// The connection also gets the lock timeout of the machine store.
void openWindowConnection(db::Connection &connection, const TFileMap &map);
// "LockTimeout" of the machine store in milliseconds.
int LockTimeoutSetting();

// "Configuration\Login" / "ServerName" of the machine store; empty on any failure.
QString ReadServerName();
// "Provider=<p>;Persist Security Info=False;Password=<pw>;Initial Catalog=trade;
//  User ID=sa;Data Source=<server>". On any failure of the bootstrap (no server,
// wrong login, no SYSKEYROOM row, decipher failure) the application is asked to
// quit (see setQuitRequestHandler) and the error is rethrown with every secret
// scrubbed from its text. When the host has published a window connection, the
// machine store must name the same database (same provider, same folder or
// server), else DbError ("不是同一个数据库"); the window's database prefix is kept.
QString AdministratorConnectionString();

// The two strings as built from their parts (they carry a password: never log
// them). A value that would break the "key=value;" form (a ';', a leading quote,
// blanks at either end) is quoted, so a password can never add keys of its own.
QString bootstrapConnectionString(const QString &provider, const QString &server, const QString &password);
QString administratorConnectionString(const QString &provider, const QString &server, const QString &password);

// What "ask the application to quit" does. The default posts QCoreApplication::quit
// to the event loop; tests install a handler to observe it. An empty function
// restores the default.
void setQuitRequestHandler(std::function<void()> handler);

// Folder of the host executable + "/Corvanta.ini". The folder can be moved with
// setHostDirOverride() or the environment variable PELLOR_HOST_DIR (tests), so
// nothing is ever written beside a real executable by a test.
QString IniFilePath();
void setHostDirOverride(const QString &folder);   // empty: no override

// String settings of the per-user store below "\Software\Halvern\Corvanta\" + section.
// ReadUserSetting gives "" when the key or value is missing or unreadable;
// WriteUserSetting creates the key when missing and is true only when the value
// reached the store.
QString ReadUserSetting(const QString &section, const QString &name);
bool WriteUserSetting(const QString &section, const QString &name, const QString &value);

} // namespace pellor::frame
