/*
 * Carries notices of sheet saves and deletions in three forms: a compact JSON payload on the
 * "pellor_sheets" channel, a row of PellorNotice, and the texts of the bar. AnnounceSheetChange
 * writes the row, dropping rows more than a day older than the new one, and always sends the
 * payload. SheetWatch hears notices through a db::ChangeWatch in two ways: a payload from the
 * notified signal, or, on versionChanged, the rows whose NoticeID is above m_lastNotice. Both ways
 * end in take(), which drops notices whose origin is this connection's own sessionTag.
 */
#include "frame/SheetNotices.h"

#include "platform/db/ChangeWatch.h"
#include "platform/db/Connection.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pellor::frame {

namespace {

const QString kTable = QStringLiteral("PellorNotice");

// Only Deleted is written as "delete". kindOf reads any other text, including an empty or unknown
// one, as Saved, so both kinds survive the round trip.
QString kindName(SheetNotice::Kind kind)
{
    return kind == SheetNotice::Deleted ? QStringLiteral("delete") : QStringLiteral("save");
}

SheetNotice::Kind kindOf(const QString &name)
{
    return name == QLatin1String("delete") ? SheetNotice::Deleted : SheetNotice::Saved;
}

// A driver may return NoticeTime as a QDateTime or as text. Text with a space between date and
// time gets a 'T' in its place before ISO parsing. Text that cannot be parsed gives an invalid
// QDateTime.
QDateTime timeOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    QString text = v.toString().trimmed();
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// Minutes only; an invalid time gives an empty text.
QString timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

} // namespace

QString SheetNoticeChannel()
{
    return QStringLiteral("pellor_sheets");
}

QString SheetNotice::payload() const
{
    const QJsonObject o{{QStringLiteral("pellor"), pellor},
                        {QStringLiteral("kind"), kindName(kind)},
                        {QStringLiteral("user"), user},
                        {QStringLiteral("time"), time.toString(Qt::ISODate)},
                        {QStringLiteral("origin"), origin}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// notice is written only after the text parses as a JSON object with a positive "pellor";
// otherwise it is left untouched. A missing "kind" reads as Saved and a missing "time" as an
// invalid QDateTime.
bool SheetNotice::fromPayload(const QString &payload, SheetNotice *notice)
{
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    const int pellor = o.value(QStringLiteral("pellor")).toInt();
    // A missing or non-numeric "pellor" reads as 0, so a payload of another kind on the channel is
    // refused here.
    if (pellor <= 0)
        return false;
    notice->pellor = pellor;
    notice->kind = kindOf(o.value(QStringLiteral("kind")).toString());
    notice->user = o.value(QStringLiteral("user")).toString();
    notice->time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODate);
    notice->origin = o.value(QStringLiteral("origin")).toString();
    return true;
}

void AnnounceSheetChange(db::Connection &connection, int pellor, SheetNotice::Kind kind, const QString &user)
{
    SheetNotice n;
    n.pellor = pellor;
    n.kind = kind;
    // The 50-character cut applies to the row and to the payload alike.
    n.user = user.left(50);
    n.time = QDateTime::currentDateTime();
    // Milliseconds are dropped, so the row's time and the payload's Qt::ISODate text (which has
    // none) name the same second.
    n.time.setTime(QTime(n.time.time().hour(), n.time.time().minute(), n.time.time().second()));
    n.origin = connection.sessionTag();
    // A database without the table gets no row and no pruning, but still gets the channel notice
    // below.
    if (connection.tableExists(kTable)) {
        // Pruning runs before the insert and is measured from the new notice's own time, so the
        // new row is never removed.
        connection.execute(QStringLiteral("DELETE FROM PellorNotice WHERE NoticeTime < :Before"),
                           {{QStringLiteral("Before"), n.time.addDays(-1)}});
        connection.execute(QStringLiteral("INSERT INTO PellorNotice (Pellor, Kind, UserName, NoticeTime, Origin) "
                                          "VALUES (:Pellor, :Kind, :UserName, :NoticeTime, :Origin)"),
                           {{QStringLiteral("Pellor"), n.pellor},
                            {QStringLiteral("Kind"), kindName(n.kind)},
                            {QStringLiteral("UserName"), n.user},
                            {QStringLiteral("NoticeTime"), n.time},
                            {QStringLiteral("Origin"), n.origin}});
    }
    connection.notify(SheetNoticeChannel(), n.payload());
}

QString SheetNoticeText(const SheetNotice &notice)
{
    return QStringLiteral("此询价单已被 %1 于 %2 %3")
        .arg(notice.user, timeText(notice.time),
             notice.kind == SheetNotice::Deleted ? QStringLiteral("删除") : QStringLiteral("修改"));
}

QString ListNoticeText(const SheetNotice &notice, const QString &quoteNo)
{
    return QStringLiteral("询价单 %1 已被 %2 于 %3 %4")
        .arg(quoteNo.trimmed(), notice.user, timeText(notice.time),
             notice.kind == SheetNotice::Deleted ? QStringLiteral("删除") : QStringLiteral("修改"));
}

// ---------------------------------------------------------------- watch

SheetWatch::SheetWatch(db::Connection *connection, QObject *parent)
    : QObject(parent), m_connection(connection), m_watch(new db::ChangeWatch(connection, SheetNoticeChannel(), this))
{
    // A payload that fromPayload refuses is ignored.
    connect(m_watch, &db::ChangeWatch::notified, this, [this](const QString &payload) {
        SheetNotice n;
        if (SheetNotice::fromPayload(payload, &n))
            take(n);
    });
    connect(m_watch, &db::ChangeWatch::versionChanged, this, &SheetWatch::readNewNotices);
}

SheetWatch::~SheetWatch() = default;

void SheetWatch::start()
{
    // Does nothing when already listening or when the connection is closed; nothing is thrown in
    // either case.
    if (m_watch->isActive() || !m_connection->isOpen())
        return;
    // On SQLite, m_lastNotice is set to the highest existing NoticeID, so only later rows are
    // reported. An empty table gives NULL, which reads as 0. On other providers m_lastNotice keeps
    // its value.
    try {
        // What was announced before the window looked is no news to it.
        if (m_connection->provider() == db::Provider::SQLite && m_connection->tableExists(kTable))
            m_lastNotice = m_connection->scalar(QStringLiteral("SELECT MAX(NoticeID) FROM PellorNotice")).toLongLong();
        m_watch->start();
    } catch (const db::DbError &e) {
        qWarning("%s", qPrintable(QStringLiteral("no live notice of other workstations' saves: ") + e.message()));
    }
}

void SheetWatch::stop()
{
    m_watch->stop();
}

bool SheetWatch::isActive() const
{
    return m_watch->isActive();
}

void SheetWatch::checkNow()
{
    m_watch->poll();
}

void SheetWatch::readNewNotices()
{
    if (!m_connection->isOpen() || !m_connection->tableExists(kTable))
        return;
    QVector<QVariantList> rows;
    try {
        rows = m_connection->selectRows(
            QStringLiteral("SELECT NoticeID, Pellor, Kind, UserName, NoticeTime, Origin FROM PellorNotice "
                           "WHERE NoticeID > :Last ORDER BY NoticeID"),
            {{QStringLiteral("Last"), m_lastNotice}});
    } catch (const db::DbError &) {
        return;   // read again at the next change
    }
    for (const QVariantList &r : rows) {
        // Rows come in ID order and qMax never moves the mark back. Example: rows 7 and 8 leave
        // m_lastNotice at 8, and the next read asks for NoticeID > 8.
        m_lastNotice = qMax(m_lastNotice, r.at(0).toLongLong());
        SheetNotice n;
        n.pellor = r.at(1).toInt();
        n.kind = kindOf(r.at(2).toString());
        n.user = r.at(3).toString();
        n.time = timeOf(r.at(4));
        n.origin = r.at(5).toString();
        take(n);
    }
}

void SheetWatch::take(const SheetNotice &notice)
{
    // The connection's own announcements come back by both routes; they are dropped here.
    if (notice.origin == m_connection->sessionTag())
        return;
    emit sheetChanged(notice);
}

} // namespace pellor::frame
