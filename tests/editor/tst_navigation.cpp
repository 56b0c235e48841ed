// Moving the editor between sheets: previous and next through the database's
// procedure (the ends, the user's rights, deleted sheets), find through the
// list window, refresh, the shortcuts, and all four commands shut while the
// header is being edited. Each case runs on a temp suite database published in
// the shared map, with scripted dialogs (an unexpected box fails the case).
#include "editor/TfrPellor_Main.h"
#include "frame/ModuleWindows.h"
#include "platform/db/DataSet.h"
#include "tests/support/EditorWorld.h"

#include <QAction>
#include <QApplication>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using pellor::TfrPellor_Main;
using pellor::frame::FakeHostLibs;
using pellor::test::SuiteFixture;
using pellor::ui::ScriptedDialogs;

namespace {

// The owner of the sheets (every right on them) and the editor.
struct World : pellor::test::EditorWorld {
    using EditorWorld::EditorWorld;
    int sheet(const QString &no, const QVariantMap &more = {}) { return ownSheet(no, 1, more); }
};

// A list window that answers as the user would have.
class ScriptedList : public pellor::frame::ListWindow {
public:
    ScriptedList(int result, int pellor, int *userSeen) : m_result(result), m_pellor(pellor), m_userSeen(userSeen) {}
    void setUser(int userId) override { *m_userSeen = userId; }
    int showModal() override { return m_result; }
    int currentPellor() const override { return m_pellor; }

private:
    int m_result;
    int m_pellor;
    int *m_userSeen;
};

} // namespace

class tst_navigation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_env = std::make_unique<pellor::test::TestEnv>(); }
    void cleanup()
    {
        pellor::frame::ModuleWindows::clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_env.reset();
    }

    // At the first sheet previous shows the procedure's text and shuts itself;
    // next moves on and opens previous again. The same at the last sheet.
    void endsShowMessageAndShutTheDirection()
    {
        SuiteFixture f;
        World w(f);
        const int first = w.sheet(QStringLiteral("XJ-1"));
        w.sheet(QStringLiteral("XJ-2"));
        TfrPellor_Main &e = w.open(first);
        QVERIFY(e.actPrior->isEnabled() && e.actNext->isEnabled());

        w.run(e.actPrior, true);
        QCOMPARE(w.dialogs.last().caption, QStringLiteral("提示"));
        QCOMPARE(w.dialogs.last().style, pellor::ui::Style::IconInformation);
        QVERIFY(!w.dialogs.last().text.trimmed().isEmpty());
        QCOMPARE(w.shown(), QStringLiteral("XJ-1"));
        QCOMPARE(e.currentQuotation(), first);
        QVERIFY(!e.actPrior->isEnabled());
        QVERIFY(!e.menuItemFor(e.actPrior)->isEnabled());
        QVERIFY(e.actNext->isEnabled());

        w.run(e.actNext);
        QCOMPARE(w.shown(), QStringLiteral("XJ-2"));
        QVERIFY(e.actPrior->isEnabled());

        w.run(e.actNext, true);
        QCOMPARE(w.shown(), QStringLiteral("XJ-2"));
        QVERIFY(!e.actNext->isEnabled());
        w.run(e.actPrior);
        QCOMPARE(w.shown(), QStringLiteral("XJ-1"));
        QVERIFY(e.actNext->isEnabled());
        QCOMPARE(w.dialogs.shown().size(), 2);
    }

    // With one sheet both directions end at once: the step that finds nothing
    // still opens the other direction again, so one of them stays usable.
    void oneSheetKeepsOtherDirectionOpen()
    {
        SuiteFixture f;
        World w(f);
        TfrPellor_Main &e = w.open(w.sheet(QStringLiteral("XJ-1")));
        w.run(e.actNext, true);
        QVERIFY(!e.actNext->isEnabled());
        w.run(e.actPrior, true);
        QVERIFY(!e.actPrior->isEnabled());
        QVERIFY(e.actNext->isEnabled());
        QCOMPARE(w.shown(), QStringLiteral("XJ-1"));
    }

    // The walk follows the numbers, skips deleted sheets, and for a user who is
    // not a super user only visits sheets on which he holds right 1.
    void walkVisitsVisibleSheets_data()
    {
        QTest::addColumn<bool>("super");
        QTest::addColumn<QStringList>("walk");
        QTest::newRow("super user") << true << QStringList{"XJ-1", "XJ-2", "XJ-3", "XJ-5"};
        QTest::newRow("clerk") << false << QStringList{"XJ-1", "XJ-3"};
    }
    void walkVisitsVisibleSheets()
    {
        QFETCH(bool, super);
        QFETCH(QStringList, walk);
        SuiteFixture f;
        World w(f);
        const int clerk = f.addUser(QStringLiteral("李四"), super);
        QHash<QString, int> ids;
        for (const char *no : {"XJ-3", "XJ-1", "XJ-5", "XJ-2"})
            ids.insert(QString::fromLatin1(no), w.sheet(QString::fromLatin1(no)));
        ids.insert(QStringLiteral("XJ-4"), w.sheet(QStringLiteral("XJ-4"), {{QStringLiteral("Deleted"), true}}));
        for (const char *no : {"XJ-1", "XJ-3", "XJ-4"})
            f.grantDocumentRight(clerk, 9, ids.value(QString::fromLatin1(no)), 1);
        f.grantDocumentRight(clerk, 9, ids.value(QStringLiteral("XJ-2")), 1, false);

        TfrPellor_Main &e = w.open(ids.value(QStringLiteral("XJ-1")), clerk);
        QStringList forth{w.shown()};
        for (int guard = 0; guard < 10 && e.actNext->isEnabled(); ++guard) {
            w.run(e.actNext, forth.size() == walk.size());
            if (e.actNext->isEnabled())
                forth << w.shown();
        }
        QCOMPARE(forth, walk);

        QStringList back{w.shown()};
        for (int guard = 0; guard < 10 && e.actPrior->isEnabled(); ++guard) {
            w.run(e.actPrior, back.size() == walk.size());
            if (e.actPrior->isEnabled())
                back.prepend(w.shown());
        }
        QCOMPARE(back, walk);
    }

    // While the header is edited the four commands are shut (menu items too),
    // so they can never raise the unsaved-changes question; leaving the edit
    // opens them again, also a direction shut at an end.
    void commandsShutWhileEditing()
    {
        SuiteFixture f;
        World w(f);
        const int first = w.sheet(QStringLiteral("XJ-1"));
        w.sheet(QStringLiteral("XJ-2"));
        TfrPellor_Main &e = w.open(first);
        w.run(e.actPrior, true);
        QVERIFY(!e.actPrior->isEnabled());

        e.actModify->trigger();
        QVERIFY(e.isEditing());
        const QList<QAction *> commands{e.actPrior, e.actNext, e.actFind, e.ActRefresh};
        for (QAction *a : commands) {
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
            if (QAction *item = e.menuItemFor(a))
                QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
            a->trigger();
        }
        QVERIFY(e.isEditing());
        QCOMPARE(w.shown(), QStringLiteral("XJ-1"));
        QCOMPARE(w.dialogs.shown().size(), 1);

        w.run(e.actCancel, true);   // "discard the changes?" answered OK
        QVERIFY(!e.isEditing());
        for (QAction *a : commands)
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    }

    // Find hands the current user to the list and opens the chosen sheet; a
    // cancelled list keeps the shown one.
    void findOpensChosenSheet_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("moves");
        QTest::newRow("chosen") << 1 << true;
        QTest::newRow("cancelled") << 2 << false;
    }
    void findOpensChosenSheet()
    {
        QFETCH(int, result);
        QFETCH(bool, moves);
        SuiteFixture f;
        World w(f);
        const int first = w.sheet(QStringLiteral("XJ-1"));
        const int other = w.sheet(QStringLiteral("XJ-2"));
        int userSeen = 0;
        pellor::frame::ModuleWindows::setListFactory([&] {
            return std::unique_ptr<pellor::frame::ListWindow>(new ScriptedList(result, other, &userSeen));
        });
        TfrPellor_Main &e = w.open(first);
        w.run(e.actFind);
        QCOMPARE(userSeen, w.owner);
        QCOMPARE(e.currentQuotation(), moves ? other : first);
        QCOMPARE(w.shown(), moves ? QStringLiteral("XJ-2") : QStringLiteral("XJ-1"));
    }

    // Refresh reads the shown sheet again, with what another workstation saved.
    void refreshRereadsSheet()
    {
        SuiteFixture f;
        World w(f);
        const int p = w.sheet(QStringLiteral("XJ-1"), {{QStringLiteral("Terms"), QStringLiteral("FOB")}});
        TfrPellor_Main &e = w.open(p);
        f.execute(QStringLiteral("UPDATE Pellor SET Terms = 'CIF' WHERE Pellor = :p"), {{QStringLiteral("p"), p}});
        w.run(e.ActRefresh);
        QCOMPARE(e.Query1->value(QStringLiteral("Terms")).toString(), QStringLiteral("CIF"));
        QCOMPARE(e.currentQuotation(), p);
    }

    // Ctrl+Shift+Down and Ctrl+Shift+Up walk from wherever the focus is.
    void shortcutsWalk()
    {
        SuiteFixture f;
        World w(f);
        const int first = w.sheet(QStringLiteral("XJ-1"));
        w.sheet(QStringLiteral("XJ-2"));
        TfrPellor_Main &e = w.open(first);
        e.show();
        QApplication::setActiveWindow(&e);
        QVERIFY(QTest::qWaitForWindowActive(&e));
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &e;
        QTest::keyClick(focus, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.shown(), QStringLiteral("XJ-2"));
        focus = QApplication::focusWidget() ? QApplication::focusWidget() : &e;
        QTest::keyClick(focus, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.shown(), QStringLiteral("XJ-1"));
    }

private:
    std::unique_ptr<pellor::test::TestEnv> m_env;
};

QTEST_MAIN(tst_navigation)
#include "tst_navigation.moc"
