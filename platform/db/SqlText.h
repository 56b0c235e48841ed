#pragma once
// Internal helpers of the database layer: SQL text scanning and value binding.
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/db/ValueConversion.h"

class QSqlQuery;

namespace pellor::db::detail {

// ":Name" parameters rewritten as positional '?' markers. Quoted texts, quoted
// identifiers, comments and PostgreSQL "::" casts are left alone.
struct PositionalSql {
    QString sql;
    QStringList names;      // lower-case, one per marker, in order (repeats allowed)
};
PositionalSql toPositional(const QString &sql);

// Tables named by the top-level FROM and JOIN clauses of a select, in order.
QStringList tablesOf(const QString &sql);

// The value as it is bound: dates and times as text "yyyy-MM-dd hh:mm:ss[.zzz]" (the
// form SQLite's own date functions use, and what PostgreSQL reads as local time).
QVariant bindable(const QVariant &v);

// Plain identifier (letters, digits, '_', not starting with a digit).
bool isPlainIdentifier(const QString &name);

} // namespace pellor::db::detail
