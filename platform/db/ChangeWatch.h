#pragma once
// ChangeWatch: tells a window what other sessions committed to its database, so
// that it can offer to read its rows again instead of letting the user find out
// at save time.
//
//  - PostgreSQL: listens on a channel (LISTEN through Qt SQL's notification
//    support) and hands on the payload of every notice sent there
//    (Connection::notify). It listens on a connection of its own, opened from the
//    window's: a notice that arrived while the window's connection ran a statement
//    would otherwise wait in the client library until the next one came.
//  - SQLite: nothing carries a notice, so it reads the database's data version
//    (PRAGMA data_version) on the window's own connection on a timer. The version
//    moves only when another connection committed, never for the window's own
//    writes; the caller then finds out what changed from its own records.
//
// Nothing is subscribed, opened or polled before start() nor after stop() or
// destruction: a window starts its watch while it is open and nothing runs when
// none is.
#include <QObject>
#include <QString>
#include <QTimer>

namespace pellor::db {

class Connection;

class ChangeWatch : public QObject {
    Q_OBJECT
public:
    // connection must be open at start() and outlive the watch.
    ChangeWatch(Connection *connection, const QString &channel, QObject *parent = nullptr);
    ~ChangeWatch() override;

    // A failure to listen (the server refuses a second connection) is thrown as
    // DbError and leaves the watch stopped.
    void start();
    void stop();
    bool isActive() const { return m_active; }
    QString channel() const { return m_channel; }

    // SQLite: how often the data version is read (ms). New watches take the
    // default, 1000 ms unless set otherwise.
    void setInterval(int milliseconds);
    static void setDefaultInterval(int milliseconds);
    // SQLite: reads the data version now (what the timer does); versionChanged
    // when it moved since the last reading. Nothing on PostgreSQL.
    void poll();

    // Watches started and not yet stopped in this process.
    static int activeCount();

signals:
    // PostgreSQL: a notice on the channel, from any session (the window's own
    // ones included: the caller tells them apart by what it put in the payload).
    void notified(const QString &payload);
    // SQLite: another connection committed since the last reading.
    void versionChanged();

private:
    void listen();
    void unlisten();
    qint64 readVersion();

    Connection *m_connection;
    QString m_channel;
    QString m_listenerName;   // the listening connection (PostgreSQL), empty when none
    QTimer m_timer;
    qint64 m_version = -1;
    bool m_active = false;
};

} // namespace pellor::db
