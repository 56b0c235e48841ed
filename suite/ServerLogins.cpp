#include "suite/ServerLogins.h"

#include "platform/db/Connection.h"

namespace pellor::suite {

namespace {

// A password as a standard SQL string literal: role passwords cannot be bound.
QString literal(const QString &text)
{
    if (text.contains(QChar(0)))
        throw db::DbError(QStringLiteral("a login password cannot hold a NUL character"));
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("E'") + q.replace(QLatin1Char('\\'), QStringLiteral("\\\\")) + QLatin1Char('\'');
}

void ensureRole(db::Connection &c, const QString &role, const QString &password)
{
    // Two set-ups at once on one server both find the role missing: the loser's
    // duplicate is harmless.
    c.execute(QStringLiteral("DO $$ BEGIN CREATE ROLE %1 LOGIN; "
                             "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
                  .arg(role));
    c.execute(QStringLiteral("ALTER ROLE %1 LOGIN PASSWORD %2").arg(role, literal(password)));
}

} // namespace

void createServerLogins(db::Connection &trade, db::Connection &master, const QString &adminPassword,
                        const QString &bootstrapPassword)
{
    if (trade.provider() != db::Provider::PostgreSQL)
        return;
    ensureRole(trade, QStringLiteral("sa"), adminPassword);
    ensureRole(trade, QStringLiteral("corvanta"), bootstrapPassword);
    trade.execute(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO sa"));
    trade.execute(QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO sa"));
    master.execute(QStringLiteral("GRANT SELECT ON SYSKEYROOM TO corvanta"));
}

} // namespace pellor::suite
