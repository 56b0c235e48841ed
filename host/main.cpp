// corvanta: a small host of the Pellor module.
//
//   corvanta --create-demo DIR        writes DIR/trade.db, DIR/master.db with the
//                                     demo data and the machine store, then exits
//   corvanta --create-demo DIR --server "<libpq string or URI>"
//                                     makes trade and master with the demo data on
//                                     that server; DIR keeps the machine store
//   corvanta [--data DIR] [--server "<..>"] [--user N] [--open ID]
//                                     starts the host on that data (without
//                                     --user it asks who logs in), opening a
//                                     sheet at once when asked
//   corvanta --dump-workbook FILE [--sheet N]
//                                     prints a workbook's sheets as CSV
//   corvanta ... --trigger a,b --answer-file FILE
//                                     runs editor commands in turn, their file
//                                     dialogs answered with FILE
#include "host/BatchPrint.h"
#include "host/DemoSetup.h"
#include "host/DumpWorkbook.h"
#include "host/FileAnswers.h"
#include "host/HostWindow.h"
#include "host/LoginDialog.h"
#include "host/PictureTour.h"
#include "host/ServerSetup.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

#include <cstdio>

using namespace pellor;

namespace {

QString defaultDataDir()
{
    return QDir::home().filePath(QStringLiteral(".local/share/pellor-demo"));
}

void fail(const QString &text)
{
    QTextStream(stderr) << "corvanta: " << text << Qt::endl;
}

// A start-up failure: on the terminal always, in a box when someone can see it
// (an offscreen run has nobody to press OK).
void failVisibly(const QString &text)
{
    fail(text);
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        ui::messageBox(nullptr, text, QStringLiteral("Corvanta"), ui::Style::Ok | ui::Style::IconError);
}

// Writing the demo data opens no window, so it must also run where there is no
// display (a server, a build machine): that command gets the offscreen platform.
bool onlyCreatesDemo(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--create-demo" || arg.startsWith("--create-demo="))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (onlyCreatesDemo(argc, argv) || host::onlyDumpsWorkbook(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The suite's times are local. Naming the zone file once spares the C library
    // reading /etc/localtime again for every local time the data layer converts.
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvern"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvanta"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Corvanta host of the Pellor module"));
    parser.addHelpOption();
    const QCommandLineOption createDemo(QStringLiteral("create-demo"),
                                        QStringLiteral("Write the demo databases into <dir> and exit."),
                                        QStringLiteral("dir"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder (trade.db, master.db)."),
                                  QStringLiteral("dir"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Log in as user <n> of Users."),
                                  QStringLiteral("n"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the main window to <png> and exit."),
                                        QStringLiteral("png"));
    const QCommandLineOption open(QStringLiteral("open"), QStringLiteral("Open inquiry sheet <id> at start."),
                                  QStringLiteral("id"));
    const QCommandLineOption command(QStringLiteral("command"),
                                     QStringLiteral("Run a command of the menu at start: list, wizard, empty, options."),
                                     QStringLiteral("name"));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("PostgreSQL server as libpq names it (\"host=.. port=.. user=..\" or "
                                                   "postgresql://user@host:port); no password: libpq reads ~/.pgpass "
                                                   "or PGPASSWORD."),
                                    QStringLiteral("conninfo"));
    const QCommandLineOption pictureTour(QStringLiteral("picture-tour"),
                                         QStringLiteral("Walk through the picture windows of the sheet --open shows, "
                                                        "leaving pictures in <dir>, and exit."),
                                         QStringLiteral("dir"));
    const QCommandLineOption print(QStringLiteral("print"),
                                   QStringLiteral("Print inquiry sheet <id> to the --pdf file without a window and exit."),
                                   QStringLiteral("id"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("The PDF file of --print."), QStringLiteral("file"));
    const QCommandLineOption trigger(QStringLiteral("trigger"),
                                     QStringLiteral("Run the command <name> of the open editor (with --open)."),
                                     QStringLiteral("name"));
    parser.addOptions({createDemo, data, user, open, command, screenshot, server, pictureTour, print, pdf, trigger});
    const QCommandLineOption delay(QStringLiteral("delay"),
                                   QStringLiteral("With --screenshot: wait <ms> before the pictures (another host "
                                                  "may act meanwhile)."),
                                   QStringLiteral("ms"));
    parser.addOption(delay);
    const QCommandLineOption dumpWorkbook(QStringLiteral("dump-workbook"),
                                          QStringLiteral("Print the sheets of workbook <file> as CSV and exit."),
                                          QStringLiteral("file"));
    const QCommandLineOption dumpSheet(QStringLiteral("sheet"), QStringLiteral("With --dump-workbook: only sheet <n>."),
                                       QStringLiteral("n"));
    parser.addOptions({dumpWorkbook, dumpSheet});
    const QCommandLineOption answerFile(QStringLiteral("answer-file"),
                                        QStringLiteral("Answer the module's file dialogs with <file> (with --trigger)."),
                                        QStringLiteral("file"));
    parser.addOption(answerFile);
    parser.process(app);
    if (parser.isSet(dumpWorkbook)) {
        QTextStream out(stdout), err(stderr);
        return host::dumpWorkbook(parser.value(dumpWorkbook), parser.value(dumpSheet).toInt(), out, err);
    }
    if (parser.isSet(answerFile))
        host::answerFileDialogs(parser.value(answerFile));

    if (parser.isSet(createDemo)) {
        QString summary, error;
        const bool made = parser.isSet(server)
                              ? host::createDemoOnServer(parser.value(createDemo), parser.value(server), &summary, &error)
                              : host::createDemoData(parser.value(createDemo), &summary, &error);
        if (!made) {
            fail(error);
            return 1;
        }
        QTextStream(stdout) << summary << Qt::endl;
        return 0;
    }

    const QString dataDir = QFileInfo(parser.isSet(data) ? parser.value(data) : defaultDataDir())
                                .absoluteFilePath();
    host::useMachineStoreOf(dataDir);
    // A server named on the command line or in the machine store; else the folder.
    QString serverConnection = host::windowConnectionStringFromMachineStore();
    if (parser.isSet(server)) {
        host::ServerAddress address;
        QString error;
        if (!host::parseServer(parser.value(server), &address, &error)) {
            failVisibly(error);
            return 1;
        }
        serverConnection = host::serverConnectionString(address);
    }
    if (serverConnection.isEmpty() && !QFileInfo::exists(QDir(dataDir).filePath(QStringLiteral("trade.db")))) {
        const QString text = QStringLiteral("数据目录 %1 中没有 trade.db。\n请先运行：corvanta --create-demo %1")
                                 .arg(dataDir);
        failVisibly(text);
        return 1;
    }

    host::HostWindow window(dataDir);
    if (!serverConnection.isEmpty())
        window.useConnectionString(serverConnection);
    QString error;
    if (!window.publishMap(&error)) {
        failVisibly(error);
        return 1;
    }
    if (!window.loadModule(QCoreApplication::applicationDirPath(), &error)) {
        // The host still starts, so the failure can be read; the commands stay off.
        window.log(error);
        failVisibly(error);
    }

    if (parser.isSet(user)) {
        bool ok = false;
        const int id = parser.value(user).toInt(&ok);
        QList<host::HostUser> users;
        try {
            users = host::readUsers(window.connectionString());
        } catch (const db::DbError &e) {
            failVisibly(e.message());
            return 1;
        }
        auto it = std::find_if(users.begin(), users.end(), [&](const host::HostUser &u) { return u.id == id; });
        if (!ok || it == users.end()) {
            failVisibly(QStringLiteral("用户 %1 不存在").arg(parser.value(user)));
            return 1;
        }
        window.setUser(*it);
        if (parser.isSet(print))
            return host::batchPrint(QCoreApplication::applicationDirPath(), parser.value(print).toInt(), id,
                                    parser.value(pdf));
    } else if (parser.isSet(print)) {
        fail(QStringLiteral("--print 需要 --user N"));
        return 2;
    } else if (!window.chooseUser()) {
        return 0;
    }

    window.show();
    if (parser.isSet(open))
        QTimer::singleShot(0, &window, [&window, id = parser.value(open).toInt()] { window.openDocument(id); });
    if (parser.isSet(trigger))
        QTimer::singleShot(900, &window, [&window, name = parser.value(trigger)] {
            // Several commands, comma-separated, run one after the other.
            for (const QString &one : name.split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (!host::triggerModuleCommand(&window, one.trimmed()))
                    window.log(QStringLiteral("命令 %1 不可用").arg(one));
        });
    if (parser.isSet(command)) {
        const QString name = parser.value(command);
        void (host::HostWindow::*slot)() = nullptr;
        if (name == QLatin1String("list"))
            slot = &host::HostWindow::listAndOpen;
        else if (name == QLatin1String("wizard"))
            slot = &host::HostWindow::newByWizard;
        else if (name == QLatin1String("empty"))
            slot = &host::HostWindow::newEmpty;
        else if (name == QLatin1String("options"))
            slot = &host::HostWindow::options;
        if (!slot) {
            fail(QStringLiteral("未知的命令 %1").arg(name));
            return 1;
        }
        QTimer::singleShot(parser.isSet(open) ? 1000 : 100, &window, slot);
    }
    if (parser.isSet(pictureTour))
        QTimer::singleShot(1500, &window, [dir = parser.value(pictureTour)] { host::startPictureTour(dir); });
    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        const int wait = parser.isSet(delay) ? parser.value(delay).toInt()
                         : parser.isSet(trigger)                          ? 2500
                         : parser.isSet(open) || parser.isSet(command)    ? 1500
                                                                          : 300;
        QTimer::singleShot(wait, &window, [&window, file] {
            bool saved = window.grab().save(file, "PNG");
            // The module's windows open at start (the editor) beside it, one picture each.
            const QFileInfo base(file);
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w == &window || !w->isVisible() || w->objectName().isEmpty())
                    continue;
                const QString other = base.dir().filePath(base.completeBaseName() + QLatin1Char('-') + w->objectName()
                                                          + QStringLiteral(".png"));
                saved = w->grab().save(other, "PNG") && saved;
                // A window with pages: one picture per page too.
                const QList<QTabWidget *> tabs = w->findChildren<QTabWidget *>();
                for (int t = 0; t < tabs.size(); ++t) {
                    QTabWidget *pages = tabs.at(t);
                    const int was = pages->currentIndex();
                    for (int i = 0; i < pages->count(); ++i) {
                        if (!pages->isTabVisible(i))
                            continue;
                        pages->setCurrentIndex(i);
                        QCoreApplication::processEvents();
                        const QString page = base.dir().filePath(QStringLiteral("%1-%2-%3-%4.png")
                                                                     .arg(base.completeBaseName(), w->objectName())
                                                                     .arg(t)
                                                                     .arg(i));
                        saved = w->grab().save(page, "PNG") && saved;
                    }
                    pages->setCurrentIndex(was);
                }
            }
            if (!saved)
                fail(QStringLiteral("无法保存 %1").arg(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    const int rc = app.exec();
    // Windows of the module still open when the loop ends go before the host does,
    // so that they let go of what they hold (the shared map's name, connections).
    QList<QPointer<QWidget>> left;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != &window && !w->parent())
            left << w;
    for (const QPointer<QWidget> &w : left)
        delete w.data();
    return rc;
}
