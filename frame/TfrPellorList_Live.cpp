// The list hears of other workstations' saves and deletions of the sheets it
// lists, once it lists any: a quiet bar above the search box names the sheet and
// offers "刷新", which runs the same search again without asking the host's
// filter dialog and keeps the user on the sheet he had chosen.
#include "frame/TfrPellorList.h"

#include "frame/NoticeBar.h"
#include "frame/SheetNotices.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DialogService.h"

#include <QBoxLayout>

namespace pellor {

void TfrPellorList::wireLive()
{
    noticeBar = new frame::NoticeBar(this);
    if (auto *v = qobject_cast<QBoxLayout *>(layout()))
        v->insertWidget(0, noticeBar);
    connect(noticeBar, &frame::NoticeBar::refreshRequested, this, &TfrPellorList::NoticeRefreshClick);
    sheetWatch = new frame::SheetWatch(ADOConnection1, this);
    connect(sheetWatch, &frame::SheetWatch::sheetChanged, this, &TfrPellorList::SheetChanged);
}

void TfrPellorList::SheetChanged(const frame::SheetNotice &notice)
{
    if (!qryDBGrid->isActive())
        return;
    const db::Field *key = qryDBGrid->findField(QStringLiteral("Pellor"));
    const db::Field *number = qryDBGrid->findField(QStringLiteral("QuoteNo"));
    if (!key || !number)
        return;
    for (int row = 0; row < qryDBGrid->recordCount(); ++row) {
        if (qryDBGrid->valueAt(row, key->index()).toInt() == notice.pellor) {
            noticeBar->showNotice(frame::ListNoticeText(notice, qryDBGrid->valueAt(row, number->index()).toString()));
            return;
        }
    }
}

void TfrPellorList::NoticeRefreshClick()
{
    if (!qryDBGrid->isActive())
        return;
    const int current = currentPellor();
    try {
        qryDBGrid->close();
        qryDBGrid->open();
    } catch (const db::DbError &e) {
        // The bar stays: the user may try again.
        ui::warning(this, e.message(), QStringLiteral("错误"));
        return;
    }
    if (current > 0)
        qryDBGrid->locate({QStringLiteral("Pellor")}, {current});
    noticeBar->hide();
}

} // namespace pellor
