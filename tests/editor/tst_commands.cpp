// The editor's command surface beyond editing: the hand-overs to the sample
// window and the two pickers, printing without its library, the toolbar's
// customising and its stored layout, the status bar switch, help, calculator
// and the maker's links. Each case runs on a temp suite database published in
// the shared map, with scripted dialogs and fake host libraries.
#include "editor/ModuleHelp.h"
#include "editor/PellorGoodsLines.h"
#include "editor/TfrPellor_Main.h"
#include "editor/ToolbarCustomizer.h"
#include "frame/CreationWindows.h"
#include "frame/DbControls.h"
#include "platform/db/DataSet.h"
#include "platform/os/Os.h"
#include "platform/settings/Settings.h"
#include "tests/support/EditorWorld.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <memory>

using pellor::TfrPellor_Main;
using pellor::test::SuiteFixture;
namespace frame = pellor::frame;
namespace ui = pellor::ui;

namespace {

struct World : pellor::test::EditorWorld {
    explicit World(SuiteFixture &fixture) : EditorWorld(fixture)
    {
        supplier = f.addSupplier(QStringLiteral("宁波永达"), QStringLiteral("王经理"));
    }
    int sheet(const QString &no, int lines = 3)
    {
        return ownSheet(no, lines, {{QStringLiteral("Nfirm"), supplier}});
    }
    int supplier = 0;
};

} // namespace

class tst_commands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    void cleanup()
    {
        frame::CreationWindows::clear();
        pellor::os::setShellOpenHandler({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_env.reset();
    }

    // The sample command hands the window the editor's own connection, header and user.
    void sampleHandsOverTheSheet();
    // The unit-cost button writes the picked price into the line, or into every
    // line when the column's fill-all switch is on; a cancelled pick changes nothing.
    void unitCostPick_data();
    void unitCostPick();
    // The contact button writes the chosen name into the header in edit.
    void contactPick();
    // Without the print library the user reads "Unable to Load DLL".
    void printWithoutLibrary();
    // The customised toolbar (buttons added, removed, moved) is found again by
    // the next editor; a command that is gone is skipped.
    void toolbarLayoutSurvivesRestart();
    void statusBarSwitch();
    // The goods tab hidden from the view menu is still hidden in the next editor.
    void hiddenGoodsTabStaysHidden();
    // Help opens the module's own guide at the editor's topic; the links go to
    // the desktop; no calculator on the path is said plainly.
    void helpAndLinks();

private:
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

void tst_commands::sampleHandsOverTheSheet()
{
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    TfrPellor_Main &e = w.open(p);
    int seenPellor = 0, seenUser = 0;
    pellor::db::Connection *seenConnection = nullptr;
    frame::CreationWindows::setSampleWindow(
        [&](QWidget *, pellor::db::Connection &c, pellor::db::DataSet &header, int user) {
            seenConnection = &c;
            seenPellor = int(header.fieldByName(QStringLiteral("Pellor"))->asInt());
            seenUser = user;
        });
    QVERIFY(e.actSample->isEnabled());
    QCOMPARE(e.actSample->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    e.actSample->trigger();
    QCOMPARE(seenConnection, e.ADOConnection1);
    QCOMPARE(seenPellor, p);
    QCOMPARE(seenUser, w.owner);
}

void tst_commands::unitCostPick_data()
{
    QTest::addColumn<bool>("picked");
    QTest::addColumn<bool>("fillAll");
    QTest::newRow("current line") << true << false;
    QTest::newRow("fill all") << true << true;
    QTest::newRow("cancelled") << false << true;
}

void tst_commands::unitCostPick()
{
    QFETCH(bool, picked);
    QFETCH(bool, fillAll);
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"), 3);
    TfrPellor_Main &e = w.open(p);
    e.actModify->trigger();
    pellor::PellorGoodsLines &g = *e.goodsLines;
    g.setFillAll(QStringLiteral("UnitCost"), fillAll);
    QVERIFY(g.isColumnButtonEnabled(QStringLiteral("UnitCost")));
    g.Query2->first();
    g.Query2->next();   // the second line
    QString goodsSeen;
    frame::CreationWindows::setPricePicker(
        [&](pellor::db::Connection &, pellor::db::DataSet &line, QWidget *anchor, double &price) {
            goodsSeen = line.fieldByName(QStringLiteral("GOODSNO"))->asString();
            if (!anchor)
                return false;
            if (picked)
                price = 12.345;
            return picked;
        });
    const QString second = g.Query2->fieldByName(QStringLiteral("GoodsNo"))->asString();
    g.dgGoodsButtonClick(QStringLiteral("UnitCost"));
    QCOMPARE(goodsSeen, second);
    int changed = 0;
    for (g.Query2->first(); !g.Query2->eof(); g.Query2->next())
        changed += qFuzzyCompare(g.Query2->fieldByName(QStringLiteral("UnitCost"))->asFloat(), 12.345) ? 1 : 0;
    QCOMPARE(changed, !picked ? 0 : fillAll ? 3 : 1);
}

void tst_commands::contactPick()
{
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    TfrPellor_Main &e = w.open(p);
    int nfirmSeen = 0;
    frame::CreationWindows::setContactPicker(
        [&](QWidget *, pellor::db::Connection &, pellor::db::DataSet &header, QString &name) {
            nfirmSeen = int(header.fieldByName(QStringLiteral("Nfirm"))->asInt());
            name = QStringLiteral("李小姐");
            return true;
        });
    // Browsing: the button does nothing.
    emit e.edContacter->buttonClicked(0);
    QCOMPARE(nfirmSeen, 0);
    e.actModify->trigger();
    emit e.edContacter->buttonClicked(0);
    QCOMPARE(nfirmSeen, w.supplier);
    QVERIFY(e.isEditing());
    QCOMPARE(e.Query1->value(QStringLiteral("Contacter")).toString(), QStringLiteral("李小姐"));
    QVERIFY(e.actSaveExecute());
    QCOMPARE(f.scalar(QStringLiteral("select Contacter from Pellor where Pellor = :p"), {{QStringLiteral("p"), p}})
                 .toString(),
             QStringLiteral("李小姐"));
}

void tst_commands::printWithoutLibrary()
{
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    TfrPellor_Main &e = w.open(p);
    w.libs.missingLibrary(QStringLiteral("Tiskar"));
    w.dialogs.answer(ui::IdOk);
    e.actPrint->trigger();
    QCOMPARE(w.dialogs.shown().size(), 1);
    QCOMPARE(w.dialogs.last().text, QStringLiteral("Unable to Load DLL"));
}

void tst_commands::toolbarLayoutSurvivesRestart()
{
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    QStringList customised;
    {
        TfrPellor_Main &e = w.open(p);
        QCOMPARE(e.toolbarItems(), TfrPellor_Main::defaultToolbarItems());
        QVERIFY(e.toolbarItems().contains(QStringLiteral("actEditPicture")));   // the pictures' commands stay placed
        pellor::editor::ToolbarCustomizer dialog(e.toolbarCommands(), e.toolbarItems(),
                                                 TfrPellor_Main::defaultToolbarItems(),
                                                 [&e](const QStringList &items) { e.setToolbarItems(items); });
        dialog.lbToolbar->setCurrentRow(1);                 // actDelete
        dialog.removeCurrent();
        dialog.lbToolbar->setCurrentRow(0);
        dialog.addCommand(QStringLiteral("actCalculator"));  // after the first button
        dialog.addCommand(QStringLiteral("actCalculator"));  // once only
        dialog.moveCurrent(-1);                              // now first
        customised = dialog.items();
        QCOMPARE(customised.mid(0, 3),
                 (QStringList{QStringLiteral("actCalculator"), QStringLiteral("btnNewDrop"), QStringLiteral("actFind")}));
        QCOMPARE(e.toolbarItems(), customised);   // the toolbar changes at once
        QVERIFY(e.tbCommon->widgetForAction(e.actCalculator));
        QVERIFY(!e.tbCommon->actions().contains(e.actDelete));
        e.tbEdit->show();
        w.editor.reset();   // the host closes the editor
    }
    {
        TfrPellor_Main &again = w.open(p);
        QCOMPARE(again.toolbarItems(), customised);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(again.btnNewDrop->isVisible());
        QCOMPARE(again.tbCommon->widgetForAction(again.tbCommon->actions().at(1)), again.btnNewDrop);
        QVERIFY(again.tbEdit->isVisibleTo(again.mainArea));
        w.editor.reset();
    }
    // A stored name of a command that no longer exists is passed over.
    pellor::settings::UserStore::writeString(QStringLiteral("Pellor\\Toolbar"), QStringLiteral("Items"),
                                             QStringLiteral("actGone,actSave,-,actPrint"));
    TfrPellor_Main &third = w.open(p);
    QCOMPARE(third.toolbarItems(), (QStringList{QStringLiteral("actSave"), QStringLiteral("-"), QStringLiteral("actPrint")}));
}

void tst_commands::statusBarSwitch()
{
    SuiteFixture f;
    World w(f);
    TfrPellor_Main &e = w.open(w.sheet(QStringLiteral("XJ-1")));
    QVERIFY(e.actStatusBar->isChecked());
    QVERIFY(e.StatusBar1->isVisibleTo(e.mainArea));
    e.actStatusBar->trigger();
    QVERIFY(!e.StatusBar1->isVisibleTo(e.mainArea));
    e.actStatusBar->trigger();
    QVERIFY(e.StatusBar1->isVisibleTo(e.mainArea));
}

void tst_commands::hiddenGoodsTabStaysHidden()
{
    SuiteFixture f;
    World w(f);
    const int p = w.sheet(QStringLiteral("XJ-1"));
    {
        TfrPellor_Main &e = w.open(p);
        e.actViewTab[1]->trigger();
        QVERIFY(!e.PageControl1->isTabVisible(1));
        w.editor.reset();
    }
    TfrPellor_Main &again = w.open(p);
    QVERIFY(!again.actViewTab[1]->isChecked());
    QVERIFY(!again.PageControl1->isTabVisible(1));
    QVERIFY(again.PageControl1->isTabVisible(0));
    // Shown again from the menu, in front.
    again.actViewTab[1]->trigger();
    QVERIFY(again.PageControl1->isTabVisible(1));
    QCOMPARE(again.PageControl1->currentIndex(), 1);
}

void tst_commands::helpAndLinks()
{
    SuiteFixture f;
    World w(f);
    TfrPellor_Main &e = w.open(w.sheet(QStringLiteral("XJ-1")));
    QList<QUrl> opened;
    pellor::os::setShellOpenHandler([&opened](const QUrl &url) {
        opened << url;
        return true;
    });

    e.actHelp->trigger();
    QWidget *help = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (t->objectName() == QLatin1String("ModuleHelp") && t->isVisible())
            help = t;
    QVERIFY(help);
    QCOMPARE(help->property("HelpContext").toInt(), 2058);
    QVERIFY(pellor::editor::moduleHelpHtml().contains(QStringLiteral("<a name=\"2058\">")));
    QVERIFY(pellor::editor::moduleHelpHtml().contains(QStringLiteral("<a name=\"2071\">")));
    help->close();

    e.actSupport->trigger();
    e.actHomePage->trigger();
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(0).scheme(), QStringLiteral("mailto"));
    QCOMPARE(opened.at(1).scheme(), QStringLiteral("https"));
    // A site's own address is taken as it is set.
    pellor::settings::UserStore::writeString(QStringLiteral("Pellor"), QStringLiteral("HomePage"),
                                             QStringLiteral("https://example.org/trade"));
    e.actHomePage->trigger();
    QCOMPARE(opened.last(), QUrl(QStringLiteral("https://example.org/trade")));

    // No calculator on the path: said plainly, nothing started.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
    QCOMPARE(TfrPellor_Main::calculatorProgram(), QString());
    w.dialogs.answer(ui::IdOk);
    e.actCalculator->trigger();
    QCOMPARE(w.dialogs.last().text, QStringLiteral("没有找到计算器程序。"));
}

QTEST_MAIN(tst_commands)
#include "tst_commands.moc"
