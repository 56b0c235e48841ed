// The test fixture's own promises that other folders' tests lean on: the published
// connection string reaches a window's shared map, and the helpers' rows are what
// the windows read.
#include "frame/Connections.h"
#include "frame/TFileMap.h"
#include "platform/db/Connection.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QStandardPaths>
#include <QWidget>
#include <QtTest>

using namespace pellor;
using pellor::test::Backend;
using pellor::test::SuiteFixture;

class TstFixture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void publishedStringOpensTheWindowConnection_data() { SuiteFixture::addBackendColumn(); }
    void publishedStringOpensTheWindowConnection();
    void explicitKeysDoNotCollide_data() { SuiteFixture::addBackendColumn(); }
    void explicitKeysDoNotCollide();

private:
    std::unique_ptr<test::TestEnv> m_env;
};

void TstFixture::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // A session key of our own: the map below is seen by this test alone.
    m_env = std::make_unique<test::TestEnv>();
}

void TstFixture::publishedStringOpensTheWindowConnection()
{
    PELLOR_SUITE_FIXTURE(f);
    const int user = f.addUser(QStringLiteral("张伟"));
    const int sheet = f.addSheet(QStringLiteral("XJ-1"), user, 2);
    f.publish();

    QWidget window;
    frame::TFileMap map(&window);
    QCOMPARE(map.MapStrings().size(), 5);
    QCOMPARE(frame::windowConnectionString(map), f.connectionString());
    db::Connection c;
    frame::openWindowConnection(c, map);
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PellorGoods WHERE Pellor = :p"),
                      {{QStringLiteral("p"), sheet}}).toInt(), 2);
}

void TstFixture::explicitKeysDoNotCollide()
{
    // Tests sometimes choose keys themselves; the rows they add afterwards must
    // still get fresh ones (PostgreSQL's identity counter knows nothing of them).
    PELLOR_SUITE_FIXTURE(f);
    QCOMPARE(f.insert(QStringLiteral("Unit"), {{QStringLiteral("Unit"), 5}, {QStringLiteral("CName"), QStringLiteral("个")}}), 5);
    QCOMPARE(f.insert(QStringLiteral("Unit"), {{QStringLiteral("CName"), QStringLiteral("套")}}), 6);
}

QTEST_MAIN(TstFixture)
#include "tst_fixture.moc"
