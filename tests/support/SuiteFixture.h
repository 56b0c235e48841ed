#pragma once
// A temp database WITH the suite schema, on SQLite or PostgreSQL, plus helpers that
// insert the few rows a test needs.
//
//   void tst_x::deleteRefused_data() { SuiteFixture::addBackendColumn(); }
//   void tst_x::deleteRefused() {
//       PELLOR_SUITE_FIXTURE(f);                 // QFETCHes "backend"; QSKIPs the
//                                               // PostgreSQL row when PELLOR_TEST_PG is unset
//       int u = f.addUser("张三");
//       int p = f.addSheet("XJ-1", u, 3);        // a sheet with three lines
//       ...
//   }
//
// SQLite: a temp folder holding trade.db (and master.db after addMaster()).
// PostgreSQL: a fresh, uniquely named database on the PELLOR_TEST_PG server,
// dropped when the fixture goes. Both are removed with the fixture.
// The procedures are registered by the constructor.
#include "tests/support/TestDatabase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace pellor::db { class Connection; }

namespace pellor::test {

class SuiteFixture {
public:
    using Backend = pellor::test::Backend;

    explicit SuiteFixture(Backend backend = Backend::SQLite);
    ~SuiteFixture();
    SuiteFixture(const SuiteFixture &) = delete;
    SuiteFixture &operator=(const SuiteFixture &) = delete;

    // False when PostgreSQL was asked for and PELLOR_TEST_PG is unset (skipReason()
    // says so; the other helpers must not be used then); every other failure to set
    // up throws DbError.
    bool isAvailable() const { return m_available; }
    QString skipReason() const { return m_skipReason; }
    Backend backend() const { return m_backend; }

    // For data-driven tests: the column "backend" (pellor::test::Backend) with the rows
    // "sqlite" and "postgresql" (TestDatabase::addBackendColumn).
    static void addBackendColumn() { TestDatabase::addBackendColumn(); }

    // The window connection string of the "trade" database (what the host publishes
    // as line 4 of the shared map) and an open connection on it owned by the fixture.
    QString connectionString() const;
    pellor::db::Connection &connection();
    // A further, independent connection (a second workstation); owned by the fixture.
    pellor::db::Connection &openSecondConnection();
    // SQLite: the folder of trade.db; PostgreSQL: empty.
    QString folder() const;
    // The underlying throw-away databases (connection strings per catalog).
    TestDatabase &database();

    // Gives the "master" catalog beside the trade database its SYSKEYROOM table with
    // one row holding the given (already enciphered) administrator password.
    // Returns the master connection string.
    QString addMaster(const QString &encipheredPassword);

    // Publishes the connection string as line 4 of the shared map under the given
    // name, the way the host does (lines 0-3 are left empty). The map stays
    // published while the fixture lives.
    void publish(const QString &mapName = QStringLiteral("Unique & Common name"));

    // ---- rows ----
    // Any row: columns by name; returns the new identity key (0 for tables without one).
    // A key may be given explicitly; later rows still get fresh keys.
    qint64 insert(const QString &table, const QVariantMap &values);
    // First column of the first row (invalid when none).
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    int count(const QString &table, const QString &where = QString(),
              const QVariantMap &params = {});
    int execute(const QString &sql, const QVariantMap &params = {});

    int addSection(const QString &name);
    int addUser(const QString &name, bool isSuper = false, int section = 0,
                const QString &userGroup = QString());
    // UsersRights: module-level right on a document type.
    void grantUserRight(int user, int document, int right, bool flag = true);
    // DocumentAURights: right on one document.
    void grantDocumentRight(int user, int document, int documentId, int right, bool flag = true);
    // The owner's rights on a sheet (document 9): 1, 2, 4, 5, 14, 15 with Flag 1.
    void grantSheetRights(int user, int pellor);
    // Another workstation that takes a sheet number in the instant between a
    // creating procedure's check and its insert: a trigger puts a row with that
    // number in first, so the insert itself meets the unique index.
    void takeNumberAtInsert(const QString &quoteNo);
    // Alert row (replaces an existing one of the same code).
    void setAlert(int code, bool alert, const QString &name = QString(), int beforeDays = 0);

    int addSupplier(const QString &cabb, const QString &contacter = QString(),
                    const QString &payTerms = QString());
    void addSupplierContact(int nfirm, const QString &contacter, const QString &position = QString(),
                            const QString &tel = QString());
    int addCustomer(const QString &abbr);
    // A goods master row; `more` sets further columns (UnitCost, Picture, Unit, ...).
    int addGoods(const QString &goodsNo, int nfirm = 0, const QVariantMap &more = {});
    // A sheet (Pellor) with `lines` goods lines numbered 1..lines (GoodsNo "<quoteNo>-<n>").
    // `more` sets further header columns (Nfirm, Locked, Deleted, QuoteDate, ...).
    int addSheet(const QString &quoteNo, int owner, int lines = 0, const QVariantMap &more = {});
    // One goods line; returns its PLGoods. `more` sets further columns.
    QString addLine(int pellor, int indexNo, const QString &goodsNo, const QVariantMap &more = {});
    // FILELIST row for a document.
    int addFile(int document, int recId, const QString &fileName);
    // Export quotation and its goods lines (goods keys, numbered 1..n).
    int addEquote(const QString &quoteNo, int owner, int ffirm = 0, const QVariantMap &more = {});
    void addEquoteGoods(int equote, int indexNo, int goods, const QVariantMap &more = {});

    // A small JPEG (w x h, one colour) for picture columns.
    static QByteArray jpeg(int w = 16, int h = 12);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    Backend m_backend;
    bool m_available = false;
    QString m_skipReason;
};

} // namespace pellor::test

// In a test function with the "backend" column (see addBackendColumn): declares
// `name` as a SuiteFixture on that row's backend and QSKIPs when it is not available.
// Tests without the column simply write `SuiteFixture f;` (SQLite).
#define PELLOR_SUITE_FIXTURE(name)                                                        \
    QFETCH(::pellor::test::Backend, backend);                                             \
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);                                                \
    ::pellor::test::SuiteFixture name(backend);                                           \
    if (!name.isAvailable())                                                              \
        QSKIP(qPrintable(name.skipReason()))
