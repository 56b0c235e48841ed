#pragma once
// The save of a window: its header row and the batches that go with it (lines,
// files, pictures), written in one transaction of the window's connection.
#include "platform/db/DbError.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace pellor::db {
class Connection;
class DataSet;
} // namespace pellor::db

namespace pellor::frame {

struct SaveSteps {
    // The window's checks and stamps, run before the transaction begins so that no
    // write lock is held while the user reads a refusal: shows the refusal and
    // throws db::Abort to stop the save quietly. Pending edits of the batches'
    // datasets are posted here too.
    std::function<void()> prepare;
    // Each writes one batch (DataSet::updateBatch), in this order, after the header.
    QList<std::function<void()>> batches;
};

// Runs prepare, then posts header (when it is being edited or inserted), writes the
// batches and commits, all in one transaction of connection (one already open is
// taken over). On failure the transaction is rolled back at once and the error box
// (caption "错误", warning icon) shows the error list of the failure; a failure of a
// batch, of the commit after batches, or a conflict with another workstation's
// change heads it with "存盘失败！". Nothing of the save is lost: the header is
// left being edited with the user's values and every batch change stays pending (a
// write inside the transaction counts only once it commits), so that the next save
// writes the whole of it again. A db::Abort ends the save silently the same way.
// True when everything was saved.
bool SaveInTransaction(QWidget *parent, db::Connection &connection, db::DataSet &header,
                       const SaveSteps &steps = {});

// Gives up what a save would write: the header's edit and whatever a failed save
// left pending of it (the header's beforeCancel handler drops its batches' changes),
// and a transaction left open.
void CancelSave(db::Connection &connection, db::DataSet &header);

// The error box's text: each error as "错误号:", "错误源:", "错误描述:", "错误帮助:",
// "SQL错误状态:" and "源生错误:" lines (carriage return and line feed between), the
// errors following each other without a separator.
QString ErrorListText(const QList<db::ErrorItem> &errors);

} // namespace pellor::frame
