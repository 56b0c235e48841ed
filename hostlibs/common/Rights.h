#pragma once
// The stand-ins' own reading of the suite's rights tables, asked at every call
// (nothing is cached):
//   Users.IsSuper        a super user passes every check and sees every document
//   UsersRights          rights per user and document type
//   DocumentAURights     rights on one document
// Each routine replaces the statement of the dataset it is given (bound to the
// library's connection) and leaves it open; database failures pass through.
#include <QString>

namespace pellor::db {
class DataSet;
}

namespace pellor::hostlib {

bool isSuperUser(db::DataSet &query, int user);
// The user's right on a document type (Flag of "UsersRights").
bool hasUserRight(db::DataSet &query, int user, int document, int right);
// The user's right on one document (Flag of "DocumentAURights").
bool hasDocumentRight(db::DataSet &query, int document, int documentKey, int user, int right);

// Appends to `statement` the where clause that limits a list of documents to
// those the user may see (right 1 set), after the list's own `condition` (may
// be empty); a super user gets the condition alone. keyColumn is a plain column
// name; anything else throws std::invalid_argument.
void appendVisibleFilter(db::DataSet &query, const QString &keyColumn, int document, int user,
                         QString &statement, const QString &condition);

} // namespace pellor::hostlib
