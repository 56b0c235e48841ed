// The quotation editor window: loading a sheet, the rights and command states,
// saving in one transaction (and what a failed save leaves behind), cancel,
// lock, the header pickers, the unsaved-changes question and the editor's life
// through EditPellor. Each case runs on a temp suite database published in the
// shared map, with scripted dialogs and fake host libraries.
#include "editor/BandedGrid.h"
#include "editor/PellorGoodsLines.h"
#include "editor/StatusPanel.h"
#include "editor/TfrPellor_Main.h"
#include "frame/DbControls.h"
#include "frame/Exports.h"
#include "frame/ModuleWindows.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/os/Messages.h"
#include "platform/settings/Settings.h"
#include "tests/support/CommitGate.h"
#include "tests/support/EditorWorld.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <memory>

using pellor::TfrPellor_Main;
using pellor::db::DataSet;
using pellor::frame::FakeHostLibs;
using pellor::test::SuiteFixture;
using pellor::ui::ScriptedDialogs;
namespace ui = pellor::ui;

namespace {

// Stands in for the host's main window: records the registered messages posted to it.
class HostWindow : public QObject {
public:
    // Names of the registered messages delivered to this object, in arrival order; repeats are
    // kept so count() can tell one post from two.
    QStringList messages;
    // Consumes each registered-message event by recording its name and returning true; every other
    // event goes to QObject as usual.
    bool event(QEvent *e) override
    {
        if (auto *m = dynamic_cast<pellor::os::RegisteredMessageEvent *>(e)) {
            messages << m->name();
            return true;
        }
        return QObject::event(e);
    }
    // Messages reach the host as posted events, so pending ones for this object are delivered
    // first; without the flush a message posted just before the call would not be counted yet.
    int count(const char *name)
    {
        QCoreApplication::sendPostedEvents(this);
        return int(messages.count(QString::fromLatin1(name)));
    }
};

// A sheet owner with every right on her sheets, a supplier, and the editor.
struct World : pellor::test::EditorWorld {
    // Gives the sheet owner right 103 with value 1 and stores one supplier; sheet() ties every
    // sheet made here to that supplier.
    explicit World(SuiteFixture &fixture) : EditorWorld(fixture)
    {
        f.grantUserRight(owner, 103, 1);
        supplier = f.addSupplier(QStringLiteral("宁波永达"), QStringLiteral("王经理"), QStringLiteral("月结30天"));
    }
    // Nfirm is inserted last, so it replaces any Nfirm the caller put in `more`: each sheet made
    // through World has this supplier. Lines defaults to two.
    int sheet(const QString &no, int lines = 2, QVariantMap more = {})
    {
        more.insert(QStringLiteral("Nfirm"), supplier);
        return ownSheet(no, lines, more);
    }
    // Reads the committed row, not the editor's buffer, so it shows only what a save actually
    // wrote. The column name is pasted into the SQL text while the key is bound.
    QVariant db(const QString &column, int pellor)
    {
        return f.scalar(QStringLiteral("SELECT %1 FROM Pellor WHERE Pellor = :p").arg(column),
                        {{QStringLiteral("p"), pellor}});
    }
    // Valid only after open(): it dereferences the open editor's goods-lines data set.
    DataSet &lines() { return *editor->goodsLines->Query2; }
    // post() leaves the change in the client buffer; the tests rely on it staying pending and
    // absent from the database until a save succeeds.
    void changeFirstLine(const QString &name)
    {
        lines().first();
        lines().edit();
        lines().setValue(QStringLiteral("GoodsCName"), name);
        lines().post();
    }
    QString firstLineInDb(int pellor)
    {
        return f.scalar(QStringLiteral("SELECT GoodsCName FROM PellorGoods WHERE Pellor = :p AND IndexNo = 1"),
                        {{QStringLiteral("p"), pellor}}).toString();
    }

    // Set by the constructor; zero only before it runs.
    int supplier = 0;
};

// Edits the header only when it is not already in edit, so several calls build one pending header
// change.
void setHeader(TfrPellor_Main &e, const char *field, const QVariant &v)
{
    if (!e.Query1->isEditing())
        e.Query1->edit();
    e.Query1->setValue(QString::fromLatin1(field), v);
}

// Counts every top-level editor window, used to prove a second EditPellor reuses the first window.
QList<TfrPellor_Main *> openEditors()
{
    QList<TfrPellor_Main *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *e = qobject_cast<TfrPellor_Main *>(w))
            out << e;
    return out;
}

} // namespace

class tst_editor : public QObject {
    Q_OBJECT
private slots:
    // Standard paths point to test locations, so the ini file written by the editor stays out of
    // the user's settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // init runs before every test function and every data row, so each case starts from a new
    // environment.
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    // Order matters: module windows are dropped and their deferred deletes flushed while the
    // environment they use still exists; only then is the environment reset.
    void cleanup()
    {
        pellor::frame::ModuleWindows::clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_env.reset();
    }

    void loadShowsSheet();
    void statusPanes_data();
    void statusPanes();
    void rightsDecideCommandsAndSupplierMask_data();
    void rightsDecideCommandsAndSupplierMask();
    // The backend column runs the case once per database backend; PELLOR_SUITE_FIXTURE builds the
    // fixture for the row.
    void saveStampsUpdaterWithUnchangedLines_data() { SuiteFixture::addBackendColumn(); }
    void saveStampsUpdaterWithUnchangedLines();
    void requiredFieldsRefuseSave_data();
    void requiredFieldsRefuseSave();
    void headerWriteFailureShowsErrorsAndRollsBack_data() { SuiteFixture::addBackendColumn(); }
    void headerWriteFailureShowsErrorsAndRollsBack();
    void batchFailureKeepsEverythingPending_data();
    void batchFailureKeepsEverythingPending();
    void linesAreWrittenBeforeFiles_data() { SuiteFixture::addBackendColumn(); }
    void linesAreWrittenBeforeFiles();
    void headerConflictFailsTheSave_data() { SuiteFixture::addBackendColumn(); }
    void headerConflictFailsTheSave();
    void typedCellGoesWithTheSave_data();
    void typedCellGoesWithTheSave();
    void cancelAsksAndDropsEverything_data();
    void cancelAsksAndDropsEverything();
    void lockedSheetCommands_data();
    void lockedSheetCommands();
    void loadAnotherSheetWithChanges_data();
    void loadAnotherSheetWithChanges();
    void supplierPickAndClear();
    void headerPickers_data();
    void headerPickers();
    void unitBoxChangesOnlyTheName_data();
    void unitBoxChangesOnlyTheName();
    void viewItemsKeepOneTabAndPersist();
    void editPellorTwiceKeepsOneEditor();
    void closeAsksAboutChanges_data();
    void closeAsksAboutChanges();
    void yesWithRefusedSaveStays_data();
    void yesWithRefusedSaveStays();

private:
    // Recreated by init() and destroyed by cleanup() for each row.
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

// ---------------------------------------------------------------------------

void tst_editor::loadShowsSheet()
{
    SuiteFixture f;
    World w(f);
    // Three lines and a summary so the grid count and the summary box can both be checked after
    // load.
    const int p = w.sheet(QStringLiteral("XJ-7"), 3, {{QStringLiteral("Summary"), QStringLiteral("样品")}});
    f.addFile(9, p, QStringLiteral("/tmp/报价.pdf"));
    // A file of document 9 and one of document 2: Query3 must list just the one of document 9 for
    // this sheet.
    f.addFile(2, p, QStringLiteral("/tmp/other-document-type.pdf"));   // not a sheet's file
    // Lines stored out of order come back ordered by IndexNo.
    const int other = w.sheet(QStringLiteral("XJ-8"), 0);
    f.addLine(other, 2, QStringLiteral("B"));
    f.addLine(other, 1, QStringLiteral("A"));

    // Opened as the owner, the default user of open().
    TfrPellor_Main &e = w.open(p);
    QCOMPARE(e.windowTitle(), QStringLiteral("询价单(XJ-7)"));
    QCOMPARE(e.edSummary->text(), QStringLiteral("样品"));
    QCOMPARE(e.edNfirm->text(), QStringLiteral("宁波永达"));
    QCOMPARE(w.lines().recordCount(), 3);
    QCOMPARE(e.Query3->recordCount(), 1);
    // Right after loading, the editor browses: no edit, read-only controls and the supplier
    // buttons hidden until Modify.
    QVERIFY(!e.isEditing());
    QVERIFY(!e.Editable());
    QVERIFY(!e.edNfirm->buttonsVisible());

    // Nothing was changed, so loading another sheet asks no question.
    e.LoadQuotation(other);
    QCOMPARE(e.windowTitle(), QStringLiteral("询价单(XJ-8)"));
    QCOMPARE(w.lines().recordCount(), 2);
    // Row 0 holds GoodsNo A although it was stored second: the lines come back ordered by IndexNo.
    QCOMPARE(w.lines().valueAt(0, w.lines().fieldByName(QStringLiteral("GoodsNo"))->index()).toString(),
             QStringLiteral("A"));
    // The second sheet has no files; the list is replaced, not added to.
    QCOMPARE(e.Query3->recordCount(), 0);
}

void tst_editor::statusPanes_data()
{
    // A null update time gives the pane label with nothing after it; a set one shows only the date
    // in yyyy-MM-dd form, the time dropped.
    QTest::addColumn<QVariant>("updated");
    QTest::addColumn<QString>("updatedPane");
    QTest::newRow("never updated") << QVariant() << QStringLiteral("更新日期：");
    QTest::newRow("updated")
        << QVariant(QDateTime(QDate(2026, 1, 2), QTime(0, 0))) << QStringLiteral("更新日期：2026-01-02");
}

void tst_editor::statusPanes()
{
    QFETCH(QVariant, updated);
    QFETCH(QString, updatedPane);
    SuiteFixture f;
    World w(f);
    // The creation stamp carries a time of day, yet the created pane shows the date only.
    const int p = w.sheet(QStringLiteral("XJ-1"), 0,
                          {{QStringLiteral("CurrentTime"), QDateTime(QDate(2025, 12, 30), QTime(14, 5))},
                           {QStringLiteral("Updater"), QStringLiteral("李四")},
                           {QStringLiteral("LastUpdateTime"), updated}});
    TfrPellor_Main &e = w.open(p);
    QCOMPARE(e.pnlOwner->text(), QStringLiteral("制单人：张三"));
    QCOMPARE(e.pnlCreated->text(), QStringLiteral("制单日期：2025-12-30"));
    QCOMPARE(e.pnlUpdater->text(), QStringLiteral("最后更新：李四"));
    QCOMPARE(e.pnlUpdated->text(), updatedPane);
}

void tst_editor::rightsDecideCommandsAndSupplierMask_data()
{
    QTest::addColumn<bool>("granted");
    QTest::newRow("owner with every right") << true;
    QTest::newRow("user without rights") << false;
}

void tst_editor::rightsDecideCommandsAndSupplierMask()
{
    // Opened as the owner, who holds every right through World, or as a user with none.
    QFETCH(bool, granted);
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    const int stranger = f.addUser(QStringLiteral("李四"));
    TfrPellor_Main &e = w.open(p, granted ? w.owner : stranger);

    // Without rights the supplier's name is masked by four asterisks instead of shown.
    QCOMPARE(e.edNfirm->text(), granted ? QStringLiteral("宁波永达") : QStringLiteral("****"));
    // Every one of these commands follows the rights exactly: all on for the owner, all off for
    // the user without rights.
    for (QAction *a : {e.actModify, e.actDelete, e.actPrint, e.actLock, e.actSecure, e.actNew, e.actNewNull,
                       e.actCopy, e.actSetup, e.actEditPicture, e.actLoadGoodsPictures})
        QVERIFY2(a->isEnabled() == granted, qPrintable(a->objectName()));
    QCOMPARE(e.pnlLock->isEnabled(), granted);
    QCOMPARE(e.pnlSecurity->isEnabled(), granted);
    // Whatever the rights: find, refresh and exit; never save or cancel while browsing.
    for (QAction *a : {e.actFind, e.ActRefresh, e.actExit})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    for (QAction *a : {e.actSave, e.actCancel})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // Menu items follow their commands.
    QCOMPARE(e.actSample->isEnabled(), granted);
    // Exporting the pictures only reads: offered whatever the rights while browsing.
    QVERIFY(e.actSavePictures->isEnabled());
    // menuItemFor returns the menu entry bound to an action; its state is checked apart from the
    // action's own.
    QCOMPARE(e.menuItemFor(e.actSave)->isEnabled(), false);
    QCOMPARE(e.menuItemFor(e.actNewNull)->isEnabled(), granted);

    // Only the owner can enter edit: save and cancel turn on, browsing commands such as find,
    // refresh and exit turn off until the edit ends.
    if (granted) {
        e.actModifyExecute();
        for (QAction *a : {e.actSave, e.actCancel})
            QVERIFY(a->isEnabled());
        for (QAction *a : {e.actFind, e.ActRefresh, e.actExit, e.actModify, e.actDelete, e.actPrint, e.actLock,
                           e.actNew})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(e.Editable());
        QVERIFY(e.edNfirm->buttonsVisible());
        QVERIFY(e.menuItemFor(e.actSave)->isEnabled());
    }
}

void tst_editor::saveStampsUpdaterWithUnchangedLines()
{
    PELLOR_SUITE_FIXTURE(f);
    World w(f);
    // An old updater and update time are stored so the test can see the save overwrite both.
    const int p = w.sheet(QStringLiteral("XJ-1"), 3,
                          {{QStringLiteral("Updater"), QStringLiteral("旧人")},
                           {QStringLiteral("LastUpdateTime"), QDateTime(QDate(2020, 1, 2), QTime(0, 0))}});
    TfrPellor_Main &e = w.open(p);
    e.actModifyExecute();
    QVERIFY(e.isEditing());

    // A save with no change to any field still succeeds and shows no dialog.
    QVERIFY(e.actSaveExecute());
    QVERIFY(w.dialogs.shown().isEmpty());
    QCOMPARE(w.db(QStringLiteral("Updater"), p).toString(), QStringLiteral("张三"));
    QCOMPARE(w.db(QStringLiteral("LastUpdateTime"), p).toDateTime().date(), QDate::currentDate());
    // The stamp is today's date at midnight: the update time carries no time of day.
    QCOMPARE(w.db(QStringLiteral("LastUpdateTime"), p).toDateTime().time(), QTime(0, 0));
    // The three unchanged lines are neither lost nor duplicated by the save.
    QCOMPARE(f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"), {{QStringLiteral("p"), p}}), 3);
    QVERIFY(!e.isEditing());
    // After a good save the editor is back to browsing with no transaction left open.
    QVERIFY(!e.ADOConnection1->inTransaction());
    QVERIFY(!e.Editable());
}

void tst_editor::requiredFieldsRefuseSave_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    // Each row blanks one required header field and expects its own message.
    QTest::newRow("blank sheet number") << "QuoteNo" << QStringLiteral("询价单号不允许为空!");
    QTest::newRow("supplier cleared by its button") << "clearSupplier" << QStringLiteral("生产厂家不允许为空!");
    QTest::newRow("blank price terms") << "Terms" << QStringLiteral("价格条款不允许为空!");
}

void tst_editor::requiredFieldsRefuseSave()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    TfrPellor_Main &e = w.open(p);
    e.actModifyExecute();
    // Button 1 of the supplier box clears the supplier together with its contact and pay terms.
    if (change == QLatin1String("clearSupplier")) {
        e.edNfirmButtonClick(1);
        QVERIFY(e.Query1->fieldByName(QStringLiteral("Nfirm"))->isNull());
        QVERIFY(e.Query1->fieldByName(QStringLiteral("Contacter"))->isNull());
        QVERIFY(e.Query1->fieldByName(QStringLiteral("PayTerms"))->isNull());
        QCOMPARE(e.edNfirm->text(), QString());
    } else {
        // Three spaces, not an empty string, to check that blanks count as empty.
        setHeader(e, change.toLatin1().constData(), QStringLiteral("   "));   // blanks only count as empty
    }
    // A line change rides along so the test can see that a refused save writes no line either.
    w.changeFirstLine(QStringLiteral("改过的品名"));

    // Answers are queued before the call that shows the dialog; the scripted dialogs hand them out
    // in order.
    w.dialogs.answer(ui::IdOk);
    QVERIFY(!e.actSaveExecute());
    // A single message: only the first empty field is reported and the save stops there.
    QCOMPARE(w.dialogs.shown().size(), 1);
    QCOMPARE(w.dialogs.last().text, message);
    QCOMPARE(w.dialogs.last().caption, QStringLiteral("提示"));
    QCOMPARE(w.dialogs.last().style, ui::Style::Ok | ui::Style::IconInformation);
    QVERIFY(e.isEditing());
    // The refusal leaves no transaction open and nothing stamped or written; the line change stays
    // pending in the client.
    QVERIFY(!e.ADOConnection1->inTransaction());
    QVERIFY(w.db(QStringLiteral("Updater"), p).isNull());
    QVERIFY(w.db(QStringLiteral("Nfirm"), p).toInt() == w.supplier);
    QCOMPARE(w.firstLineInDb(p), QString());
    QVERIFY(w.lines().hasPendingUpdates());
}

void tst_editor::headerWriteFailureShowsErrorsAndRollsBack()
{
    PELLOR_SUITE_FIXTURE(f);
    World w(f);
    // XJ-1 exists so that renaming XJ-2 to xj-1 breaks the unique sheet number.
    w.sheet(QStringLiteral("XJ-1"));
    const int p = w.sheet(QStringLiteral("XJ-2"));
    TfrPellor_Main &e = w.open(p);
    e.actModifyExecute();
    // Sheet numbers are unique without regard to case: the header row cannot be written.
    setHeader(e, "QuoteNo", QStringLiteral("xj-1"));
    w.changeFirstLine(QStringLiteral("改过的品名"));

    w.dialogs.answer(ui::IdOk);
    QVERIFY(!e.actSaveExecute());
    QCOMPARE(w.dialogs.shown().size(), 1);
    const QString text = w.dialogs.last().text;
    QCOMPARE(w.dialogs.last().caption, QStringLiteral("错误"));
    QCOMPARE(w.dialogs.last().style, ui::Style::Ok | ui::Style::IconWarning);
    // The error text starts with the error number label; the loop then checks each later label
    // appears after the previous one, so both presence and order are verified.
    QVERIFY2(text.startsWith(QStringLiteral("错误号:")), qPrintable(text));
    int at = 0;
    for (const char *label : {"错误源:", "错误描述:", "错误帮助:", "SQL错误状态:", "源生错误:"}) {
        const int next = text.indexOf(QString::fromUtf8(label), at);
        QVERIFY2(next > at, label);
        at = next;
    }
    // Rolled back at once: nothing written, nothing held, the header still in edit.
    QVERIFY(!e.ADOConnection1->inTransaction());
    QCOMPARE(w.db(QStringLiteral("QuoteNo"), p).toString(), QStringLiteral("XJ-2"));
    QCOMPARE(w.firstLineInDb(p), QString());
    QVERIFY(e.isEditing());
    // The refused value stays in the header buffer, so the user can correct it in place.
    QCOMPARE(e.Query1->value(QStringLiteral("QuoteNo")).toString(), QStringLiteral("xj-1"));

    // Put right, the same edit saves with its line.
    setHeader(e, "QuoteNo", QStringLiteral("XJ-3"));
    QVERIFY(e.actSaveExecute());
    QCOMPARE(w.db(QStringLiteral("QuoteNo"), p).toString(), QStringLiteral("XJ-3"));
    QCOMPARE(w.firstLineInDb(p), QStringLiteral("改过的品名"));
}

// Where the save fails: on the lines batch (a line the database refuses), or on
// the COMMIT after every batch was written (a deferred check of the server).
void tst_editor::batchFailureKeepsEverythingPending_data()
{
    // Four rows: each backend fails once on the lines batch and once at COMMIT; the row name is
    // the backend name plus the failure point.
    QTest::addColumn<pellor::test::Backend>("backend");
    QTest::addColumn<bool>("atCommit");
    for (auto b : {pellor::test::Backend::SQLite, pellor::test::Backend::PostgreSQL}) {
        const QByteArray name = pellor::test::TestDatabase::backendName(b).toLatin1();
        QTest::newRow(name + " lines batch") << b << false;
        QTest::newRow(name + " commit") << b << true;
    }
}

void tst_editor::batchFailureKeepsEverythingPending()
{
    QFETCH(bool, atCommit);
    PELLOR_SUITE_FIXTURE(f);
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"), 2);
    // Both files belong to the sheet; kept is renamed and dropped is deleted below.
    const int kept = f.addFile(9, p, QStringLiteral("/tmp/保留.doc"));
    const int dropped = f.addFile(9, p, QStringLiteral("/tmp/删除.doc"));
    TfrPellor_Main &e = w.open(p);
    e.actModifyExecute();
    setHeader(e, "Summary", QStringLiteral("新的摘要"));
    w.changeFirstLine(QStringLiteral("改过的品名"));
    // A file renamed, one removed and one added: the files are written before the
    // lines, so these are the changes the failed save had to give back.
    QVERIFY(e.Query3->locate({QStringLiteral("FileID")}, {kept}));
    e.Query3->edit();
    e.Query3->setValue(QStringLiteral("FileName"), QStringLiteral("/tmp/改名.doc"));
    e.Query3->post();
    QVERIFY(e.Query3->locate({QStringLiteral("FileID")}, {dropped}));
    e.Query3->remove();
    e.Query3->append();
    e.Query3->setValue(QStringLiteral("FileName"), QStringLiteral("/tmp/新增.xls"));
    e.Query3->post();

    if (atCommit) {
        // Arms a failure of the COMMIT once PellorGoods rows were updated, so every batch is
        // written before the save fails.
        pellor::test::failCommitsAfterUpdatesOf(*e.ADOConnection1, QStringLiteral("PellorGoods"), true);
    } else {
        // A line that the database refuses (its sheet key is required): the lines
        // batch, the last write of the save, fails.
        w.lines().last();
        w.lines().edit();
        w.lines().setValue(QStringLiteral("Pellor"), QVariant());
        w.lines().post();
    }

    w.dialogs.answer(ui::IdOk);
    QVERIFY(!e.actSaveExecute());
    QCOMPARE(w.dialogs.shown().size(), 1);
    QVERIFY2(w.dialogs.last().text.startsWith(QStringLiteral("存盘失败！")), qPrintable(w.dialogs.last().text));
    QCOMPARE(w.dialogs.last().caption, QStringLiteral("错误"));
    QCOMPARE(w.dialogs.last().style, ui::Style::Ok | ui::Style::IconWarning);

    // Rolled back at once: another workstation can write, nothing of the save is stored.
    QVERIFY(!e.ADOConnection1->inTransaction());
    // The second connection writes the same header row and touches one row: the failed save holds
    // no lock on it.
    pellor::db::Connection &other = f.openSecondConnection();
    QCOMPARE(other.execute(QStringLiteral("UPDATE Pellor SET Validity = 'x' WHERE Pellor = :p"),
                           {{QStringLiteral("p"), p}}),
             1);
    // Neither the summary nor the updater stamp reached the database, and the file list still has
    // its two original rows.
    QVERIFY(w.db(QStringLiteral("Summary"), p).isNull());
    QVERIFY(w.db(QStringLiteral("Updater"), p).isNull());
    QCOMPARE(f.count(QStringLiteral("FILELIST"), QStringLiteral("Rec_id = :p"), {{QStringLiteral("p"), p}}), 2);

    // Everything still pending in the client, the header in edit.
    QVERIFY(e.isEditing());
    QVERIFY(e.actSave->isEnabled());
    QCOMPARE(e.Query1->value(QStringLiteral("Summary")).toString(), QStringLiteral("新的摘要"));
    // The update stamp set for the failed attempt stays in the buffer, shown as today's date.
    QCOMPARE(e.Query1->fieldByName(QStringLiteral("LastUpdateTime"))->displayText(),
             QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QVERIFY(w.lines().hasPendingUpdates());
    QVERIFY(e.Query3->hasPendingUpdates());
    // Two files pending in the client: the renamed one and the new one, the deleted one gone.
    QCOMPARE(e.Query3->recordCount(), 2);

    // Put right, saving again retries the whole save, once.
    if (atCommit) {
        pellor::test::failCommitsAfterUpdatesOf(*e.ADOConnection1, QStringLiteral("PellorGoods"), false);
    } else {
        w.lines().last();
        w.lines().edit();
        w.lines().setValue(QStringLiteral("Pellor"), p);
        w.lines().post();
    }
    QVERIFY(e.actSaveExecute());
    // Still one dialog in all: the retry succeeds without showing anything.
    QCOMPARE(w.dialogs.shown().size(), 1);
    QCOMPARE(w.db(QStringLiteral("Summary"), p).toString(), QStringLiteral("新的摘要"));
    // The other connection's Validity survives the retry, which writes only the editor's own
    // changes.
    QCOMPARE(w.db(QStringLiteral("Validity"), p).toString(), QStringLiteral("x"));   // the other's change stays
    QCOMPARE(w.db(QStringLiteral("Updater"), p).toString(), QStringLiteral("张三"));
    QCOMPARE(w.firstLineInDb(p), QStringLiteral("改过的品名"));
    // Sorted by name, the sheet's files must be exactly the renamed file and the added one.
    const auto files = f.connection().selectRows(
        QStringLiteral("SELECT FileName FROM FILELIST WHERE Document = 9 AND Rec_id = :p ORDER BY FileName"),
        {{QStringLiteral("p"), p}});
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0).value(0).toString(), QStringLiteral("/tmp/改名.doc"));
    QCOMPARE(files.at(1).value(0).toString(), QStringLiteral("/tmp/新增.xls"));
    QVERIFY(!e.isEditing());
    QVERIFY(!e.ADOConnection1->inTransaction());
}

// A line and a file that the database both refuse: the error is the line's, since
// the lines are written first and the save stops there.
void tst_editor::linesAreWrittenBeforeFiles()
{
    PELLOR_SUITE_FIXTURE(f);
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    TfrPellor_Main &e = w.open(p);
    e.actModifyExecute();
    e.Query3->append();
    e.Query3->setValue(QStringLiteral("FileName"), QStringLiteral("/tmp/新增.xls"));
    // The new file has no Rec_id, so the database would refuse it too.
    e.Query3->setValue(QStringLiteral("Rec_id"), QVariant());   // required
    e.Query3->post();
    w.lines().last();
    w.lines().edit();
    w.lines().setValue(QStringLiteral("Pellor"), QVariant());   // required
    w.lines().post();

    w.dialogs.answer(ui::IdOk);
    QVERIFY(!e.actSaveExecute());
    const QString text = w.dialogs.last().text;
    // The message begins with the failed-save text, a CR LF, then the error number label.
    QVERIFY2(text.startsWith(QStringLiteral("存盘失败！\r\n错误号:")), qPrintable(text));
    // The error names the lines table and not the file table, showing the lines were written and
    // failed first.
    QVERIFY2(text.contains(QStringLiteral("PellorGoods"), Qt::CaseInsensitive), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("FILELIST"), Qt::CaseInsensitive), qPrintable(text));
    QVERIFY(e.isEditing());
    QVERIFY(w.lines().hasPendingUpdates());
    QVERIFY(e.Query3->hasPendingUpdates());
}

// Another workstation changed the header's row since it was read: the save fails
// as a whole, nothing is written, the user's changes stay, and a retry still finds
// the row changed (the header keeps the values it was read with).
void tst_editor::headerConflictFailsTheSave()
{
    PELLOR_SUITE_FIXTURE(f);
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    TfrPellor_Main &e = w.open(p);
    e.actModifyExecute();
    setHeader(e, "Summary", QStringLiteral("我的摘要"));
    w.changeFirstLine(QStringLiteral("改过的品名"));
    // The second connection changes the summary after the editor read the row.
    pellor::db::Connection &other = f.openSecondConnection();
    QCOMPARE(other.execute(QStringLiteral("UPDATE Pellor SET Summary = 'theirs' WHERE Pellor = :p"),
                           {{QStringLiteral("p"), p}}),
             1);

    // Two rounds: the retry fails just like the first save, since the header still holds the
    // values it read.
    for (int attempt = 0; attempt < 2; ++attempt) {
        w.dialogs.answer(ui::IdOk);
        QVERIFY(!e.actSaveExecute());
        const QString text = w.dialogs.last().text;
        QVERIFY2(text.startsWith(QStringLiteral("存盘失败！\r\n错误号:")), qPrintable(text));
        QCOMPARE(w.dialogs.last().caption, QStringLiteral("错误"));
        QVERIFY(!e.ADOConnection1->inTransaction());
        // The other connection's summary stays stored and no line is written.
        QCOMPARE(w.db(QStringLiteral("Summary"), p).toString(), QStringLiteral("theirs"));
        QCOMPARE(w.firstLineInDb(p), QString());
        QVERIFY(e.isEditing());
        QCOMPARE(e.Query1->value(QStringLiteral("Summary")).toString(), QStringLiteral("我的摘要"));
        QVERIFY(w.lines().hasPendingUpdates());
    }
}

void tst_editor::typedCellGoesWithTheSave_data()
{
    // Each row types into a line cell and ends either with a save or with Yes to the question
    // before loading another sheet.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byQuestion");   // Yes to the unsaved-changes question instead of actSave
    QTest::addColumn<bool>("saved");
    QTest::newRow("saved") << "GoodsCName" << QStringLiteral("刚打的品名") << false << true;
    QTest::newRow("Yes before another sheet") << "GoodsCName" << QStringLiteral("刚打的品名") << true << true;
    // Text in the numeric PackL cell must make the save fail and be explained.
    QTest::newRow("a word in a number cell stops the save") << "PackL" << QStringLiteral("abc") << false << false;
}

void tst_editor::typedCellGoesWithTheSave()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, byQuestion);
    QFETCH(bool, saved);
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    const int other = w.sheet(QStringLiteral("XJ-2"));
    TfrPellor_Main &e = w.open(p);
    e.show();
    e.actModifyExecute();
    // The user types into a cell and goes straight to the toolbar or a shortcut:
    // the cell editor is still open when the save begins.
    pellor::editor::BandedGrid *g = e.goodsLines->dgGoods;
    // viewRow maps data row 0 to its row in the view and columnOfKey finds the field's column, so
    // the open cell is the first line's field.
    const QModelIndex cell = g->model()->index(g->viewRow(0), g->columnOfKey(field));
    g->setCurrentIndex(cell);
    g->edit(cell);
    // The open editor is a QLineEdit; text set on it is still uncommitted to the data set when the
    // save starts.
    auto *box = qobject_cast<QLineEdit *>(g->indexWidget(cell));
    QVERIFY(box);
    box->setText(typed);

    // Queued only for the refused case, whose failure shows one error dialog.
    if (!saved)
        w.dialogs.answer(ui::IdOk);   // the refused value is explained
    if (byQuestion) {
        w.dialogs.answer(ui::IdYes);
        e.LoadQuotation(other);
        QCOMPARE(e.currentQuotation(), other);
    } else {
        // actSaveExecute reports whether the save worked, which must match the row.
        QCOMPARE(e.actSaveExecute(), saved);
    }
    const QVariant stored = f.scalar(
        QStringLiteral("SELECT %1 FROM PellorGoods WHERE Pellor = :p AND IndexNo = 1").arg(field),
        {{QStringLiteral("p"), p}});
    if (saved) {
        QCOMPARE(stored.toString(), typed);
        // Once saved, no line change is pending in the client.
        QVERIFY(!w.lines().hasPendingUpdates());
        return;
    }
    QCOMPARE(w.dialogs.shown().size(), 1);
    QCOMPARE(w.dialogs.last().caption, QStringLiteral("错误"));
    // The refused value never reaches the database; the editor stays in edit with no transaction
    // open and no updater stamp.
    QVERIFY(stored.isNull());
    QVERIFY(e.isEditing());
    QVERIFY(!e.ADOConnection1->inTransaction());
    QVERIFY(w.db(QStringLiteral("Updater"), p).isNull());
}

void tst_editor::cancelAsksAndDropsEverything_data()
{
    // The cancel question is answered OK or Cancel, on a plain edit or after a failed save.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("afterFailedSave");
    QTest::newRow("OK drops the changes") << int(ui::IdOk) << false;
    QTest::newRow("Cancel keeps editing") << int(ui::IdCancel) << false;
    // The failed save left the header's change pending: the cancel drops it too.
    QTest::newRow("OK after a failed save") << int(ui::IdOk) << true;
    QTest::newRow("Cancel after a failed save") << int(ui::IdCancel) << true;
}

void tst_editor::cancelAsksAndDropsEverything()
{
    QFETCH(int, answer);
    QFETCH(bool, afterFailedSave);
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    TfrPellor_Main &e = w.open(p);
    e.actModifyExecute();
    setHeader(e, "Summary", QStringLiteral("新的摘要"));
    w.changeFirstLine(QStringLiteral("改过的品名"));
    // The COMMIT failure is armed for one save only and disarmed right after, so a later save in
    // this case can succeed.
    if (afterFailedSave) {
        pellor::test::failCommitsAfterUpdatesOf(*e.ADOConnection1, QStringLiteral("PellorGoods"), true);
        w.dialogs.answer(ui::IdOk);
        QVERIFY(!e.actSaveExecute());
        pellor::test::failCommitsAfterUpdatesOf(*e.ADOConnection1, QStringLiteral("PellorGoods"), false);
    }

    w.dialogs.answer(answer);
    // actCancelExecute returns true only when the user confirms with OK.
    QCOMPARE(e.actCancelExecute(), answer == ui::IdOk);
    QCOMPARE(w.dialogs.last().text, QStringLiteral("您确定要放弃修改么？"));
    QCOMPARE(w.dialogs.last().caption, QStringLiteral("提示"));
    QCOMPARE(w.dialogs.last().style, ui::Style::OkCancel | ui::Style::IconInformation);
    const bool dropped = answer == ui::IdOk;
    QCOMPARE(e.isEditing(), !dropped);
    // Dropping restores the summary the sheet was created with, which is empty.
    QCOMPARE(e.Query1->value(QStringLiteral("Summary")).toString(),
             dropped ? QString() : QStringLiteral("新的摘要"));
    QCOMPARE(w.lines().hasPendingUpdates(), !dropped);
    // Only the failed save left the header as a posted pending change; a plain edit is not pending
    // until posted.
    QCOMPARE(e.Query1->hasPendingUpdates(), afterFailedSave && !dropped);
    // Whatever the answer, nothing of the edit is in the database yet.
    QVERIFY(w.db(QStringLiteral("Summary"), p).isNull());
    if (dropped)
        return;
    // Still editing: the save writes the whole change.
    QVERIFY(e.actSaveExecute());
    QCOMPARE(w.db(QStringLiteral("Summary"), p).toString(), QStringLiteral("新的摘要"));
    QCOMPARE(w.firstLineInDb(p), QStringLiteral("改过的品名"));
}

void tst_editor::lockedSheetCommands_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("locked") << true;
    QTest::newRow("unlocked") << false;
}

void tst_editor::lockedSheetCommands()
{
    QFETCH(bool, locked);
    SuiteFixture f;
    World w(f);
    // One line and the Locked column set from the row.
    const int p = w.sheet(QStringLiteral("XJ-1"), 1, {{QStringLiteral("Locked"), locked}});
    TfrPellor_Main &e = w.open(p);

    // Printed, refreshed and (un)locked either way; modified and deleted only unlocked.
    for (QAction *a : {e.actPrint, e.ActRefresh, e.actLock})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    QCOMPARE(e.actModify->isEnabled(), !locked);
    QCOMPARE(e.actDelete->isEnabled(), !locked);
    QCOMPARE(e.actLock->text(), locked ? QStringLiteral("解除锁定(&L)") : QStringLiteral("锁定记录(&L)"));
    // The lock pane's image index differs between the two states and swaps when the lock is
    // toggled.
    QCOMPARE(e.lockImageIndex(), locked ? 31 : 30);

    e.actPrintExecute();
    // Printing calls the host library's PrintPellor once, with the sheet key and the user.
    QCOMPARE(w.libs.calls(QStringLiteral("PrintPellor")).size(), 1);
    QCOMPARE(w.libs.lastCall().args, (QVariantList{p, w.owner}));

    w.dialogs.answer(ui::IdOk);
    // Locking toggles the stored flag, says so, and reloads the sheet, so the commands flip to the
    // other state.
    e.actLockExecute();
    QCOMPARE(w.dialogs.last().text, locked ? QStringLiteral("该记录被解除锁定！") : QStringLiteral("该记录被锁定！"));
    QCOMPARE(w.dialogs.last().caption, QStringLiteral("提示"));
    QCOMPARE(w.db(QStringLiteral("Locked"), p).toBool(), !locked);
    // Reloaded: the other way round now.
    QCOMPARE(e.actModify->isEnabled(), locked);
    QCOMPARE(e.actLock->text(), locked ? QStringLiteral("锁定记录(&L)") : QStringLiteral("解除锁定(&L)"));
    QCOMPARE(e.lockImageIndex(), locked ? 30 : 31);
}

void tst_editor::loadAnotherSheetWithChanges_data()
{
    // The unsaved-changes question is answered each of its three ways.
    QTest::addColumn<int>("answer");
    QTest::newRow("Cancel stays") << int(ui::IdCancel);
    QTest::newRow("No drops the changes") << int(ui::IdNo);
    QTest::newRow("Yes saves first") << int(ui::IdYes);
}

void tst_editor::loadAnotherSheetWithChanges()
{
    QFETCH(int, answer);
    SuiteFixture f;
    World w(f);
    const int first = w.sheet(QStringLiteral("XJ-1"));
    const int second = w.sheet(QStringLiteral("XJ-2"));
    TfrPellor_Main &e = w.open(first);
    e.actModifyExecute();
    setHeader(e, "Summary", QStringLiteral("新的摘要"));
    w.changeFirstLine(QStringLiteral("改过的品名"));

    w.dialogs.answer(answer);
    e.LoadQuotation(second);
    // Exactly one question is asked before the switch.
    QCOMPARE(w.dialogs.shown().size(), 1);
    QCOMPARE(w.dialogs.last().text, QStringLiteral("数据已经发生变动,是否保存?"));
    QCOMPARE(w.dialogs.last().caption, QStringLiteral("询问"));
    QCOMPARE(w.dialogs.last().style, ui::Style::YesNoCancel | ui::Style::IconInformation);

    // Cancel keeps the first sheet with its header text and line change still in edit.
    if (answer == ui::IdCancel) {
        QCOMPARE(e.currentQuotation(), first);
        QCOMPARE(e.windowTitle(), QStringLiteral("询价单(XJ-1)"));
        QVERIFY(e.isEditing());
        QCOMPARE(e.edSummary->text(), QStringLiteral("新的摘要"));
        QVERIFY(w.lines().hasPendingUpdates());
        QCOMPARE(w.lines().value(QStringLiteral("GoodsCName")).toString(), QStringLiteral("改过的品名"));
        return;
    }
    // Yes and No both load the second sheet; only Yes writes the first sheet's changes before.
    QCOMPARE(e.currentQuotation(), second);
    QCOMPARE(e.windowTitle(), QStringLiteral("询价单(XJ-2)"));
    QVERIFY(!e.isEditing());
    const bool saved = answer == ui::IdYes;
    QCOMPARE(w.db(QStringLiteral("Summary"), first).toString(), saved ? QStringLiteral("新的摘要") : QString());
    QCOMPARE(w.firstLineInDb(first), saved ? QStringLiteral("改过的品名") : QString());
    QVERIFY(!e.ADOConnection1->inTransaction());
}

void tst_editor::supplierPickAndClear()
{
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    // A second supplier with its own contact and pay terms, to see them copied onto the sheet.
    const int other = f.addSupplier(QStringLiteral("义乌新光"), QStringLiteral("陈小姐"), QStringLiteral("预付30%"));
    TfrPellor_Main &e = w.open(p);

    // A cancelled picker changes nothing, not even the edit state.
    e.edNfirmButtonClick(0);
    QVERIFY(!e.isEditing());

    // The scripted picker returns success with the second supplier's key as its one output.
    w.libs.answer(QStringLiteral("PickNFirm"), true, {other});
    e.edNfirmButtonClick(0);
    // Picking a supplier puts the editor into edit by itself.
    QVERIFY(e.isEditing());
    QCOMPARE(e.Query1->value(QStringLiteral("Nfirm")).toInt(), other);
    // The contact and pay terms follow the picked supplier into the header.
    QCOMPARE(e.edContacter->text(), QStringLiteral("陈小姐"));
    QCOMPARE(e.mmPayTerms->toPlainText(), QStringLiteral("预付30%"));
    QCOMPARE(e.edNfirm->text(), QStringLiteral("义乌新光"));
    QVERIFY(e.actSaveExecute());
    QCOMPARE(w.db(QStringLiteral("Nfirm"), p).toInt(), other);
    QCOMPARE(w.db(QStringLiteral("Contacter"), p).toString(), QStringLiteral("陈小姐"));
    // The contact picker's button is on.
    QVERIFY(e.edContacter->button(0)->isEnabled());
}

void tst_editor::headerPickers_data()
{
    // Each row names the button, the host function it calls, the picker's outputs, the header
    // column filled and the value expected.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QVariantList>("outs");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("onlyWhileEditing");
    // The port box stores the second of the two texts the picker returns.
    QTest::newRow("port takes the second text")
        << "edPort" << "PickCity" << QVariantList{"上海", "上海港"} << "Port" << "上海港" << false;
    QTest::newRow("place of delivery") << "edToPort" << "PickCity" << QVariantList{"宁波", "北仑港"} << "ToPort"
                                       << "北仑港" << false;
    QTest::newRow("terms") << "edTerms" << "PickTerms" << QVariantList{"CIF 汉堡"} << "Terms" << "CIF 汉堡" << false;
    // Currency and the text pickers work only while editing; the others start editing themselves.
    QTest::newRow("currency") << "edCurrency" << "PickCurr" << QVariantList{"USD", 6.9} << "Currency" << "USD"
                              << true;
    for (const char *column : {"PayTerms", "Delivery", "Qualitys", "Packings", "Remark"})
        QTest::newRow(column) << "text" << "PickTFDef" << QVariantList{"预定义文字"} << column << "预定义文字"
                              << true;
}

void tst_editor::headerPickers()
{
    QFETCH(QString, button);
    QFETCH(QString, function);
    QFETCH(QVariantList, outs);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    QFETCH(bool, onlyWhileEditing);
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"), 0, {{QStringLiteral("Remark"), QStringLiteral("旧备注")}});
    TfrPellor_Main &e = w.open(p);
    // Routes the row's button name to its handler; text rows all go through TextButtonClick with
    // their column.
    auto click = [&] {
        if (button == QLatin1String("edPort"))
            e.edPortButtonClick();
        else if (button == QLatin1String("edToPort"))
            e.edToPortButtonClick();
        else if (button == QLatin1String("edTerms"))
            e.edTermsButtonClick();
        else if (button == QLatin1String("edCurrency"))
            e.edCurrencyButtonClick();
        else
            e.TextButtonClick(column);
    };
    // A click while browsing must not reach the host function for these rows; only after Modify
    // does it.
    if (onlyWhileEditing) {
        click();
        QCOMPARE(w.libs.calls(function).size(), 0);
        e.actModifyExecute();
    }
    // The column's value before the pick, which some pickers receive as an argument.
    const QString before = e.Query1->value(column).toString();
    w.libs.answer(function, true, outs);
    click();
    QCOMPARE(w.libs.calls(function).size(), 1);
    if (function == QLatin1String("PickTFDef"))   // the document, the column and its text
        QCOMPARE(w.libs.lastCall().args, (QVariantList{"Pellor", column, before}));
    if (function == QLatin1String("PickTerms"))
        QCOMPARE(w.libs.lastCall().args.value(1).toString(), before);
    // Every row ends in edit with the picked value in the header buffer.
    QVERIFY(e.isEditing());
    QCOMPARE(e.Query1->value(column).toString(), expected);
}

void tst_editor::unitBoxChangesOnlyTheName_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    // The picker answers text 1 "KGS" and text 2 "公斤": the length box takes text 2.
    QTest::newRow("length") << "LenUnit" << 3 << "公斤";
    QTest::newRow("goods weight") << "WgtUnit" << 1 << "KGS";
    QTest::newRow("carton weight") << "PackWgtUnit" << 1 << "KGS";
    QTest::newRow("volume") << "VolUnit" << 2 << "KGS";
}

void tst_editor::unitBoxChangesOnlyTheName()
{
    QFETCH(QString, column);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    SuiteFixture f;
    World w(f);
    // The unit column starts as CM, passed to the picker as the current unit.
    const int p = w.sheet(QStringLiteral("XJ-1"), 0, {{column, QStringLiteral("CM")}});
    // One line with measures in each unit's field, to check they are left as they were.
    f.addLine(p, 1, QStringLiteral("A-1"), {{QStringLiteral("GoodsL"), 12.5}, {QStringLiteral("GoodsNet"), 0.75},
                                            {QStringLiteral("PackL"), 60.0}, {QStringLiteral("PackVolume"), 0.12}});
    TfrPellor_Main &e = w.open(p);
    e.actModifyExecute();
    // The unit box is found by its object name, ed followed by the column.
    pellor::frame::DbButtonEdit *box = e.findChild<pellor::frame::DbButtonEdit *>(QStringLiteral("ed") + column);
    QVERIFY(box);

    w.libs.answer(QStringLiteral("PickUnit"), true, {QStringLiteral("KGS"), QStringLiteral("公斤")});
    e.edUnitButtonClick(box);
    // The picker gets the user, the row's kind and the current unit.
    QCOMPARE(w.libs.lastCall().args, (QVariantList{w.owner, kind, QStringLiteral("CM")}));
    QCOMPARE(e.Query1->value(column).toString(), expected);
    QVERIFY(e.actSaveExecute());
    QCOMPARE(w.db(column, p).toString(), expected);
    const auto line = f.connection().selectRows(
        QStringLiteral("SELECT GoodsL, GoodsNet, PackL, PackVolume FROM PellorGoods WHERE Pellor = :p"),
        {{QStringLiteral("p"), p}});
    QCOMPARE(line.size(), 1);
    // The line's measures are unchanged: picking a unit changes only its name, with no conversion.
    QCOMPARE(line.at(0), (QVariantList{12.5, 0.75, 60.0, 0.12}));
}

void tst_editor::viewItemsKeepOneTabAndPersist()
{
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    {
        TfrPellor_Main &e = w.open(p);
        // Hides the first and the third tab, leaving the goods tab the only one shown.
        e.actViewTab[0]->trigger();
        e.actViewTab[2]->trigger();
        QVERIFY(!e.PageControl1->isTabVisible(0));
        QVERIFY(!e.PageControl1->isTabVisible(2));
        // The goods tab is the last one shown: it cannot be hidden.
        e.actViewTab[1]->trigger();
        QVERIFY(e.actViewTab[1]->isChecked());
        QVERIFY(e.PageControl1->isTabVisible(1));
        e.actViewTab[0]->trigger();   // the first comes back, in front
        QCOMPARE(e.PageControl1->currentIndex(), 0);
        // Destroying the editor writes the tab states to the ini file.
        w.editor.reset();
    }
    const pellor::settings::IniFile ini(m_env->iniPath());
    // The third tab's hidden state was stored as 0 under the Pellor section.
    QCOMPARE(ini.readString(QStringLiteral("Pellor"), QStringLiteral("TabSheet3Visible")), QStringLiteral("0"));
    // A new editor reads those settings: first two tabs shown, third hidden and its item
    // unchecked.
    TfrPellor_Main &again = w.open(p);
    QVERIFY(again.PageControl1->isTabVisible(0));
    QVERIFY(again.PageControl1->isTabVisible(1));
    QVERIFY(!again.PageControl1->isTabVisible(2));
    QVERIFY(!again.actViewTab[2]->isChecked());
}

void tst_editor::editPellorTwiceKeepsOneEditor()
{
    SuiteFixture f;
    World w(f);
    const int first = w.sheet(QStringLiteral("XJ-1"));
    const int second = w.sheet(QStringLiteral("XJ-2"));
    HostWindow host;
    // The host window receives the editor's registered messages; the scope guard unsets it when
    // the case ends.
    pellor::os::setHostMainWindow(&host);
    auto restoreHost = qScopeGuard([] { pellor::os::setHostMainWindow(nullptr); });
    // EditPellor builds its editor through this factory when none exists.
    pellor::frame::ModuleWindows::setEditorFactory(
        []() -> pellor::frame::EditorWindow * { return new TfrPellor_Main(nullptr); });

    pellor::frame::EditPellor(w.owner, first);
    QPointer<QWidget> editor = pellor::frame::editorInstance()->widget();
    QVERIFY(editor->isVisible());
    // Minimized, so the second call can be seen to bring the window back.
    editor->showMinimized();
    // A second EditPellor reuses the one editor: it loads the new sheet and restores the window.
    pellor::frame::EditPellor(w.owner, second);
    QCOMPARE(openEditors().size(), 1);
    QCOMPARE(pellor::frame::editorInstance()->widget(), editor.data());
    QCOMPARE(editor->windowTitle(), QStringLiteral("询价单(XJ-2)"));
    QVERIFY(!editor->isMinimized());
    // One open message for the single window and one loaded message per sheet.
    QCOMPARE(host.count(pellor::frame::MsgEditorOpened), 1);
    QCOMPARE(host.count(pellor::frame::MsgQuotationLoaded), 2);   // one per sheet, none for the empty editor

    // Closing schedules deletion; flushing deferred deletes destroys the window, clears the
    // instance and posts one closed message.
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(editor.isNull());
    QVERIFY(!pellor::frame::editorInstance());
    QCOMPARE(host.count(pellor::frame::MsgEditorClosed), 1);
}

void tst_editor::closeAsksAboutChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Cancel keeps the window") << int(ui::IdCancel);
    QTest::newRow("No closes without saving") << int(ui::IdNo);
    QTest::newRow("Yes saves and closes") << int(ui::IdYes);
}

void tst_editor::closeAsksAboutChanges()
{
    QFETCH(int, answer);
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    HostWindow host;
    pellor::os::setHostMainWindow(&host);
    auto restoreHost = qScopeGuard([] { pellor::os::setHostMainWindow(nullptr); });
    w.open(p).show();
    // Released so a window that closes can delete itself; the QPointer turns null when it does.
    QPointer<TfrPellor_Main> e = w.editor.release();
    e->actModifyExecute();
    setHeader(*e, "Summary", QStringLiteral("新的摘要"));

    w.dialogs.answer(answer);
    // Exit asks the unsaved-changes question; Yes saves before closing, No closes without saving,
    // Cancel keeps the window.
    e->actExitExecute();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(w.dialogs.last().text, QStringLiteral("数据已经发生变动,是否保存?"));
    const bool closed = answer != ui::IdCancel;
    QCOMPARE(e.isNull(), closed);
    QCOMPARE(host.count(pellor::frame::MsgEditorClosed), closed ? 1 : 0);
    QCOMPARE(w.db(QStringLiteral("Summary"), p).toString(),
             answer == ui::IdYes ? QStringLiteral("新的摘要") : QString());
    // Deleting through a null QPointer does nothing, so this is harmless when the window already
    // deleted itself.
    delete e.data();
}

void tst_editor::yesWithRefusedSaveStays_data()
{
    QTest::addColumn<bool>("closing");
    QTest::newRow("loading another sheet") << false;
    QTest::newRow("closing the window") << true;
}

void tst_editor::yesWithRefusedSaveStays()
{
    QFETCH(bool, closing);
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    const int other = w.sheet(QStringLiteral("XJ-2"));
    HostWindow host;
    pellor::os::setHostMainWindow(&host);
    auto restoreHost = qScopeGuard([] { pellor::os::setHostMainWindow(nullptr); });
    w.open(p).show();
    // Owned here: a window that closed after all would delete itself.
    QPointer<TfrPellor_Main> e = w.editor.release();
    DataSet &lines = *e->goodsLines->Query2;
    e->actModifyExecute();
    // An empty price-terms field makes the save that Yes starts be refused.
    setHeader(*e, "Terms", QString());
    lines.first();
    lines.edit();
    lines.setValue(QStringLiteral("GoodsCName"), QStringLiteral("改过的品名"));
    lines.post();

    // Two answers in order: Yes to the question, then OK to the refusal that follows.
    w.dialogs.answer(ui::IdYes);
    w.dialogs.answer(ui::IdOk);   // the refusal
    if (closing)
        e->actExitExecute();
    else
        e->LoadQuotation(other);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Exactly two dialogs: the question and the refusal message.
    QCOMPARE(w.dialogs.shown().size(), 2);
    QCOMPARE(w.dialogs.last().text, QStringLiteral("价格条款不允许为空!"));
    // Nothing of the edit is lost: the same sheet, still in edit, its line still pending.
    QVERIFY(!e.isNull());
    QVERIFY(e->isVisible());
    QCOMPARE(host.count(pellor::frame::MsgEditorClosed), 0);
    QCOMPARE(e->currentQuotation(), p);
    QVERIFY(e->isEditing());
    QCOMPARE(lines.value(QStringLiteral("GoodsCName")).toString(), QStringLiteral("改过的品名"));
    QVERIFY(lines.hasPendingUpdates());
    QCOMPARE(w.firstLineInDb(p), QString());
    delete e.data();
}

// Builds a QApplication and runs every slot of tst_editor with its data rows.
QTEST_MAIN(tst_editor)
#include "tst_editor.moc"
