// The quotation list window: the search (designed columns on both backends, the
// deletion mark, the host's condition, the rights filter), the quick filter on
// the loaded rows, choosing a row, the column layout in the user store, and the
// window behind ListPellor. Each case runs on a temp suite database published in
// the shared map, with scripted dialogs (an unexpected box fails the case) and
// fake host libraries answering the filter dialog.
#include "frame/DbControls.h"
#include "frame/Exports.h"
#include "frame/ModuleWindows.h"
#include "frame/TfrPellorList.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "tests/support/Workstation.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>

using pellor::TfrPellorList;
using pellor::frame::FakeHostLibs;
using pellor::test::SuiteFixture;
using pellor::ui::ScriptedDialogs;

namespace {

// A super user, a clerk, and sheets with and without the clerk's right 1.
struct World : pellor::test::World {
    explicit World(SuiteFixture &fixture) : pellor::test::World(fixture)
    {
        boss = f.addUser(QStringLiteral("admin"), true);
        clerk = f.addUser(QStringLiteral("李四"));
    }
    int sheet(const QString &no, const QVariantMap &more = {}) { return f.addSheet(no, boss, 0, more); }

    std::unique_ptr<TfrPellorList> open(int user)
    {
        auto w = std::make_unique<TfrPellorList>();
        w->setUser(user);
        return w;
    }
    // The host's filter dialog answers with this condition, then the search runs.
    void search(TfrPellorList &w, const QString &condition = QString())
    {
        libs.answer(QStringLiteral("GetPellorWhereScript"), true, {condition});
        QVERIFY(w.btnFindClick());
    }

    int boss = 0;
    int clerk = 0;
};

// Sheet numbers in the grid's order, as the user sees them.
QStringList listed(const TfrPellorList &w)
{
    QStringList out;
    const pellor::db::DataSetModel *m = w.dxDBGrid1->dataModel();
    const int col = m->columnOf(QStringLiteral("QuoteNo"));
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, col).data().toString();
    return out;
}

TfrPellorList *activeList()
{
    return qobject_cast<TfrPellorList *>(QApplication::activeModalWidget());
}

} // namespace

class tst_listwindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    void cleanup()
    {
        pellor::frame::ModuleWindows::clear();
        m_env.reset();
    }

    // The designed statement in each backend's spelling: every column the grid
    // and the dataset carry, the deletion mark, the order by number.
    void searchReadsDesignedColumns_data() { SuiteFixture::addBackendColumn(); }
    void searchReadsDesignedColumns()
    {
        PELLOR_SUITE_FIXTURE(f);
        World w(f);
        const int section = f.addSection(QStringLiteral("业务一部"));
        const int owner = f.addUser(QStringLiteral("王五"), false, section, QStringLiteral("A组"));
        const int supplier = f.addSupplier(QStringLiteral("宁波永达"));
        f.addSheet(QStringLiteral("XJ-2"), owner, 0,
                   {{QStringLiteral("Nfirm"), supplier},
                    {QStringLiteral("QuoteDate"), QDateTime(QDate(2025, 3, 7), QTime(14, 30))},
                    {QStringLiteral("Terms"), QStringLiteral("FOB")},
                    {QStringLiteral("Currency"), QStringLiteral("USD")},
                    {QStringLiteral("Projector"), QStringLiteral("赵六")}});
        w.sheet(QStringLiteral("XJ-1"));
        w.sheet(QStringLiteral("XJ-0"), {{QStringLiteral("Deleted"), true}});

        auto list = w.open(w.boss);
        QVERIFY(!list->qryDBGrid->isActive());   // empty until a search
        w.search(*list);
        QCOMPARE(listed(*list), (QStringList{QStringLiteral("XJ-1"), QStringLiteral("XJ-2")}));

        pellor::db::DataSet &q = *list->qryDBGrid;
        q.last();
        QCOMPARE(q.value(QStringLiteral("QuoteDate")).toString(), QStringLiteral("2025.03.07"));
        QCOMPARE(q.value(QStringLiteral("Month")).toInt(), 3);
        QCOMPARE(q.value(QStringLiteral("Year")).toInt(), 2025);
        QCOMPARE(q.value(QStringLiteral("NfirmCabb")).toString(), QStringLiteral("宁波永达"));
        QCOMPARE(q.value(QStringLiteral("OwnerName")).toString(), QStringLiteral("王五"));
        QCOMPARE(q.value(QStringLiteral("UserGroup")).toString(), QStringLiteral("A组"));
        QCOMPARE(q.value(QStringLiteral("SectName")).toString(), QStringLiteral("业务一部"));
        QCOMPARE(q.value(QStringLiteral("Users")).toInt(), owner);
        QCOMPARE(q.fieldByName(QStringLiteral("SectName"))->displayLabel(), QStringLiteral("业务部门"));
        QCOMPARE(list->currentPellor(), q.value(QStringLiteral("Pellor")).toInt());
        QCOMPARE(w.dialogs.shown().size(), 0);
    }

    // The host's condition joins the deletion mark and the rights filter; a
    // condition with "or" stays inside its parentheses, so it can neither list
    // a deleted sheet nor one the user holds no right on.
    void hostCondition_data()
    {
        QTest::addColumn<bool>("super");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("expected");
        const QString a = QStringLiteral("XJ-A"), b = QStringLiteral("XJ-B"), c = QStringLiteral("XJ-C");
        QTest::newRow("blank text is no condition") << true << QStringLiteral("   ") << QStringList{a, b, c};
        QTest::newRow("empty text is no condition") << false << QString() << QStringList{a, b};
        QTest::newRow("condition narrows") << true << QStringLiteral("QuoteNo like 'XJ-B%'") << QStringList{b};
        QTest::newRow("or keeps deleted sheets out")
            << true << QStringLiteral("QuoteNo = 'XJ-A' or QuoteNo = 'XJ-D'") << QStringList{a};
        QTest::newRow("or keeps the rights filter")
            << false << QStringLiteral("QuoteNo = 'XJ-C' or QuoteNo = 'XJ-A'") << QStringList{a};
    }
    void hostCondition()
    {
        QFETCH(bool, super);
        QFETCH(QString, condition);
        QFETCH(QStringList, expected);
        SuiteFixture f;
        World w(f);
        for (const char *no : {"XJ-A", "XJ-B"})
            f.grantDocumentRight(w.clerk, 9, w.sheet(QString::fromLatin1(no)), 1);
        w.sheet(QStringLiteral("XJ-C"));
        f.grantDocumentRight(w.clerk, 9, w.sheet(QStringLiteral("XJ-D"), {{QStringLiteral("Deleted"), true}}), 1);

        auto list = w.open(super ? w.boss : w.clerk);
        w.search(*list, condition);
        QCOMPARE(listed(*list), expected);
        QCOMPARE(w.libs.calls(QStringLiteral("GetPellorWhereScript")).first().args.value(0).toInt(),
                 super ? w.boss : w.clerk);
    }

    // A user who is not a super user sees only the sheets on which he holds
    // right 1 with the flag set, on both backends.
    void rightsFilterLimitsRows_data() { SuiteFixture::addBackendColumn(); }
    void rightsFilterLimitsRows()
    {
        PELLOR_SUITE_FIXTURE(f);
        World w(f);
        f.grantDocumentRight(w.clerk, 9, w.sheet(QStringLiteral("XJ-1")), 1);
        f.grantDocumentRight(w.clerk, 9, w.sheet(QStringLiteral("XJ-2")), 1, false);
        f.grantDocumentRight(w.clerk, 9, w.sheet(QStringLiteral("XJ-3")), 2);
        const int other = f.addUser(QStringLiteral("陈七"));
        f.grantDocumentRight(other, 9, w.sheet(QStringLiteral("XJ-4")), 1);

        auto list = w.open(w.clerk);
        w.search(*list);
        QCOMPARE(listed(*list), QStringList{QStringLiteral("XJ-1")});

        auto all = w.open(w.boss);
        w.search(*all);
        QCOMPARE(listed(*all).size(), 4);
    }

    // A cancelled filter dialog runs no search: the grid keeps what it shows.
    // A failing search shows the error once and leaves the window usable.
    void failedOrCancelledSearchKeepsRows()
    {
        SuiteFixture f;
        World w(f);
        w.sheet(QStringLiteral("XJ-1"));
        auto list = w.open(w.boss);
        w.search(*list);
        f.execute(QStringLiteral("UPDATE Pellor SET QuoteNo = 'XJ-9'"));

        QVERIFY(!list->btnFindClick());   // no answer queued: the dialog was cancelled
        QCOMPARE(listed(*list), QStringList{QStringLiteral("XJ-1")});

        w.libs.answer(QStringLiteral("GetPellorWhereScript"), true, {QStringLiteral("NoSuchColumn = 1")});
        w.dialogs.answer(pellor::ui::IdOk);
        QVERIFY(!list->btnFindClick());
        QCOMPARE(w.dialogs.shown().size(), 1);
        QCOMPARE(w.dialogs.last().caption, QStringLiteral("错误"));

        w.search(*list);
        QCOMPARE(listed(*list), QStringList{QStringLiteral("XJ-9")});
    }

    // Typing narrows the loaded rows to numbers beginning with the upper-cased,
    // trimmed text. A quote is an ordinary character: it matches literally and
    // never raises a box (the scripted dialogs fail the case on any box).
    void quickFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("lower case") << QStringLiteral("ab") << QStringList{"AB-1", "ABC", "ab-2"};
        QTest::newRow("trimmed") << QStringLiteral("  ab-") << QStringList{"AB-1", "ab-2"};
        QTest::newRow("nothing matches") << QStringLiteral("zz") << QStringList{};
        QTest::newRow("quote inside") << QStringLiteral("o'n") << QStringList{"O'NEIL-1"};
        QTest::newRow("quote alone") << QStringLiteral("'") << QStringList{};
        QTest::newRow("quotes doubled by the user") << QStringLiteral("o''") << QStringList{};
        QTest::newRow("double quote") << QStringLiteral("\"") << QStringList{"\"Q\"-1"};
    }
    void quickFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        SuiteFixture f;
        World w(f);
        for (const char *no : {"AB-1", "ab-2", "ABC", "XAB", "O'NEIL-1", "\"Q\"-1"})
            w.sheet(QString::fromLatin1(no));
        auto list = w.open(w.boss);
        w.search(*list);
        const QStringList all = listed(*list);
        QCOMPARE(all.size(), 6);

        QTest::keyClicks(list->Edit1, typed);   // one change per keystroke
        QCOMPARE(listed(*list), expected);
        list->Edit1->clear();
        QCOMPARE(listed(*list), all);
        QCOMPARE(w.dialogs.shown().size(), 0);
    }

    // The quick filter works on what the search loaded: it asks nothing of the
    // database, and the typed text still applies to the rows of a new search.
    void quickFilterMakesNoQuery()
    {
        SuiteFixture f;
        World w(f);
        for (const char *no : {"AB-1", "AB-2", "CD-1"})
            w.sheet(QString::fromLatin1(no));
        auto list = w.open(w.boss);
        list->Edit1->setText(QStringLiteral("ab"));   // before any search: nothing to filter, no box
        w.search(*list);
        QCOMPARE(listed(*list), (QStringList{"AB-1", "AB-2"}));

        f.execute(QStringLiteral("DELETE FROM Pellor WHERE QuoteNo = 'AB-2'"));
        w.sheet(QStringLiteral("AB-3"));
        list->Edit1->setText(QStringLiteral("a"));
        QCOMPARE(listed(*list), (QStringList{"AB-1", "AB-2"}));
        w.search(*list);
        QCOMPARE(listed(*list), (QStringList{"AB-1", "AB-3"}));
    }

    // OK (and a double click) closes with 1 only on a listed sheet: before a
    // search, on an empty result and on a filtered-away list the dialog stays.
    void okNeedsListedSheet()
    {
        SuiteFixture f;
        World w(f);
        const int first = w.sheet(QStringLiteral("XJ-1"));
        const int second = w.sheet(QStringLiteral("XJ-2"));
        auto list = w.open(w.boss);
        list->show();

        list->btnOk->click();
        QVERIFY(list->isVisible());
        QCOMPARE(list->result(), 0);

        w.search(*list, QStringLiteral("QuoteNo = 'none'"));
        list->btnOk->click();
        QVERIFY(list->isVisible());
        QCOMPARE(list->currentPellor(), 0);

        w.search(*list);
        list->Edit1->setText(QStringLiteral("zz"));
        list->btnOk->click();
        QVERIFY(list->isVisible());

        list->Edit1->clear();
        QCOMPARE(list->currentPellor(), first);
        const QModelIndex cell = list->dxDBGrid1->model()->index(1, 0);
        list->dxDBGrid1->setCurrentIndex(cell);   // the grid's row moves the cursor
        emit list->dxDBGrid1->doubleClicked(cell);
        QVERIFY(!list->isVisible());
        QCOMPARE(list->result(), 1);
        QCOMPARE(list->currentPellor(), second);
    }

    // Enter in the search box moves on to the grid; Enter on the grid is the
    // default button: it chooses a listed sheet, and on a list with nothing to
    // choose the dialog stays open.
    void enterKey_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");        // grid row made current before Enter
        QTest::addColumn<QString>("chosen"); // empty: the dialog stays open
        QTest::newRow("first row") << QString() << 0 << QStringLiteral("XJ-1");
        QTest::newRow("second row") << QString() << 1 << QStringLiteral("XJ-2");
        QTest::newRow("filtered to the second") << QStringLiteral("xj-2") << 0 << QStringLiteral("XJ-2");
        QTest::newRow("everything filtered away") << QStringLiteral("zz") << -1 << QString();
    }
    void enterKey()
    {
        QFETCH(QString, typed);
        QFETCH(int, row);
        QFETCH(QString, chosen);
        SuiteFixture f;
        World w(f);
        QHash<QString, int> keys;
        for (const char *no : {"XJ-1", "XJ-2"})
            keys.insert(QString::fromLatin1(no), w.sheet(QString::fromLatin1(no)));
        auto list = w.open(w.boss);
        list->show();
        QVERIFY(QTest::qWaitForWindowActive(list.get()));
        w.search(*list);
        QTest::keyClicks(list->Edit1, typed);
        QTest::keyClick(list->Edit1, Qt::Key_Return);
        QVERIFY(list->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list->dxDBGrid1));
        if (row >= 0)
            list->dxDBGrid1->setCurrentIndex(list->dxDBGrid1->model()->index(row, 0));

        QTest::keyClick(list->dxDBGrid1, Qt::Key_Return);
        QCOMPARE(list->isVisible(), chosen.isEmpty());
        QCOMPARE(list->result(), chosen.isEmpty() ? 0 : 1);
        if (!chosen.isEmpty())
            QCOMPARE(list->currentPellor(), keys.value(chosen));
        QCOMPARE(w.dialogs.shown().size(), 0);
    }

    // ListPellor: OK writes the chosen key; Cancel (button or Escape) returns
    // false and leaves the caller's variable as it was.
    void listPellorExport_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("ok") << QStringLiteral("ok") << true;
        QTest::newRow("cancel button") << QStringLiteral("cancel") << false;
        QTest::newRow("escape") << QStringLiteral("escape") << false;
        QTest::newRow("ok on an empty list, then cancel") << QStringLiteral("empty") << false;
    }
    void listPellorExport()
    {
        QFETCH(QString, how);
        QFETCH(bool, chosen);
        SuiteFixture f;
        World w(f);
        w.sheet(QStringLiteral("XJ-1"));
        const int wanted = w.sheet(QStringLiteral("XJ-2"));
        pellor::frame::ModuleWindows::setListFactory(
            [] { return std::unique_ptr<pellor::frame::ListWindow>(new TfrPellorList); });

        // The clerk holds no right: his search lists nothing.
        const int user = how == QLatin1String("empty") ? w.clerk : w.boss;
        bool driven = false;
        int userSeen = 0;
        QString focused;   // the dialog is gone when ListPellor returns: keep the name
        QTimer::singleShot(0, [&] {
            TfrPellorList *list = activeList();
            if (!list)
                return;
            // Whatever happens below, the dialog does not outlive this turn.
            auto close = qScopeGuard([list] {
                if (list->isVisible())
                    list->reject();
            });
            userSeen = list->user();
            if (QWidget *w = list->focusWidget())
                focused = w->objectName();
            driven = true;
            if (how == QLatin1String("escape")) {
                QTest::keyClick(list, Qt::Key_Escape);
                return;
            }
            if (how == QLatin1String("cancel")) {
                list->btnCancel->click();
                return;
            }
            if (how == QLatin1String("empty")) {
                w.search(*list);
                list->btnOk->click();
                if (!list->isVisible())
                    return;
                list->btnCancel->click();
                return;
            }
            w.libs.answer(QStringLiteral("GetPellorWhereScript"), true, {QString()});
            list->btnFind->click();
            list->qryDBGrid->last();
            list->btnOk->click();
        });
        int id = 77;
        const bool result = pellor::frame::ListPellor(user, id);
        QVERIFY(driven);
        QCOMPARE(userSeen, user);
        QCOMPARE(focused, QStringLiteral("Edit1"));
        QCOMPARE(result, chosen);
        QCOMPARE(id, chosen ? wanted : 77);
    }

    // Captions, widths and hidden columns as designed; the header's popup shows
    // and hides columns (never the last one); the layout survives a search and
    // comes back in the next window from the user store.
    void gridLayout()
    {
        SuiteFixture f;
        World w(f);
        w.sheet(QStringLiteral("XJ-1"));
        {
            auto list = w.open(w.boss);
            QCOMPARE(list->windowTitle(), QStringLiteral("询价单列表"));
            pellor::frame::DbGrid &g = *list->dxDBGrid1;
            const auto *m = g.dataModel();
            QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("询价单号"));
            QCOMPARE(g.columnWidth(m->columnOf(QStringLiteral("QuoteNo"))), 90);
            QCOMPARE(g.columnWidth(m->columnOf(QStringLiteral("Terms"))), 91);
            for (const char *hidden : {"Currency", "Port", "Month", "Year", "Code"})
                QVERIFY2(!list->isColumnShown(QString::fromLatin1(hidden)), hidden);
            QVERIFY(list->isColumnShown(QStringLiteral("Projector")));
            QCOMPARE(m->columnOf(QStringLiteral("Pellor")), -1);
            QCOMPARE(m->columnOf(QStringLiteral("Summary")), -1);

            QMenu *popup = list->columnPopup();
            QCOMPARE(popup->actions().size(), 12);
            popup->findChild<QAction *>(QStringLiteral("Code"))->trigger();
            popup->findChild<QAction *>(QStringLiteral("QuoteDate"))->trigger();
            g.setColumnWidth(m->columnOf(QStringLiteral("NfirmCabb")), 120);
            w.search(*list);
            QVERIFY(list->isColumnShown(QStringLiteral("Code")));
            QVERIFY(!list->isColumnShown(QStringLiteral("QuoteDate")));
            QCOMPARE(g.columnWidth(m->columnOf(QStringLiteral("NfirmCabb"))), 120);
            QCOMPARE(m->headerData(m->columnOf(QStringLiteral("Code")), Qt::Horizontal).toString(),
                     QStringLiteral("流水号"));
        }
        auto again = w.open(w.boss);
        QVERIFY(again->isColumnShown(QStringLiteral("Code")));
        QVERIFY(!again->isColumnShown(QStringLiteral("QuoteDate")));
        const auto *m = again->dxDBGrid1->dataModel();
        QCOMPARE(again->dxDBGrid1->columnWidth(m->columnOf(QStringLiteral("NfirmCabb"))), 120);

        // Hiding everything stops at the last shown column, whose item is disabled.
        for (const QString &c : TfrPellorList::gridColumns())
            again->setColumnShown(c, false);
        int shown = 0;
        for (const QString &c : TfrPellorList::gridColumns())
            shown += again->isColumnShown(c) ? 1 : 0;
        QCOMPARE(shown, 1);
        QMenu *popup = again->columnPopup();
        int enabled = 0;
        for (QAction *a : popup->actions())
            enabled += (a->isChecked() && a->isEnabled()) ? 1 : 0;
        QCOMPARE(enabled, 0);
    }

    // The grid is a browser: the window starts editable, yet no cell takes a
    // typed value and a double click chooses instead of editing.
    void gridNeverEdits()
    {
        SuiteFixture f;
        World w(f);
        w.sheet(QStringLiteral("XJ-1"));
        auto list = w.open(w.boss);
        QVERIFY(list->Editable());
        w.search(*list);
        auto *m = list->dxDBGrid1->model();
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!m->setData(m->index(0, 0), QStringLiteral("XX")));
        QCOMPARE(list->dxDBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

private:
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

QTEST_MAIN(tst_listwindow)
#include "tst_listwindow.moc"
