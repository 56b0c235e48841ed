#pragma once
// Small operating-system services the windows lean on.
#include <QString>

class QObject;

namespace pellor::os {

// The login-session key that makes shared names local to one session
// (PELLOR_SESSION_KEY, else the user id and XDG session), so parallel test
// processes never meet.
QString sessionKey();
// The computer name, cut to 15 characters; empty when it cannot be read.
QString computerName();
QString tempFolder();
// Opens a file or address with the desktop's handler; false when it failed.
bool shellOpen(const QString &pathOrUrl);
// Opens the help file at a context number (the suite's help viewer).
bool showHelp(const QString &helpFile, int context);
// A new GUID in its 38-character braced upper-case text form.
QString newGuid();

} // namespace pellor::os
