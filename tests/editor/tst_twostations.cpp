// Two workstations on one sheet, each a process of its own with its own editor on
// the same database: the other workstation is this executable started again with
// "--station". It opens the sheet, changes one line, says "ready", saves when told
// "save" and says "saved" or "failed <text>".
//
// Same line: the later save fails with the conflict in "存盘失败！", keeps all its
// changes, and the earlier save's values stay; after a fresh load the user sees
// them and saves his own again. Different lines: the sheet's header is stamped by
// every save (Updater, LastUpdateTime), so the later save meets the earlier one's
// header and fails the same clear way; nothing is lost and a fresh load saves.
// A row locked by another workstation and a server that went away are told apart
// in the message, and neither loses a change.
#include "editor/PellorGoodsLines.h"
#include "editor/TfrPellor_Main.h"
#include "frame/ModuleWindows.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "tests/support/EditorWorld.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

using pellor::TfrPellor_Main;
using pellor::db::DataSet;
using pellor::test::Backend;
using pellor::test::SuiteFixture;
namespace ui = pellor::ui;

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void changeLine(DataSet &lines, int indexNo, const QString &name)
{
    for (lines.first(); !lines.eof(); lines.next()) {
        if (lines.value(QStringLiteral("IndexNo")).toInt() == indexNo) {
            lines.edit();
            lines.setValue(QStringLiteral("GoodsCName"), name);
            lines.post();
            return;
        }
    }
    say(QStringLiteral("no line %1").arg(indexNo));
}

int runStation(int user, int pellor, int indexNo, const QString &name)
{
    ui::ScriptedDialogs dialogs;
    pellor::frame::FakeHostLibs libs;
    auto editor = std::make_unique<TfrPellor_Main>();
    editor->SetUser(user);
    editor->LoadQuotation(pellor);
    editor->actModifyExecute();
    changeLine(*editor->goodsLines->Query2, indexNo, name);
    say(QStringLiteral("ready"));
    std::string command;
    std::getline(std::cin, command);
    dialogs.answer(ui::IdOk);
    const bool saved = editor->actSaveExecute();
    say(saved ? QStringLiteral("saved") : QStringLiteral("failed ") + dialogs.last().text.simplified());
    return 0;
}

struct Other {
    QProcess process;
    QString line(int timeoutMs = 60000)
    {
        if (!process.canReadLine())
            process.waitForReadyRead(timeoutMs);
        return QString::fromUtf8(process.readLine()).trimmed();
    }
};

} // namespace

class TstTwoStations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        pellor::frame::ModuleWindows::clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void bothEditOneSheet_data();
    void bothEditOneSheet();
    void aLockedSheetWaitsABoundedTime_data() { SuiteFixture::addBackendColumn(); }
    void aLockedSheetWaitsABoundedTime();
    void aLostServerKeepsTheChanges();
};

void TstTwoStations::bothEditOneSheet_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<int>("theirLine");   // the line the other workstation changes; ours is line 1
    for (const auto &[name, b] : {std::pair{"sqlite", Backend::SQLite}, std::pair{"postgresql", Backend::PostgreSQL}}) {
        QTest::newRow(qPrintable(QStringLiteral("%1: the same line").arg(QLatin1String(name)))) << b << 1;
        QTest::newRow(qPrintable(QStringLiteral("%1: different lines").arg(QLatin1String(name)))) << b << 2;
    }
}

void TstTwoStations::bothEditOneSheet()
{
    QFETCH(Backend, backend);
    QFETCH(int, theirLine);
    pellor::test::TestEnv env;
    SuiteFixture f(backend);
    if (!f.isAvailable())
        QSKIP(qPrintable(f.skipReason()));
    pellor::test::EditorWorld w(f);
    const int supplier = f.addSupplier(QStringLiteral("宁波永达"), QStringLiteral("王经理"), QStringLiteral("月结30天"));
    const int p = w.ownSheet(QStringLiteral("XJ-2W"), 3, {{QStringLiteral("Nfirm"), supplier}});
    auto lineInDb = [&](int indexNo) {
        return f.scalar(QStringLiteral("SELECT GoodsCName FROM PellorGoods WHERE Pellor = :p AND IndexNo = :i"),
                        {{QStringLiteral("p"), p}, {QStringLiteral("i"), indexNo}})
            .toString();
    };

    const QString original = lineInDb(1);
    // Both read the sheet before either saves.
    TfrPellor_Main &e = w.open(p);
    e.actModifyExecute();
    changeLine(*e.goodsLines->Query2, 1, QStringLiteral("我的品名"));
    Other other;
    other.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--station"), QString::number(w.owner), QString::number(p),
                         QString::number(theirLine), QStringLiteral("他的品名")});
    QVERIFY(other.process.waitForStarted());
    QCOMPARE(other.line(), QStringLiteral("ready"));
    other.process.write("save\n");
    QCOMPARE(other.line(), QStringLiteral("saved"));
    QVERIFY(other.process.waitForFinished());

    // Ours comes second: refused as a whole, everything of ours still pending.
    w.dialogs.answer(ui::IdOk);
    QVERIFY(!e.actSaveExecute());
    const QString text = w.dialogs.last().text;
    QVERIFY2(text.startsWith(QStringLiteral("存盘失败！")), qPrintable(text));
    QVERIFY(e.isEditing());
    QVERIFY(e.goodsLines->Query2->hasPendingUpdates());
    QCOMPARE(lineInDb(theirLine), QStringLiteral("他的品名"));
    if (theirLine != 1)
        QCOMPARE(lineInDb(1), original);   // nothing of ours went in

    // A fresh load shows the other's values; ours typed again, the save goes through.
    w.dialogs.answer(ui::IdOk);   // "您确定要放弃修改么？"
    e.actCancelExecute();
    w.dialogs.clear();
    e.LoadQuotation(p);
    DataSet &lines = *e.goodsLines->Query2;
    QVERIFY(lines.locate({QStringLiteral("IndexNo")}, {theirLine}));
    QCOMPARE(lines.value(QStringLiteral("GoodsCName")).toString(), QStringLiteral("他的品名"));
    e.actModifyExecute();
    changeLine(lines, 1, QStringLiteral("我的品名"));
    QVERIFY2(e.actSaveExecute(), qPrintable(w.dialogs.last().text));
    QCOMPARE(lineInDb(1), QStringLiteral("我的品名"));
    if (theirLine != 1)
        QCOMPARE(lineInDb(theirLine), QStringLiteral("他的品名"));
}

// Another workstation holds the sheet's header row in a long write transaction:
// the save waits the machine store's LockTimeout, then fails with a message that
// says why, and keeps everything; once the lock is gone it saves.
void TstTwoStations::aLockedSheetWaitsABoundedTime()
{
    QFETCH(Backend, backend);
    pellor::test::TestEnv env;
    env.setMachineSetting(QStringLiteral("Configuration\\Login"), QStringLiteral("LockTimeout"), QStringLiteral("1"));
    SuiteFixture f(backend);
    if (!f.isAvailable())
        QSKIP(qPrintable(f.skipReason()));
    pellor::test::EditorWorld w(f);
    const int supplier = f.addSupplier(QStringLiteral("宁波永达"), QStringLiteral("王经理"), QStringLiteral("月结30天"));
    const int p = w.ownSheet(QStringLiteral("XJ-LOCK"), 2, {{QStringLiteral("Nfirm"), supplier}});
    TfrPellor_Main &e = w.open(p);
    e.actModifyExecute();
    changeLine(*e.goodsLines->Query2, 1, QStringLiteral("我的品名"));

    pellor::db::Connection &other = f.openSecondConnection();
    other.beginTrans();
    other.execute(QStringLiteral("UPDATE Pellor SET Summary = Summary WHERE Pellor = :p"), {{QStringLiteral("p"), p}});
    QElapsedTimer t;
    t.start();
    w.dialogs.answer(ui::IdOk);
    QVERIFY(!e.actSaveExecute());
    QVERIFY2(t.elapsed() >= 800 && t.elapsed() < 15000, qPrintable(QString::number(t.elapsed())));
    const QString text = w.dialogs.last().text;
    // The header is written first: its failure is the error list alone (no "存盘失败！").
    QVERIFY2(text.contains(QStringLiteral("错误描述:数据库正忙")), qPrintable(text));
    QVERIFY(e.isEditing());
    QVERIFY(e.goodsLines->Query2->hasPendingUpdates());

    other.rollbackTrans();
    QVERIFY2(e.actSaveExecute(), qPrintable(w.dialogs.last().text));
    QCOMPARE(f.scalar(QStringLiteral("SELECT GoodsCName FROM PellorGoods WHERE Pellor = :p AND IndexNo = 1"),
                      {{QStringLiteral("p"), p}})
                 .toString(),
             QStringLiteral("我的品名"));
}

// The server ends the editor's session (a restart, an administrator): the save says
// the connection was lost, keeps every change, and the next save connects again.
void TstTwoStations::aLostServerKeepsTheChanges()
{
    pellor::test::TestEnv env;
    SuiteFixture f(Backend::PostgreSQL);
    if (!f.isAvailable())
        QSKIP(qPrintable(f.skipReason()));
    pellor::test::EditorWorld w(f);
    const int supplier = f.addSupplier(QStringLiteral("宁波永达"), QStringLiteral("王经理"), QStringLiteral("月结30天"));
    const int p = w.ownSheet(QStringLiteral("XJ-LOST"), 2, {{QStringLiteral("Nfirm"), supplier}});
    TfrPellor_Main &e = w.open(p);
    e.actModifyExecute();
    changeLine(*e.goodsLines->Query2, 1, QStringLiteral("我的品名"));
    const qint64 pid = e.ADOConnection1->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    f.connection().scalar(QStringLiteral("SELECT pg_terminate_backend(:p)"), {{QStringLiteral("p"), pid}});

    w.dialogs.answer(ui::IdOk);
    QVERIFY(!e.actSaveExecute());
    const QString text = w.dialogs.last().text;
    QVERIFY2(text.contains(QStringLiteral("错误描述:与数据库服务器的连接已断开")), qPrintable(text));
    QVERIFY(e.isEditing());
    QVERIFY(e.goodsLines->Query2->hasPendingUpdates());

    QVERIFY2(e.actSaveExecute(), qPrintable(w.dialogs.last().text));
    QCOMPARE(f.scalar(QStringLiteral("SELECT GoodsCName FROM PellorGoods WHERE Pellor = :p AND IndexNo = 1"),
                      {{QStringLiteral("p"), p}})
                 .toString(),
             QStringLiteral("我的品名"));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--station") == 0)
        return runStation(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt(),
                          QString::fromUtf8(argv[5]));
    TstTwoStations t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_twostations.moc"
