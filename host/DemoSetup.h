#pragma once
// The host's data folder: demo data, and the machine store that goes with it.
#include <QString>

namespace pellor::host {

// Folder of the machine store the host uses for a data folder when the
// environment names none: <data>/machine (so a demo never touches /etc).
QString machineDirFor(const QString &dataDir);
// Sets PELLOR_MACHINE_CONFIG_DIR to machineDirFor(dataDir) unless it is set.
void useMachineStoreOf(const QString &dataDir);

// Writes trade.db and master.db with the demo data into dataDir and a machine
// store whose server is that folder. False with *error when it failed.
bool createDemoData(const QString &dataDir, QString *summary, QString *error);

// The window connection string of a data folder.
QString windowConnectionStringFor(const QString &dataDir);

} // namespace pellor::host
