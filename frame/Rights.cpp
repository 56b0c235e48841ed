/*
 * Answers rights questions by querying the Users, UsersRights and DocumentAURights tables through
 * a dataset the caller supplies, and keeps the process-wide current user in two file-local
 * variables. Every check first calls IsSuperUser on that same dataset, so its statement is
 * replaced twice in one call, and a super user short-circuits to true. The helper run only closes
 * the dataset and swaps its statement; each caller binds its parameters and opens it itself.
 */
#include "frame/Rights.h"

#include "platform/db/DataSet.h"

#include <QRegularExpression>
#include <stdexcept>

namespace pellor::frame {

namespace {

// The first row's column as a boolean; no row: false.
bool firstRowFlag(db::DataSet &query, const QString &column)
{
    if (query.isEmpty())
        return false;
    // Only the first row's value counts, whatever other rows the query returns.
    query.first();
    return query.fieldByName(column)->asBool();
}

void run(db::DataSet &query, const QString &sql)
{
    // Closing first lets the statement be replaced on a dataset that a previous check left open;
    // it is not reopened here.
    query.close();
    query.setSql(sql);
}

QString s_userName;
bool s_isSuper = false;

} // namespace

bool IsSuperUser(db::DataSet &query, int user)
{
    run(query, QStringLiteral("select IsSuper from Users where Users = :Users"));
    query.setParam(QStringLiteral("Users"), user);
    query.open();
    return firstRowFlag(query, QStringLiteral("IsSuper"));
}

bool HasUserRight(db::DataSet &query, int user, int document, int right)
{
    if (IsSuperUser(query, user))
        return true;
    run(query, QStringLiteral("select Flag from UsersRights  where Users = :Users and Rights = :Rights and Document = :Document"));
    query.setParam(QStringLiteral("Users"), user);
    query.setParam(QStringLiteral("Rights"), right);
    query.setParam(QStringLiteral("Document"), document);
    query.open();
    return firstRowFlag(query, QStringLiteral("Flag"));
}

bool HasDocumentRight(db::DataSet &query, int document, int documentKey, int user, int right)
{
    if (IsSuperUser(query, user))
        return true;
    run(query, QStringLiteral("select flag from DocumentAURights  where Document = :Document    and DocumentID = :DocumentID    and Users = :Users    and Rights = :Rights "));
    query.setParam(QStringLiteral("Document"), document);
    query.setParam(QStringLiteral("DocumentID"), documentKey);
    query.setParam(QStringLiteral("Users"), user);
    query.setParam(QStringLiteral("Rights"), right);
    query.open();
    return firstRowFlag(query, QStringLiteral("Flag"));
}

void AppendRightsFilter(db::DataSet &query, const QString &keyColumn, int document, int user,
                        QString &statement, const QString &condition)
{
    // The key column becomes part of the statement: only a plain column name.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Checked before any query runs, so a bad column name throws without touching the dataset.
    if (!plainName.match(keyColumn).hasMatch())
        throw std::invalid_argument("AppendRightsFilter: the key column is not a plain column name");

    if (IsSuperUser(query, user)) {
        if (!condition.isEmpty())
            statement += QStringLiteral(" where ") + condition;
        return;
    }
    // Example: user 5, document 9, condition "A = 1" and keyColumn "Pellor" append " where A = 1
    // and Pellor in (select DocumentID ... Users = 5 and Document = 9 and Rights = 1 and Flag = 1
    // )"; with an empty condition the " and " is skipped, giving " where Pellor in (...)".
    statement += QStringLiteral(" where ");
    statement += condition;
    if (!condition.isEmpty())
        statement += QStringLiteral(" and ");
    statement += keyColumn;
    statement += QStringLiteral(" in (");
    // The three numbers are integers formatted here, never text from outside.
    statement += QStringLiteral("select DocumentID from DocumentAURights where Users = %1  and Document = %2  and Rights = %3  and Flag = 1 ")
                     .arg(user)
                     .arg(document)
                     .arg(1);
    statement += QStringLiteral(")");
}

QString CurrentUserName()
{
    return s_userName;
}

bool CurrentUserIsSuper()
{
    return s_isSuper;
}

void SetCurrentUser(const QString &userName, bool isSuper)
{
    s_userName = userName;
    s_isSuper = isSuper;
}

void ReadCurrentUser(db::DataSet &query, int user)
{
    query.close();
    query.setSql(QStringLiteral("SELECT ISSUPER, UserName FROM USERS WHERE USERS = :USERS"));
    query.setParam(QStringLiteral("USERS"), user);
    query.open();
    // No user row: the name and flag are cleared rather than left over from a previous user.
    if (query.isEmpty()) {
        SetCurrentUser(QString(), false);
        return;
    }
    query.first();
    SetCurrentUser(query.fieldByName(QStringLiteral("UserName"))->asString(),
                   query.fieldByName(QStringLiteral("ISSUPER"))->asBool());
}

} // namespace pellor::frame
