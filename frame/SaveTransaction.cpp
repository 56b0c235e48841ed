#include "frame/SaveTransaction.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DialogService.h"

namespace pellor::frame {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// Where the save was when it failed.
enum class Stage { Header, Batch, Commit };

QList<db::ErrorItem> errorsOf(const db::DbError &e, const db::Connection &connection)
{
    QList<db::ErrorItem> errors = e.errors();
    if (errors.isEmpty())
        errors = connection.errors();
    if (errors.isEmpty()) {
        db::ErrorItem only;
        only.description = e.message();
        errors << only;
    }
    return errors;
}

// Never keep the write lock while the user reads the message; the rollback of a
// broken connection is the server's business.
void rollBack(db::Connection &connection)
{
    try {
        connection.rollbackTrans();
    } catch (const std::exception &) {
    }
}

// The rollback took back what the transaction wrote, and the datasets hold their
// changes as pending again: the header goes back to editing with the user's values.
void resumeEditing(QWidget *parent, db::DataSet &header)
{
    if (header.isEditing() || !header.isActive() || header.isEmpty())
        return;
    try {
        header.edit();
    } catch (const db::Abort &) {
    } catch (const std::exception &e) {
        ui::warning(parent, QString::fromUtf8(e.what()));
    }
}

} // namespace

QString ErrorListText(const QList<db::ErrorItem> &errors)
{
    QString text;
    for (const db::ErrorItem &e : errors) {
        text += QStringLiteral("错误号:") + QString::number(e.number) + kLineBreak
              + QStringLiteral("错误源:") + e.source + kLineBreak
              + QStringLiteral("错误描述:") + e.description + kLineBreak
              + QStringLiteral("错误帮助:") + e.helpFile + kLineBreak
              + QStringLiteral("SQL错误状态:") + e.sqlState + kLineBreak
              + QStringLiteral("源生错误:") + e.nativeError;
    }
    return text;
}

bool SaveInTransaction(QWidget *parent, db::Connection &connection, db::DataSet &header,
                       const SaveSteps &steps)
{
    try {
        if (steps.prepare)
            steps.prepare();
    } catch (const db::Abort &) {
        return false;
    } catch (const db::DbError &e) {
        ui::messageBox(parent, ErrorListText(errorsOf(e, connection)), QStringLiteral("错误"),
                       ui::Style::Ok | ui::Style::IconWarning);
        return false;
    }

    Stage stage = Stage::Header;
    try {
        if (!connection.inTransaction())
            connection.beginTrans();
        if (header.isEditing())
            header.post();
        stage = Stage::Batch;
        for (const auto &batch : steps.batches)
            batch();
        stage = Stage::Commit;
        connection.commitTrans();
        return true;
    } catch (const db::Abort &) {
        rollBack(connection);
        resumeEditing(parent, header);
        return false;
    } catch (const db::DbError &e) {
        // The list as it was when the save failed, before the rollback adds to it.
        const QList<db::ErrorItem> errors = errorsOf(e, connection);
        rollBack(connection);
        resumeEditing(parent, header);
        const bool afterHeader = stage == Stage::Batch || (stage == Stage::Commit && !steps.batches.isEmpty());
        QString text = ErrorListText(errors);
        if (afterHeader || dynamic_cast<const db::ConflictError *>(&e))
            text = QStringLiteral("存盘失败！") + kLineBreak + text;
        ui::messageBox(parent, text, QStringLiteral("错误"), ui::Style::Ok | ui::Style::IconWarning);
        return false;
    } catch (...) {
        rollBack(connection);
        resumeEditing(parent, header);
        throw;
    }
}

void CancelSave(db::Connection &connection, db::DataSet &header)
{
    header.cancel();
    if (header.isActive())
        header.cancelBatch();
    if (connection.inTransaction())
        rollBack(connection);
}

} // namespace pellor::frame
