// The editor's commands that hand over to other windows or to the desktop: the
// sample window, the contact picker, the calculator, the maker's support mail
// and home page, and the toolbar's customising and stored layout.
//
// The toolbar's layout lives in the user store, section "Pellor\Toolbar": the
// buttons by command name ("-" a divider) and the window's toolbar state
// (positions, which toolbars are shown). It is read when the editor is made and
// written when it is destroyed.
#include "editor/TfrPellor_Main.h"

#include "editor/ModuleHelp.h"
#include "editor/PellorGoodsLines.h"
#include "editor/ToolbarCustomizer.h"
#include "frame/CreationWindows.h"
#include "frame/DbControls.h"
#include "frame/SharedRoutines.h"
#include "platform/db/DataSet.h"
#include "platform/os/Os.h"
#include "platform/settings/Settings.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace pellor {

namespace {

// The "-" stands for a separator in the stored Items list, so no command can be stored under that
// name.
const QString kToolbarSection = QStringLiteral("Pellor\\Toolbar");
const QString kDivider = QStringLiteral("-");
// wireCommands gives the drop-down's toolbar action this object name, and toolbarCommands and
// setToolbarItems find it by that name.
const QString kNewDropName = QStringLiteral("btnNewDrop");

// The maker's endpoints; a site may point them elsewhere in the user store.
const QString kLinksSection = QStringLiteral("Pellor");
const QString kSupportDefault = QStringLiteral("mailto:support@halvern.com?subject=Pellor");
const QString kHomePageDefault = QStringLiteral("https://www.halvern.com/");

} // namespace

// The drop-down's action is named before restoreToolbarLayout runs, because setToolbarItems finds
// actions only by object name; without a name, a stored "btnNewDrop" entry would be skipped like a
// command that is gone.
void TfrPellor_Main::wireCommands()
{
    // The drop-down "新建(&N)" is a widget on the toolbar: its action gets a name
    // so the stored layout can place it like any command.
    for (QAction *a : tbCommon->actions())
        if (tbCommon->widgetForAction(a) == btnNewDrop) {
            a->setObjectName(kNewDropName);
            a->setText(btnNewDrop->text());
            a->setIcon(btnNewDrop->icon());
            a->setToolTip(btnNewDrop->toolTip());
        }

    // Each handler is passed as a member pointer and runs inside frame::RunReporting with this
    // window, so each command is wired with one line.
    auto on = [this](QAction *a, void (TfrPellor_Main::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] {
            frame::RunReporting(this, [this, handler] { (this->*handler)(); });
        });
    };
    on(actSample, &TfrPellor_Main::actSampleExecute);
    on(actCalculator, &TfrPellor_Main::actCalculatorExecute);
    on(actSupport, &TfrPellor_Main::actSupportExecute);
    on(actHomePage, &TfrPellor_Main::actHomePageExecute);
    on(actCustomizeBar, &TfrPellor_Main::actCustomizeBarExecute);
    // The five actions wired here are taken out of m_unwired.
    for (QAction *a : {actSample, actCalculator, actSupport, actHomePage, actCustomizeBar})
        m_unwired.remove(a);

    connect(edContacter, &frame::DbButtonEdit::buttonClicked, this, [this](int) {
        frame::RunReporting(this, [this] { edContacterButtonClick(); });
    });

    // The restore comes last, after the drop-down's action has its name.
    restoreToolbarLayout();
}

// ---------------------------------------------------------------- hand-overs

void TfrPellor_Main::actSampleExecute()
{
    if (!hasSheet())
        return;
    frame::CreationWindows::openSample(this, *ADOConnection1, *Query1, m_user);
}

void TfrPellor_Main::edContacterButtonClick()
{
    // A contact is picked only while the shown sheet is being edited; if the picker returns false,
    // the header is left untouched.
    if (!hasSheet() || !isEditing())
        return;
    QString name;
    if (!frame::CreationWindows::pickContact(this, *ADOConnection1, *Query1, name))
        return;
    // editHeader runs before the picked name is written to Query1's Contacter field.
    editHeader();
    Query1->setValue(QStringLiteral("Contacter"), name);
}

QString TfrPellor_Main::calculatorProgram()
{
    // The calculators of the usual desktops, the plainest last.
    for (const char *name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk",
                             "qalculate-qt", "xcalc"}) {
        // findExecutable searches the executable path, and the first name found is returned, so
        // the list's order is the preference.
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (!path.isEmpty())
            return path;
    }
    // An empty result tells actCalculatorExecute that no calculator was found.
    return QString();
}

void TfrPellor_Main::actCalculatorExecute()
{
    const QString program = calculatorProgram();
    // A calculator that is found but fails to start gets the same message as one that is missing;
    // the started program is detached from the editor.
    if (program.isEmpty() || !QProcess::startDetached(program, {})) {
        ui::info(this, QStringLiteral("没有找到计算器程序。"));
        return;
    }
}

void TfrPellor_Main::actSupportExecute()
{
    QString address = settings::UserStore::readString(kLinksSection, QStringLiteral("SupportMail"), kSupportDefault);
    // A stored bare address gets the scheme added, so "name@host" becomes "mailto:name@host"
    // before it is handed to the shell.
    if (!address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        address.prepend(QLatin1String("mailto:"));
    if (!os::shellOpen(address))
        ui::info(this, QStringLiteral("无法打开邮件程序，请发送邮件至 %1").arg(address.mid(7).section(QLatin1Char('?'), 0, 0)));
}

void TfrPellor_Main::actHomePageExecute()
{
    const QString address =
        settings::UserStore::readString(kLinksSection, QStringLiteral("HomePage"), kHomePageDefault);
    if (!os::shellOpen(address))
        ui::info(this, QStringLiteral("无法打开浏览器，主页地址是 %1").arg(address));
}

// ---------------------------------------------------------------- toolbar

QStringList TfrPellor_Main::defaultToolbarItems()
{
    // These names are compared exactly with each action's object name; any entry that matches no
    // command is dropped when the layout is applied.
    return {kNewDropName, QStringLiteral("actDelete"), QStringLiteral("actFind"), kDivider,
            QStringLiteral("actModify"), QStringLiteral("actSave"), QStringLiteral("actCancel"), kDivider,
            QStringLiteral("actImport"), kDivider,
            QStringLiteral("actPrint"), QStringLiteral("ActRefresh"), kDivider,
            QStringLiteral("actSample"), QStringLiteral("actLoadGoodsPictures"),
            QStringLiteral("actSavePictures"), QStringLiteral("actEditPicture"), kDivider,
            QStringLiteral("actSetup"), QStringLiteral("actSecure"), kDivider,
            QStringLiteral("actPrior"), QStringLiteral("actNext")};
}

// The drop-down's action comes first if it has been named; after it, only listed actions that
// exist and have an object name are offered, since the layout is stored by name.
QList<QAction *> TfrPellor_Main::toolbarCommands() const
{
    QList<QAction *> out;
    if (QAction *drop = tbCommon->findChild<QAction *>(kNewDropName))
        out << drop;
    QList<QAction *> commands{actNewNull, actCopy, actNew, actFind, actDelete, actModify, actSave,
                              actCancel, actPrior, actNext, actPrint, actExit, goodsLines->actImport,
                              actSample, actEditPicture, actSavePictures, actLoadGoodsPictures,
                              actGoodsImage, actSecure, actLock, ActRefresh, actSetup, actCalculator,
                              actHelp, actCustomizeBar, actSupport, actHomePage, actAbout};
    for (QAction *a : commands)
        if (a && !a->objectName().isEmpty())
            out << a;
    return out;
}

QStringList TfrPellor_Main::toolbarItems() const
{
    QStringList out;
    // Separators are written as the divider, and every other action is written by its object name.
    for (QAction *a : tbCommon->actions())
        out << (a->isSeparator() ? kDivider : a->objectName());
    return out;
}

void TfrPellor_Main::setToolbarItems(const QStringList &items)
{
    const QList<QAction *> commands = toolbarCommands();
    // The bar is emptied first. Separators that the toolbar made itself are deleted, because
    // addSeparator makes new ones; command actions are only removed, since they are reused below.
    for (QAction *a : tbCommon->actions()) {
        tbCommon->removeAction(a);
        if (a->isSeparator() && a->parent() == tbCommon)
            a->deleteLater();
    }
    auto byName = [&commands](const QString &name) -> QAction * {
        for (QAction *a : commands)
            if (a->objectName() == name)
                return a;
        return nullptr;
    };
    // Buttons that show their caption beside the picture, as designed.
    const QSet<QAction *> withCaption{actModify, actSave, actCancel, goodsLines->actImport};
    for (const QString &name : items) {
        if (name == kDivider) {
            tbCommon->addSeparator();
            continue;
        }
        QAction *a = byName(name);
        // An unknown name or a name already placed is skipped, so each command shows at most once.
        if (!a || tbCommon->actions().contains(a))
            continue;   // a command that is gone, or a second copy
        tbCommon->addAction(a);
        // The caption style is set after addAction, because the toolbar's button for an action
        // exists only once the action is on the bar.
        if (withCaption.contains(a))
            if (auto *b = qobject_cast<QToolButton *>(tbCommon->widgetForAction(a)))
                b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // The drop-down is handed back hidden when its action leaves the toolbar.
    if (QAction *drop = tbCommon->findChild<QAction *>(kNewDropName); drop && tbCommon->actions().contains(drop))
        btnNewDrop->setVisible(true);
}

void TfrPellor_Main::saveToolbarLayout() const
{
    // Nothing is written if the toolbar or the main area is missing.
    if (!tbCommon || !mainArea)
        return;
    // Items are joined with commas, so a command name holding a comma would split on reading; the
    // window state is stored as Base64 text.
    settings::UserStore::writeString(kToolbarSection, QStringLiteral("Items"), toolbarItems().join(QLatin1Char(',')));
    settings::UserStore::writeString(kToolbarSection, QStringLiteral("State"),
                                     QString::fromLatin1(mainArea->saveState().toBase64()));
}

void TfrPellor_Main::restoreToolbarLayout()
{
    const QString items = settings::UserStore::readString(kToolbarSection, QStringLiteral("Items"));
    // An empty value, for example one never saved, keeps the designed layout. The items are
    // applied before the window state is restored.
    if (!items.isEmpty())
        setToolbarItems(items.split(QLatin1Char(',')));
    const QString state = settings::UserStore::readString(kToolbarSection, QStringLiteral("State"));
    if (!state.isEmpty())
        mainArea->restoreState(QByteArray::fromBase64(state.toLatin1()));
}

void TfrPellor_Main::actCustomizeBarExecute()
{
    // The dialog gets the offered commands, the current items and the defaults, and it calls
    // setToolbarItems through the callback to apply a layout.
    editor::ToolbarCustomizer dialog(toolbarCommands(), toolbarItems(), defaultToolbarItems(),
                                     [this](const QStringList &items) { setToolbarItems(items); }, this);
    dialog.exec();
    // The layout is saved once the dialog closes, whatever it returned, so it is stored now and
    // not only when the editor is destroyed.
    saveToolbarLayout();
}

} // namespace pellor
