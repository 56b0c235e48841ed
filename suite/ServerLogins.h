#pragma once
// The two logins the module uses on a PostgreSQL server besides the user's own:
// "corvanta" (the bootstrap login, reads SYSKEYROOM of "master") and "sa" (the
// administrator login of the deletion, on "trade"). SQLite has no logins.
#include <QString>

namespace pellor::db { class Connection; }

namespace pellor::suite {

// Creates the two roles when missing (the server's role list is shared by all its
// databases; a concurrent creation is no error), sets their passwords and grants
// them what they use: "sa" every table and sequence of trade, "corvanta" reading
// SYSKEYROOM of master. Needs a login that may create roles. Throws DbError.
// The passwords go to the server as SQL literals: never log the statements.
void createServerLogins(db::Connection &trade, db::Connection &master, const QString &adminPassword,
                        const QString &bootstrapPassword = QStringLiteral("tkw&lumbrade"));

} // namespace pellor::suite
