#pragma once
// A small table for the database layer's tests, the same on both backends:
// an identity key, a text code, a float, a money column, a bit and a time.
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"

#include <QDateTime>
#include <QVariantMap>

namespace pellor::test {

inline void createItemTable(pellor::db::Connection &c)
{
    using pellor::db::Dialect;
    const bool pg = c.provider() == pellor::db::Provider::PostgreSQL;
    // Declared as the suite's schema files declare such columns on each backend.
    c.execute(QStringLiteral("CREATE TABLE Item (Id %1, Code varchar(20) NOT NULL, Name varchar(50), "
                             "Qty %2, Price decimal(18,4), Active %3, Made %4)")
                  .arg(Dialect::identityColumn(c.provider()), pg ? QStringLiteral("double precision") : QStringLiteral("float"),
                       pg ? QStringLiteral("boolean") : QStringLiteral("bit"),
                       pg ? QStringLiteral("timestamp") : QStringLiteral("datetime")));
}

inline qint64 addItem(pellor::db::Connection &c, const QString &code, const QString &name, double qty = 1,
                      double price = 0, bool active = true,
                      const QDateTime &made = QDateTime(QDate(2024, 3, 1), QTime(9, 30)))
{
    c.execute(QStringLiteral("INSERT INTO Item (Code, Name, Qty, Price, Active, Made) "
                             "VALUES (:code, :name, :qty, :price, :active, :made)"),
              {{QStringLiteral("code"), code}, {QStringLiteral("name"), name}, {QStringLiteral("qty"), qty},
               {QStringLiteral("price"), price}, {QStringLiteral("active"), active}, {QStringLiteral("made"), made}});
    return c.lastInsertId(QStringLiteral("Item"), QStringLiteral("Id"));
}

} // namespace pellor::test
