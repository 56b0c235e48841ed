// The editor hears of other workstations' saves and deletions of the sheet it
// shows while it is open: a quiet bar above the pages says who and when and
// offers "刷新", so that the user learns of it now and not as a conflict when he
// saves. The editor's own saves are announced to the others (see actSave) and
// never raise its own bar; so are its locks, which change what the others may do.
#include "editor/TfrPellor_Main.h"

#include "frame/NoticeBar.h"
#include "frame/Rights.h"
#include "frame/SaveTransaction.h"
#include "frame/SheetNotices.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DialogService.h"

#include <QMainWindow>
#include <QVBoxLayout>

namespace pellor {

void TfrPellor_Main::wireLive()
{
    // The bar sits above the pages, inside the area the tool bars frame.
    noticeBar = new frame::NoticeBar;
    QWidget *pages = mainArea->takeCentralWidget();
    auto *central = new QWidget(mainArea);
    central->setObjectName(QStringLiteral("pagesArea"));
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(noticeBar);
    v->addWidget(pages, 1);
    mainArea->setCentralWidget(central);
    connect(noticeBar, &frame::NoticeBar::refreshRequested, this, [this] { runCommand([this] { NoticeRefreshClick(); }); });

    sheetWatch = new frame::SheetWatch(ADOConnection1, this);
    connect(sheetWatch, &frame::SheetWatch::sheetChanged, this, &TfrPellor_Main::SheetChanged);
}

void TfrPellor_Main::SheetChanged(const frame::SheetNotice &notice)
{
    if (m_pellor <= 0 || notice.pellor != m_pellor)
        return;
    noticeBar->showNotice(frame::SheetNoticeText(notice));
}

void TfrPellor_Main::writeAnnounced(const std::function<void()> &write)
{
    ADOConnection1->beginTrans();
    try {
        write();
        frame::AnnounceSheetChange(*ADOConnection1, m_pellor, frame::SheetNotice::Saved, frame::CurrentUserName());
        ADOConnection1->commitTrans();
    } catch (...) {
        if (ADOConnection1->inTransaction())
            ADOConnection1->rollbackTrans();
        throw;
    }
}

bool TfrPellor_Main::NoticeRefreshClick()
{
    if (isEditing()) {
        // Reading the sheet again means giving up what was typed since 编辑.
        const int answer = ui::messageBox(
            this,
            QStringLiteral("另一工作站已修改此询价单。刷新将放弃您尚未保存的修改，重新读取此询价单。\r\n"
                           "确定要放弃修改并刷新吗？"),
            QStringLiteral("询问"), ui::Style::OkCancel | ui::Style::IconQuestion | ui::Style::DefButton2);
        if (answer != ui::IdOk)
            return false;
        frame::CancelSave(*ADOConnection1, *Query1);
    }
    LoadQuotation(m_pellor);
    return true;
}

} // namespace pellor
