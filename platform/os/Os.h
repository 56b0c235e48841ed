#pragma once
// Small operating-system services the windows lean on.
#include <QString>
#include <functional>

class QObject;
class QUrl;

namespace pellor::os {

// The login-session key that makes shared names local to one session
// (PELLOR_SESSION_KEY, else the user id and XDG session), so parallel test
// processes never meet.
QString sessionKey();
// The computer name, cut to 15 characters; empty when it cannot be read.
QString computerName();
// The folder for temporary files, without a trailing separator.
QString tempFolder();
// Opens a file or address with the desktop's handler; false when it failed
// (a local file that does not exist is not handed on).
bool shellOpen(const QString &pathOrUrl);
// Replaces the desktop's handler (tests, so nothing is launched); an empty
// function restores it.
void setShellOpenHandler(std::function<bool(const QUrl &)> handler);
// Opens the help file through shellOpen; the viewer finds the page of the context
// number itself (it is passed as the address's fragment). A missing file: false.
bool showHelp(const QString &helpFile, int context);
// A new GUID in its 38-character braced upper-case text form.
QString newGuid();

} // namespace pellor::os
