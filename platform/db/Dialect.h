#pragma once
// What truly differs between the two backends, in one place.
#include "platform/db/ConnectionString.h"
#include <QString>

namespace pellor::db {

class Connection;

struct Dialect {
    // Identity column declaration used by schema files built in code.
    static QString identityColumn(Provider p);
    static QString blobType(Provider p);
    // Expression formatting a datetime expression as yyyy-mm-dd / yyyy.mm.dd.
    static QString formatDate(Provider p, const QString &expr, QChar separator = QLatin1Char('-'));
    // Expression giving month / year of a datetime expression as integer.
    static QString month(Provider p, const QString &expr);
    static QString year(Provider p, const QString &expr);
    // Case-insensitive LIKE with '\' as escape character.
    static QString ilike(Provider p, const QString &lhs, const QString &rhs);
    // Escapes % _ and \ of user text for a LIKE pattern with '\' as escape.
    static QString escapeLike(const QString &text);
};

} // namespace pellor::db
