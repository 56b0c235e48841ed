/*
 * Builds a test database for one backend and fills it with rows for the suite's tests. The
 * constructor creates the database and schema when the backend is available and otherwise records
 * a skip reason; every accessor that needs the database goes through connection(), which throws
 * DbError when there is none. Row helpers build on insert(), which writes a map of column values
 * and returns the identity key, and the add and grant helpers layer defaults and replace-on-grant
 * rules over it. publish() writes the connection string into a named shared map for other
 * processes to read.
 */
#include "tests/support/SuiteFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/os/SharedMemory.h"
#include "suite/Procedures.h"
#include "suite/Schema.h"
#include "suite/SqlRunner.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <vector>

namespace pellor::test {

namespace sd = pellor::suite::detail;

// Owns the database and every connection on it; tdb stays null when the backend was unavailable,
// and the shared map and its mutex exist only after the first publish().
struct SuiteFixture::Impl {
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<db::Connection> conn;
    std::vector<std::unique_ptr<db::Connection>> others;
    std::unique_ptr<os::SharedMemory> map;
    std::unique_ptr<os::NamedMutex> mapMutex;
};

SuiteFixture::SuiteFixture(Backend backend)
    : d(std::make_unique<Impl>()), m_backend(backend)
{
    // Procedures are registered even when the backend is unavailable, before the early return.
    suite::registerProcedures();
    if (!TestDatabase::available(backend)) {
        m_skipReason = TestDatabase::skipReason(backend);
        return;
    }
    d->tdb = std::make_unique<TestDatabase>(backend, true);
    d->conn = d->tdb->connect();
    suite::createSchema(*d->conn);
    m_available = true;
}

SuiteFixture::~SuiteFixture()
{
    // Connections go before the databases they are on.
    d->others.clear();
    // The main connection goes after the extra ones and before the database; the map and mutex are
    // released afterwards when Impl is destroyed.
    d->conn.reset();
    d->tdb.reset();
}

QString SuiteFixture::connectionString() const
{
    return d->tdb ? d->tdb->connectionString() : QString();
}

db::Connection &SuiteFixture::connection()
{
    if (!d->conn)
        throw db::DbError(QStringLiteral("SuiteFixture: backend not available: ") + m_skipReason);
    return *d->conn;
}

db::Connection &SuiteFixture::openSecondConnection()
{
    // Called only for its check: it throws DbError when the backend is unavailable, before tdb is
    // dereferenced.
    connection();
    d->others.push_back(d->tdb->connect());
    // The returned reference stays valid until the fixture is destroyed, since the vector holds
    // owning pointers and moving them on growth leaves the connections in place.
    return *d->others.back();
}

QString SuiteFixture::folder() const
{
    return d->tdb ? d->tdb->folder() : QString();
}

TestDatabase &SuiteFixture::database()
{
    connection();
    return *d->tdb;
}

QString SuiteFixture::addMaster(const QString &encipheredPassword)
{
    connection();
    // The master connection is closed when this function returns; only its connection string goes
    // back to the caller.
    auto master = d->tdb->connect(QStringLiteral("master"));
    suite::createMasterSchema(*master);
    sd::execute(*master, QStringLiteral("INSERT INTO SYSKEYROOM (SAPASSWORD) VALUES (:p)"),
                {{QStringLiteral("p"), encipheredPassword}});
    return d->tdb->masterConnectionString();
}

void SuiteFixture::publish(const QString &mapName)
{
    // The published text is five CRLF-separated lines, the first four empty and the connection
    // string last.
    const QString text = QStringList{QString(), QString(), QString(), QString(), connectionString()}
                             .join(QStringLiteral("\r\n"));
    const QByteArray bytes = text.toUtf8();
    const std::size_t size = 4096;
    // The copy includes the terminating NUL, so at most 4095 bytes of text fit: 4095 passes, 4096
    // throws.
    if (std::size_t(bytes.size()) + 1 > size)
        throw db::DbError(QStringLiteral("SuiteFixture: connection string too long for the map"));
    // The map and mutex are created on the first call only; a later call writes into the same map
    // whatever name it is given.
    if (!d->map) {
        d->map = std::make_unique<os::SharedMemory>();
        if (!d->map->createOrOpen(mapName, size))
            throw db::DbError(QStringLiteral("SuiteFixture: shared map: ") + d->map->errorString());
        d->mapMutex = std::make_unique<os::NamedMutex>();
        if (!d->mapMutex->createOrOpen(mapName + QStringLiteral(".Mtx")))
            throw db::DbError(QStringLiteral("SuiteFixture: map mutex: ") + d->mapMutex->errorString());
    }
    d->mapMutex->lock();
    std::memcpy(d->map->data(), bytes.constData(), std::size_t(bytes.size()) + 1);
    // Both the copy and the generation bump happen while the named mutex is held.
    d->map->bumpGeneration();
    d->mapMutex->unlock();
}

// ---- rows ----

qint64 SuiteFixture::insert(const QString &table, const QVariantMap &values)
{
    QStringList cols, marks;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Each column is bound by a named marker equal to its key, e.g. {Name: "A"} on Sections
        // gives INSERT INTO Sections (Name) VALUES (:Name).
        cols << it.key();
        marks << QLatin1Char(':') + it.key();
    }
    // The identity column is looked up by lower-cased table name; a table with none gets no
    // RETURNING clause.
    const QString key = suite::identityColumns(connection().provider()).value(table.toLower());
    const bool identity = !key.isEmpty();
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (identity)
        sql += QStringLiteral(" RETURNING ") + key;
    sd::Query q(connection(), sql);
    q.bind(values).exec();
    // The id comes only from RETURNING, so it is 0 whenever the table has no identity column or
    // the statement returned no row.
    const qint64 id = identity && q.next() ? q.value(0).toLongLong() : 0;
    // A key given by the test: later rows must not collide with it.
    if (identity && std::any_of(values.keyBegin(), values.keyEnd(),
                                [&](const QString &k) { return k.compare(key, Qt::CaseInsensitive) == 0; }))
        suite::syncIdentityKeys(connection());
    return id;
}

QVariant SuiteFixture::scalar(const QString &sql, const QVariantMap &params)
{
    return sd::scalar(connection(), sql, params);
}

int SuiteFixture::count(const QString &table, const QString &where, const QVariantMap &params)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    // The where text is appended as given, with params bound by name; an empty where counts every
    // row.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return scalar(sql, params).toInt();
}

int SuiteFixture::execute(const QString &sql, const QVariantMap &params)
{
    return sd::execute(connection(), sql, params);
}

int SuiteFixture::addSection(const QString &name)
{
    return int(insert(QStringLiteral("Sections"), {{QStringLiteral("Name"), name}}));
}

int SuiteFixture::addUser(const QString &name, bool isSuper, int section, const QString &userGroup)
{
    QVariantMap v{{QStringLiteral("UserName"), name}, {QStringLiteral("IsSuper"), isSuper}};
    // Section and group are written only when given (section above zero, group not empty), leaving
    // the table's defaults otherwise.
    if (section > 0)
        v[QStringLiteral("Sections")] = section;
    if (!userGroup.isEmpty())
        v[QStringLiteral("UserGroup")] = userGroup;
    return int(insert(QStringLiteral("Users"), v));
}

void SuiteFixture::grantUserRight(int user, int document, int right, bool flag)
{
    // Deleting the same user, document and right first makes a repeated grant replace the flag
    // instead of adding a second row.
    execute(QStringLiteral("DELETE FROM UsersRights WHERE Users = :u AND Document = :d AND Rights = :r"),
            {{QStringLiteral("u"), user}, {QStringLiteral("d"), document}, {QStringLiteral("r"), right}});
    insert(QStringLiteral("UsersRights"), {{QStringLiteral("Users"), user},
                                           {QStringLiteral("Document"), document},
                                           {QStringLiteral("Rights"), right},
                                           {QStringLiteral("Flag"), flag}});
}

void SuiteFixture::grantDocumentRight(int user, int document, int documentId, int right, bool flag)
{
    execute(QStringLiteral("DELETE FROM DocumentAURights WHERE Users = :u AND Document = :d"
                           " AND DocumentID = :id AND Rights = :r"),
            {{QStringLiteral("u"), user}, {QStringLiteral("d"), document},
             {QStringLiteral("id"), documentId}, {QStringLiteral("r"), right}});
    insert(QStringLiteral("DocumentAURights"), {{QStringLiteral("Document"), document},
                                                {QStringLiteral("DocumentID"), documentId},
                                                {QStringLiteral("Users"), user},
                                                {QStringLiteral("Rights"), right},
                                                {QStringLiteral("Flag"), flag}});
}

void SuiteFixture::grantSheetRights(int user, int pellor)
{
    // Grants the six listed rights on the sheet, each through grantDocumentRight, so calling it
    // again does not duplicate rows.
    for (int right : {1, 2, 4, 5, 14, 15})
        grantDocumentRight(user, suite::DocPellor, pellor, right, true);
}

void SuiteFixture::takeNumberAtInsert(const QString &quoteNo)
{
    db::Connection &c = connection();
    QString literal = quoteNo;
    // The number is embedded as a quoted SQL literal, so single quotes are doubled: O'K becomes
    // 'O''K'.
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    literal = QLatin1Char('\'') + literal + QLatin1Char('\'');
    if (m_backend == Backend::SQLite) {
        // Before the row with this number is inserted, the trigger inserts another row with the
        // same QuoteNo, so one already exists when the code's own row is written; SQLite does not
        // re-fire a trigger from its own insert unless recursive triggers are enabled.
        suite::detail::runDdl(c, QStringLiteral("CREATE TRIGGER trOtherStation BEFORE INSERT ON Pellor"
                                                " WHEN NEW.QuoteNo = %1"
                                                " BEGIN INSERT INTO Pellor (QuoteNo) VALUES (NEW.QuoteNo); END")
                                     .arg(literal));
    } else {
        // pg_trigger_depth() = 1 limits the extra insert to the outer statement, so the trigger's
        // own insert into Pellor does not repeat it.
        suite::detail::runDdl(c, QStringLiteral("CREATE FUNCTION other_station() RETURNS trigger LANGUAGE plpgsql AS $$"
                                                " BEGIN IF pg_trigger_depth() = 1 THEN"
                                                " INSERT INTO Pellor (QuoteNo) VALUES (NEW.QuoteNo); END IF;"
                                                " RETURN NEW; END $$"));
        suite::detail::runDdl(c, QStringLiteral("CREATE TRIGGER trOtherStation BEFORE INSERT ON Pellor FOR EACH ROW"
                                                " WHEN (NEW.QuoteNo = %1) EXECUTE FUNCTION other_station()")
                                     .arg(literal));
    }
}

void SuiteFixture::setAlert(int code, bool alert, const QString &name, int beforeDays)
{
    // Deleting by code first leaves at most one Alert row per code after each call.
    execute(QStringLiteral("DELETE FROM Alert WHERE Code = :c"), {{QStringLiteral("c"), code}});
    insert(QStringLiteral("Alert"), {{QStringLiteral("Code"), code},
                                     {QStringLiteral("Alert"), alert},
                                     {QStringLiteral("Name"), name},
                                     {QStringLiteral("BeforeDays"), beforeDays}});
}

int SuiteFixture::addSupplier(const QString &cabb, const QString &contacter, const QString &payTerms)
{
    // The one cabb text fills the short name, code and full name alike.
    return int(insert(QStringLiteral("Nfirm"), {{QStringLiteral("Cabb"), cabb},
                                                {QStringLiteral("Code"), cabb},
                                                {QStringLiteral("Name"), cabb},
                                                {QStringLiteral("Contacter"), contacter},
                                                {QStringLiteral("PayTerms"), payTerms}}));
}

void SuiteFixture::addSupplierContact(int nfirm, const QString &contacter, const QString &position,
                                      const QString &tel)
{
    insert(QStringLiteral("NFirmMan"), {{QStringLiteral("NFirm"), nfirm},
                                        {QStringLiteral("Contacter"), contacter},
                                        {QStringLiteral("Position"), position},
                                        {QStringLiteral("Tel"), tel}});
}

int SuiteFixture::addCustomer(const QString &abbr)
{
    return int(insert(QStringLiteral("Ffirm"), {{QStringLiteral("Abbr"), abbr}, {QStringLiteral("Name"), abbr}}));
}

int SuiteFixture::addGoods(const QString &goodsNo, int nfirm, const QVariantMap &more)
{
    QVariantMap v{{QStringLiteral("GoodsNo"), goodsNo},
                  {QStringLiteral("GoodsCName"), QStringLiteral("产品 ") + goodsNo},
                  {QStringLiteral("GoodsEName"), QStringLiteral("Goods ") + goodsNo}};
    if (nfirm > 0)
        v[QStringLiteral("Nfirm")] = nfirm;
    for (auto it = more.begin(); it != more.end(); ++it)
        v[it.key()] = it.value();
    return int(insert(QStringLiteral("Goods"), v));
}

int SuiteFixture::addSheet(const QString &quoteNo, int owner, int lines, const QVariantMap &more)
{
    const QDateTime now = QDateTime::currentDateTime();
    // QuoteDate is today at midnight and CurrentTime the exact moment; keys in more override these
    // defaults or add columns.
    QVariantMap v{{QStringLiteral("QuoteNo"), quoteNo},
                  {QStringLiteral("QuoteDate"), QDateTime(now.date(), QTime(0, 0))},
                  {QStringLiteral("Users"), owner},
                  {QStringLiteral("CurrentTime"), now},
                  {QStringLiteral("Terms"), QStringLiteral("FOB 宁波")},
                  {QStringLiteral("Locked"), false},
                  {QStringLiteral("Deleted"), false},
                  {QStringLiteral("Replied"), false}};
    for (auto it = more.begin(); it != more.end(); ++it)
        v[it.key()] = it.value();
    const int id = int(insert(QStringLiteral("Pellor"), v));
    // Lines are numbered from 1 and get goods numbers from the sheet number, e.g. "P1" with 2
    // lines gives "P1-1" and "P1-2"; zero or fewer lines add none.
    for (int i = 1; i <= lines; ++i)
        addLine(id, i, QStringLiteral("%1-%2").arg(quoteNo).arg(i));
    return id;
}

QString SuiteFixture::addLine(int pellor, int indexNo, const QString &goodsNo, const QVariantMap &more)
{
    // The line key is a fresh upper-case braced UUID; the returned key is read after merging more,
    // so a PLGoods given there is what comes back.
    const QString key = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    QVariantMap v{{QStringLiteral("PLGoods"), key},
                  {QStringLiteral("Pellor"), pellor},
                  {QStringLiteral("IndexNo"), indexNo},
                  {QStringLiteral("GoodsNo"), goodsNo},
                  {QStringLiteral("Sampled"), false}};
    for (auto it = more.begin(); it != more.end(); ++it)
        v[it.key()] = it.value();
    insert(QStringLiteral("PellorGoods"), v);
    return v.value(QStringLiteral("PLGoods")).toString();
}

int SuiteFixture::addFile(int document, int recId, const QString &fileName)
{
    return int(insert(QStringLiteral("FILELIST"), {{QStringLiteral("Document"), document},
                                                   {QStringLiteral("Rec_id"), recId},
                                                   {QStringLiteral("FileName"), fileName}}));
}

int SuiteFixture::addEquote(const QString &quoteNo, int owner, int ffirm, const QVariantMap &more)
{
    QVariantMap v{{QStringLiteral("QuoteNo"), quoteNo},
                  {QStringLiteral("QuoteDate"), QDateTime(QDate::currentDate(), QTime(0, 0))},
                  {QStringLiteral("Users"), owner},
                  {QStringLiteral("Deleted"), false}};
    if (ffirm > 0)
        v[QStringLiteral("FFirm")] = ffirm;
    for (auto it = more.begin(); it != more.end(); ++it)
        v[it.key()] = it.value();
    return int(insert(QStringLiteral("EQuote"), v));
}

void SuiteFixture::addEquoteGoods(int equote, int indexNo, int goods, const QVariantMap &more)
{
    // The line repeats the goods' numbers and names, as the quotation module does.
    QVariantMap v{{QStringLiteral("EQuote"), equote}, {QStringLiteral("IndexNo"), indexNo}};
    if (goods > 0) {
        v[QStringLiteral("Goods")] = goods;
        sd::Query g(connection(), QStringLiteral("SELECT GoodsNo, FGoodsNo, GoodsCName, GoodsEName"
                                                 " FROM Goods WHERE Goods = :g"));
        g.bind(QStringLiteral("g"), goods).exec();
        // When no goods row matches, only the Goods id is written and the copied numbers and names
        // are left out.
        if (g.next()) {
            v[QStringLiteral("GoodsNo")] = g.value(0);
            v[QStringLiteral("FGoodsNo")] = g.value(1);
            v[QStringLiteral("GoodsCName")] = g.value(2);
            v[QStringLiteral("GoodsEName")] = g.value(3);
        }
    }
    // Values in more are merged last, so they override the copied goods fields.
    for (auto it = more.begin(); it != more.end(); ++it)
        v[it.key()] = it.value();
    insert(QStringLiteral("EquoteGoods"), v);
}

QByteArray SuiteFixture::jpeg(int w, int h)
{
    // Produces a w by h image filled with one colour and encoded as JPEG in memory.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 80, 40));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.write(img);
    return bytes;
}

} // namespace pellor::test
