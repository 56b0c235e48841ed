#pragma once
// User rights, read from the host's tables at every call (nothing is cached):
//   Users.IsSuper                 a super user passes every check and sees every document
//   UsersRights                   module rights per user and document type
//   DocumentAURights              rights on one document
// The routines run on a dataset the caller supplies (bound to the caller's
// window connection): they replace its statement and leave it open. Database
// failures are not caught here.
//
// Document types: 1 sample sheets, 2 export quotations, 9 Pellor documents,
// 101 goods master data, 103 suppliers.
#include <QString>

namespace pellor::db {
class DataSet;
}

namespace pellor::frame {

// "select IsSuper from Users where Users = :Users"; no row: false.
bool IsSuperUser(db::DataSet &query, int user);

// Module right of the user on a document type ("UsersRights", Flag of the first row).
bool HasUserRight(db::DataSet &query, int user, int document, int right);

// Right of the user on one document ("DocumentAURights", Flag of the first row).
bool HasDocumentRight(db::DataSet &query, int document, int documentKey, int user, int right);

// Appends to statement the where clause that limits a document list to the
// documents the user may see (right 1 with the flag set); a super user gets
// only the condition (or nothing when it is empty). keyColumn is the list's
// key column, a plain column name ("Pellor", "Equote"): anything else throws
// std::invalid_argument. condition is the list's own filter (may be empty).
void AppendRightsFilter(db::DataSet &query, const QString &keyColumn, int document, int user,
                        QString &statement, const QString &condition);

// ---- the process-wide current user ----
// Set when the editor or the options window is given its user; the user name
// is what those windows stamp into Updater. The checks above do not use them.
QString CurrentUserName();
bool CurrentUserIsSuper();
void SetCurrentUser(const QString &userName, bool isSuper);

// Runs "SELECT ISSUPER, UserName FROM USERS WHERE USERS = :USERS" on query and
// stores the row's values as the current user; an unknown user leaves the
// flag false and the name empty.
void ReadCurrentUser(db::DataSet &query, int user);

} // namespace pellor::frame
