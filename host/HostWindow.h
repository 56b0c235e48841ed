#pragma once
// The corvanta host's main window: it owns the shared map that hands the module
// its connection string, loads libpellor.so, offers one command per entry point,
// lists the user's recent sheets and logs the window messages the module's
// editor posts to it.
#include "host/LoginDialog.h"
#include "host/ModuleLibrary.h"

#include <QMainWindow>
#include <QString>

class QAction;
class QLabel;
class QPlainTextEdit;

namespace pellor::db {
class Connection;
}
namespace pellor::frame {
class TFileMap;
}

namespace pellor::host {

class RecentSheets;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostWindow(const QString &dataDir, QWidget *parent = nullptr);
    ~HostWindow() override;

    QString dataDir() const { return m_dataDir; }
    QString connectionString() const { return m_connectionString; }
    // Works on a server instead of the data folder (the folder keeps the machine
    // store): the window connection string published from now on.
    void useConnectionString(const QString &connectionString);

    // Creates the shared map and writes its five lines (line 4: the window
    // connection string). False with *error when the map cannot be made.
    bool publishMap(QString *error);
    // Loads the module from the host's folder; on failure the commands stay off.
    bool loadModule(const QString &folder, QString *error);
    bool moduleLoaded() const { return m_module.isLoaded(); }

    void setUser(const HostUser &user);
    HostUser user() const { return m_user; }
    // The login choice; false when it was cancelled or the users cannot be read.
    bool chooseUser();

    void log(const QString &line);
    QPlainTextEdit *logPane() const { return m_log; }
    RecentSheets *recentSheets() const { return m_recent; }
    // Reads the user's recent sheets again (after the editor loaded or closed one).
    void refreshRecent();
    // The host's own connection to the window database, opened when first needed;
    // nullptr (and a line in the log) when it cannot be opened.
    db::Connection *database();
    // The map's lines as published (tests, the log).
    QStringList mapLines() const;

    // The commands (menu and tool bar).
    void listAndOpen();
    void openByNumber();
    void openDocument(int pellorId);
    void newByWizard();
    void newEmpty();
    void copyDocument();
    void deleteDocument();
    void options();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildActions();
    void updateCommandStates();
    void updateStatus();
    // After a call into the module: shows and logs the failure it reported.
    bool moduleFailed(const QString &command);
    // Which sheet: its key, 0 when the user cancelled.
    int askSheet(const QString &title);

    QString m_dataDir;
    QString m_connectionString;
    HostUser m_user;
    int m_lastPellor = 0;
    ModuleLibrary m_module;
    frame::TFileMap *m_map = nullptr;
    QPlainTextEdit *m_log = nullptr;
    RecentSheets *m_recent = nullptr;
    db::Connection *m_db = nullptr;
    QLabel *m_userLabel = nullptr;
    QLabel *m_dataLabel = nullptr;
    QList<QAction *> m_moduleActions;
};

} // namespace pellor::host
