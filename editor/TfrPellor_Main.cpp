/*
 * An editor window for one inquiry sheet, a row of table Pellor, with a general tab of header
 * boxes bound to Query1, a goods-lines tab and a files tab bound to Query3. LoadQuotation closes
 * and reopens Query1 with the sheet's key. Query1's open and close hooks then reopen or close the
 * goods lines and the files with the same key. UpdateCommandStates recomputes every command's
 * enabled state from edit mode, sheet presence, the Locked field and the rights read by
 * ReadRights, and it runs on each state change of Query1. A save runs checks and stamps first,
 * then posts the header, lines and files in one transaction. Every way of closing passes through
 * CheckSave.
 */
#include "editor/TfrPellor_Main.h"

#include "editor/ContainerLoadBar.h"
#include "editor/EditorImages.h"
#include "editor/ModuleHelp.h"
#include "editor/PellorGoodsLines.h"
#include "editor/PriceComparison.h"
#include "editor/StatusPanel.h"
#include "frame/CompareSettings.h"
#include "frame/Connections.h"
#include "frame/DbControls.h"
#include "frame/Exports.h"
#include "frame/HostLibs.h"
#include "frame/NoticeBar.h"
#include "frame/Rights.h"
#include "frame/SaveTransaction.h"
#include "frame/SheetNotices.h"
#include "frame/SharedRoutines.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/os/Messages.h"
#include "platform/os/Os.h"
#include "platform/settings/Settings.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellor {

using db::DataSet;
using frame::DbButtonEdit;

namespace {

// The ini section under which the visibility switches of the three tabs are read and written, as
// keys TabSheet1Visible to TabSheet3Visible.
const QString kSection = QStringLiteral("Pellor");
// Selects the single header row by its key. The constructor opens it with :Pellor set to 0 before
// any sheet is loaded, and LoadQuotation reopens it with the real key.
const QString kHeaderSql = QStringLiteral("SELECT * FROM Pellor WHERE  Pellor = :Pellor");
// The file rows of one sheet. Query1AfterOpen sets DOCUMENT to DocumentType and REC_ID to m_pellor
// before each open, and Query3NewRecord stamps the same two values on new rows.
const QString kFilesSql =
    QStringLiteral("SELECT * FROM FILELIST WHERE DOCUMENT = :DOCUMENT AND REC_ID = :REC_ID");
const QString kCaptionNotice = QStringLiteral("提示");

// Right numbers and document types of the rights the editor reads.
constexpr int kDocSupplier = 103;

// A hint "short|long": the short part is the tool tip, the long one the status text.
void setHint(QAction *a, const QString &hint)
{
    // The full hint is kept as a property even when it is empty, so that addMenuItem can copy it
    // to a menu item that has no hint of its own.
    a->setProperty("Hint", hint);
    if (hint.isEmpty())
        return;
    // For example, "刷新|刷新当前的报价单资料…" gives the tool tip "刷新" and the rest as the status tip. A hint
    // without '|' is used whole for both.
    const int bar = hint.indexOf(QLatin1Char('|'));
    a->setToolTip(bar < 0 ? hint : hint.left(bar));
    a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

QIcon standardIcon(QStyle::StandardPixmap p)
{
    return QApplication::style()->standardIcon(p);
}

QString dateText(const db::Field *f)
{
    // A missing or null field yields an empty string, so a status pane then shows only its prefix.
    if (!f || f->isNull())
        return QString();
    return db::Field::formatDate(f->asDateTime(), QStringLiteral("yyyy-mm-dd"));
}

} // namespace

// ---------------------------------------------------------------- creation

TfrPellor_Main::TfrPellor_Main(QWidget *owner) : TEditForm(owner)
{
    setObjectName(QStringLiteral("frPellor_Main"));
    // The window owns the one connection that every data set here shares, which lets a single
    // transaction cover the header, the lines and the files.
    ADOConnection1 = new db::Connection(this);
    ADOConnection1->setObjectName(QStringLiteral("ADOConnection1"));

    Query1 = new DataSet(ADOConnection1, this);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->setSql(kHeaderSql);
    // Query1 writes back to table Pellor, keyed by column Pellor, one record at a time.
    Query1->setUpdateTable(QStringLiteral("Pellor"), {QStringLiteral("Pellor")});
    Query1->setLockType(db::LockType::Optimistic);

    Query3 = new DataSet(ADOConnection1, this);
    Query3->setObjectName(QStringLiteral("Query3"));
    Query3->setSql(kFilesSql);
    Query3->setUpdateTable(QStringLiteral("FILELIST"), {QStringLiteral("FileID")});
    // Batch mode holds file-row changes in memory. They are sent by updateBatch inside the save
    // transaction, or dropped by cancelBatch when the header edit is cancelled.
    Query3->setLockType(db::LockType::BatchOptimistic);

    // Lookup sets for user names and supplier abbreviations, re-read by reloadLookups into
    // m_userNames and m_supplierNames.
    qryUsers = new DataSet(ADOConnection1, this);
    qryUsers->setSql(QStringLiteral("select Users, UserName from Users"));
    qryNfirm = new DataSet(ADOConnection1, this);
    qryNfirm->setSql(QStringLiteral("select Nfirm, Cabb from Nfirm"));
    // A scratch data set used for the rights checks and for reading the current user.
    qryTemp = new DataSet(ADOConnection1, this);

    // The order matters. buildPages creates goodsLines and, through embedMainWindow, mainArea.
    // buildMenus and buildToolBars use goodsLines->actImport, and all three builders after it need
    // mainArea. buildActions comes first because buildPages hands actGoodsImage to the goods
    // lines.
    buildActions();
    buildPages();
    buildMenus();
    buildToolBars();
    buildStatusBar();
    resize(DesignedWidth, DesignedHeight);
    FormCreate();
    // The number in the brackets stays empty until applyCaptionAndLock fills it from QuoteNo.
    setWindowTitle(QStringLiteral("询价单()"));
    // The serial number in bold, in the edit font the base gave it.
    QFont bold = edCode->font();
    bold.setBold(true);
    edCode->setFont(bold);

    // Bulk fill off, goods lookup on.
    goodsLines->setBulkFill(false);
    goodsLines->setGoodsLookup(true);

    wireDataSets();
    wireNavigation();
    wireImport();
    wirePictures();
    wireCommands();
    wireExcel();
    // Cartons, volume and container fill of the lines, under the grid.
    editor::ContainerLoadBar::attach(*goodsLines, Query1);
    wireFactory();

    // The connection of the host's shared map, and the header still without a sheet.
    FileMap1 = new frame::TFileMap(this);
    FileMap1->setObjectName(QStringLiteral("FileMap1"));
    // The connection is opened here, before reloadLookups and Query1->open, both of which query
    // through it.
    frame::openWindowConnection(*ADOConnection1, *FileMap1);
    reloadLookups();
    // Key 0 is the "no sheet loaded yet" value that the constructor opens with.
    Query1->setParam(QStringLiteral("Pellor"), 0);
    Query1->open();
    wireLive();
    sheetWatch->start();

    // The files tab, its view item, the security and lock commands and panels.
    PageControl1->setTabVisible(2, true);
    actViewTab[2]->setVisible(true);
    actSecure->setVisible(true);
    pnlSecurity->setVisible(true);
    actLock->setVisible(true);
    pnlLock->setVisible(true);
    PageControl1->setCurrentIndex(0);

    // Display preferences of section "Pellor" (formats of the line fields).
    goodsLines->applyPreferences(PellorGoodsLines::readPreferences(frame::IniFilePath()));
    goodsLines->comparison()->setLimits(frame::readCompareLimits(frame::IniFilePath()));
    // Reading the stored switches after tab 2 was made visible lets the user's saved choice
    // override that default.
    readTabSwitches();

    applyCaptionAndLock(false);   // nothing is loaded yet: the host hears of loads only
    // The first full pass: nothing is being edited, so SetEditable(false) also hides the supplier
    // buttons.
    UpdateCommandStates();
    // A host that quits with the editor open still finds its tabs as they were.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TfrPellor_Main::writeTabSwitches);
    // Tells the host that an editor window now exists; closeEvent posts the matching
    // MsgEditorClosed.
    os::postToHost(QString::fromLatin1(frame::MsgEditorOpened));
}

TfrPellor_Main::~TfrPellor_Main()
{
    // The switches are written here as well as on aboutToQuit, so a window closed before the host
    // quits still stores its tabs.
    writeTabSwitches();
    saveToolbarLayout();
    frame::clearEditorReference(this);
    // A transaction left open would otherwise outlive the window. Exceptions are swallowed because
    // a destructor must not throw.
    try {
        if (ADOConnection1->inTransaction())
            ADOConnection1->rollbackTrans();
    } catch (const std::exception &) {
        // A connection that is gone has nothing to roll back.
    }
}

void TfrPellor_Main::buildActions()
{
    // The QAction pointer member is filled through the reference parameter, so every act… member
    // is valid after this call. Adding the action to the window is what makes its shortcut work.
    auto make = [this](QAction *&a, const char *name, const QString &caption, const QString &hint,
                       const QKeySequence &key = {}, const QIcon &icon = {}) {
        a = new QAction(icon, caption, this);
        a->setObjectName(QLatin1String(name));
        setHint(a, hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        addAction(a);   // shortcuts work wherever the focus is in the window
        return a;
    };
    make(actNewNull, "actNewNull", QStringLiteral("新增(&N)..."), QStringLiteral("新增一份询价单"),
         QKeySequence(Qt::CTRL | Qt::Key_N), standardIcon(QStyle::SP_FileIcon));
    make(actCopy, "actCopy", QStringLiteral("复制(&C)..."), QStringLiteral("复制一份报价单"),
         QKeySequence(Qt::CTRL | Qt::Key_O), standardIcon(QStyle::SP_FileLinkIcon));
    make(actNew, "actNew", QStringLiteral("新增精灵(&W)..."), QStringLiteral("新增一份报价单"),
         QKeySequence(Qt::CTRL | Qt::Key_W), standardIcon(QStyle::SP_FileDialogNewFolder));
    make(actFind, "actFind", QStringLiteral("打开(&O)"), QStringLiteral("查找并打开询价单"),
         QKeySequence(Qt::CTRL | Qt::Key_F), standardIcon(QStyle::SP_DirOpenIcon));
    make(actDelete, "actDelete", QStringLiteral("删除(&D)"), QStringLiteral("删除当前的报价单"), {},
         standardIcon(QStyle::SP_TrashIcon));
    // actModify has no hint, so its menu item and tool button show no status text.
    make(actModify, "actModify", QStringLiteral("编辑(&E)"), QString(), {},
         editor::editorImage(editor::ImgModify));
    make(actSave, "actSave", QStringLiteral("&S保存"), QStringLiteral("保存所作的改动"),
         QKeySequence(Qt::CTRL | Qt::Key_S), standardIcon(QStyle::SP_DialogSaveButton));
    make(actCancel, "actCancel", QStringLiteral("&Q放弃"), QStringLiteral("放弃所作的改动"), {},
         standardIcon(QStyle::SP_DialogCancelButton));
    make(actPrior, "actPrior", QStringLiteral("&V前一份报价单"), QStringLiteral("前一份报价单"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up), standardIcon(QStyle::SP_ArrowUp));
    make(actNext, "actNext", QStringLiteral("&T后一份报价单"), QStringLiteral("后一份报价单"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down), standardIcon(QStyle::SP_ArrowDown));
    make(actPrint, "actPrint", QStringLiteral("打印(&P)"), QStringLiteral("打印输出"),
         QKeySequence(Qt::CTRL | Qt::Key_P), editor::editorImage(editor::ImgPrint));
    make(actExit, "actExit", QStringLiteral("&X退出"), QStringLiteral("关闭该文件并退出"), {},
         standardIcon(QStyle::SP_DialogCloseButton));
    make(actSample, "actSample", QStringLiteral("自动生成征样单(&P)..."),
         QStringLiteral("自动征样|对当前报价单的商品表中客户要求送样的货物按照选定的供货商自动进行样品征集处理。"),
         QKeySequence(Qt::CTRL | Qt::Key_M), standardIcon(QStyle::SP_FileDialogListView));
    make(actEditPicture, "actEditPicture", QStringLiteral("编辑产品图片(&E)..."),
         QStringLiteral("编辑产品图片"), QKeySequence(Qt::CTRL | Qt::Key_B),
         editor::editorImage(editor::ImgPicture));
    make(actSavePictures, "actSavePictures", QStringLiteral("保存产品图片到(&S)..."),
         QStringLiteral("保存产品图片到指定文件夹"), {}, standardIcon(QStyle::SP_DirIcon));
    make(actLoadGoodsPictures, "actLoadGoodsPictures", QStringLiteral("自动载入询价单产品的图片(&M)..."),
         QStringLiteral("自动载入询价单产品的图片"), {}, standardIcon(QStyle::SP_DirLinkIcon));
    make(actGoodsImage, "actGoodsImage", QString(), QStringLiteral("显示产品图片"),
         QKeySequence(Qt::Key_F11), editor::editorImage(editor::ImgPicture));
    // A checkable toggle; F11 flips it from anywhere in the window.
    actGoodsImage->setCheckable(true);
    make(actSecure, "actSecure", QStringLiteral("资料授权(&S)"), QStringLiteral("设定该份资料的安全属性"), {},
         editor::editorImage(editor::ImgSecurity));
    make(actLock, "actLock", QStringLiteral("锁定记录(&L)"), QString(), {},
         editor::editorImage(editor::ImgUnlocked));
    make(ActRefresh, "ActRefresh", QStringLiteral("&R刷新"),
         QStringLiteral("刷新|刷新当前的报价单资料。该功能确保您能够得到当前报价单的最新资料。"),
         QKeySequence(Qt::CTRL | Qt::Key_R), standardIcon(QStyle::SP_BrowserReload));
    make(actSetup, "actSetup", QStringLiteral("选项(&S)..."), QStringLiteral("设置默认值"), {},
         standardIcon(QStyle::SP_FileDialogDetailedView));
    make(actCalculator, "actCalculator", QStringLiteral("&C计算器"), QStringLiteral("计算器"),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    make(actHelp, "actHelp", QStringLiteral("联机帮助(&T)"), QStringLiteral("在线帮助"),
         QKeySequence(Qt::Key_F1), standardIcon(QStyle::SP_DialogHelpButton));
    make(actCustomizeBar, "actCustomizeBar", QStringLiteral("&C自定义..."), QStringLiteral("自定义工具栏"));
    make(actSupport, "actSupport", QStringLiteral("请求技术支持(&M)"), QString());
    make(actHomePage, "actHomePage", QStringLiteral("Marivel主页(&P)"), QString());
    make(actAbout, "actAbout", QStringLiteral("关于《Marivel》(&A)"), QString());
    make(actStatusBar, "actStatusBar", QStringLiteral("状态栏(&S)"), QString());
    // Checked from the start to match the status bar, which starts shown; setStatusBarShown keeps
    // the two in step.
    actStatusBar->setCheckable(true);
    actStatusBar->setChecked(true);

    // Index i of each view action is also the tab index in PageControl1 and the i+1 in its ini
    // key.
    const char *viewNames[3] = {"actViewGeneral", "actViewGoods", "actViewFiles"};
    const QString viewCaptions[3] = {QStringLiteral("常规资料(&B)"), QStringLiteral("商品清单(&G)"),
                                     QStringLiteral("相关文档(&D)")};
    for (int i = 0; i < 3; ++i) {
        make(actViewTab[i], viewNames[i], viewCaptions[i], QString());
        actViewTab[i]->setCheckable(true);
        actViewTab[i]->setChecked(true);
        frame::setTag(actViewTab[i], i);
    }

    // Their behaviour comes with the navigation, pictures, samples and toolbar
    // manager: present now, enabled once they are wired.
    for (QAction *a : {actPrior, actNext, actSample, actEditPicture, actSavePictures,
                       actLoadGoodsPictures, actGoodsImage, actCalculator, actCustomizeBar,
                       actSupport, actHomePage})
        m_unwired.insert(a);

    // Each handler runs inside runCommand, which passes it to frame::RunReporting with this
    // window, so a thrown error goes there instead of out of the Qt slot.
    auto on = [this](QAction *a, void (TfrPellor_Main::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { runCommand([&] { (this->*handler)(); }); });
    };
    // Save and cancel are wired apart from `on` because their handlers return bool and do not fit
    // the void member-pointer type it takes.
    connect(actSave, &QAction::triggered, this, [this] { runCommand([this] { actSaveExecute(); }); });
    connect(actCancel, &QAction::triggered, this, [this] { runCommand([this] { actCancelExecute(); }); });
    on(actModify, &TfrPellor_Main::actModifyExecute);
    on(actLock, &TfrPellor_Main::actLockExecute);
    on(ActRefresh, &TfrPellor_Main::ActRefreshExecute);
    on(actFind, &TfrPellor_Main::actFindExecute);
    on(actNew, &TfrPellor_Main::actNewExecute);
    on(actNewNull, &TfrPellor_Main::actNewNullExecute);
    on(actCopy, &TfrPellor_Main::actCopyExecute);
    on(actDelete, &TfrPellor_Main::actDeleteExecute);
    on(actExit, &TfrPellor_Main::actExitExecute);
    on(actPrint, &TfrPellor_Main::actPrintExecute);
    on(actSecure, &TfrPellor_Main::actSecureExecute);
    on(actSetup, &TfrPellor_Main::actSetupExecute);
    on(actHelp, &TfrPellor_Main::actHelpExecute);
    on(actAbout, &TfrPellor_Main::actAboutExecute);
    // Uses toggled rather than triggered, so a setChecked made in code also shows or hides the
    // bar.
    connect(actStatusBar, &QAction::toggled, this, &TfrPellor_Main::setStatusBarShown);
    for (int i = 0; i < 3; ++i)
        connect(actViewTab[i], &QAction::triggered, this, [this, i] { ViewItemClick(i); });
}

// With both caption and hint empty, the command itself goes into the menu. Otherwise a proxy item
// with its own text is made and returned, and it forwards to the command.
QAction *TfrPellor_Main::addMenuItem(QMenu *menu, QAction *command, const QString &caption,
                                     const QString &hint)
{
    if (caption.isEmpty() && hint.isEmpty()) {
        menu->addAction(command);
        return command;
    }
    // The menu shows its own caption for this command: an item that runs the
    // command and follows its enabled state, with the shortcut shown beside it.
    QString text = caption.isEmpty() ? command->text() : caption;
    // The shortcut is shown only as text after a tab. The proxy has no shortcut of its own, so a
    // key press fires the window-level command just once.
    if (!command->shortcut().isEmpty())
        text += QLatin1Char('\t') + command->shortcut().toString(QKeySequence::NativeText);
    auto *item = new QAction(command->icon(), text, menu);
    item->setObjectName(command->objectName() + QStringLiteral("Item"));
    // Falls back to the command's full "short|long" hint that setHint stored in the "Hint"
    // property.
    setHint(item, hint.isEmpty() ? command->property("Hint").toString() : hint);
    item->setEnabled(command->isEnabled());
    item->setVisible(command->isVisible());
    // Triggering the proxy triggers the command. The command's changed signal copies enabled,
    // visible and icon to the proxy, but not its text, so applyCaptionAndLock updates the lock
    // item's caption by hand.
    connect(item, &QAction::triggered, command, &QAction::trigger);
    connect(command, &QAction::changed, item, [item, command] {
        item->setEnabled(command->isEnabled());
        item->setVisible(command->isVisible());
        item->setIcon(command->icon());
    });
    menu->addAction(item);
    // Command to proxy, looked up by menuItemFor; commands added directly are not recorded here.
    m_menuItems.insert(command, item);
    return item;
}

void TfrPellor_Main::buildMenus()
{
    // mainArea was made by buildPages, which must run first.
    QMenuBar *bar = mainArea->menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    mnuFile = bar->addMenu(QStringLiteral("文件(&F)"));
    addMenuItem(mnuFile, actNewNull, QStringLiteral("新增(&N)..."));
    addMenuItem(mnuFile, actCopy);
    addMenuItem(mnuFile, actNew);
    mnuFile->addSeparator();
    addMenuItem(mnuFile, actFind);
    addMenuItem(mnuFile, actDelete);
    mnuFile->addSeparator();
    addMenuItem(mnuFile, actSave, QStringLiteral("保存(&S)"));
    addMenuItem(mnuFile, actCancel, QStringLiteral("放弃(&Q)"));
    mnuFile->addSeparator();
    addMenuItem(mnuFile, actPrior, QStringLiteral("前一单(&V)"));
    addMenuItem(mnuFile, actNext, QStringLiteral("后一单(&T)"));
    mnuFile->addSeparator();
    addMenuItem(mnuFile, actPrint);
    mnuFile->addSeparator();
    addMenuItem(mnuFile, actExit, QStringLiteral("退出(&X)"));

    mnuAction = bar->addMenu(QStringLiteral("动作(&A)"));
    // Only a hint is given, so the proxy keeps the import command's own caption and shows this
    // status text instead of the command's.
    addMenuItem(mnuAction, goodsLines->actImport, QString(), QStringLiteral("添加库产品资料..."));
    mnuAction->addSeparator();
    addMenuItem(mnuAction, actSample);
    addMenuItem(mnuAction, actEditPicture);
    addMenuItem(mnuAction, actSavePictures);
    addMenuItem(mnuAction, actLoadGoodsPictures);
    mnuAction->addSeparator();
    addMenuItem(mnuAction, actSecure);
    addMenuItem(mnuAction, actLock);
    mnuAction->addSeparator();
    addMenuItem(mnuAction, ActRefresh, QStringLiteral("刷新(&R)"));

    mnuTools = bar->addMenu(QStringLiteral("工具(&T)"));
    addMenuItem(mnuTools, actCalculator, QStringLiteral("计算器(&C)"));
    mnuTools->addSeparator();
    addMenuItem(mnuTools, actSetup);
    mnuTools->addSeparator();
    // Added without caption or hint, so the checkable action itself is in the menu and its tick is
    // visible there.
    addMenuItem(mnuTools, actStatusBar);
    addMenuItem(mnuTools, actCustomizeBar, QStringLiteral("自定义(&U)..."));

    mnuView = bar->addMenu(QStringLiteral("视图(&V)"));
    // The view actions go in directly so that their ticks show and clicking them toggles them.
    for (QAction *a : actViewTab)
        mnuView->addAction(a);

    mnuHelp = bar->addMenu(QStringLiteral("帮助(&H)"));
    addMenuItem(mnuHelp, actHelp);
    mnuHelp->addSeparator();
    addMenuItem(mnuHelp, actSupport);
    addMenuItem(mnuHelp, actHomePage);
    mnuHelp->addSeparator();
    addMenuItem(mnuHelp, actAbout);
}

void TfrPellor_Main::buildToolBars()
{
    tbCommon = new QToolBar(QStringLiteral("常用"), mainArea);
    tbCommon->setObjectName(QStringLiteral("tbCommon"));
    tbCommon->setIconSize(QSize(16, 16));
    tbCommon->setMovable(true);
    mainArea->addToolBar(Qt::TopToolBarArea, tbCommon);

    // "新建(&N)": new, copy and the new wizard behind one drop-down button.
    btnNewDrop = new QToolButton(tbCommon);
    btnNewDrop->setObjectName(QStringLiteral("btnNewDrop"));
    btnNewDrop->setText(QStringLiteral("新建(&N)"));
    btnNewDrop->setToolTip(QStringLiteral("新增一份报价单"));
    btnNewDrop->setIcon(actNewNull->icon());
    btnNewDrop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup opens the menu on any click; the button has no default command of its own.
    btnNewDrop->setPopupMode(QToolButton::InstantPopup);
    auto *newMenu = new QMenu(btnNewDrop);
    newMenu->addAction(actNewNull);
    newMenu->addAction(actCopy);
    newMenu->addAction(actNew);
    btnNewDrop->setMenu(newMenu);
    tbCommon->addWidget(btnNewDrop);

    // Commands added through this lambda show their caption beside the icon on the toolbar; the
    // others show only the icon.
    auto withCaption = [this](QAction *a) {
        tbCommon->addAction(a);
        if (auto *b = qobject_cast<QToolButton *>(tbCommon->widgetForAction(a)))
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    };
    tbCommon->addAction(actDelete);
    tbCommon->addAction(actFind);
    tbCommon->addSeparator();
    withCaption(actModify);
    withCaption(actSave);
    withCaption(actCancel);
    tbCommon->addSeparator();
    withCaption(goodsLines->actImport);
    tbCommon->addSeparator();
    tbCommon->addAction(actPrint);
    tbCommon->addAction(ActRefresh);
    tbCommon->addSeparator();
    tbCommon->addAction(actSample);
    tbCommon->addAction(actLoadGoodsPictures);
    tbCommon->addAction(actSavePictures);
    tbCommon->addAction(actEditPicture);
    tbCommon->addSeparator();
    tbCommon->addAction(actSetup);
    tbCommon->addAction(actSecure);
    tbCommon->addSeparator();
    tbCommon->addAction(actPrior);
    tbCommon->addAction(actNext);

    // Created hidden, and no action is added to it in this method.
    tbEdit = new QToolBar(QStringLiteral("编辑"), mainArea);
    tbEdit->setObjectName(QStringLiteral("tbEdit"));
    mainArea->addToolBar(Qt::TopToolBarArea, tbEdit);
    tbEdit->hide();
}

void TfrPellor_Main::buildStatusBar()
{
    StatusBar1 = mainArea->statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);

    // Panels are added left to right in the order of the calls below.
    auto panel = [this](editor::StatusPanel *&p, const char *name, const QString &hint) {
        p = new editor::StatusPanel(StatusBar1);
        p->setObjectName(QLatin1String(name));
        p->setToolTip(hint);
        StatusBar1->addWidget(p);
    };
    panel(pnlLock, "pnlLock", QStringLiteral("锁定/解锁该记录的读写状态"));
    panel(pnlSecurity, "pnlSecurity", QStringLiteral("设定该记录的安全权限"));
    panel(pnlEditState, "pnlEditState", QStringLiteral("当前记录的编辑状态"));
    panel(pnlApproval, "pnlApproval", QStringLiteral("当前记录的审核状态"));
    // The approval panel is created and named but kept hidden.
    pnlApproval->hide();
    pnlLock->setImageIndex(editor::ImgUnlocked);
    pnlSecurity->setImageIndex(editor::ImgSecurity);
    pnlEditState->setMinimumWidth(40);

    // Framed text panes for owner, created, updater and updated, filled by fillStatusPanes on each
    // open of Query1.
    auto pane = [this](QLabel *&l, const char *name, int width) {
        l = new QLabel(StatusBar1);
        l->setObjectName(QLatin1String(name));
        l->setMinimumWidth(width);
        l->setFrameShape(QFrame::StyledPanel);
        StatusBar1->addWidget(l);
    };
    pane(pnlOwner, "pnlOwner", 120);
    pane(pnlCreated, "pnlCreated", 150);
    pane(pnlUpdater, "pnlUpdater", 120);
    pane(pnlUpdated, "pnlUpdated", 150);
    pnlReady = new QLabel(QStringLiteral("就绪"), StatusBar1);
    pnlReady->setObjectName(QStringLiteral("pnlReady"));
    // Stretch factor 1 lets the "就绪" pane take the remaining width; it shows command hints through
    // eventFilter.
    StatusBar1->addWidget(pnlReady, 1);

    // A double-click acts only when the command is enabled, so the panels obey the same rights,
    // lock and edit-mode rules as the menu.
    connect(pnlLock, &editor::StatusPanel::doubleClicked, this, [this] {
        if (actLock->isEnabled())
            actLock->trigger();
    });
    connect(pnlSecurity, &editor::StatusPanel::doubleClicked, this, [this] {
        if (actSecure->isEnabled())
            actSecure->trigger();
    });
    // Double-clicking the edit-state panel saves, and only while editing, because actSave is
    // enabled only then.
    connect(pnlEditState, &editor::StatusPanel::doubleClicked, this, [this] {
        if (actSave->isEnabled())
            actSave->trigger();
    });

    // Hints of the commands go to the "就绪" pane instead of covering the panels.
    mainArea->installEventFilter(this);
}

void TfrPellor_Main::buildPages()
{
    // Every later builder places its menus, toolbars and status bar on this main window.
    mainArea = embedMainWindow();
    PageControl1 = new QTabWidget(mainArea);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    mainArea->setCentralWidget(PageControl1);

    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new QWidget(PageControl1);
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    // Tab indexes 0, 1 and 2 line up with actViewTab and with ViewItemClick's tag.
    PageControl1->addTab(TabSheet1, QStringLiteral("常规资料"));
    PageControl1->addTab(TabSheet2, QStringLiteral("商品清单"));
    PageControl1->addTab(TabSheet3, QStringLiteral("相关文档"));

    buildGeneralPage();

    // The goods lines share ADOConnection1, so their applyUpdates runs inside the header's save
    // transaction.
    goodsLines = new PellorGoodsLines(ADOConnection1, TabSheet2, this);
    goodsLines->setObjectName(QStringLiteral("goodsLines"));
    auto *goodsLayout = new QVBoxLayout(TabSheet2);
    goodsLayout->setContentsMargins(2, 2, 2, 2);
    goodsLayout->addWidget(goodsLines->widget());
    goodsLines->addCommand(actGoodsImage);
    // A request from the goods lines brings their tab to the front.
    connect(goodsLines, &PellorGoodsLines::showLinesRequested, this,
            [this] { PageControl1->setCurrentWidget(TabSheet2); });
    // Ctrl+G is set only when the goods lines gave the import command no shortcut of their own.
    if (goodsLines->actImport->shortcut().isEmpty())
        goodsLines->actImport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // Added to the window so its shortcut fires from any tab.
    addAction(goodsLines->actImport);

    buildFilesPage();
}

void TfrPellor_Main::buildGeneralPage()
{
    auto *grid = new QGridLayout(TabSheet1);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);

    // A label with the red mark of a required box.
    auto label = [this](const QString &text, bool required = false) -> QWidget * {
        auto *l = new QLabel(text, TabSheet1);
        if (!required)
            return l;
        auto *box = new QWidget(TabSheet1);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(1);
        h->addWidget(l);
        auto *star = new QLabel(QStringLiteral("*"), box);
        star->setStyleSheet(QStringLiteral("color: red;"));
        star->setObjectName(QStringLiteral("requiredMark"));
        h->addWidget(star);
        h->addStretch();
        return box;
    };
    auto edit = [this](frame::DbEdit *&e, const char *name, const char *field) {
        e = new frame::DbEdit(TabSheet1);
        e->setObjectName(QLatin1String(name));
        e->bind(Query1, QLatin1String(field));
        return e;
    };
    // A null field leaves the box unbound; edNfirm is one, and showSupplier sets its text.
    auto buttonEdit = [this](DbButtonEdit *&e, const char *name, const char *field, int buttons,
                             bool neverTyped) {
        e = new DbButtonEdit(TabSheet1, buttons);
        e->setObjectName(QLatin1String(name));
        if (field)
            e->bind(Query1, QLatin1String(field));
        if (neverTyped)
            e->setTag(-1);   // set through its buttons only
        return e;
    };

    edit(edQuoteNo, "edQuoteNo", "QuoteNo");
    edQuoteDate = new frame::DbDateEdit(TabSheet1);
    edQuoteDate->setObjectName(QStringLiteral("edQuoteDate"));
    edQuoteDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edQuoteDate->bind(Query1, QStringLiteral("QuoteDate"));
    cbProjector = new frame::DbComboBox(TabSheet1);
    cbProjector->setObjectName(QStringLiteral("cbProjector"));
    cbProjector->setEditable(false);
    cbProjector->bind(Query1, QStringLiteral("Projector"));
    edit(edCode, "edCode", "Code");
    edCode->setTag(-1);

    // Two buttons on edNfirm: index 0 picks a supplier, index 1 clears it, and edNfirmButtonClick
    // branches on that index.
    buttonEdit(edNfirm, "edNfirm", nullptr, 2, true);
    edNfirm->button(0)->setToolTip(QStringLiteral("选择生产厂家"));
    edNfirm->button(1)->setText(QStringLiteral("×"));
    edNfirm->button(1)->setToolTip(QStringLiteral("清除生产厂家"));
    buttonEdit(edContacter, "edContacter", "Contacter", 1, false);
    buttonEdit(edTerms, "edTerms", "Terms", 1, false);
    buttonEdit(edPort, "edPort", "Port", 1, false);
    buttonEdit(edToPort, "edToPort", "ToPort", 1, false);
    buttonEdit(edCurrency, "edCurrency", "Currency", 1, true);
    edit(edValidity, "edValidity", "Validity");
    edit(edGoodsName, "edGoodsName", "GoodsName");
    edit(edSummary, "edSummary", "Summary");
    buttonEdit(edWgtUnit, "edWgtUnit", "WgtUnit", 1, true);
    buttonEdit(edPackWgtUnit, "edPackWgtUnit", "PackWgtUnit", 1, true);
    buttonEdit(edVolUnit, "edVolUnit", "VolUnit", 1, true);
    buttonEdit(edLenUnit, "edLenUnit", "LenUnit", 1, true);
    cbReplied = new frame::DbCheckBox(QStringLiteral("已经答复(&R)"), TabSheet1);
    cbReplied->setObjectName(QStringLiteral("cbReplied"));
    cbReplied->bind(Query1, QStringLiteral("Replied"));

    // Three columns of label + box.
    int row = 0;
    // Logical column col uses grid column 2·col for the label and 2·col+1 for the box. A span of s
    // covers 2s−1 grid columns, so edGoodsName with col 0 and span 3 spans grid columns 1 to 5,
    // across the other two label columns.
    auto put = [&](int r, int col, QWidget *l, QWidget *box, int span = 1) {
        grid->addWidget(l, r, col * 2, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(box, r, col * 2 + 1, 1, span * 2 - 1);
    };
    put(row, 0, label(QStringLiteral("询价单号："), true), edQuoteNo);
    put(row, 1, label(QStringLiteral("询价日期：")), edQuoteDate);
    put(row, 2, label(QStringLiteral("业 务 员：")), cbProjector);
    ++row;
    put(row, 0, label(QStringLiteral("流 水 号：")), edCode);
    put(row, 1, label(QStringLiteral("生产厂家："), true), edNfirm);
    put(row, 2, label(QStringLiteral("联 系 人：")), edContacter);
    ++row;
    put(row, 0, label(QStringLiteral("价格条款："), true), edTerms);
    put(row, 1, label(QStringLiteral("启 运 港：")), edPort);
    put(row, 2, label(QStringLiteral("交货地点：")), edToPort);
    ++row;
    put(row, 0, label(QStringLiteral("币    种：")), edCurrency);
    put(row, 1, label(QStringLiteral("有效说明：")), edValidity);
    put(row, 2, label(QStringLiteral("摘    要：")), edSummary);
    ++row;
    put(row, 0, label(QStringLiteral("品名描述：")), edGoodsName, 3);
    ++row;
    put(row, 0, label(QStringLiteral("产品重量单位：")), edWgtUnit);
    put(row, 1, label(QStringLiteral("箱重量单位：")), edPackWgtUnit);
    put(row, 2, label(QStringLiteral("体积单位：")), edVolUnit);
    ++row;
    put(row, 0, label(QStringLiteral("长度单位：")), edLenUnit);
    // Grid column 3 is the second box column; a span of 3 runs to column 5, the end of the row.
    grid->addWidget(cbReplied, row, 3, 1, 3);
    ++row;

    // The five memos, each under the button of its predefined texts.
    auto memo = [this](frame::DbMemo *&m, QPushButton *&b, const char *name, const char *buttonName,
                       const QString &caption, const char *field) {
        // Each memo comes with a button that opens the predefined texts for the memo's column
        // through TextButtonClick.
        b = new QPushButton(caption, TabSheet1);
        b->setObjectName(QLatin1String(buttonName));
        b->setFlat(false);
        b->setToolTip(QStringLiteral("选择预定义的文字"));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m = new frame::DbMemo(TabSheet1);
        m->setObjectName(QLatin1String(name));
        m->bind(Query1, QLatin1String(field));
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setMinimumHeight(54);
        // The column name is copied into the capture because the slot outlives this lambda. The
        // inner [&] capture is only used during runCommand's synchronous call.
        const QString column = QLatin1String(field);
        connect(b, &QPushButton::clicked, this,
                [this, column] { runCommand([&] { TextButtonClick(column); }); });
    };
    memo(mmPayTerms, btnPayTerms, "mmPayTerms", "btnPayTerms", QStringLiteral("付款条件："), "PayTerms");
    memo(mmDelivery, btnDelivery, "mmDelivery", "btnDelivery", QStringLiteral("交货说明："), "Delivery");
    memo(mmQualitys, btnQualitys, "mmQualitys", "btnQualitys", QStringLiteral("质量说明："), "Qualitys");
    memo(mmPackings, btnPackings, "mmPackings", "btnPackings", QStringLiteral("包装说明："), "Packings");
    memo(mmRemark, btnRemark, "mmRemark", "btnRemark", QStringLiteral("询价备注："), "Remark");
    // Row stretch 1 on memo rows gives them the extra height when the window grows, while the
    // field rows keep their natural height.
    auto memoCell = [&](int r, int col, int span, QPushButton *b, frame::DbMemo *m) {
        grid->addWidget(b, r, col * 2, 1, 1, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(m, r, col * 2 + 1, 1, span * 2 - 1);
        grid->setRowStretch(r, 1);
    };
    memoCell(row, 0, 1, btnPayTerms, mmPayTerms);
    // Span 2 at logical column 1 places the delivery memo across grid columns 3 to 5.
    memoCell(row, 1, 2, btnDelivery, mmDelivery);
    ++row;
    memoCell(row, 0, 1, btnQualitys, mmQualitys);
    memoCell(row, 1, 2, btnPackings, mmPackings);
    ++row;
    memoCell(row, 0, 3, btnRemark, mmRemark);
    // Only the box columns 1, 3 and 5 stretch, so labels keep their natural width.
    for (int c = 1; c < 6; c += 2)
        grid->setColumnStretch(c, 1);

    // The button index goes to edNfirmButtonClick, where 0 means pick and 1 means clear.
    connect(edNfirm, &DbButtonEdit::buttonClicked, this,
            [this](int index) { runCommand([&] { edNfirmButtonClick(index); }); });
    connect(edPort, &DbButtonEdit::buttonClicked, this,
            [this] { runCommand([this] { edPortButtonClick(); }); });
    connect(edToPort, &DbButtonEdit::buttonClicked, this,
            [this] { runCommand([this] { edToPortButtonClick(); }); });
    connect(edTerms, &DbButtonEdit::buttonClicked, this,
            [this] { runCommand([this] { edTermsButtonClick(); }); });
    connect(edCurrency, &DbButtonEdit::buttonClicked, this,
            [this] { runCommand([this] { edCurrencyButtonClick(); }); });
    // The four unit boxes share one handler, and each passes itself so the handler can read its
    // bound column.
    for (DbButtonEdit *box : {edWgtUnit, edPackWgtUnit, edVolUnit, edLenUnit})
        connect(box, &DbButtonEdit::buttonClicked, this,
                [this, box] { runCommand([&] { edUnitButtonClick(box); }); });
}

void TfrPellor_Main::buildFilesPage()
{
    auto *v = new QVBoxLayout(TabSheet3);
    v->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    lblFiles = new QLabel(QStringLiteral("该票业务的相关文档资料（双击某条记录打开相关文件）"), TabSheet3);
    lblFiles->setObjectName(QStringLiteral("lblFiles"));
    top->addWidget(lblFiles, 1);
    navFiles = new frame::DbNavigator(TabSheet3);
    navFiles->setObjectName(QStringLiteral("navFiles"));
    navFiles->setDataSet(Query3);
    // The navigator hides the buttons listed here; the rest stay visible.
    for (auto b : {frame::DbNavigator::nbFirst, frame::DbNavigator::nbPrior, frame::DbNavigator::nbNext,
                   frame::DbNavigator::nbLast, frame::DbNavigator::nbEdit, frame::DbNavigator::nbRefresh})
        navFiles->setButtonVisible(b, false);
    // A file row is made by choosing its file; until the file dialog is wired
    // to the list, rows can be removed but not added.
    navFiles->setButtonVisible(frame::DbNavigator::nbInsert, false);
    top->addWidget(navFiles);
    v->addLayout(top);

    dxDBGrid1 = new frame::DbGrid(TabSheet3);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    // Grid column 0 is FileID and is drawn 40 pixels wide for the icon; FileName stretches over
    // the rest.
    dxDBGrid1->setDataSet(Query3, {QStringLiteral("FileID"), QStringLiteral("FileName")});
    dxDBGrid1->horizontalHeader()->setStretchLastSection(true);
    dxDBGrid1->setColumnWidth(0, 40);
    v->addWidget(dxDBGrid1, 1);

    // The icon column shows the file type's icon in place of the key.
    auto icons = std::make_shared<QHash<QString, QIcon>>();
    dxDBGrid1->dataModel()->decorate = [this, icons](int row, int column, int role) -> QVariant {
        if (column != 0 || (role != Qt::DisplayRole && role != Qt::DecorationRole))
            return QVariant();
        // The key's text is blanked so the cell shows only the icon.
        if (role == Qt::DisplayRole)
            return QString();
        const db::Field *f = Query3->findField(QStringLiteral("FileName"));
        if (!f)
            return QVariant();
        // The model's row number indexes Query3's rows directly. A blank name gets no icon.
        const QString name = Query3->valueAt(row, f->index()).toString().trimmed();
        if (name.isEmpty())
            return QVariant();
        const QString ext = QFileInfo(name).suffix().toLower();
        auto it = icons->find(ext);
        if (it == icons->end())
            it = icons->insert(ext, frame::FileTypeIcon(name.toUpper(), false));
        return *it;
    };
}

void TfrPellor_Main::wireDataSets()
{
    // Query1's open and close carry the lines and the files with them, and each state change
    // recomputes the command states.
    Query1->afterOpen.connect(this, [this](DataSet &ds) { Query1AfterOpen(ds); });
    Query1->beforeClose.connect(this, [this](DataSet &ds) { Query1BeforeClose(ds); });
    Query1->beforeCancel.connect(this, [this](DataSet &ds) { Query1BeforeCancel(ds); });
    Query1->onStateChange.connect(this, [this](DataSet &) { UpdateCommandStates(); });
    // The supplier box is not bound to a field, so it is refreshed when the row changes and when
    // Nfirm changes.
    Query1->afterScroll.connect(this, [this](DataSet &) { showSupplier(); });
    Query1->onFieldChange.connect(this, [this](db::Field &f) {
        // The field name is compared without regard to case, so "NFIRM" also refreshes the box.
        if (f.name().compare(QLatin1String("Nfirm"), Qt::CaseInsensitive) == 0)
            showSupplier();
    });

    Query3->onNewRecord.connect(this, [this](DataSet &ds) { Query3NewRecord(ds); });
    // Runs on every open of Query3, giving the two grid columns their captions and making FileName
    // read-only each time.
    Query3->afterOpen.connect(this, [this](DataSet &ds) {
        if (db::Field *f = ds.findField(QStringLiteral("FileID")))
            f->setDisplayLabel(QStringLiteral("图标"));
        if (db::Field *f = ds.findField(QStringLiteral("FileName"))) {
            f->setDisplayLabel(QStringLiteral("文件名称"));
            f->setReadOnly(true);   // chosen in the file dialog, never typed
        }
    });
}

// ---------------------------------------------------------------- operations

void TfrPellor_Main::SetUser(int user)
{
    // The user is passed to the goods lines too. Rights are not re-read here; ReadRights runs in
    // LoadQuotation.
    m_user = user;
    goodsLines->setUser(user);
    frame::ReadCurrentUser(*qryTemp, user);
}

void TfrPellor_Main::LoadQuotation(int id)
{
    // A cancelled question or a failed save leaves the window on the current sheet with m_pellor
    // unchanged.
    if (!CheckSave())
        return;
    // Set before the reopen because Query1AfterOpen reopens the lines and the files with m_pellor,
    // not with the row's field.
    m_pellor = id;
    noticeBar->hide();   // what it told of is read now
    // Repaints are held off while three data sets close and reopen. The scope guard turns them
    // back on even when open throws.
    setUpdatesEnabled(false);
    {
        auto unfreeze = qScopeGuard([this] { setUpdatesEnabled(true); });
        reloadLookups();
        Query1->close();   // the lines and files close with it
        Query1->setParam(QStringLiteral("Pellor"), id);
        Query1->open();    // status panes, lines and files follow
    }
    // Document rights depend on m_pellor, so they are read only after the new key is set. Caption,
    // lock image and supplier masking then use them.
    ReadRights();
    applyCaptionAndLock();
    UpdateCommandStates();
}

bool TfrPellor_Main::CheckSave()
{
    // Not editing means nothing can be lost, so closing or reloading goes ahead.
    if (!isEditing())
        return true;
    // Yes returns the save's result, No drops the changes and goes ahead, and Cancel or any other
    // answer returns false and keeps the sheet.
    const int answer = ui::messageBox(this, QStringLiteral("数据已经发生变动,是否保存?"),
                                      QStringLiteral("询问"),
                                      ui::Style::YesNoCancel | ui::Style::IconInformation);
    if (answer == ui::IdYes)
        return actSaveExecute();   // a failed save keeps the window on this sheet
    if (answer == ui::IdNo) {
        frame::CancelSave(*ADOConnection1, *Query1);   // drops the line and file changes too
        return true;
    }
    return false;
}

bool TfrPellor_Main::isEditing() const
{
    return Query1 && Query1->isEditing();
}

bool TfrPellor_Main::hasSheet() const
{
    // True only when the header set is open and holds a row; every command that works on a sheet
    // checks this first.
    return Query1 && Query1->isActive() && !Query1->isEmpty();
}

void TfrPellor_Main::ReadRights()
{
    DataSet &q = *qryTemp;
    // seeSupplier is a user right on document type kDocSupplier, and create is a user right on
    // DocumentType. The other five are rights on this document, m_pellor.
    m_rights.seeSupplier = frame::HasUserRight(q, m_user, kDocSupplier, 1);
    m_rights.create = frame::HasUserRight(q, m_user, DocumentType, 2);
    m_rights.modify = frame::HasDocumentRight(q, DocumentType, m_pellor, m_user, 2);
    m_rights.remove = frame::HasDocumentRight(q, DocumentType, m_pellor, m_user, 14);
    m_rights.print = frame::HasDocumentRight(q, DocumentType, m_pellor, m_user, 5);
    m_rights.lock = frame::HasDocumentRight(q, DocumentType, m_pellor, m_user, 15);
    m_rights.security = frame::HasDocumentRight(q, DocumentType, m_pellor, m_user, 4);
}

void TfrPellor_Main::reloadLookups()
{
    // Closing and reopening re-reads the lists, so users and suppliers added elsewhere show up
    // after a reload.
    qryUsers->close();
    qryUsers->open();
    m_userNames.clear();
    QStringList names;
    for (int r = 0; r < qryUsers->recordCount(); ++r) {
        const QString name = qryUsers->valueAt(r, 1).toString();
        // Column 0 is the key and column 1 the name. A repeated key keeps the last name read,
        // because QHash::insert overwrites.
        m_userNames.insert(qryUsers->valueAt(r, 0).toInt(), name);
        names << name;
    }
    // The projector combo gets the names in the order the query returned them.
    cbProjector->setItems(names);

    qryNfirm->close();
    qryNfirm->open();
    // Supplier abbreviations by Nfirm; supplierText reads them, and edNfirmButtonClick adds a
    // newly picked supplier.
    m_supplierNames.clear();
    for (int r = 0; r < qryNfirm->recordCount(); ++r)
        m_supplierNames.insert(qryNfirm->valueAt(r, 0).toInt(), qryNfirm->valueAt(r, 1).toString());
}

void TfrPellor_Main::Query1AfterOpen(DataSet &ds)
{
    // The date fields display only the date part.
    for (const char *f : {"QuoteDate", "CurrentTime", "LastUpdateTime"})
        if (db::Field *field = ds.findField(QLatin1String(f)))
            field->setDisplayFormat(QStringLiteral("yyyy-mm-dd"));
    fillStatusPanes();
    goodsLines->reopen(m_pellor);
    // Closed first so the new parameters take effect on the open that follows.
    Query3->close();
    Query3->setParam(QStringLiteral("DOCUMENT"), DocumentType);
    Query3->setParam(QStringLiteral("REC_ID"), m_pellor);
    Query3->open();
    showSupplier();
}

void TfrPellor_Main::Query1BeforeClose(DataSet &)
{
    goodsLines->close();
    Query3->close();
}

void TfrPellor_Main::fillStatusPanes()
{
    pnlOwner->setText(statusPaneText(0));
    pnlCreated->setText(statusPaneText(1));
    pnlUpdater->setText(statusPaneText(2));
    pnlUpdated->setText(statusPaneText(3));
}

QString TfrPellor_Main::statusPaneText(int pane) const
{
    // With no sheet, field() returns null and each pane shows its prefix alone.
    const bool row = hasSheet();
    auto field = [&](const char *name) -> db::Field * {
        return row ? Query1->findField(QLatin1String(name)) : nullptr;
    };
    switch (pane) {
    case 0: {
        const db::Field *f = field("Users");
        // An owner id missing from m_userNames shows as an empty name.
        return QStringLiteral("制单人：") + (f && !f->isNull() ? m_userNames.value(int(f->asInt())) : QString());
    }
    case 1:
        return QStringLiteral("制单日期：") + dateText(field("CurrentTime"));
    case 2: {
        const db::Field *f = field("Updater");
        // Updater holds the text written by Query1BeforePost, the name of the user who saved last.
        return QStringLiteral("最后更新：") + (f ? f->asString() : QString());
    }
    case 3:
        return QStringLiteral("更新日期：") + dateText(field("LastUpdateTime"));
    default:
        return QString();
    }
}

QString TfrPellor_Main::supplierText() const
{
    if (!hasSheet())
        return QString();
    const db::Field *f = Query1->findField(QStringLiteral("Nfirm"));
    if (!f || f->isNull())
        return QString();
    const QString name = m_supplierNames.value(int(f->asInt()));
    // Without the seeSupplier right the name is masked with as many stars as it has characters; a
    // four-character name shows as "****". An Nfirm not in the cache gives an empty text either
    // way.
    return m_rights.seeSupplier ? name : QString(name.size(), QLatin1Char('*'));
}

void TfrPellor_Main::showSupplier()
{
    // The box is unbound, so its text is set directly from supplierText.
    if (edNfirm)
        edNfirm->lineEdit()->setText(supplierText());
}

void TfrPellor_Main::applyCaptionAndLock(bool announce)
{
    // For example, QuoteNo "A12" gives the title "询价单(A12)"; without a sheet the title is "询价单()".
    const QString quoteNo = hasSheet() ? Query1->value(QStringLiteral("QuoteNo")).toString() : QString();
    setWindowTitle(QStringLiteral("询价单(") + quoteNo + QStringLiteral(")"));
    if (announce)
        os::postToHost(QString::fromLatin1(frame::MsgQuotationLoaded));

    showSupplier();

    // The caption, icon and panel image all follow the Locked field of the loaded row.
    const bool locked = hasSheet() && Query1->fieldByName(QStringLiteral("Locked"))->asBool();
    actLock->setText(locked ? QStringLiteral("解除锁定(&L)") : QStringLiteral("锁定记录(&L)"));
    m_lockImage = locked ? editor::ImgLocked : editor::ImgUnlocked;
    actLock->setIcon(editor::editorImage(m_lockImage));
    pnlLock->setImageIndex(m_lockImage);
    // The menu proxy does not copy text from its command, so its caption is set here.
    if (QAction *item = menuItemFor(actLock))
        item->setText(actLock->text());
    pnlSecurity->setImageIndex(editor::ImgSecurity);
    // The security panel's enabled state is set only here, from the rights alone, not from edit
    // mode.
    pnlSecurity->setEnabled(m_rights.security);
}

void TfrPellor_Main::setCommandWired(QAction *action, bool wired)
{
    // An unwired command stays disabled whatever the other conditions say, until it is marked
    // wired here.
    if (wired)
        m_unwired.remove(action);
    else
        m_unwired.insert(action);
    UpdateCommandStates();
}

void TfrPellor_Main::setCommandEnabled(QAction *a, bool on)
{
    a->setEnabled(on && !m_unwired.contains(a));
}

void TfrPellor_Main::UpdateCommandStates()
{
    // Returns early when called before buildActions has created the commands.
    if (!actSave)
        return;
    const bool e = isEditing();
    const bool sheet = hasSheet();
    // Locked is read only when a row exists, since fieldByName needs an open row.
    const bool locked = sheet && Query1->fieldByName(QStringLiteral("Locked"))->asBool();
    const Rights &r = m_rights;

    for (QAction *a : {actSave, actCancel})
        setCommandEnabled(a, e);
    pnlEditState->setEnabled(e);
    pnlEditState->setText(e ? QStringLiteral("编辑") : QStringLiteral("浏览"));

    // Moving away, reloading, exiting and the other listed commands are only possible while not
    // editing, so unsaved edits are never left behind.
    for (QAction *a : {actFind, ActRefresh, actExit, actPrior, actNext, actSavePictures})
        setCommandEnabled(a, !e);
    for (QAction *a : {actNew, actNewNull, actCopy})
        setCommandEnabled(a, r.create && !e);
    btnNewDrop->setEnabled(actNew->isEnabled() || actNewNull->isEnabled() || actCopy->isEnabled());
    // Commands on the shown sheet need one.
    setCommandEnabled(actDelete, sheet && r.remove && !e && !locked);
    for (QAction *a : {actModify, actSample, actEditPicture, actLoadGoodsPictures})
        setCommandEnabled(a, sheet && r.modify && !e && !locked);
    setCommandEnabled(actSetup, r.modify && !e);
    setCommandEnabled(actPrint, sheet && r.print && !e);
    setCommandEnabled(actSecure, sheet && r.security && !e);
    setCommandEnabled(actLock, sheet && r.lock && !e);
    pnlLock->setEnabled(actLock->isEnabled());
    // Only export is null-checked before both factory commands are set. Export needs a sheet;
    // import needs edit mode.
    if (actFactoryExport) {
        setCommandEnabled(actFactoryExport, sheet);
        setCommandEnabled(actFactoryImport, e);
    }
    // These are enabled whatever the state, except for those still in m_unwired.
    for (QAction *a : {actCalculator, actHelp, actCustomizeBar, actSupport, actHomePage, actAbout,
                       actGoodsImage})
        setCommandEnabled(a, true);

    // Editability follows edit mode on every pass.
    SetEditable(e);
}

void TfrPellor_Main::SetEditable(bool editable)
{
    TEditForm::SetEditable(editable);
    // The supplier box shows a name, not its field: it is set by its buttons only.
    if (edNfirm) {
        // The supplier box is always read-only; in edit mode only its buttons appear.
        edNfirm->setReadOnly(true);
        edNfirm->setButtonsVisible(editable);
    }
    if (goodsLines)
        goodsLines->setEditable(editable);
}

// ---------------------------------------------------------------- saving

// The checks and stamps of a save, before its transaction begins.
void TfrPellor_Main::Query1BeforePost(DataSet &ds)
{
    // The first failing check, in the order quote number, supplier, price terms, is reported, and
    // db::Abort stops the save before anything is written.
    if (ds.value(QStringLiteral("QuoteNo")).toString().trimmed().isEmpty()) {
        ui::info(this, QStringLiteral("询价单号不允许为空!"));
        throw db::Abort();
    }
    if (ds.fieldByName(QStringLiteral("Nfirm"))->isNull()) {
        ui::info(this, QStringLiteral("生产厂家不允许为空!"));
        throw db::Abort();
    }
    if (ds.value(QStringLiteral("Terms")).toString().trimmed().isEmpty()) {
        ui::info(this, QStringLiteral("价格条款不允许为空!"));
        throw db::Abort();
    }
    ds.setValue(QStringLiteral("Updater"), frame::CurrentUserName());
    // The update stamp is the start of today, with no time part.
    ds.setValue(QStringLiteral("LastUpdateTime"), QDate::currentDate().startOfDay());
    // Pending edits in a line or file row are posted into their sets, so the batches that follow
    // include them.
    goodsLines->postPending();
    if (Query3->isActive() && Query3->isEditing())
        Query3->post();
}

// The header, then the lines, then the files, in one transaction. A failed save
// leaves everything as it was before it, still to be saved.
bool TfrPellor_Main::actSaveExecute()
{
    // Nothing to save counts as success, so CheckSave goes ahead.
    if (!isEditing())
        return true;
    // prepare runs Query1BeforePost's checks and stamps; the batches then write lines, files and
    // the notice in the listed order.
    frame::SaveSteps steps;
    steps.prepare = [this] { Query1BeforePost(*Query1); };
    steps.batches = {[this] { goodsLines->applyUpdates(); },
                     [this] {
                         if (Query3->isActive())
                             Query3->updateBatch();
                     }};
    // Last in the transaction: other workstations hear of the save once it commits.
    steps.batches << [this] {
        frame::AnnounceSheetChange(*ADOConnection1, m_pellor, frame::SheetNotice::Saved, frame::CurrentUserName());
    };
    const bool saved = frame::SaveInTransaction(this, *ADOConnection1, *Query1, steps);
    // Commands are recomputed whether the save succeeded or not.
    UpdateCommandStates();
    return saved;
}

void TfrPellor_Main::Query1BeforeCancel(DataSet &)
{
    // Cancelling the header also drops the lines' and the files' held changes. A file row in edit
    // is cancelled first, and then the whole batch is dropped.
    goodsLines->cancelUpdates();
    if (Query3->isActive()) {
        if (Query3->isEditing())
            Query3->cancel();
        Query3->cancelBatch();
    }
}

void TfrPellor_Main::Query3NewRecord(DataSet &ds)
{
    // A new file row belongs to this document type and this sheet, the same values Query3 is
    // filtered by.
    ds.setValue(QStringLiteral("Document"), DocumentType);
    ds.setValue(QStringLiteral("Rec_id"), m_pellor);
}

// ---------------------------------------------------------------- commands

bool TfrPellor_Main::actCancelExecute()
{
    // False when not editing or when the user does not confirm; true only after the changes are
    // dropped.
    if (!isEditing())
        return false;
    if (ui::messageBox(this, QStringLiteral("您确定要放弃修改么？"), kCaptionNotice,
                       ui::Style::OkCancel | ui::Style::IconInformation)
        != ui::IdOk)
        return false;
    frame::CancelSave(*ADOConnection1, *Query1);
    return true;
}

void TfrPellor_Main::editHeader()
{
    // Throws db::Abort when there is no sheet. Pickers call this only after a value was chosen, so
    // a cancelled pick never puts the header into edit mode.
    if (!hasSheet())
        throw db::Abort();
    if (!Query1->isEditing())
        Query1->edit();
}

void TfrPellor_Main::actModifyExecute()
{
    // The sheet check keeps the toolbar command from reaching the Abort in editHeader.
    if (hasSheet())
        editHeader();
}

void TfrPellor_Main::actLockExecute()
{
    if (!hasSheet())
        return;
    // The lock is switched by a direct UPDATE of this sheet, not through Query1's row.
    const QVariantMap params{{QStringLiteral("Pellor"), m_pellor}};
    // TRUE/FALSE rather than 1/0: the server keeps yes/no columns as real booleans.
    if (!Query1->fieldByName(QStringLiteral("Locked"))->asBool()) {
        writeAnnounced([&] { ADOConnection1->execute(QStringLiteral("UPDATE Pellor SET LOCKED = TRUE WHERE Pellor = :Pellor"), params); });
        ui::info(this, QStringLiteral("该记录被锁定！"));
    } else {
        writeAnnounced([&] { ADOConnection1->execute(QStringLiteral("UPDATE Pellor SET LOCKED = FALSE WHERE Pellor = :Pellor"), params); });
        ui::info(this, QStringLiteral("该记录被解除锁定！"));
    }
    // The reload reads the new Locked value back and recomputes the captions and command states.
    // Its CheckSave does not ask, because actLock is enabled only when not editing.
    LoadQuotation(m_pellor);
}

void TfrPellor_Main::ActRefreshExecute()
{
    // Reloads the same key, re-reading the header, the lines, the files, the lookups and the
    // rights.
    LoadQuotation(m_pellor);
}

void TfrPellor_Main::actFindExecute()
{
    int id = 0;
    // id is filled only when the list returns a choice; otherwise nothing is loaded.
    if (frame::ListPellor(m_user, id))
        LoadQuotation(id);
}

void TfrPellor_Main::actNewExecute()
{
    frame::NewPellor(m_user);
}

void TfrPellor_Main::actNewNullExecute()
{
    frame::CreateNullPellor(m_user);
}

void TfrPellor_Main::actCopyExecute()
{
    // Copies the sheet shown now, by its key m_pellor.
    frame::CopyPellor(m_user, m_pellor);
}

void TfrPellor_Main::actDeleteExecute()
{
    // The window closes only when the delete succeeded.
    if (frame::DeletePellor(m_user, m_pellor))
        close();
}

void TfrPellor_Main::actExitExecute()
{
    close();
}

void TfrPellor_Main::actPrintExecute()
{
    frame::hostLibs().PrintPellor(m_pellor, m_user);
}

void TfrPellor_Main::actSecureExecute()
{
    frame::hostLibs().SetAccessUsers(DocumentType, m_pellor, m_user);
}

void TfrPellor_Main::actSetupExecute()
{
    frame::SetupPellor(m_user);
}

void TfrPellor_Main::actHelpExecute()
{
    editor::showModuleHelp(this, 2058);
}

void TfrPellor_Main::actAboutExecute()
{
    frame::hostLibs().ShowVersion();
}

void TfrPellor_Main::runCommand(const std::function<void()> &fn)
{
    // Every command and button handler of the window runs through this one call.
    frame::RunReporting(this, fn);
}

// ---------------------------------------------------------------- header pickers

void TfrPellor_Main::edNfirmButtonClick(int index)
{
    if (!hasSheet())
        return;
    // Index 0 picks a supplier and copies its contact and payment terms; any other index clears
    // all three fields.
    if (index == 0) {
        int nfirm = 0;
        if (!frame::hostLibs().PickNFirm(m_user, nfirm))
            return;
        const auto rows = ADOConnection1->selectRows(
            QStringLiteral("select Cabb, Contacter, PayTerms from NFirm where Nfirm = :Nfirm"),
            {{QStringLiteral("Nfirm"), nfirm}});
        // A supplier with no NFirm row gives three nulls, so contact and payment terms are
        // cleared.
        const QVariantList row = rows.isEmpty() ? QVariantList{QVariant(), QVariant(), QVariant()} : rows.first();
        // The cache is updated before Nfirm is set, because setting Nfirm triggers showSupplier
        // through onFieldChange and it reads this cache.
        if (!rows.isEmpty())
            m_supplierNames.insert(nfirm, row.value(0).toString());
        editHeader();
        Query1->setValue(QStringLiteral("Nfirm"), nfirm);
        Query1->setValue(QStringLiteral("Contacter"), row.value(1));
        Query1->setValue(QStringLiteral("PayTerms"), row.value(2));
    } else {
        editHeader();
        for (const char *f : {"Nfirm", "Contacter", "PayTerms"})
            Query1->setValue(QLatin1String(f), QVariant());
    }
}

void TfrPellor_Main::edPortButtonClick()
{
    // Only the place is written; the picked city is not used.
    QString city, place;
    if (!hasSheet() || !frame::hostLibs().PickCity(m_user, city, place))
        return;
    editHeader();
    Query1->setValue(QStringLiteral("Port"), place);
}

void TfrPellor_Main::edToPortButtonClick()
{
    QString city, place;
    if (!hasSheet() || !frame::hostLibs().PickCity(m_user, city, place))
        return;
    editHeader();
    Query1->setValue(QStringLiteral("ToPort"), place);
}

void TfrPellor_Main::edTermsButtonClick()
{
    if (!hasSheet())
        return;
    // The current terms seed the picker.
    QString terms = Query1->value(QStringLiteral("Terms")).toString();
    if (!frame::hostLibs().PickTerms(m_user, edTerms, terms))
        return;
    editHeader();
    Query1->setValue(QStringLiteral("Terms"), terms);
}

void TfrPellor_Main::edCurrencyButtonClick()
{
    // Unlike port and terms, the currency can only be picked while the window is editable; the
    // returned rate is not stored.
    if (!hasSheet() || !Editable())
        return;
    QString currency;
    double rate = 0;
    if (!frame::hostLibs().PickCurr(m_user, edCurrency, currency, rate))
        return;
    editHeader();
    Query1->setValue(QStringLiteral("Currency"), currency);
}

int TfrPellor_Main::unitKindOf(const QString &column)
{
    // LenUnit gives length and VolUnit gives volume. Any other column, WgtUnit or PackWgtUnit
    // among them, gives weight.
    if (column.compare(QLatin1String("LenUnit"), Qt::CaseInsensitive) == 0)
        return PELLOR_UNIT_LENGTH;
    if (column.compare(QLatin1String("VolUnit"), Qt::CaseInsensitive) == 0)
        return PELLOR_UNIT_VOLUME;
    return PELLOR_UNIT_WEIGHT;   // WgtUnit, PackWgtUnit
}

bool TfrPellor_Main::unitTakesText2(const QString &column)
{
    // Only the length unit is written from text2; every other unit column takes text1.
    return column.compare(QLatin1String("LenUnit"), Qt::CaseInsensitive) == 0;
}

void TfrPellor_Main::edUnitButtonClick(DbButtonEdit *box)
{
    if (!hasSheet() || !box)
        return;
    // The column is the box's bound field, so one handler serves all four unit boxes.
    const QString column = box->dataField();
    frame::UnitInfo unit(unitKindOf(column), Query1->value(column).toString());
    if (!frame::hostLibs().PickUnit(m_user, box, unit.record()))
        return;
    editHeader();
    // Only the unit's name changes; no number of any line is converted.
    Query1->setValue(column, unitTakesText2(column) ? unit.text2() : unit.text1());
}

void TfrPellor_Main::TextButtonClick(const QString &column)
{
    // Needs an editable window as well as a sheet. The picker lists the predefined texts of
    // section "Pellor" for the memo's column, seeded with its current text.
    if (!hasSheet() || !Editable())
        return;
    QString text = Query1->value(column).toString();
    if (!frame::hostLibs().PickTFDef(QStringLiteral("Pellor"), column, text))
        return;
    editHeader();
    Query1->setValue(column, text);
}

// ---------------------------------------------------------------- views

void TfrPellor_Main::ViewItemClick(int tag)
{
    // Tags outside 0 to 2 are ignored.
    if (tag < 0 || tag > 2)
        return;
    QAction *item = actViewTab[tag];
    // By the time this runs the action has already toggled its own tick. Counting the visible tabs
    // catches an attempt to hide the last one: if only one tab is shown, the tick is forced back
    // on, so that tab stays.
    int visible = 0;
    for (int i = 0; i < PageControl1->count(); ++i)
        visible += PageControl1->isTabVisible(i) ? 1 : 0;
    if (visible == 1)
        item->setChecked(true);   // the last visible tab stays
    PageControl1->setTabVisible(tag, item->isChecked());
    // A tab made visible is also brought to the front.
    if (item->isChecked())
        PageControl1->setCurrentIndex(tag);
}

void TfrPellor_Main::setStatusBarShown(bool shown)
{
    StatusBar1->setVisible(shown);
    // Syncs the tick only when it differs, so a call from the toggled signal does not set it
    // again.
    if (actStatusBar->isChecked() != shown)
        actStatusBar->setChecked(shown);
}

void TfrPellor_Main::readTabSwitches()
{
    // A missing key reads as true, so a new ini file shows all three tabs.
    const settings::IniFile ini(frame::IniFilePath());
    for (int i = 0; i < 3; ++i) {
        const QString key = QStringLiteral("TabSheet%1Visible").arg(i + 1);
        actViewTab[i]->setChecked(ini.readBool(kSection, key, true));
    }
    // Never all three hidden (a hand-edited file): the first comes back.
    if (!actViewTab[0]->isChecked() && !actViewTab[1]->isChecked() && !actViewTab[2]->isChecked())
        actViewTab[0]->setChecked(true);
    for (int i = 0; i < 3; ++i)
        PageControl1->setTabVisible(i, actViewTab[i]->isChecked());
}

void TfrPellor_Main::writeTabSwitches()
{
    // Writes the three ticks as they stand, under the same keys readTabSwitches reads.
    settings::IniFile ini(frame::IniFilePath());
    for (int i = 0; i < 3; ++i)
        ini.writeBool(kSection, QStringLiteral("TabSheet%1Visible").arg(i + 1), actViewTab[i]->isChecked());
}

bool TfrPellor_Main::eventFilter(QObject *watched, QEvent *event)
{
    // Status tips sent to the main window go to the "就绪" pane, and an empty tip restores "就绪".
    // Returning true keeps the main window from showing the tip over the panels.
    if (watched == mainArea && event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        pnlReady->setText(tip.isEmpty() ? QStringLiteral("就绪") : tip);
        return true;
    }
    return TEditForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------- closing

bool TfrPellor_Main::FormCloseQuery()
{
    // The close question is CheckSave itself: true lets the window close.
    return CheckSave();
}

void TfrPellor_Main::closeEvent(QCloseEvent *event)
{
    // Once a close has been accepted, later close events are accepted without asking again.
    if (m_closing) {
        event->accept();
        return;
    }
    bool mayClose = false;
    try {
        mayClose = FormCloseQuery();
    } catch (const std::exception &e) {
        // A connection lost while the question was answered: the window stays,
        // with whatever the user had not saved.
        ui::warning(this, QString::fromUtf8(e.what()));
    }
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    // The window hides, drops the host's reference, tells the host, and deletes itself later. The
    // destructor then stores the tabs and the toolbar layout and rolls back any open transaction.
    m_closing = true;
    hide();
    // The next EditPellor makes a new editor.
    frame::clearEditorReference(this);
    os::postToHost(QString::fromLatin1(frame::MsgEditorClosed));
    deleteLater();
}

// The result code is ignored; closing goes through closeEvent and its save question.
void TfrPellor_Main::done(int)
{
    // Every way out of the window goes through the close question.
    close();
}

} // namespace pellor
