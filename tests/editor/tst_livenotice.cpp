// Live notice of other workstations' saves. Two editors on one database, each
// with its own connection, stand for two workstations: when one saves or
// deletes the sheet the other shows, the other's bar names the user and the
// time, and "刷新" reads the sheet again (asking first when it holds unsaved
// changes); a workstation never hears of its own save. The list window offers
// the same for its rows. Nothing listens or polls while no window is open.
//
// One process holds both workstations, and the current user is process-wide:
// each workstation makes its user current before it acts.
#include "editor/PellorGoodsLines.h"
#include "editor/TfrPellor_Main.h"
#include "frame/Exports.h"
#include "frame/NoticeBar.h"
#include "frame/SheetNotices.h"
#include "frame/TfrPellorList.h"
#include "platform/db/ChangeWatch.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DataSet.h"
#include "suite/ServerLogins.h"
#include "tests/support/EditorWorld.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using pellor::TfrPellor_Main;
using pellor::TfrPellorList;
using pellor::db::ChangeWatch;
using pellor::test::Backend;
using pellor::test::SuiteFixture;
namespace ui = pellor::ui;
namespace frame = pellor::frame;
namespace db = pellor::db;

namespace {

// The owner (张三) and a colleague (李四) who may change her sheets, each at a
// workstation of their own with the sheet open.
struct TwoStations : pellor::test::EditorWorld {
    explicit TwoStations(SuiteFixture &fixture) : EditorWorld(fixture)
    {
        colleague = f.addUser(QStringLiteral("李四"));
        f.grantUserRight(colleague, 9, 2);
        supplier = f.addSupplier(QStringLiteral("宁波永达"));
        sheet = addSheet(QStringLiteral("XJ-LIVE"));
    }
    int addSheet(const QString &no)
    {
        const int p = ownSheet(no, 2, {{QStringLiteral("Nfirm"), supplier}, {QStringLiteral("Terms"), QStringLiteral("出厂价")}});
        f.grantSheetRights(colleague, p);
        return p;
    }
    std::unique_ptr<TfrPellor_Main> station(int user, int pellor)
    {
        auto e = std::make_unique<TfrPellor_Main>();
        e->SetUser(user);
        e->LoadQuotation(pellor);
        return e;
    }
    int colleague = 0;
    int supplier = 0;
    int sheet = 0;
};

bool saveSummary(TfrPellor_Main &e, int user, const QString &summary)
{
    e.SetUser(user);
    e.actModifyExecute();
    e.Query1->setValue(QStringLiteral("Summary"), summary);
    return e.actSaveExecute();
}

QString summaryOf(const TfrPellor_Main &e)
{
    return e.Query1->value(QStringLiteral("Summary")).toString();
}

bool barShown(const frame::NoticeBar *bar)
{
    return !bar->isHidden();
}

// The bar names the user and a time of today, to the minute, close to now.
void checkNotice(const QString &text, const QString &user, const QString &what)
{
    const QRegularExpression re(QStringLiteral("^此询价单已被 %1 于 (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d) %2$").arg(user, what));
    const auto m = re.match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    const QDateTime when = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd hh:mm"));
    QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 120);
}

// Sessions on the server that listen for notices.
int listeners(SuiteFixture &f)
{
    return f.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                   "AND query LIKE 'LISTEN%'"))
        .toInt();
}

} // namespace

class TstLiveNotice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ChangeWatch::setDefaultInterval(20);
    }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void anotherSaveRaisesTheBarOwnSaveDoesNot_data() { SuiteFixture::addBackendColumn(); }
    void anotherSaveRaisesTheBarOwnSaveDoesNot();
    void refreshAsksBeforeDroppingEdits_data() { SuiteFixture::addBackendColumn(); }
    void refreshAsksBeforeDroppingEdits();
    void aLockRaisesTheBar_data() { SuiteFixture::addBackendColumn(); }
    void aLockRaisesTheBar();
    void aDeletionRaisesTheBar_data() { SuiteFixture::addBackendColumn(); }
    void aDeletionRaisesTheBar();
    void theListRefreshesOnItsCurrentRow_data() { SuiteFixture::addBackendColumn(); }
    void theListRefreshesOnItsCurrentRow();
    void nothingWatchesWithoutAWindow_data() { SuiteFixture::addBackendColumn(); }
    void nothingWatchesWithoutAWindow();
};

void TstLiveNotice::anotherSaveRaisesTheBarOwnSaveDoesNot()
{
    pellor::test::TestEnv env;
    PELLOR_SUITE_FIXTURE(f);
    TwoStations w(f);
    auto hers = w.station(w.owner, w.sheet);
    auto his = w.station(w.colleague, w.sheet);
    const int other = w.addSheet(QStringLiteral("XJ-OTHER"));

    QVERIFY(saveSummary(*hers, w.owner, QStringLiteral("她的摘要")));
    QTRY_VERIFY(barShown(his->noticeBar));
    checkNotice(his->noticeBar->text(), QStringLiteral("张三"), QStringLiteral("修改"));
    QCOMPARE(summaryOf(*his), QString());   // told, not changed under his hands

    // A save of another sheet is no news to either; it makes her read what was
    // announced since she looked, her own save among it, which is no news either.
    auto third = w.station(w.owner, other);
    QVERIFY(saveSummary(*third, w.owner, QStringLiteral("别的单")));
    QTest::qWait(300);
    QVERIFY(!barShown(hers->noticeBar));

    // 刷新 reads her save, the sheet's lines with it; the bar goes.
    QVERIFY(his->NoticeRefreshClick());
    QCOMPARE(summaryOf(*his), QStringLiteral("她的摘要"));
    QVERIFY(his->goodsLines->Query2->isActive());
    QCOMPARE(his->goodsLines->Query2->recordCount(), 2);
    QVERIFY(!barShown(his->noticeBar));

    // His save reaches her; his own bar stays down.
    QVERIFY(saveSummary(*his, w.colleague, QStringLiteral("他的摘要")));
    QTRY_VERIFY(barShown(hers->noticeBar));
    checkNotice(hers->noticeBar->text(), QStringLiteral("李四"), QStringLiteral("修改"));
    QTest::qWait(300);
    QVERIFY(!barShown(his->noticeBar));
    QCOMPARE(w.dialogs.shown().size(), 0);
}

void TstLiveNotice::refreshAsksBeforeDroppingEdits()
{
    pellor::test::TestEnv env;
    PELLOR_SUITE_FIXTURE(f);
    TwoStations w(f);
    auto hers = w.station(w.owner, w.sheet);
    auto his = w.station(w.colleague, w.sheet);

    his->actModifyExecute();
    his->Query1->setValue(QStringLiteral("Summary"), QStringLiteral("还没保存"));
    QVERIFY(saveSummary(*hers, w.owner, QStringLiteral("她的摘要")));
    QTRY_VERIFY(barShown(his->noticeBar));

    // Saving over her save fails as a conflict, rolled back: she hears nothing.
    w.dialogs.answer(ui::IdOk);
    his->SetUser(w.colleague);
    QVERIFY(!his->actSaveExecute());
    QVERIFY(w.dialogs.last().text.startsWith(QStringLiteral("存盘失败！")));
    QTest::qWait(300);
    QVERIFY(!barShown(hers->noticeBar));

    // Cancel keeps everything he typed, and the bar.
    w.dialogs.answer(ui::IdCancel);
    QVERIFY(!his->NoticeRefreshClick());
    QCOMPARE(w.dialogs.last().caption, QStringLiteral("询问"));
    QVERIFY(w.dialogs.last().text.contains(QStringLiteral("放弃")));
    QVERIFY(his->isEditing());
    QCOMPARE(summaryOf(*his), QStringLiteral("还没保存"));
    QVERIFY(barShown(his->noticeBar));

    // OK gives them up and reads her save.
    w.dialogs.answer(ui::IdOk);
    QVERIFY(his->NoticeRefreshClick());
    QVERIFY(!his->isEditing());
    QCOMPARE(summaryOf(*his), QStringLiteral("她的摘要"));
    QVERIFY(!barShown(his->noticeBar));
    QCOMPARE(w.dialogs.pending(), 0);
}

// A lock changes what she may do with the sheet she shows (no 编辑 any more).
void TstLiveNotice::aLockRaisesTheBar()
{
    pellor::test::TestEnv env;
    PELLOR_SUITE_FIXTURE(f);
    TwoStations w(f);
    auto hers = w.station(w.owner, w.sheet);
    auto his = w.station(w.colleague, w.sheet);
    QVERIFY(hers->actModify->isEnabled());

    his->SetUser(w.colleague);
    w.dialogs.answer(ui::IdOk);
    his->actLockExecute();
    QCOMPARE(w.dialogs.last().text, QStringLiteral("该记录被锁定！"));
    QTRY_VERIFY(barShown(hers->noticeBar));
    checkNotice(hers->noticeBar->text(), QStringLiteral("李四"), QStringLiteral("修改"));
    hers->NoticeRefreshClick();
    QVERIFY(!hers->actModify->isEnabled());
    QVERIFY(!barShown(his->noticeBar));
}

void TstLiveNotice::aDeletionRaisesTheBar()
{
    pellor::test::TestEnv env;
    PELLOR_SUITE_FIXTURE(f);
    TwoStations w(f);
    // The deletion runs as administrator: the machine store names the database,
    // the master catalog holds the enciphered password, the cipher answers.
    const QString master = f.addMaster(QStringLiteral("0A1B2C3D"));
    const QString login = QStringLiteral("Configuration\\Login");
    if (f.backend() == Backend::PostgreSQL) {
        env.setMachineSetting(login, QStringLiteral("Provider"), QStringLiteral("PostgreSQL"));
        env.setMachineSetting(login, QStringLiteral("ServerName"),
                              db::ConnectionString::parse(f.connectionString()).dataSource);
        db::Connection m(master);
        m.open();
        pellor::suite::createServerLogins(f.connection(), m, QStringLiteral("pw"));
    } else {
        env.setMachineSetting(login, QStringLiteral("ServerName"), f.folder());
    }
    w.libs.setHandler(QStringLiteral("DecryptRSA"),
                      [](const frame::HostCall &) { return frame::HostAnswer{true, {QStringLiteral("pw")}}; });

    auto hers = w.station(w.owner, w.sheet);
    w.dialogs.answer(ui::IdOk);
    QVERIFY(frame::DeletePellor(w.colleague, w.sheet));
    QTRY_VERIFY(barShown(hers->noticeBar));
    checkNotice(hers->noticeBar->text(), QStringLiteral("李四"), QStringLiteral("删除"));
}

void TstLiveNotice::theListRefreshesOnItsCurrentRow()
{
    pellor::test::TestEnv env;
    PELLOR_SUITE_FIXTURE(f);
    TwoStations w(f);
    const int second = w.addSheet(QStringLiteral("XJ-SECOND"));
    auto his = w.station(w.colleague, second);

    TfrPellorList list;
    list.setUser(w.owner);
    list.Search(QString());
    QVERIFY(list.qryDBGrid->locate({QStringLiteral("Pellor")}, {second}));
    const int rows = list.qryDBGrid->recordCount();

    QVERIFY(saveSummary(*his, w.colleague, QStringLiteral("改过了")));
    QTRY_VERIFY(barShown(list.noticeBar));
    QVERIFY2(list.noticeBar->text().startsWith(QStringLiteral("询价单 XJ-SECOND 已被 李四 于 ")),
             qPrintable(list.noticeBar->text()));
    QVERIFY(list.noticeBar->text().endsWith(QStringLiteral(" 修改")));

    list.noticeBar->btnRefresh->click();
    QVERIFY(!barShown(list.noticeBar));
    QCOMPARE(list.currentPellor(), second);
    QCOMPARE(list.qryDBGrid->value(QStringLiteral("Summary")).toString(), QStringLiteral("改过了"));
    QCOMPARE(list.qryDBGrid->recordCount(), rows);
}

void TstLiveNotice::nothingWatchesWithoutAWindow()
{
    pellor::test::TestEnv env;
    PELLOR_SUITE_FIXTURE(f);
    TwoStations w(f);
    const bool server = f.backend() == Backend::PostgreSQL;
    QCOMPARE(ChangeWatch::activeCount(), 0);
    {
        auto hers = w.station(w.owner, w.sheet);
        TfrPellorList list;
        list.setUser(w.owner);
        QCOMPARE(ChangeWatch::activeCount(), 1);   // the list watches once it lists rows
        list.Search(QString());
        QCOMPARE(ChangeWatch::activeCount(), 2);
        if (server)
            QTRY_COMPARE(listeners(f), 2);
    }
    QCOMPARE(ChangeWatch::activeCount(), 0);
    if (server)
        QTRY_COMPARE(listeners(f), 0);
}

QTEST_MAIN(TstLiveNotice)
#include "tst_livenotice.moc"
