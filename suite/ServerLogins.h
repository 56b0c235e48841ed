#pragma once
// The two logins the module uses on a PostgreSQL server besides the user's own:
// "corvanta" (the bootstrap login, reads SYSKEYROOM of "master") and "sa" (the
// administrator login of the deletion, on "trade"). SQLite has no logins.
#include <QByteArray>
#include <QString>

namespace pellor::db { class Connection; }

namespace pellor::suite {

// Creates the two roles when missing (the server's role list is shared by all its
// databases; a concurrent creation is no error), sets their passwords and grants
// them what they use: "sa" every table and sequence of trade, "corvanta" reading
// SYSKEYROOM of master. Needs a login that may create roles. Throws DbError.
// The passwords never leave the process: the server is sent their SCRAM-SHA-256
// verifiers (4096 iterations, a random 16-byte salt), which it stores as they are.
void createServerLogins(db::Connection &trade, db::Connection &master, const QString &adminPassword,
                        const QString &bootstrapPassword = QStringLiteral("tkw&lumbrade"));

// The verifier PostgreSQL stores for a SCRAM-SHA-256 login:
// "SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>" (base64 each).
// Throws DbError for a password holding a NUL character.
QString scramSha256Verifier(const QString &password, const QByteArray &salt, int iterations);
// The same with a random 16-byte salt and 4096 iterations.
QString scramSha256Verifier(const QString &password);

} // namespace pellor::suite
