#pragma once
// Database failures. Every failure of the database layer is thrown as DbError,
// carrying the connection's error list at the time of the failure.
#include <QList>
#include <QString>
#include <stdexcept>

namespace pellor::db {

// One entry of a connection's error list, the six items the error box shows.
struct ErrorItem {
    qint64 number = 0;        // "错误号:"
    QString source;           // "错误源:"
    QString description;      // "错误描述:"
    QString helpFile;         // "错误帮助:"
    QString sqlState;         // "SQL错误状态:"
    QString nativeError;      // "源生错误:"
};

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, QList<ErrorItem> errors = {});
    QString message() const { return m_message; }
    const QList<ErrorItem> &errors() const { return m_errors; }

private:
    QString m_message;
    QList<ErrorItem> m_errors;
};

// An update or delete found its row changed or removed by someone else.
class ConflictError : public DbError {
public:
    using DbError::DbError;
};

// A malformed client filter text; the dataset stays usable.
class FilterError : public DbError {
public:
    using DbError::DbError;
};

// The silent abort of a before-event handler (the post or the action does not
// take place, and no message is shown for it).
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "operation aborted"; }
};

} // namespace pellor::db
