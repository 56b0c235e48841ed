/*
 * Carries out ChangeWatch's two ways of learning about commits made by other sessions. On
 * PostgreSQL it uses a cloned, separately named connection that is subscribed to the channel; on
 * SQLite a timer reads the data version. start and stop move a process-wide active counter in
 * pairs. The destructor calls stop, so a destroyed watch drops its listener connection and stops
 * its timer.
 */
#include "platform/db/ChangeWatch.h"

#include "platform/db/Connection.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace pellor::db {

namespace {
// Process-wide counters: one for the watches that are active, and a sequence that gives each
// listener connection a unique name.
QAtomicInt g_active;
QAtomicInt g_listeners;
QAtomicInt g_defaultIntervalMs(1000);
} // namespace

ChangeWatch::ChangeWatch(Connection *connection, const QString &channel, QObject *parent)
    : QObject(parent), m_connection(connection), m_channel(channel)
{
    // The default is read once, here. setDefaultInterval later affects only watches built after
    // it.
    m_timer.setInterval(g_defaultIntervalMs.loadRelaxed());
    connect(&m_timer, &QTimer::timeout, this, &ChangeWatch::poll);
}

ChangeWatch::~ChangeWatch()
{
    stop();
}

void ChangeWatch::setDefaultInterval(int milliseconds)
{
    // Clamped to at least 1 ms, so 0 or a negative value becomes 1.
    g_defaultIntervalMs.storeRelaxed(qMax(1, milliseconds));
}

void ChangeWatch::setInterval(int milliseconds)
{
    m_timer.setInterval(qMax(1, milliseconds));
}

int ChangeWatch::activeCount()
{
    return g_active.loadRelaxed();
}

void ChangeWatch::start()
{
    // Starting twice, or without an open connection, does nothing. A listen failure throws before
    // m_active and the counter change, so the watch stays stopped.
    if (m_active || !m_connection || !m_connection->isOpen())
        return;
    if (m_connection->provider() == Provider::PostgreSQL) {
        listen();
    } else {
        // The first reading is the baseline: only a later reading that differs emits
        // versionChanged.
        m_version = readVersion();
        m_timer.start();
    }
    m_active = true;
    g_active.ref();
}

void ChangeWatch::stop()
{
    if (!m_active)
        return;
    m_timer.stop();
    unlisten();
    m_active = false;
    g_active.deref();
}

void ChangeWatch::listen()
{
    // Example: on a connection named "main" the first listener is "main.listen.1" and the next is
    // "main.listen.2". fetchAndAdd returns the old value, hence the +1.
    m_listenerName = m_connection->database().connectionName() + QStringLiteral(".listen.")
                     + QString::number(g_listeners.fetchAndAddOrdered(1) + 1);
    bool listening = false;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_connection->database(), m_listenerName);
        if (db.open() && db.driver()->subscribeToNotification(m_channel)) {
            connect(db.driver(), &QSqlDriver::notification, this,
                    [this](const QString &name, QSqlDriver::NotificationSource, const QVariant &payload) {
                        if (name == m_channel)
                            emit notified(payload.toString());
                    });
            listening = true;
        } else {
            error = db.lastError().text();
            db.close();
        }
    }
    if (!listening) {
        QSqlDatabase::removeDatabase(m_listenerName);
        m_listenerName.clear();
        throw DbError(QStringLiteral("cannot listen for changes on \"%1\": %2").arg(m_channel, error));
    }
}

void ChangeWatch::unlisten()
{
    if (m_listenerName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_listenerName, false);
        if (db.isValid()) {
            // Breaks the notification connection made in listen before the connection closes, so
            // no later notice reaches this object.
            disconnect(db.driver(), nullptr, this, nullptr);
            if (db.isOpen())
                db.driver()->unsubscribeFromNotification(m_channel);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_listenerName);
    m_listenerName.clear();
}

// Read on a query of its own: the connection's error list stays as the window's
// statements left it.
qint64 ChangeWatch::readVersion()
{
    if (!m_connection->isOpen())
        return m_version;
    QSqlQuery q(m_connection->database());
    // A failed statement returns the last version, so poll sees no change rather than a false one.
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
        return m_version;
    return q.value(0).toLongLong();
}

void ChangeWatch::poll()
{
    // The timer runs only on SQLite, but poll is public, so it checks both the active flag and the
    // provider itself.
    if (!m_active || m_connection->provider() != Provider::SQLite)
        return;
    const qint64 version = readVersion();
    if (version == m_version)
        return;
    m_version = version;
    emit versionChanged();
}

} // namespace pellor::db
