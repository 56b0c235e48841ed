/*
 * Main window of the host process. It holds the data folder, the current user, the database
 * connection string and the loaded module, and turns menu commands into module calls carrying the
 * current user's id. The module's editor posts registered messages back; event() logs them and
 * refreshes the recent-sheets list. A shared map passes user, folder and connection string to the
 * module after the first publishMap, and setUser republishes it later. Closing the host first
 * closes every other visible top-level window, and the host stays open if one of them refuses.
 */
#include "host/HostWindow.h"

#include "frame/ModuleWindows.h"
#include "frame/TFileMap.h"
#include "host/DemoSetup.h"
#include "host/RecentSheets.h"
#include "host/SheetNumberDialog.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/os/Messages.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextStream>
#include <QToolBar>
#include <QVBoxLayout>

namespace pellor::host {

namespace {

// A name not listed here gives an empty label.
QString messageMeaning(const QString &name)
{
    if (name == QLatin1String(frame::MsgEditorOpened))
        return QStringLiteral("编辑窗口已打开");
    if (name == QLatin1String(frame::MsgQuotationLoaded))
        return QStringLiteral("询价单已载入");
    if (name == QLatin1String(frame::MsgEditorClosed))
        return QStringLiteral("编辑窗口已关闭");
    return {};
}

} // namespace

HostWindow::HostWindow(const QString &dataDir, QWidget *parent)
    : QMainWindow(parent), m_dataDir(QDir(dataDir).absolutePath())
{
    setWindowTitle(QStringLiteral("Corvanta 7.0 - 国内询价"));
    // The connection string follows from the absolute folder; useConnectionString can replace it
    // later.
    m_connectionString = windowConnectionStringFor(m_dataDir);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *title = new QLabel(QStringLiteral("Corvanta 业务系统 · 国内询价 (Pellor)"), central);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);

    // What a user looks for first: his own recent sheets. The message log below
    // stays for whoever follows what the module reports.
    auto *split = new QSplitter(Qt::Vertical, central);
    auto *recentPane = new QWidget(split);
    auto *recentLayout = new QVBoxLayout(recentPane);
    recentLayout->setContentsMargins(0, 0, 0, 0);
    auto *recentTitle = new QLabel(QStringLiteral("我最近的询价单"), recentPane);
    QFont rf = recentTitle->font();
    rf.setBold(true);
    recentTitle->setFont(rf);
    recentLayout->addWidget(recentTitle);
    m_recent = new RecentSheets(recentPane);
    recentLayout->addWidget(m_recent, 1);
    // An open request from the list goes to openDocument directly, not through the module actions
    // that updateCommandStates disables.
    connect(m_recent, &RecentSheets::openRequested, this, &HostWindow::openDocument);

    auto *logPane = new QWidget(split);
    auto *logLayout = new QVBoxLayout(logPane);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->addWidget(new QLabel(QStringLiteral("模块发给主窗口的消息："), logPane));
    m_log = new QPlainTextEdit(logPane);
    m_log->setReadOnly(true);
    m_log->setObjectName(QStringLiteral("messageLog"));
    logLayout->addWidget(m_log, 1);
    split->addWidget(recentPane);
    split->addWidget(logPane);
    // The recent list gets three parts of extra height for each part of the log, starting at 380
    // and 120 pixels.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({380, 120});
    layout->addWidget(split, 1);
    setCentralWidget(central);

    m_userLabel = new QLabel(this);
    m_dataLabel = new QLabel(this);
    statusBar()->addWidget(m_userLabel);
    statusBar()->addPermanentWidget(m_dataLabel);

    // The actions must exist before updateCommandStates runs; with no module loaded and no user
    // yet, every module action starts disabled.
    buildActions();
    updateStatus();
    updateCommandStates();
    resize(860, 560);

    // The module's editor posts its messages to this window; the names are
    // registered here too so they are recognised when they arrive.
    frame::registerModuleMessages();
    frame::publishHostMainWindow(this);
}

HostWindow::~HostWindow()
{
    // The window is unpublished only when no other window has replaced it as the host main window.
    if (os::hostMainWindow() == this)
        frame::publishHostMainWindow(nullptr);
    // The list's dataset goes before the connection it reads from.
    delete m_recent;
    m_recent = nullptr;
}

// The connection is created on first use and owned by this window. Each call tries to open it
// again while it is closed, using the current connection string; a failure is logged and gives
// nullptr, so callers must check. A connection that is already open is returned as it is, even
// after useConnectionString.
db::Connection *HostWindow::database()
{
    if (!m_db)
        m_db = new db::Connection(this);
    if (!m_db->isOpen()) {
        try {
            m_db->setConnectionString(m_connectionString);
            m_db->open();
        } catch (const db::DbError &e) {
            log(QStringLiteral("无法连接数据库：%1").arg(e.message()));
            return nullptr;
        }
    }
    return m_db;
}

void HostWindow::refreshRecent()
{
    // With no user, the list is emptied and no database is touched.
    if (!m_user.id) {
        m_recent->clear();
        return;
    }
    db::Connection *c = database();
    if (!c) {
        m_recent->clear();
        // The list stays empty but tells the user why, pointing to the log below.
        m_recent->noteLabel()->setText(QStringLiteral("无法连接数据库，详见下面的消息记录。"));
        return;
    }
    m_recent->refresh(c, m_user.id, m_user.name);
}

void HostWindow::buildActions()
{
    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("系统(&S)"));
    QMenu *pellorMenu = menuBar()->addMenu(QStringLiteral("询价单(&P)"));
    QToolBar *bar = addToolBar(QStringLiteral("询价单"));
    bar->setObjectName(QStringLiteral("pellorToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    // Each action goes on the sheet menu, on the tool bar unless onBar is false, and into
    // m_moduleActions, which updateCommandStates enables or disables as one group.
    auto add = [&](const QString &text, QStyle::StandardPixmap icon, void (HostWindow::*slot)(),
                   bool onBar = true) {
        auto *a = new QAction(style()->standardIcon(icon), text, this);
        connect(a, &QAction::triggered, this, slot);
        pellorMenu->addAction(a);
        if (onBar)
            bar->addAction(a);
        m_moduleActions.append(a);
        return a;
    };
    add(QStringLiteral("查询并打开(&L)..."), QStyle::SP_FileDialogContentsView, &HostWindow::listAndOpen);
    add(QStringLiteral("按流水号打开(&O)..."), QStyle::SP_DirOpenIcon, &HostWindow::openByNumber);
    pellorMenu->addSeparator();
    bar->addSeparator();
    add(QStringLiteral("新建(向导)(&N)..."), QStyle::SP_FileIcon, &HostWindow::newByWizard);
    add(QStringLiteral("新建空白单(&E)..."), QStyle::SP_FileDialogNewFolder, &HostWindow::newEmpty);
    add(QStringLiteral("复制询价单(&C)..."), QStyle::SP_FileDialogDetailedView, &HostWindow::copyDocument);
    pellorMenu->addSeparator();
    bar->addSeparator();
    add(QStringLiteral("删除询价单(&D)..."), QStyle::SP_TrashIcon, &HostWindow::deleteDocument);
    add(QStringLiteral("选项(&T)..."), QStyle::SP_FileDialogInfoView, &HostWindow::options);

    // User switching, refresh, clearing the log and quit are kept out of m_moduleActions, so they
    // stay enabled without a module or a user.
    auto *login = new QAction(style()->standardIcon(QStyle::SP_DialogYesButton),
                              QStringLiteral("切换用户(&U)..."), this);
    connect(login, &QAction::triggered, this, [this] { chooseUser(); });
    fileMenu->addAction(login);
    auto *refresh = new QAction(QStringLiteral("刷新最近的询价单(&R)"), this);
    refresh->setShortcut(QKeySequence::Refresh);
    connect(refresh, &QAction::triggered, this, &HostWindow::refreshRecent);
    fileMenu->addAction(refresh);
    auto *clearLog = new QAction(QStringLiteral("清除消息记录"), this);
    connect(clearLog, &QAction::triggered, m_log, &QPlainTextEdit::clear);
    fileMenu->addAction(clearLog);
    fileMenu->addSeparator();
    auto *quit = new QAction(QStringLiteral("退出(&X)"), this);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    fileMenu->addAction(quit);
}

void HostWindow::updateCommandStates()
{
    // Module commands need both a loaded module and a chosen user; id 0 means no user.
    const bool on = m_module.isLoaded() && m_user.id != 0;
    for (QAction *a : qAsConst(m_moduleActions))
        a->setEnabled(on);
}

void HostWindow::updateStatus()
{
    m_userLabel->setText(m_user.id ? QStringLiteral("用户：%1 %2").arg(m_user.id).arg(m_user.name)
                                   : QStringLiteral("未登录"));
    // The folder is shown by default; a PostgreSQL string shows its server and database instead,
    // and a string that does not parse quietly keeps the folder.
    QString where = m_dataDir;
    try {
        const db::ConnectionString cs = db::ConnectionString::parse(m_connectionString);
        if (cs.provider == db::Provider::PostgreSQL)
            where = QStringLiteral("PostgreSQL %1 / %2").arg(cs.dataSource, cs.databaseName());
    } catch (const db::DbError &) {
    }
    m_dataLabel->setText(QStringLiteral("数据：%1").arg(where));
}

namespace {
// A line break inside a value would start a new line of the map and move the
// connection string the module reads: the values are published on one line each.
QString oneLine(QString value)
{
    // CRLF is replaced first so it becomes one space, not two: "a\r\nb" gives "a b".
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}
} // namespace

void HostWindow::useConnectionString(const QString &connectionString)
{
    // Only the status label follows at once; an open database() connection keeps its old target,
    // and the map changes only at the next publishMap.
    m_connectionString = connectionString;
    updateStatus();
}

// Name and folder are flattened to one line each; the connection string is passed as it is and
// checked by publishMap.
QStringList HostWindow::mapLines() const
{
    // Lines 0-3 tell a reader who published the map; the module reads line 4.
    return {QStringLiteral("Corvanta 7.0"), QString::number(m_user.id), oneLine(m_user.name), oneLine(m_dataDir),
            m_connectionString};
}

bool HostWindow::publishMap(QString *error)
{
    // A connection string cannot be changed without changing what it names.
    if (m_connectionString.contains(QLatin1Char('\n')) || m_connectionString.contains(QLatin1Char('\r'))) {
        if (error)
            *error = QStringLiteral("数据库连接（数据目录或服务器）含有换行符，无法发布给模块");
        return false;
    }
    try {
        // The map object is made once and reused; setUser republishes only after this first
        // publish has created it.
        if (!m_map)
            m_map = new frame::TFileMap(this);
        m_map->setMapStrings(mapLines());
        // A map left behind by an earlier host makes this component a reader;
        // the host's lines are written all the same.
        m_map->write();
    } catch (const frame::EFileMapError &e) {
        // Any map error comes back as text instead of being thrown further.
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

bool HostWindow::loadModule(const QString &folder, QString *error)
{
    // Command states are refreshed whether or not the load worked; error is written only on
    // failure.
    const bool ok = m_module.load(folder);
    if (ok)
        log(QStringLiteral("已加载模块 %1").arg(m_module.fileName()));
    else if (error)
        *error = m_module.errorString();
    updateCommandStates();
    return ok;
}

void HostWindow::setUser(const HostUser &user)
{
    // Status and command states come first, then the map, so the module reads the new user id; the
    // recent list is reloaded last.
    m_user = user;
    updateStatus();
    updateCommandStates();
    if (m_map) {
        QString error;
        if (!publishMap(&error))
            log(QStringLiteral("共享映射写入失败：%1").arg(error));
    }
    log(QStringLiteral("当前用户：%1 %2").arg(user.id).arg(user.name));
    refreshRecent();
}

bool HostWindow::chooseUser()
{
    QList<HostUser> users;
    try {
        // A database error while reading users shows a box and keeps the current user.
        users = readUsers(m_connectionString);
    } catch (const db::DbError &e) {
        ui::messageBox(this, e.message(), QStringLiteral("Corvanta"), ui::Style::Ok | ui::Style::IconError);
        return false;
    }
    // The current user is preselected, and while the host is still hidden the dialog gets no
    // parent.
    LoginDialog dialog(users, m_user.id, isVisible() ? this : nullptr);
    // Cancelling leaves the user, the map and the list untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    setUser(dialog.chosen());
    return true;
}

void HostWindow::log(const QString &line)
{
    // Each line is stamped with the wall-clock time, for example [09:05:31] before the text.
    const QString stamped =
        QStringLiteral("[%1] %2").arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")), line);
    m_log->appendPlainText(stamped);
    // The same lines on the terminal, for whoever started the host from there.
    QTextStream(stdout) << stamped << Qt::endl;
}

bool HostWindow::moduleFailed(const QString &command)
{
    // An empty last error means the previous module call worked; on true, callers return early and
    // skip their success log.
    const QString text = m_module.lastError();
    if (text.isEmpty())
        return false;
    const QString kind = m_module.lastErrorClass();
    log(QStringLiteral("%1 失败（%2）：%3").arg(command, kind, text));
    ui::messageBox(this, text, QStringLiteral("Corvanta"), ui::Style::Ok | ui::Style::IconError);
    return true;
}

int HostWindow::askSheet(const QString &title)
{
    db::Connection *c = database();
    if (!c) {
        ui::messageBox(this, QStringLiteral("无法连接数据库，详见消息记录。"), QStringLiteral("错误"),
                       ui::Style::Ok | ui::Style::IconError);
        return 0;
    }
    // Callers treat 0 as nothing chosen; the dialog is given the last sheet used as its starting
    // value.
    return SheetNumberDialog::ask(this, c, title, m_lastPellor);
}

void HostWindow::listAndOpen()
{
    int32_t id = m_lastPellor;
    // id goes in as the last sheet and comes back as the chosen one; it is remembered and opened
    // only when chosen is non-zero.
    const uint8_t chosen = m_module.ListPellor(m_user.id, &id);
    if (moduleFailed(QStringLiteral("ListPellor")))
        return;
    log(QStringLiteral("ListPellor(%1) = %2%3")
            .arg(m_user.id)
            .arg(chosen)
            .arg(chosen ? QStringLiteral("，选中 %1").arg(id) : QString()));
    if (!chosen)
        return;
    m_lastPellor = id;
    m_module.EditPellor(m_user.id, id);
    moduleFailed(QStringLiteral("EditPellor"));
}

void HostWindow::openByNumber()
{
    const int id = askSheet(QStringLiteral("打开询价单"));
    if (id)
        openDocument(id);
}

void HostWindow::openDocument(int pellorId)
{
    // This is also reached from the recent list, which is not disabled with the module actions, so
    // the loaded module is checked here.
    if (!m_module.isLoaded())
        return;
    m_lastPellor = pellorId;
    log(QStringLiteral("EditPellor(%1, %2)").arg(m_user.id).arg(pellorId));
    m_module.EditPellor(m_user.id, pellorId);
    moduleFailed(QStringLiteral("EditPellor"));
}

void HostWindow::newByWizard()
{
    log(QStringLiteral("NewPellor(%1)").arg(m_user.id));
    m_module.NewPellor(m_user.id);
    moduleFailed(QStringLiteral("NewPellor"));
}

void HostWindow::newEmpty()
{
    log(QStringLiteral("CreateNullPellor(%1)").arg(m_user.id));
    m_module.CreateNullPellor(m_user.id);
    moduleFailed(QStringLiteral("CreateNullPellor"));
}

void HostWindow::copyDocument()
{
    const int id = askSheet(QStringLiteral("复制询价单"));
    if (!id)
        return;
    // The source sheet becomes the last one used, so the next dialog starts there.
    m_lastPellor = id;
    log(QStringLiteral("CopyPellor(%1, %2)").arg(m_user.id).arg(id));
    m_module.CopyPellor(m_user.id, id);
    moduleFailed(QStringLiteral("CopyPellor"));
}

void HostWindow::deleteDocument()
{
    const int id = askSheet(QStringLiteral("删除询价单"));
    if (!id)
        return;
    // A non-zero result means the sheet was deleted; only then is the recent list reloaded, since
    // the sheet may have been in it.
    const int32_t result = m_module.DeletePellor(m_user.id, id);
    if (moduleFailed(QStringLiteral("DeletePellor")))
        return;
    log(QStringLiteral("DeletePellor(%1, %2) = %3（%4）")
            .arg(m_user.id)
            .arg(id)
            .arg(result)
            .arg(result ? QStringLiteral("已删除") : QStringLiteral("未删除")));
    if (result)
        refreshRecent();
}

void HostWindow::options()
{
    // The setup result is only logged; nothing else depends on it.
    const int32_t result = m_module.SetupPellor(m_user.id);
    if (moduleFailed(QStringLiteral("SetupPellor")))
        return;
    log(QStringLiteral("SetupPellor(%1) = %2").arg(m_user.id).arg(result));
}

bool HostWindow::event(QEvent *event)
{
    // An empty name means the event is not one of the registered module messages, so it goes to
    // QMainWindow.
    const QString name = frame::registeredMessageName(event);
    if (!name.isEmpty()) {
        // Only the module's editor posts these types, always as RegisteredMessageEvent.
        const auto *m = static_cast<const os::RegisteredMessageEvent *>(event);
        log(QStringLiteral("收到消息 %1（%2） wParam=%3 lParam=%4")
                .arg(name, messageMeaning(name))
                .arg(m->wParam())
                .arg(m->lParam()));
        // A sheet loaded or closed may have been saved: its place in the list changes.
        if (name == QLatin1String(frame::MsgQuotationLoaded) || name == QLatin1String(frame::MsgEditorClosed))
            refreshRecent();
        // Module messages are consumed here and never reach QMainWindow::event.
        return true;
    }
    return QMainWindow::event(event);
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    // The module's windows live in this process: close them first (the editor
    // may ask about unsaved changes and stay open, and so does the host then).
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        // Closing may delete the window; the guard turns null then, and a deleted window counts as
        // closed.
        QPointer<QWidget> guard(w);
        if (w == this || !w->isVisible())
            continue;
        w->close();
        // A window that is still visible refused to close. The host close is then ignored, windows
        // already closed stay closed, and later ones are not asked.
        if (guard && guard->isVisible()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

} // namespace pellor::host
