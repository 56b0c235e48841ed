#pragma once
// Live notice of other workstations' saves and deletions of sheets.
//
// The workstation that saves or deletes a sheet announces it inside its own
// transaction, after everything else of it was written: a row in PellorNotice
// (sheet, what happened, user, time, and the tag of the connection that wrote
// it) and, on a server, the same as a notice on the channel "pellor_sheets". A
// rolled-back save therefore announces nothing, and a committed one is heard at
// once on the server and on the next reading of the data version on SQLite.
//
// The saving workstation writes the notice rather than a trigger of the schema:
// only the workstation knows the user who saved or deleted (a deletion runs
// under the administrator login, and its row is gone), and which of its
// connections did it, so that a window never tells its user of his own save.
#include <QDateTime>
#include <QObject>
#include <QString>

namespace pellor::db {
class ChangeWatch;
class Connection;
} // namespace pellor::db

namespace pellor::frame {

struct SheetNotice {
    enum Kind { Saved, Deleted };
    int pellor = 0;
    Kind kind = Saved;
    QString user;
    QDateTime time;
    QString origin;   // the sessionTag of the connection that wrote it

    // The payload on the channel, and back (false for a payload of another kind).
    QString payload() const;
    static bool fromPayload(const QString &payload, SheetNotice *notice);
};

// The channel of the notices on a server.
QString SheetNoticeChannel();

// Announces that user saved or deleted the sheet, inside the transaction of
// connection that wrote it (at once when none is open). A database without
// PellorNotice (made before it existed) still gets the server's notice.
void AnnounceSheetChange(db::Connection &connection, int pellor, SheetNotice::Kind kind, const QString &user);

// The bar's texts: "此询价单已被 <user> 于 <time> 修改" (or "删除"), and for a row
// of the list "询价单 <number> 已被 <user> 于 <time> 修改".
QString SheetNoticeText(const SheetNotice &notice);
QString ListNoticeText(const SheetNotice &notice, const QString &quoteNo);

// Tells a window of the sheets other sessions saved or deleted; its own
// connection's announcements are left out. Watches only between start() and
// stop() (see db::ChangeWatch).
class SheetWatch : public QObject {
    Q_OBJECT
public:
    // connection must be open at start() and outlive the watch.
    explicit SheetWatch(db::Connection *connection, QObject *parent = nullptr);
    ~SheetWatch() override;

    // A window without live notice still works: a failure to listen is logged
    // and leaves the watch off.
    void start();
    void stop();
    bool isActive() const;
    // SQLite: reads the data version now instead of at the next tick.
    void checkNow();
    db::ChangeWatch *changeWatch() const { return m_watch; }

signals:
    void sheetChanged(const pellor::frame::SheetNotice &notice);

private:
    void readNewNotices();
    void take(const SheetNotice &notice);

    db::Connection *m_connection;
    db::ChangeWatch *m_watch;
    qint64 m_lastNotice = 0;
};

} // namespace pellor::frame
