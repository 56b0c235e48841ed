/*
 * Answers rights questions by running statements on a dataset the caller supplies. isSuperUser
 * reads Users.IsSuper, and every other routine asks it first, querying the rights tables only for
 * a user who is not super. Each routine reuses the same dataset by closing it and replacing its
 * statement, so the dataset passed in loses whatever it held before. appendVisibleFilter builds
 * SQL text rather than reading rights rows.
 */
#include "hostlibs/common/Rights.h"

#include "platform/db/DataSet.h"

#include <QRegularExpression>
#include <stdexcept>

namespace pellor::hostlib {

namespace {

// The first row's flag; no row: false.
bool firstRowFlag(db::DataSet &query, const QString &column)
{
    // Only the first row is read; any further matching rows are ignored.
    if (query.isEmpty())
        return false;
    query.first();
    return query.fieldByName(column)->asBool();
}

void prepare(db::DataSet &query, const QString &sql)
{
    // Closing first lets the new statement replace one that the previous routine left open.
    query.close();
    query.setSql(sql);
}

} // namespace

bool isSuperUser(db::DataSet &query, int user)
{
    prepare(query, QStringLiteral("select IsSuper from Users where Users = :Users"));
    query.setParam(QStringLiteral("Users"), user);
    query.open();
    return firstRowFlag(query, QStringLiteral("IsSuper"));
}

bool hasUserRight(db::DataSet &query, int user, int document, int right)
{
    if (isSuperUser(query, user))
        return true;
    prepare(query, QStringLiteral("select Flag from UsersRights where Users = :Users and Rights = :Rights "
                                  "and Document = :Document"));
    query.setParam(QStringLiteral("Users"), user);
    query.setParam(QStringLiteral("Rights"), right);
    query.setParam(QStringLiteral("Document"), document);
    query.open();
    return firstRowFlag(query, QStringLiteral("Flag"));
}

bool hasDocumentRight(db::DataSet &query, int document, int documentKey, int user, int right)
{
    if (isSuperUser(query, user))
        return true;
    prepare(query, QStringLiteral("select Flag from DocumentAURights where Document = :Document "
                                  "and DocumentID = :DocumentID and Users = :Users and Rights = :Rights"));
    query.setParam(QStringLiteral("Document"), document);
    query.setParam(QStringLiteral("DocumentID"), documentKey);
    query.setParam(QStringLiteral("Users"), user);
    query.setParam(QStringLiteral("Rights"), right);
    query.open();
    return firstRowFlag(query, QStringLiteral("Flag"));
}

void appendVisibleFilter(db::DataSet &query, const QString &keyColumn, int document, int user,
                         QString &statement, const QString &condition)
{
    // The key column becomes part of the statement: only a plain column name.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A name like "ID; drop" fails the pattern and throws before any query runs.
    if (!plainName.match(keyColumn).hasMatch())
        throw std::invalid_argument("appendVisibleFilter: the key column is not a plain column name");
    if (isSuperUser(query, user)) {
        if (!condition.isEmpty())
            statement += QStringLiteral(" where ") + condition;
        return;
    }
    // Example: condition "Closed = 0", keyColumn QuoteID, user 5 and document 12 give " where
    // Closed = 0 and QuoteID in (select DocumentID ... Users = 5 and Document = 12 ...)". An empty
    // condition gives " where QuoteID in (...)".
    statement += QStringLiteral(" where ") + condition;
    if (!condition.isEmpty())
        statement += QStringLiteral(" and ");
    // The numbers are integers formatted here, never text from outside: the
    // statement is run later as it stands.
    statement += QStringLiteral("%1 in (select DocumentID from DocumentAURights where Users = %2 "
                                "and Document = %3 and Rights = 1 and Flag = 1)")
                     .arg(keyColumn)
                     .arg(user)
                     .arg(document);
}

} // namespace pellor::hostlib
