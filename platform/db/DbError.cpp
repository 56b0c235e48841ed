/*
 * Builds a DbError whose what() text and message() both carry the given message.
 */
#include "platform/db/DbError.h"

namespace pellor::db {

DbError::DbError(const QString &message, QList<ErrorItem> errors)
    : std::runtime_error(message.toStdString()), m_message(message), m_errors(std::move(errors))
{
}

} // namespace pellor::db
