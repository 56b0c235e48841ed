#pragma once
// A check that fails only at COMMIT: every update of a table's rows leaves an
// orphan row behind that a deferred foreign key refuses when the transaction
// commits. For tests of what a window does when its save fails at the very end.
#include "platform/db/Connection.h"

#include <QString>

namespace pellor::test {

inline void failCommitsAfterUpdatesOf(pellor::db::Connection &c, const QString &table, bool on)
{
    const bool pg = c.provider() == pellor::db::Provider::PostgreSQL;
    const QString trigger = QStringLiteral("CommitGateOn") + table;
    if (!on) {
        c.execute(pg ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(trigger, table)
                     : QStringLiteral("DROP TRIGGER %1").arg(trigger));
        return;
    }
    if (!pg)
        c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS CommitGateParent (Id INTEGER PRIMARY KEY)"));
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS CommitGateChild (ParentId INTEGER REFERENCES"
                             " CommitGateParent (Id) DEFERRABLE INITIALLY DEFERRED)"));
    if (pg) {
        c.execute(QStringLiteral("CREATE OR REPLACE FUNCTION CommitGateOrphan() RETURNS trigger LANGUAGE plpgsql AS"
                                 " $$ BEGIN INSERT INTO CommitGateChild VALUES (-1); RETURN NULL; END $$"));
        c.execute(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2"
                                 " FOR EACH ROW EXECUTE FUNCTION CommitGateOrphan()").arg(trigger, table));
    } else {
        c.execute(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2"
                                 " BEGIN INSERT INTO CommitGateChild VALUES (-1); END").arg(trigger, table));
    }
}

} // namespace pellor::test
