/*
 * Wraps a few operating-system queries and the opening of files and addresses. shellOpen and
 * showHelp turn their input into a QUrl and hand it to openWithHandler. That function calls the
 * handler installed through setShellOpenHandler or, when there is none, the desktop services. A
 * mutex guards the handler.
 */
#include "platform/os/Os.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QUrl>
#include <QUuid>

#include <climits>
#include <unistd.h>

namespace pellor::os {

namespace {
QMutex g_shellMutex;
std::function<bool(const QUrl &)> g_shellHandler;

bool openWithHandler(const QUrl &url)
{
    std::function<bool(const QUrl &)> handler;
    {
        QMutexLocker lock(&g_shellMutex);
        // The handler is copied under the lock and called outside it, so it may itself call
        // setShellOpenHandler without blocking on the mutex.
        handler = g_shellHandler;
    }
    return handler ? handler(url) : QDesktopServices::openUrl(url);
}
} // namespace

QString sessionKey()
{
    const QString explicitKey = qEnvironmentVariable("PELLOR_SESSION_KEY");
    if (!explicitKey.isEmpty())
        return explicitKey;
    // The key is "u" plus the user id, then "s" and the session id when one is set: user 1000 in
    // session 3 gives "u1000s3".
    QString key = QStringLiteral("u%1").arg(::getuid());
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    if (!session.isEmpty())
        key += QStringLiteral("s") + session;
    return key;
}

QString computerName()
{
    char buffer[HOST_NAME_MAX + 1] = {};
    // The size passed leaves the last byte zero, so the name stays terminated even when it is cut.
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return {};
    return QString::fromLocal8Bit(buffer).left(15);
}

QString tempFolder()
{
    return QDir::cleanPath(QDir::tempPath());
}

void setShellOpenHandler(std::function<bool(const QUrl &)> handler)
{
    QMutexLocker lock(&g_shellMutex);
    g_shellHandler = std::move(handler);
}

bool shellOpen(const QString &pathOrUrl)
{
    if (pathOrUrl.trimmed().isEmpty())
        return false;
    QUrl url;
    if (QFileInfo::exists(pathOrUrl)) {
        url = QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
    } else {
        // An address ("http://...", "mailto:..."); a single letter is a drive, not a scheme.
        url = QUrl(pathOrUrl, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().size() < 2)
            return false;
        // A file address is held to the same rule as a plain path: it is handed on only if the
        // file exists.
        if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
            return false;
    }
    return openWithHandler(url);
}

bool showHelp(const QString &helpFile, int context)
{
    const QFileInfo info(helpFile);
    if (helpFile.isEmpty() || !info.isFile())
        return false;
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    // A context of zero or below opens the file with no fragment.
    if (context > 0)
        url.setFragment(QString::number(context));
    return openWithHandler(url);
}

QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

} // namespace pellor::os
