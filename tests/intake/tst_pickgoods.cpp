// The goods picker: the category tree, the client filter of the search box,
// quick add by number, adding selected goods and the state it keeps, on a temp
// suite database with the editor's goods lines as the target.
#include "editor/PellorGoodsLines.h"
#include "frame/Connections.h"
#include "frame/DbControls.h"
#include "frame/ModuleWindows.h"
#include "frame/SharedRoutines.h"
#include "intake/TfrmPickGoods.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "tests/support/FakeHostLibs.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using pellor::PellorGoodsLines;
using pellor::TfrmPickGoods;
using pellor::db::DataSet;
using pellor::test::SuiteFixture;

namespace {

// A sheet open in the editor's lines, being edited, as the picker finds it.
struct Sheet {
    // The member order matters here: parent is declared before lines, so it is built first and its
    // address is valid when it is passed in, and lines is destroyed before its parent widget.
    Sheet(SuiteFixture &f, int pellor) : lines(&f.connection(), &parent)
    {
        lines.setUser(1);
        // The sheet is reopened on the key the fixture returned, and only then switched to
        // editing, so the picker finds it already in edit mode.
        lines.reopen(pellor);
        lines.setEditable(true);
    }
    // This is the data set the picker is started on as its target, so whatever the picker adds
    // shows up here.
    DataSet &q() { return *lines.Query2; }
    // Returns the named column of every record in record order, unsorted, so tests can check the
    // order in which lines were appended.
    QStringList column(const char *name)
    {
        QStringList out;
        // The field index is looked up once by name, and each row is then read by index.
        const int i = q().fieldByName(QString::fromLatin1(name))->index();
        for (int r = 0; r < q().recordCount(); ++r)
            out << q().valueAt(r, i).toString();
        return out;
    }
    QWidget parent;
    PellorGoodsLines lines;
};

// Reads GoodsNo from every record the picker's goods query now holds, which is what its filters
// left visible.
QStringList shownGoodsNos(TfrmPickGoods &w)
{
    QStringList out;
    DataSet &g = *w.qryGoods;
    const int i = g.fieldByName(QStringLiteral("GoodsNo"))->index();
    for (int r = 0; r < g.recordCount(); ++r)
        out << g.valueAt(r, i).toString();
    // Sorting makes the comparisons ignore grid order; for example, {"P123C", "123A"} becomes
    // {"123A", "P123C"}, matching the expected rows.
    out.sort();
    return out;
}

// Matches the exact text at any depth and returns the first hit, or nullptr when nothing matches,
// so callers check for null before going up the parents.
QTreeWidgetItem *nodeNamed(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Selects grid rows in the given order, as Ctrl+clicks do.
void selectRows(TfrmPickGoods &w, const QStringList &goodsNos)
{
    // Each number is looked up in column 0, so that column must show the goods number for a row to
    // be found.
    auto *model = w.dxDBGrid1->dataModel();
    // Clearing first leaves only the listed rows selected, in the listed order.
    w.dxDBGrid1->clearSelection();
    for (const QString &no : goodsNos) {
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString() == no) {
                // The whole row is added to the selection and the search stops at the first match;
                // a number with no row is passed over without selecting anything.
                w.dxDBGrid1->selectionModel()->select(model->index(r, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
                break;
            }
        }
    }
}

} // namespace

// Each test slot runs between init and cleanup, so every test gets a TestEnv of its own.
class tst_pickgoods : public QObject {
    Q_OBJECT
private slots:
    // Qt's test mode points the standard locations at test folders, so settings written by the
    // tests do not land in the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    // Resetting here destroys the environment before the next init builds a new one.
    void cleanup() { m_env.reset(); }

    void prefixRule_data();
    void prefixRule();
    void quickAddByNumber_data();
    void quickAddByNumber();
    void quickAddKnownGoodsAsksNothing();
    void addAsksForGoodsTheSheetHolds_data();
    void addAsksForGoodsTheSheetHolds();
    // The backend column makes categoryAndRoot run once per backend row, through
    // PELLOR_SUITE_FIXTURE.
    void categoryAndRoot_data() { SuiteFixture::addBackendColumn(); }
    void categoryAndRoot();
    void grantedCategories_data();
    void grantedCategories();
    void typedQuoteMatchesItself_data();
    void typedQuoteMatchesItself();
    void queryUsesLibraryCondition();
    void settingsSurviveReopening();
    void goodsActionsFollowRights();
    void pictureOpensViewer();

private:
    // Owned here and rebuilt for each test by init and cleanup.
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

// ---------------------------------------------------------------------------

void tst_pickgoods::prefixRule_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // These are the five goods added below, already in sorted order, because shownGoodsNos sorts
    // its result.
    const QStringList all{"123A", "124B", "P123C", "P999", "X123"};
    // Without a prefix, "123" matches only goods beginning with it: 123A, but not P123C or X123.
    QTest::newRow("no prefix: the typed beginning") << "" << "123" << QStringList{"123A"};
    // With prefix P, "123" matches the beginnings "123" and "P123": 123A and P123C, but not 124B
    // or X123.
    QTest::newRow("prefix: with and without it") << "P" << "123" << QStringList{"123A", "P123C"};
    QTest::newRow("prefix already typed") << "P" << "P123" << QStringList{"P123C"};
    // Neither "1P" nor "P1P" begins any goods number, so nothing is shown.
    QTest::newRow("prefix inside the text") << "P" << "1P" << QStringList{};
    // A blank text drops the text filter, and all five goods are shown.
    QTest::newRow("blank: every goods") << "P" << "  " << all;
    // "p9" becomes "P9" in the box, so only P999 matches.
    QTest::newRow("lower case typed") << "P" << "p9" << QStringList{"P999"};
}

void tst_pickgoods::prefixRule()
{
    QFETCH(QString, prefix);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    SuiteFixture f;
    f.publish();
    pellor::ui::ScriptedDialogs dialogs;
    for (const char *no : {"123A", "124B", "P123C", "P999", "X123"})
        f.addGoods(QString::fromLatin1(no));
    // The prefix is stored padded and in lower case, for example "  p ", while w.prefix() is
    // expected to be plain "P", so the picker trims it and upper-cases it when reading it.
    f.setAlert(115, false, QStringLiteral("  ") + prefix.toLower() + QStringLiteral(" "));
    const int user = f.addUser(QStringLiteral("张三"), true);
    Sheet sheet(f, f.addSheet(QStringLiteral("XJ-1"), user));
    // Written before the window is built, so the goods query is loaded at startUp;
    // queryUsesLibraryCondition shows that without this setting nothing is loaded.
    pellor::frame::WriteUserSetting(TfrmPickGoods::settingsSection(), QStringLiteral("OpenDataSetOnCreateThisWindow"),
                                    QStringLiteral("1"));
    TfrmPickGoods w;
    // The prefix is already known at construction, before startUp.
    QCOMPARE(w.prefix(), prefix);
    w.startUp(&sheet.q(), user);
    QTest::keyClicks(w.Edit1, typed);   // the box upper-cases what is typed
    QCOMPARE(shownGoodsNos(w), shown);
}

void tst_pickgoods::quickAddByNumber_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("added");
    // "123" exists as typed, so it is added as it stands.
    QTest::newRow("exact number") << "P" << "123" << "123";
    // "777" is not a goods number but "P777" is, so the prefixed goods is added.
    QTest::newRow("found with the prefix") << "P" << "777" << "P777";
    QTest::newRow("no prefix: unknown number as typed") << "" << "777" << "777";
    // Neither "555" nor "P555" exists, so the line takes the text as typed.
    QTest::newRow("prefix: unknown number as typed") << "P" << "555" << "555";
}

void tst_pickgoods::quickAddByNumber()
{
    QFETCH(QString, prefix);
    QFETCH(QString, typed);
    QFETCH(QString, added);
    SuiteFixture f;
    f.publish();
    pellor::ui::ScriptedDialogs dialogs;
    f.addGoods(QStringLiteral("123"), 0, {{QStringLiteral("GoodsCName"), QStringLiteral("甲")}});
    f.addGoods(QStringLiteral("P777"), 0, {{QStringLiteral("GoodsCName"), QStringLiteral("乙")}});
    f.setAlert(115, false, prefix);
    const int user = f.addUser(QStringLiteral("张三"), true);
    Sheet sheet(f, f.addSheet(QStringLiteral("XJ-1"), user));
    pellor::frame::WriteUserSetting(TfrmPickGoods::settingsSection(), QStringLiteral("OpenDataSetOnCreateThisWindow"),
                                    QStringLiteral("1"));
    TfrmPickGoods w;
    w.startUp(&sheet.q(), user);
    w.Edit1->setText(typed);
    // The Enter handler is called directly instead of sending a key event.
    w.Edit1KeyEnter();
    // The sheet starts empty, so exactly one line is expected.
    QCOMPARE(sheet.column("GoodsNo"), QStringList{added});
    // The box is cleared for the next number.
    QCOMPARE(w.Edit1->text(), QString());
    // Even an unknown number is added without asking anything.
    QCOMPARE(dialogs.shown().size(), 0);
}

void tst_pickgoods::quickAddKnownGoodsAsksNothing()
{
    SuiteFixture f;
    f.publish();
    pellor::ui::ScriptedDialogs dialogs;
    const int goods = f.addGoods(QStringLiteral("JT1"));
    f.setAlert(115, false, QStringLiteral("JT"));
    const int user = f.addUser(QStringLiteral("张三"), true);
    const int p = f.addSheet(QStringLiteral("XJ-1"), user);
    // The sheet already holds JT1, linked by the goods key, before it is opened.
    f.addLine(p, 1, QStringLiteral("JT1"), {{QStringLiteral("Goods"), goods}});
    Sheet sheet(f, p);
    pellor::frame::WriteUserSetting(TfrmPickGoods::settingsSection(), QStringLiteral("OpenDataSetOnCreateThisWindow"),
                                    QStringLiteral("1"));
    TfrmPickGoods w;
    w.startUp(&sheet.q(), user);
    // Typed with and without the prefix: the sheet holds the goods either way.
    for (const QString &typed : {QStringLiteral("JT1"), QStringLiteral("1")}) {
        w.Edit1->setText(typed);
        w.Edit1KeyEnter();
        // The count stays at 1, because quick add does not add goods the sheet already has.
        QCOMPARE(sheet.q().recordCount(), 1);
        QCOMPARE(w.Edit1->text(), typed);   // the box keeps its text
    }
    // Unlike btnAddClick, quick add asks no duplicate question.
    QCOMPARE(dialogs.shown().size(), 0);
}

void tst_pickgoods::addAsksForGoodsTheSheetHolds_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("lines");
    // The existing JT1 comes first, then the selection in order: JT3, a second JT1 and JT2.
    QTest::newRow("yes: a second line") << int(pellor::ui::IdYes) << QStringList{"JT1", "JT3", "JT1", "JT2"};
    // Answering no skips only JT1, and the other selected goods are still added.
    QTest::newRow("no: skipped") << int(pellor::ui::IdNo) << QStringList{"JT1", "JT3", "JT2"};
}

void tst_pickgoods::addAsksForGoodsTheSheetHolds()
{
    QFETCH(int, answer);
    QFETCH(QStringList, lines);
    SuiteFixture f;
    f.publish();
    pellor::ui::ScriptedDialogs dialogs;
    const int g1 = f.addGoods(QStringLiteral("JT1"), 0, {{QStringLiteral("GoodsCName"), QStringLiteral("杯")}});
    f.addGoods(QStringLiteral("JT2"), 0, {{QStringLiteral("GoodsCName"), QStringLiteral("碗")}});
    f.addGoods(QStringLiteral("JT3"), 0, {{QStringLiteral("GoodsCName"), QStringLiteral("盘")}});
    const int user = f.addUser(QStringLiteral("张三"), true);
    const int p = f.addSheet(QStringLiteral("XJ-1"), user);
    f.addLine(p, 1, QStringLiteral("JT1"), {{QStringLiteral("Goods"), g1}});
    Sheet sheet(f, p);
    pellor::frame::WriteUserSetting(TfrmPickGoods::settingsSection(), QStringLiteral("OpenDataSetOnCreateThisWindow"),
                                    QStringLiteral("1"));
    TfrmPickGoods w;
    w.startUp(&sheet.q(), user);
    // Selected in this order: JT3, JT1 (held by the sheet), JT2.
    selectRows(w, {QStringLiteral("JT3"), QStringLiteral("JT1"), QStringLiteral("JT2")});
    // Queues the answer for the one question expected.
    dialogs.answer(answer);
    w.btnAddClick();
    // Only JT1 is held by the sheet, so one question is asked, not one per selected row.
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.last().text, QStringLiteral("货号：JT1 在产品清单中已经存在，是否需要增加一条相同的记录？"));
    QCOMPARE(dialogs.last().caption, QStringLiteral("提示"));
    QCOMPARE(sheet.column("GoodsNo"), lines);
    // The editor's lookup completed the new lines from the master.
    QCOMPARE(sheet.column("GoodsCName").last(), QStringLiteral("碗"));
    // After adding, the grid selection is cleared.
    QVERIFY(w.dxDBGrid1->selectionModel()->selectedRows().isEmpty());
}

void tst_pickgoods::categoryAndRoot()
{
    PELLOR_SUITE_FIXTURE(f);
    f.publish();
    pellor::ui::ScriptedDialogs dialogs;
    // Codes grow two digits per level: 010101 lies under 0101, which lies under 01, and 02 is a
    // second top category.
    const int home = int(f.insert(QStringLiteral("Kinds"), {{QStringLiteral("Code"), QStringLiteral("01")},
                                                           {QStringLiteral("CName"), QStringLiteral("家居")}}));
    const int box = int(f.insert(QStringLiteral("Kinds"), {{QStringLiteral("Code"), QStringLiteral("0101")},
                                                          {QStringLiteral("CName"), QStringLiteral("收纳")}}));
    const int shelf = int(f.insert(QStringLiteral("Kinds"), {{QStringLiteral("Code"), QStringLiteral("010101")},
                                                            {QStringLiteral("CName"), QStringLiteral("收纳盒")}}));
    const int tools = int(f.insert(QStringLiteral("Kinds"), {{QStringLiteral("Code"), QStringLiteral("02")},
                                                            {QStringLiteral("CName"), QStringLiteral("工具")}}));
    Q_UNUSED(home);
    Q_UNUSED(box);
    f.addGoods(QStringLiteral("A1"), 0, {{QStringLiteral("Kinds"), shelf}});
    f.addGoods(QStringLiteral("A2"), 0, {{QStringLiteral("Kinds"), shelf}});
    f.addGoods(QStringLiteral("B1"), 0, {{QStringLiteral("Kinds"), tools}});
    // C1 has no category, so it can appear only when the root is current.
    f.addGoods(QStringLiteral("C1"));
    const int user = f.addUser(QStringLiteral("张三"), true);
    Sheet sheet(f, f.addSheet(QStringLiteral("XJ-1"), user));
    pellor::frame::WriteUserSetting(TfrmPickGoods::settingsSection(), QStringLiteral("OpenDataSetOnCreateThisWindow"),
                                    QStringLiteral("1"));
    TfrmPickGoods w;
    w.startUp(&sheet.q(), user);

    // The path is built by name, three levels under the root.
    QTreeWidgetItem *leaf = nodeNamed(w.TreeView1, QStringLiteral("收纳盒"));
    QVERIFY(leaf);
    QCOMPARE(leaf->parent()->text(0), QStringLiteral("收纳"));
    QCOMPARE(leaf->parent()->parent()->text(0), QStringLiteral("家居"));
    QCOMPARE(leaf->parent()->parent()->parent()->text(0), TfrmPickGoods::rootText());
    QCOMPARE(pellor::frame::NodeImageIndex(leaf), 2);

    w.TreeView1->setCurrentItem(nodeNamed(w.TreeView1, QStringLiteral("家居")));
    // No goods sits directly in 家居, so choosing it shows the goods of its descendants: A1 and A2
    // from 收纳盒. B1 and C1 stay out.
    QCOMPARE(shownGoodsNos(w), (QStringList{"A1", "A2"}));
    w.Edit1->setText(QStringLiteral("A2"));
    // The text filter is applied together with the category filter.
    QCOMPARE(shownGoodsNos(w), (QStringList{"A2"}));
    // The root drops the category filter and, until the box changes, the text's too.
    w.TreeView1->setCurrentItem(w.TreeView1->topLevelItem(0));
    QCOMPARE(shownGoodsNos(w), (QStringList{"A1", "A2", "B1", "C1"}));
    w.Edit1->setText(QStringLiteral("B"));
    // Once the box changes, the text filter applies again over all goods.
    QCOMPARE(shownGoodsNos(w), (QStringList{"B1"}));
}

void tst_pickgoods::grantedCategories_data()
{
    // restrict is the value given to alert switch 108; isSuper and granted shape the user and the
    // user's grants.
    QTest::addColumn<bool>("restrict");
    QTest::addColumn<bool>("isSuper");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QStringList>("tops");
    // With the switch on and no valid grant of its own, the user sees the root with no children.
    QTest::newRow("switch on, no grant: only the root") << true << false << false << QStringList{};
    QTest::newRow("switch on, granted: that top with its children") << true << false << true << QStringList{"工具"};
    // A super user sees every top category despite the switch.
    QTest::newRow("switch on, super user: all") << true << true << false << QStringList{"家居", "工具"};
    QTest::newRow("switch off: all") << false << false << false << QStringList{"家居", "工具"};
}

void tst_pickgoods::grantedCategories()
{
    QFETCH(bool, restrict);
    QFETCH(bool, isSuper);
    QFETCH(bool, granted);
    QFETCH(QStringList, tops);
    SuiteFixture f;
    f.publish();
    pellor::ui::ScriptedDialogs dialogs;
    // Insert order gives these the keys 1, 2 and 3; the grants below use 1 for 家居 and 2 for 工具, as
    // the expected rows show.
    f.insert(QStringLiteral("Kinds"), {{QStringLiteral("Code"), QStringLiteral("01")}, {QStringLiteral("CName"), QStringLiteral("家居")}});
    f.insert(QStringLiteral("Kinds"), {{QStringLiteral("Code"), QStringLiteral("02")}, {QStringLiteral("CName"), QStringLiteral("工具")}});
    f.insert(QStringLiteral("Kinds"), {{QStringLiteral("Code"), QStringLiteral("0201")},
                                      {QStringLiteral("CName"), QStringLiteral("手动工具")}});
    f.setAlert(108, restrict);
    const int user = f.addUser(QStringLiteral("张三"), isSuper);
    const int other = f.addUser(QStringLiteral("李四"));
    // Another user's grant and a withdrawn grant of this user change nothing.
    f.insert(QStringLiteral("KindsForUser"), {{QStringLiteral("Kinds"), 1}, {QStringLiteral("Users"), other},
                                             {QStringLiteral("Valid"), true}});
    f.insert(QStringLiteral("KindsForUser"), {{QStringLiteral("Kinds"), 1}, {QStringLiteral("Users"), user},
                                             {QStringLiteral("Valid"), false}});
    // The only valid grant for this user, to 工具.
    if (granted)
        f.insert(QStringLiteral("KindsForUser"), {{QStringLiteral("Kinds"), 2}, {QStringLiteral("Users"), user},
                                                 {QStringLiteral("Valid"), true}});
    // No setting is written here, so goods need not be loaded; the tree is built all the same.
    Sheet sheet(f, f.addSheet(QStringLiteral("XJ-1"), user));
    TfrmPickGoods w;
    w.startUp(&sheet.q(), user);
    // There is a single root in every row, whatever the grants.
    QCOMPARE(w.TreeView1->topLevelItemCount(), 1);
    QTreeWidgetItem *root = w.TreeView1->topLevelItem(0);
    QCOMPARE(root->text(0), TfrmPickGoods::rootText());
    QStringList shown;
    for (int i = 0; i < root->childCount(); ++i)
        shown << root->child(i)->text(0);
    QCOMPARE(shown, tops);
    // A granted top brings its descendants with it: 0201 appears under 02.
    if (granted)
        QCOMPARE(root->child(0)->child(0)->text(0), QStringLiteral("手动工具"));
}

void tst_pickgoods::typedQuoteMatchesItself_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // A quote in the text is matched literally: O'BRIEN is shown but OBRIEN is not.
    QTest::newRow("quote") << "O'B" << QStringList{"O'BRIEN"};
    // This text matches nothing, rather than widening the filter to every goods.
    QTest::newRow("quote that would close the literal") << "' OR GOODSNO LIKE '" << QStringList{};
    // Two quotes match two quotes: A''B is shown but A'B is not.
    QTest::newRow("two quotes") << "A''" << QStringList{"A''B"};
}

void tst_pickgoods::typedQuoteMatchesItself()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    SuiteFixture f;
    f.publish();
    pellor::ui::ScriptedDialogs dialogs;
    f.addGoods(QStringLiteral("O'BRIEN"));
    f.addGoods(QStringLiteral("OBRIEN"));
    f.addGoods(QStringLiteral("A''B"));
    f.addGoods(QStringLiteral("A'B"));
    // The prefix holds a quote too, so the prefixed form of the filter is exercised with quotes as
    // well.
    f.setAlert(115, false, QStringLiteral("P'"));
    const int user = f.addUser(QStringLiteral("张三"), true);
    Sheet sheet(f, f.addSheet(QStringLiteral("XJ-1"), user));
    pellor::frame::WriteUserSetting(TfrmPickGoods::settingsSection(), QStringLiteral("OpenDataSetOnCreateThisWindow"),
                                    QStringLiteral("1"));
    TfrmPickGoods w;
    w.startUp(&sheet.q(), user);
    w.Edit1->setText(typed);
    QCOMPARE(shownGoodsNos(w), shown);
    QCOMPARE(dialogs.shown().size(), 0);   // no malformed filter reached the user
}

void tst_pickgoods::queryUsesLibraryCondition()
{
    SuiteFixture f;
    f.publish();
    pellor::ui::ScriptedDialogs dialogs;
    // Scripted answers stand in for the host library calls the picker makes.
    pellor::frame::FakeHostLibs libs;
    f.addGoods(QStringLiteral("JT1"), 0, {{QStringLiteral("GoodsCName"), QStringLiteral("杯子")}});
    f.addGoods(QStringLiteral("JT2"), 0, {{QStringLiteral("GoodsCName"), QStringLiteral("盘子")}});
    const int user = f.addUser(QStringLiteral("张三"), true);
    Sheet sheet(f, f.addSheet(QStringLiteral("XJ-1"), user));
    TfrmPickGoods w;
    w.startUp(&sheet.q(), user);
    QVERIFY(!w.qryGoods->isActive());   // the first box is off: nothing loaded
    w.btnQueryClick();                  // cancelled: nothing changes
    QVERIFY(!w.qryGoods->isActive());
    // A confirmed condition is applied to the goods query: only 杯子 matches, so only JT1 is shown.
    libs.answer(QStringLiteral("GetGoodsWhereScript"), true, {QStringLiteral("GoodsCName like '杯%'")});
    w.btnQueryClick();
    QCOMPARE(shownGoodsNos(w), QStringList{"JT1"});
    // A blank confirmed condition shows all goods.
    libs.answer(QStringLiteral("GetGoodsWhereScript"), true, {QStringLiteral("  ")});
    w.btnQueryClick();
    QCOMPARE(shownGoodsNos(w), (QStringList{"JT1", "JT2"}));
    // The user key is passed as the first argument of the library call.
    QCOMPARE(libs.calls(QStringLiteral("GetGoodsWhereScript")).first().args.value(0).toInt(), user);
}

void tst_pickgoods::settingsSurviveReopening()
{
    SuiteFixture f;
    f.publish();
    pellor::ui::ScriptedDialogs dialogs;
    f.addGoods(QStringLiteral("JT1"));
    const int user = f.addUser(QStringLiteral("张三"), true);
    Sheet sheet(f, f.addSheet(QStringLiteral("XJ-1"), user));
    {
        TfrmPickGoods w;
        w.startUp(&sheet.q(), user);
        // Every box starts off and the picture panel is hidden on first use.
        QVERIFY(!w.CheckBox1->isChecked() && !w.CheckBox2->isChecked() && !w.chkByFGoodsNo->isChecked());
        QVERIFY(!w.pnImage->isVisibleTo(&w));
        w.CheckBox1->click();
        w.CheckBox2->click();
        w.chkByFGoodsNo->click();
        // The label text follows chkByFGoodsNo.
        QCOMPARE(w.Label1->text(), QStringLiteral("对以下的记录集按客号进行过滤："));
        w.dxDBGrid1->setColumnWidth(2, 222);
        w.dxDBGrid1->setColumnHidden(3, false);
    }
    // The picture switch ended up stored as "1" under SelectGoods/ShowPicture.
    QCOMPARE(pellor::frame::ReadUserSetting(QStringLiteral("SelectGoods"), QStringLiteral("ShowPicture")),
             QStringLiteral("1"));
    TfrmPickGoods w;
    w.startUp(&sheet.q(), user);
    // All three boxes come back checked in a new window.
    QVERIFY(w.CheckBox1->isChecked() && w.CheckBox2->isChecked() && w.chkByFGoodsNo->isChecked());
    QVERIFY(w.pnImage->isVisibleTo(&w));
    QCOMPARE(w.Label1->text(), QStringLiteral("对以下的记录集按客号进行过滤："));
    QVERIFY(w.qryGoods->isActive());   // loaded at opening now
    // The grid's column width and column visibility are restored as well.
    QCOMPARE(w.dxDBGrid1->columnWidth(2), 222);
    QVERIFY(!w.dxDBGrid1->isColumnHidden(3));
}

void tst_pickgoods::goodsActionsFollowRights()
{
    SuiteFixture f;
    f.publish();
    pellor::ui::ScriptedDialogs dialogs;
    pellor::frame::FakeHostLibs libs;
    const int goods = f.addGoods(QStringLiteral("JT1"));
    const int user = f.addUser(QStringLiteral("张三"));
    f.grantUserRight(user, TfrmPickGoods::GoodsDocument, 1);   // edit only
    Sheet sheet(f, f.addSheet(QStringLiteral("XJ-1"), user));
    pellor::frame::WriteUserSetting(TfrmPickGoods::settingsSection(), QStringLiteral("OpenDataSetOnCreateThisWindow"),
                                    QStringLiteral("1"));
    TfrmPickGoods w;
    w.startUp(&sheet.q(), user);
    // Right 1 enables editing only; adding and deleting stay off.
    QVERIFY(!w.actNew->isEnabled());
    QVERIFY(w.actEdit->isEnabled());
    QVERIFY(!w.actDelete->isEnabled());
    // The list is read again after the goods window, with what it changed.
    libs.setHandler(QStringLiteral("EditGoods"), [&f](const pellor::frame::HostCall &) {
        // Every goods number is changed in the database, so JT9 can appear only if the list is
        // queried again.
        f.execute(QStringLiteral("UPDATE Goods SET GoodsNo = 'JT9'"));
        // The handler answers false, and the list is read again regardless.
        return pellor::frame::HostAnswer{false, {}};
    });
    w.actEditExecute();
    // The goods key and the user key are passed to the goods window.
    QCOMPARE(libs.calls(QStringLiteral("EditGoods")).first().args, (QVariantList{goods, user}));
    QCOMPARE(shownGoodsNos(w), QStringList{"JT9"});
    // A deletion that did not happen leaves the list as it is.
    f.execute(QStringLiteral("DELETE FROM Goods"));
    w.actDeleteExecute();
    QCOMPARE(shownGoodsNos(w), QStringList{"JT9"});
}

void tst_pickgoods::pictureOpensViewer()
{
    SuiteFixture f;
    f.publish();
    pellor::ui::ScriptedDialogs dialogs;
    const QByteArray picture = SuiteFixture::jpeg(40, 30);
    f.addGoods(QStringLiteral("JT1"), 0, {{QStringLiteral("Picture"), picture}});
    f.addGoods(QStringLiteral("JT2"));
    const int user = f.addUser(QStringLiteral("张三"), true);
    Sheet sheet(f, f.addSheet(QStringLiteral("XJ-1"), user));
    // Both settings are written, so goods are loaded and the picture panel is shown from the
    // start.
    for (const char *name : {"OpenDataSetOnCreateThisWindow", "ShowPicture"})
        pellor::frame::WriteUserSetting(TfrmPickGoods::settingsSection(), QString::fromLatin1(name), QStringLiteral("1"));
    TfrmPickGoods w;
    // The window is sized and shown so the image widget has a real size before it is clicked.
    w.resize(800, 600);
    w.startUp(&sheet.q(), user);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QList<QByteArray> shown;
    // The factory captures the bytes instead of opening a viewer, so each click can be checked.
    pellor::frame::ModuleWindows::setImageViewerFactory(
        [&shown](QWidget *, const QByteArray &p) { shown << p; });
    // Locating moves the current record, and the image widget follows it.
    QVERIFY(w.qryGoods->locate({QStringLiteral("GoodsNo")}, {QStringLiteral("JT1")}));
    QVERIFY(w.cxDBImage1->text().isEmpty());   // the picture, not "(无照片)"
    QTest::mouseClick(w.cxDBImage1, Qt::LeftButton);
    QVERIFY(w.qryGoods->locate({QStringLiteral("GoodsNo")}, {QStringLiteral("JT2")}));
    QCOMPARE(w.cxDBImage1->text(), QStringLiteral("(无照片)"));
    // JT2 has no picture, and the click still reaches the viewer, with empty bytes.
    QTest::mouseClick(w.cxDBImage1, Qt::LeftButton);
    // The lambda captures the local list by reference, so the factory is reset before any
    // comparison can end the test.
    pellor::frame::ModuleWindows::setImageViewerFactory(nullptr);
    QCOMPARE(shown, (QList<QByteArray>{picture, QByteArray()}));
}

// Qt Test's main creates the application and runs every private slot in order.
QTEST_MAIN(tst_pickgoods)
#include "tst_pickgoods.moc"
