// The module's logins on a PostgreSQL server: their passwords reach the server only
// as SCRAM-SHA-256 verifiers, which are what the server itself would store for the
// password (so the login works with it), and no statement the server logs holds
// the password.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "suite/ServerLogins.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace pellor;
using pellor::test::Backend;
using pellor::test::TestDatabase;

namespace {

struct Verifier {
    int iterations = 0;
    QByteArray salt;
    bool valid = false;
};

// "SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>"
Verifier parse(const QString &stored)
{
    static const QRegularExpression re(
        QStringLiteral("^SCRAM-SHA-256\\$(\\d+):([A-Za-z0-9+/=]+)\\$([A-Za-z0-9+/=]+):([A-Za-z0-9+/=]+)$"));
    const QRegularExpressionMatch m = re.match(stored);
    Verifier v;
    if (!m.hasMatch())
        return v;
    v.iterations = m.captured(1).toInt();
    v.salt = QByteArray::fromBase64(m.captured(2).toLatin1());
    v.valid = QByteArray::fromBase64(m.captured(3).toLatin1()).size() == 32
              && QByteArray::fromBase64(m.captured(4).toLatin1()).size() == 32;
    return v;
}

QString storedVerifier(db::Connection &c, const QString &role)
{
    return c.scalar(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = :r"), {{QStringLiteral("r"), role}})
        .toString();
}

} // namespace

class TstServerLogins : public QObject {
    Q_OBJECT
private slots:
    void verifierShape();
    void verifierAsTheServerComputesIt_data();
    void verifierAsTheServerComputesIt();
    void loginsGetVerifiersNeverThePassword();
};

void TstServerLogins::verifierShape()
{
    const QString a = suite::scramSha256Verifier(QStringLiteral("S3cret"));
    const QString b = suite::scramSha256Verifier(QStringLiteral("S3cret"));
    const Verifier va = parse(a);
    QVERIFY2(va.valid, qPrintable(a));
    QCOMPARE(va.iterations, 4096);
    QCOMPARE(va.salt.size(), 16);
    QVERIFY(!a.contains(QStringLiteral("S3cret")));
    // A fresh salt each time: equal passwords do not give equal verifiers.
    QVERIFY(parse(b).salt != va.salt);
    QVERIFY(a != b);
    QCOMPARE(suite::scramSha256Verifier(QStringLiteral("S3cret"), va.salt, 4096), a);
    QVERIFY_THROWS_EXCEPTION(db::DbError, suite::scramSha256Verifier(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

void TstServerLogins::verifierAsTheServerComputesIt_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << QStringLiteral("tkw&lumbrade");
    QTest::newRow("quotes and backslash") << QStringLiteral("it's a \\ secret; --");
    QTest::newRow("chinese") << QStringLiteral("管理员密码2026");
    QTest::newRow("fullwidth (normalized)") << QStringLiteral("ＡＢＣ１２３");
    QTest::newRow("zero-width space") << (QStringLiteral("a") + QChar(0x200B) + QStringLiteral("b"));
    QTest::newRow("other spaces and invisible marks")
        << (QStringLiteral("密") + QChar(0x00A0) + QStringLiteral("码") + QChar(0x3000) + QStringLiteral("x")
            + QChar(0x200B) + QStringLiteral("y") + QChar(0x00AD));
}

// The server hashes a cleartext password itself into a verifier with its own salt:
// ours, computed from that salt and count, must be the same string, or the login
// would be refused.
void TstServerLogins::verifierAsTheServerComputesIt()
{
    PELLOR_SKIP_UNLESS_AVAILABLE(Backend::PostgreSQL);
    QFETCH(QString, password);
    TestDatabase tdb(Backend::PostgreSQL, false);
    auto c = tdb.connect();
    const QString role = QStringLiteral("pellor_scram_probe_%1").arg(QCoreApplication::applicationPid());
    c->execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    c->execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    c->execute(QStringLiteral("SET password_encryption = 'scram-sha-256'"));
    c->scalar(QStringLiteral("SELECT set_config('pellor.probe', :p, false)"), {{QStringLiteral("p"), password}});
    c->execute(QStringLiteral("DO $$ BEGIN EXECUTE format('ALTER ROLE %1 PASSWORD %L', "
                              "current_setting('pellor.probe')); END $$")
                   .arg(role));
    const QString stored = storedVerifier(*c, role);
    c->execute(QStringLiteral("DROP ROLE %1").arg(role));
    const Verifier v = parse(stored);
    QVERIFY2(v.valid, qPrintable(stored));
    QCOMPARE(suite::scramSha256Verifier(password, v.salt, v.iterations), stored);
}

// The logins' rows hold our verifiers for the given passwords (not for others),
// and the server's statement log, on for the session, shows the statements but
// not the password.
void TstServerLogins::loginsGetVerifiersNeverThePassword()
{
    PELLOR_SKIP_UNLESS_AVAILABLE(Backend::PostgreSQL);
    TestDatabase tdb(Backend::PostgreSQL);
    auto trade = tdb.connect();
    auto master = tdb.connect(QStringLiteral("master"));
    master->execute(QStringLiteral("CREATE TABLE SYSKEYROOM (SAPASSWORD VARCHAR(200))"));
    // The test cluster logs to server.log beside its data folder; only what this
    // test adds to it counts.
    const QString data = trade->scalar(QStringLiteral("SELECT current_setting('data_directory')")).toString();
    QFile log(QDir(data).absoluteFilePath(QStringLiteral("../server.log")));
    const qint64 logStart = log.size();
    trade->execute(QStringLiteral("SET log_statement = 'all'"));
    const QString admin = QStringLiteral("Ledger7342Quartz");
    const QString bootstrap = QStringLiteral("Harbor5190Nimbus");
    suite::createServerLogins(*trade, *master, admin, bootstrap);

    for (const auto &[role, password] : {std::pair{QStringLiteral("sa"), admin},
                                         std::pair{QStringLiteral("corvanta"), bootstrap}}) {
        const QString stored = storedVerifier(*trade, role);
        const Verifier v = parse(stored);
        QVERIFY2(v.valid, qPrintable(role + QStringLiteral(": ") + stored));
        QCOMPARE(v.iterations, 4096);
        QCOMPARE(v.salt.size(), 16);
        QCOMPARE(suite::scramSha256Verifier(password, v.salt, v.iterations), stored);
        QVERIFY(suite::scramSha256Verifier(password + QLatin1Char('x'), v.salt, v.iterations) != stored);
    }

    if (!log.open(QIODevice::ReadOnly))
        QSKIP("the server's log file cannot be read here");
    log.seek(logStart);
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY2(text.contains(QStringLiteral("ALTER ROLE sa LOGIN PASSWORD 'SCRAM-SHA-256$4096:")),
             "the statement log does not show the logins' statements");
    QVERIFY(!text.contains(admin));
    QVERIFY(!text.contains(bootstrap));
}

QTEST_MAIN(TstServerLogins)
#include "tst_serverlogins.moc"
