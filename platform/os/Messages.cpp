#include "platform/os/Messages.h"

#include <QApplication>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace pellor::os {

namespace {
QMutex g_mutex;
QHash<QString, int> g_types;     // key: the name in lower case (names match without regard to case)
QPointer<QObject> g_hostMainWindow;
const char *const kSharedTable = "pellor.registeredMessages";
}

QEvent::Type registerMessage(const QString &name)
{
    QMutexLocker lock(&g_mutex);
    const QString key = name.toLower();
    // The host program and a loaded module each carry their own copy of this
    // layer; the table also lives on the application object they share, so both
    // copies get the same type for a name, as with one system-wide registry.
    QCoreApplication *app = QCoreApplication::instance();
    QVariantHash shared = app ? app->property(kSharedTable).toHash() : QVariantHash();
    auto sharedType = shared.constFind(key);
    if (sharedType != shared.constEnd()) {
        g_types.insert(key, sharedType->toInt());
        return QEvent::Type(sharedType->toInt());
    }
    auto it = g_types.constFind(key);
    int type = it != g_types.constEnd() ? *it : QEvent::registerEventType();
    if (type < 0)
        return QEvent::None;   // the process ran out of event types
    g_types.insert(key, type);
    if (app) {
        shared.insert(key, type);
        app->setProperty(kSharedTable, shared);
    }
    return QEvent::Type(type);
}

void setHostMainWindow(QObject *window)
{
    QMutexLocker lock(&g_mutex);
    g_hostMainWindow = window;
}

QObject *hostMainWindow()
{
    QMutexLocker lock(&g_mutex);
    return g_hostMainWindow.data();
}

void postToHost(const QString &name, qintptr wParam, qintptr lParam)
{
    QObject *host = hostMainWindow();
    const QEvent::Type type = registerMessage(name);
    if (!host || type == QEvent::None)
        return;
    QCoreApplication::postEvent(host, new RegisteredMessageEvent(type, name, wParam, lParam));
}

void broadcast(const QString &name, qintptr wParam, qintptr lParam)
{
    const QEvent::Type type = registerMessage(name);
    if (type == QEvent::None || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // A receiver may close windows while it handles the message.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows) {
        if (!w)
            continue;
        RegisteredMessageEvent event(type, name, wParam, lParam);
        QCoreApplication::sendEvent(w, &event);
    }
}

} // namespace pellor::os
