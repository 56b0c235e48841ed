// The editor's walk through the sheets: previous and next in the order the
// database decides ("sp_Select_NextPellor;1"). Find (the list window) and
// refresh live with the other commands in TfrPellor_Main.cpp; all four end in
// LoadQuotation and are disabled while the header is being edited, so none of
// them ever meets unsaved changes.
#include "editor/TfrPellor_Main.h"

#include "platform/db/StoredProc.h"
#include "platform/ui/DialogService.h"

#include <QAction>

namespace pellor {

void TfrPellor_Main::wireNavigation()
{
    // The procedure's parameters are declared here once, as the window's own
    // component has them, and reused for both directions.
    spNextPellor = new db::StoredProc(ADOConnection1, this);
    spNextPellor->setObjectName(QStringLiteral("spNextPellor"));
    spNextPellor->setProcName(QStringLiteral("sp_Select_NextPellor;1"));
    auto declare = [this](const char *name, db::ParamDirection d, QMetaType::Type type, int size = 0) {
        db::ProcParam p;
        p.name = QString::fromLatin1(name);
        p.direction = d;
        p.type = type;
        p.size = size;
        spNextPellor->params().append(p);
    };
    declare("@RETURN_VALUE", db::ParamDirection::ReturnValue, QMetaType::Int);
    declare("@Users", db::ParamDirection::Input, QMetaType::Int);
    declare("@SearchType", db::ParamDirection::Input, QMetaType::Int);
    declare("@CurrentPellor", db::ParamDirection::Input, QMetaType::Int);
    declare("@NextPellor", db::ParamDirection::InputOutput, QMetaType::Int);
    declare("@ErrorMsg", db::ParamDirection::InputOutput, QMetaType::QString, 50);

    connect(actPrior, &QAction::triggered, this, [this] { runCommand([this] { actPriorExecute(); }); });
    connect(actNext, &QAction::triggered, this, [this] { runCommand([this] { actNextExecute(); }); });
    m_unwired.remove(actPrior);
    m_unwired.remove(actNext);
}

void TfrPellor_Main::actPriorExecute()
{
    SelectNextPellor(0);
}

void TfrPellor_Main::actNextExecute()
{
    SelectNextPellor(1);
}

void TfrPellor_Main::SelectNextPellor(int searchType)
{
    const bool next = searchType == 1;
    QAction *used = next ? actNext : actPrior;
    QAction *other = next ? actPrior : actNext;

    spNextPellor->setParam(QStringLiteral("@Users"), m_user);
    spNextPellor->setParam(QStringLiteral("@CurrentPellor"), m_pellor);
    spNextPellor->setParam(QStringLiteral("@SearchType"), searchType);
    spNextPellor->setParam(QStringLiteral("@NextPellor"), 0);
    spNextPellor->setParam(QStringLiteral("@ErrorMsg"), QString());
    spNextPellor->execProc();

    const QString message = spNextPellor->paramValue(QStringLiteral("@ErrorMsg")).toString().trimmed();
    if (!message.isEmpty()) {
        // At the end in this direction: the shown sheet stays.
        ui::info(this, message, QStringLiteral("提示"));
        setCommandEnabled(used, false);
    } else {
        LoadQuotation(spNextPellor->paramValue(QStringLiteral("@NextPellor")).toInt());
    }
    setCommandEnabled(other, true);
}

} // namespace pellor
