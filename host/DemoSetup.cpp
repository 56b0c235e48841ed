/*
 * Prepares a data folder for the host: the demo databases and workbooks, a machine store inside
 * the folder, and the connection string the windows use. createDemoData runs these steps in order
 * and stops at the first failure. It reports the failure through the optional error pointer.
 */
#include "host/DemoSetup.h"
#include "host/DemoWorkbooks.h"

#include "platform/db/DbError.h"
#include "platform/settings/Settings.h"
#include "suite/DemoData.h"
#include "suite/Schema.h"

#include <QDir>
#include <QFileInfo>

namespace pellor::host {

QString machineDirFor(const QString &dataDir)
{
    // A relative folder is resolved against the working directory first, so "data" gives
    // <cwd>/data/machine.
    return QDir(QFileInfo(dataDir).absoluteFilePath()).filePath(QStringLiteral("machine"));
}

void useMachineStoreOf(const QString &dataDir)
{
    // A directory already named in the environment wins; only an unset or empty variable is
    // replaced.
    if (qEnvironmentVariableIsEmpty("PELLOR_MACHINE_CONFIG_DIR"))
        qputenv("PELLOR_MACHINE_CONFIG_DIR", machineDirFor(dataDir).toLocal8Bit());
}

QString windowConnectionStringFor(const QString &dataDir)
{
    return suite::sqliteConnectionString(QFileInfo(dataDir).absoluteFilePath());
}

bool createDemoData(const QString &dataDir, QString *summary, QString *error)
{
    const QString folder = QFileInfo(dataDir).absoluteFilePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法创建目录 %1").arg(folder);
        return false;
    }
    // A database error and any other standard exception both end in false with their text; summary
    // and error may each be null.
    try {
        const suite::DemoSummary s = suite::createDemo(folder);
        if (summary)
            *summary = suite::describe(s);
        writeDemoWorkbooks(folder, s.connectionString);
    } catch (const db::DbError &e) {
        if (error)
            *error = e.message();
        return false;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }

    // The administrator connection of the deletion finds its server here.
    useMachineStoreOf(folder);
    // The variable is set just above, before the store's path is asked for.
    const QString store = settings::MachineStore::filePath();
    // The result of mkpath is not checked; a directory that cannot be made shows up as a failed
    // write below.
    QDir().mkpath(QFileInfo(store).absolutePath());
    settings::IniFile ini(store);
    const QString section = QStringLiteral("Configuration\\Login");
    // ServerName is written before Provider; when it fails, Provider is not tried.
    if (!ini.writeString(section, QStringLiteral("ServerName"), folder)
        || !ini.writeString(section, QStringLiteral("Provider"), QStringLiteral("SQLite"))) {
        if (error)
            *error = QStringLiteral("无法写入机器配置 %1").arg(store);
        return false;
    }
    return true;
}

} // namespace pellor::host
