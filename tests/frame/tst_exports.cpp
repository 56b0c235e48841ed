// The module's entry points: argument checks, the single editor, the modal
// create/show/read/free pattern with its chaining into the editor, and the
// deletion end to end on a suite database.
#include "frame/Exports.h"
#include "frame/ModuleWindows.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/ConnectionString.h"
#include "platform/os/Messages.h"
#include "suite/ServerLogins.h"
#include "tests/support/FakeHostLibs.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

using namespace pellor;
using frame::CreationKind;

// Registers CreationKind with Qt's meta-type system, so that creation_data can put it in a column
// and QFETCH can read it back.
Q_DECLARE_METATYPE(pellor::frame::CreationKind)

namespace {

// Everything the fake windows are asked to do, in order.
QStringList g_journal;

// Stands in for the module's single editor. It writes each request to g_journal and to its own
// lists, so tests can check both the order of calls and their arguments. WA_DeleteOnClose makes
// closing it delete it.
class FakeEditor : public QWidget, public frame::EditorWindow {
public:
    FakeEditor()
    {
        // Closing the window queues a deleteLater. editAfterCloseMakesNewEditor relies on this,
        // with flushDeletes, to destroy a closed editor.
        setAttribute(Qt::WA_DeleteOnClose);
        // A fixed size gives editReusesTheOneEditor a definite normal geometry to compare against
        // after the window is restored from minimized.
        resize(320, 200);
        g_journal << QStringLiteral("editor created");
    }
    ~FakeEditor() override
    {
        // By default the editor tells the module that its reference is gone.
        // editAfterCloseMakesNewEditor turns this off to check that the module notices a destroyed
        // editor on its own.
        if (clearsReference)
            frame::clearEditorReference(this);
    }
    QWidget *widget() override { return this; }
    void setUser(int userId) override
    {
        g_journal << QStringLiteral("setUser %1").arg(userId);
        users << userId;
    }
    void loadQuotation(int pellorId) override
    {
        // The painting state is recorded before the possible throw, so a failed load still shows
        // whether painting was frozen on entry.
        paintingDuringLoad << updatesEnabled();
        // When set, the load throws before the journal entry and before the key is recorded, so
        // loaded keeps only the keys that loaded successfully.
        if (failLoad)
            throw db::DbError(QStringLiteral("the document cannot be read"));
        g_journal << QStringLiteral("load %1").arg(pellorId);
        loaded << pellorId;
    }

    // Arguments in call order, collected across every reuse of the same editor.
    QList<int> users, loaded;
    QList<bool> paintingDuringLoad;
    bool failLoad = false;
    bool clearsReference = true;
};

// List window whose modal result and current key are fixed when it is built. Its destructor writes
// "freed", so the journal shows the window being freed after it was shown.
class FakeList : public frame::ListWindow {
public:
    FakeList(int modalResult, int key) : m_result(modalResult), m_key(key) {}
    ~FakeList() override { g_journal << QStringLiteral("freed"); }
    void setUser(int userId) override { g_journal << QStringLiteral("setUser %1").arg(userId); }
    // Returns the scripted result. In the listPellor rows only 1 counts as a choice; 0 and 2 do
    // not.
    int showModal() override
    {
        g_journal << QStringLiteral("show");
        return m_result;
    }
    // The key that ListPellor copies into the caller's variable on a choice, which is 42 in
    // listPellor.
    int currentPellor() const override { return m_key; }

private:
    int m_result, m_key;
};

// Dialog behind the three creation exports. Its key decides whether the editor opens afterwards,
// and failShow makes showModal throw so the test can check that the dialog is still freed.
class FakeCreation : public frame::CreationDialog {
public:
    FakeCreation(int key, bool failShow) : m_key(key), m_failShow(failShow) {}
    ~FakeCreation() override { g_journal << QStringLiteral("freed"); }
    void startUp(int userId) override { g_journal << QStringLiteral("startUp %1").arg(userId); }
    void setSource(int pellorId) override { g_journal << QStringLiteral("source %1").arg(pellorId); }
    int showModal() override
    {
        // "show" is written before the throw, so the journal proves that showing was reached and
        // that "freed" came after it.
        g_journal << QStringLiteral("show");
        if (m_failShow)
            throw db::DbError(QStringLiteral("no connection"));
        return 1;
    }
    int resultKey() const override { return m_key; }

private:
    int m_key;
    bool m_failShow;
};

// Options window whose modal result is fixed at construction. Like the other fakes, it writes
// "freed" when destroyed.
class FakeOptions : public frame::OptionsWindow {
public:
    explicit FakeOptions(int modalResult) : m_result(modalResult) {}
    ~FakeOptions() override { g_journal << QStringLiteral("freed"); }
    void startUp(int userId) override { g_journal << QStringLiteral("startUp %1").arg(userId); }
    int showModal() override
    {
        g_journal << QStringLiteral("show");
        return m_result;
    }

private:
    int m_result;
};

FakeEditor *openEditor()
{
    // Returns null when there is no editor. dynamic_cast also gives null if the module holds an
    // editor of some other type.
    return dynamic_cast<FakeEditor *>(frame::editorInstance());
}

// Lets deleteLater() of a closed editor take effect.
void flushDeletes()
{
    // Dispatches pending DeferredDelete events for all objects without running an event loop, so
    // an editor closed with WA_DeleteOnClose is really destroyed before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The deletion's surroundings: a suite database whose folder is the server of
// the machine store, a master catalog with the enciphered password, a cipher
// that answers, and scripted message boxes.
// On PostgreSQL the machine store names the cluster, the host's map carries the
// window connection (and with it the test databases' prefix), and the cluster has
// the logins the deletion uses.
struct DeletionSetup {
    test::TestEnv env;
    test::SuiteFixture db;
    frame::FakeHostLibs libs;
    ui::ScriptedDialogs boxes;
    int user = 0;

    // The backend defaults to SQLite. When the fixture's database cannot be reached, the
    // constructor stops early, and every deletion test then skips with the fixture's reason.
    explicit DeletionSetup(test::Backend backend = test::Backend::SQLite) : db(backend)
    {
        if (!db.isAvailable())
            return;
        // The master catalog's connection string. On PostgreSQL it is used to open a second
        // connection for creating the logins.
        const QString master = db.addMaster(QStringLiteral("0A1B2C3D"));
        const QString login = QStringLiteral("Configuration\\Login");
        if (backend == test::Backend::PostgreSQL) {
            env.setMachineSetting(login, QStringLiteral("Provider"), QStringLiteral("PostgreSQL"));
            // Only the data source part of the fixture's connection string goes into ServerName,
            // so the setting names the cluster and not a particular database.
            env.setMachineSetting(login, QStringLiteral("ServerName"),
                                  db::ConnectionString::parse(db.connectionString()).dataSource);
            db.publish();
            db::Connection m(master);
            m.open();
            // The logins get the password "pw", the same text the DecryptRSA handler below
            // returns, so the deciphered password opens them.
            suite::createServerLogins(db.connection(), m, QStringLiteral("pw"));
        } else {
            // On SQLite the server name is the folder that holds the suite's database files.
            env.setMachineSetting(login, QStringLiteral("ServerName"), db.folder());
        }
        // Every DecryptRSA call made through the fake host libraries succeeds and answers "pw".
        libs.setHandler(QStringLiteral("DecryptRSA"),
                        [](const frame::HostCall &) { return frame::HostAnswer{true, {QStringLiteral("pw")}}; });
        user = db.addUser(QStringLiteral("张三"));
    }
    // Counts only rows with Deleted = 0. Compared with sheets(), this separates a sheet moved to
    // the bin from one that was left alone.
    int liveSheets(int pellor)
    {
        return db.count(QStringLiteral("Pellor"), QStringLiteral("Pellor = :p and Deleted = 0"),
                        {{QStringLiteral("p"), pellor}});
    }
    int sheets(int pellor)
    {
        return db.count(QStringLiteral("Pellor"), QStringLiteral("Pellor = :p"), {{QStringLiteral("p"), pellor}});
    }
};

} // namespace

class TstExports : public QObject {
    Q_OBJECT

private slots:
    // Test mode redirects QStandardPaths to test-only locations, so settings and data written here
    // stay away from the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void editRejectsZeroArguments_data();
    void editRejectsZeroArguments();
    void editAcceptsNegativeUser();
    void editReusesTheOneEditor();
    void editReleasesFreezeWhenLoadFails();
    void editAfterCloseMakesNewEditor();

    void listPellor_data();
    void listPellor();
    void creation_data();
    void creation();
    void creationFreesDialogWhenShowFails();
    void setupPellor_data();
    void setupPellor();
    void missingWindowIsAnError();

    void messagesAcrossLibraryCopies();

    void deleteZeroKeyDoesNothing();
    void deleteQuestion_data();
    void deleteQuestion();
    void deleteConfirmed_data() { test::SuiteFixture::addBackendColumn(); }
    void deleteConfirmed();
    void deleteRefusalShownAndFalse_data() { test::SuiteFixture::addBackendColumn(); }
    void deleteRefusalShownAndFalse();
    void deleteDatabaseFailurePropagates_data() { test::SuiteFixture::addBackendColumn(); }
    void deleteDatabaseFailurePropagates();

private:
    // Counts calls to the editor factory installed in init and is reset before each test.
    int m_editorsMade = 0;
};

// Each test starts with an empty journal and a cleared window registry, with only the editor
// factory installed. missingWindowIsAnError depends on the other factories being absent.
void TstExports::init()
{
    g_journal.clear();
    m_editorsMade = 0;
    frame::ModuleWindows::clear();
    // The factory captures this, so the count shows how many editors the module asked for.
    frame::ModuleWindows::setEditorFactory([this]() -> frame::EditorWindow * {
        ++m_editorsMade;
        return new FakeEditor;
    });
}

void TstExports::cleanup()
{
    // Deletes an editor left open by the test. Its destructor also clears the module's reference,
    // so the next test finds no editor.
    if (FakeEditor *e = openEditor())
        delete e;
    // Destroys editors that were closed during the test before the registry is cleared.
    flushDeletes();
    frame::ModuleWindows::clear();
}

// ---------------------------------------------------------------- EditPellor

void TstExports::editRejectsZeroArguments_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("pellor");
    // Each row has at least one zero argument. A negative user is accepted and is tested
    // separately.
    QTest::newRow("no document") << 5 << 0;
    QTest::newRow("no user") << 0 << 7;
    QTest::newRow("neither") << 0 << 0;
}

void TstExports::editRejectsZeroArguments()
{
    QFETCH(int, user);
    QFETCH(int, pellor);
    QString message;
    try {
        frame::EditPellor(user, pellor);
        // Reached only if EditPellor returns instead of throwing.
        QFAIL("EParamError expected");
    } catch (const frame::EParamError &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("参数传递有误，请联系程序员!"));
    // Nothing else happened: no editor was made or asked anything.
    QCOMPARE(m_editorsMade, 0);
    QVERIFY(g_journal.isEmpty());
}

void TstExports::editAcceptsNegativeUser()
{
    // A user of -1 passes the check, so only zero counts as a missing argument.
    frame::EditPellor(-1, 7);
    FakeEditor *e = openEditor();
    QVERIFY(e);
    QVERIFY(e->isVisible());
    // The editor is created, given the user, then loads the document, and ends up visible.
    QCOMPARE(g_journal, (QStringList{"editor created", "setUser -1", "load 7"}));
}

void TstExports::editReusesTheOneEditor()
{
    frame::EditPellor(1, 10);
    QPointer<FakeEditor> first = openEditor();
    QVERIFY(first);
    // The geometry is taken before minimizing, to show that the second call restores the window
    // rather than moving it.
    const QRect normalGeometry = first->geometry();
    first->showMinimized();
    QVERIFY(first->isMinimized());

    // A different user and document, sent while the editor is minimized.
    frame::EditPellor(2, 20);

    QCOMPARE(m_editorsMade, 1);
    QCOMPARE(openEditor(), first.data());
    QVERIFY(!first->isMinimized());
    QVERIFY(first->isVisible());
    QCOMPARE(first->geometry(), normalGeometry);       // shown where it was, not moved
    // The same editor object received both users and both documents in order.
    QCOMPARE(first->users, (QList<int>{1, 2}));
    QCOMPARE(first->loaded, (QList<int>{10, 20}));
    // Painting is frozen while the second document loads, and given back after.
    QCOMPARE(first->paintingDuringLoad, (QList<bool>{true, false}));
    QVERIFY(first->updatesEnabled());
}

void TstExports::editReleasesFreezeWhenLoadFails()
{
    frame::EditPellor(1, 10);
    FakeEditor *e = openEditor();
    // Only the next load throws, so the second call fails after the editor has frozen painting.
    e->failLoad = true;
    QVERIFY_THROWS_EXCEPTION(db::DbError, frame::EditPellor(1, 11));
    // Painting is enabled again after the exception passed through EditPellor.
    QVERIFY(e->updatesEnabled());
    QCOMPARE(openEditor(), e);   // the editor stays the one editor
}

void TstExports::editAfterCloseMakesNewEditor()
{
    frame::EditPellor(1, 10);
    // The editor's own destructor clears the reference, so after the deferred delete the module
    // holds no editor.
    openEditor()->close();
    flushDeletes();
    QVERIFY(!frame::editorInstance());

    // An editor destroyed without clearing the reference must not be handed out.
    frame::EditPellor(1, 11);
    FakeEditor *second = openEditor();
    QVERIFY(second);
    // This editor is destroyed without telling the module, yet editorInstance still returns null.
    second->clearsReference = false;
    delete second;
    QVERIFY(!frame::editorInstance());

    frame::EditPellor(1, 12);
    // One new editor each for documents 10, 11 and 12. loaded containing only 12 shows that the
    // third editor is new.
    QCOMPARE(m_editorsMade, 3);
    QCOMPARE(openEditor()->loaded, (QList<int>{12}));
}

// ---------------------------------------------------------------- modal windows

void TstExports::listPellor_data()
{
    QTest::addColumn<int>("modalResult");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<int>("variableAfter");
    // Only result 1 copies currentPellor (42) into the variable. Results 2 and 0 leave the
    // caller's 4711.
    QTest::newRow("OK") << 1 << true << 42;
    QTest::newRow("cancelled") << 2 << false << 4711;
    QTest::newRow("closed without result") << 0 << false << 4711;
}

void TstExports::listPellor()
{
    QFETCH(int, modalResult);
    QFETCH(bool, chosen);
    QFETCH(int, variableAfter);
    frame::ModuleWindows::setListFactory(
        [=] { return std::unique_ptr<frame::ListWindow>(new FakeList(modalResult, 42)); });

    int variable = 4711;
    // The variable is passed by reference and written only on a choice.
    QCOMPARE(frame::ListPellor(3, variable), chosen);
    QCOMPARE(variable, variableAfter);
    // The window is freed after it is shown, whatever the result.
    QCOMPARE(g_journal, (QStringList{"setUser 3", "show", "freed"}));
}

void TstExports::creation_data()
{
    QTest::addColumn<CreationKind>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("journal");
    const QStringList none;
    // Wizard and Empty take only the user. In the Copy rows, setSource(99) runs after startUp and
    // before show.
    QTest::newRow("wizard creates") << CreationKind::Wizard << 15
        << QStringList{"startUp 3", "show", "freed", "editor created", "setUser 3", "load 15"};
    QTest::newRow("wizard creates nothing") << CreationKind::Wizard << 0
        << QStringList{"startUp 3", "show", "freed"};
    QTest::newRow("empty creates") << CreationKind::Empty << 16
        << QStringList{"startUp 3", "show", "freed", "editor created", "setUser 3", "load 16"};
    // A negative key, like zero, opens no editor.
    QTest::newRow("empty gives a negative key") << CreationKind::Empty << -1
        << QStringList{"startUp 3", "show", "freed"};
    QTest::newRow("copy creates") << CreationKind::Copy << 17
        << QStringList{"startUp 3", "source 99", "show", "freed", "editor created", "setUser 3", "load 17"};
    QTest::newRow("copy creates nothing") << CreationKind::Copy << 0
        << QStringList{"startUp 3", "source 99", "show", "freed"};
}

void TstExports::creation()
{
    QFETCH(CreationKind, kind);
    QFETCH(int, key);
    QFETCH(QStringList, journal);
    // Only the factory for this row's kind is installed.
    frame::ModuleWindows::setCreationFactory(
        kind, [=] { return std::unique_ptr<frame::CreationDialog>(new FakeCreation(key, false)); });

    switch (kind) {
    case CreationKind::Wizard: frame::NewPellor(3); break;
    case CreationKind::Empty: frame::CreateNullPellor(3); break;
    case CreationKind::Copy: frame::CopyPellor(3, 99); break;
    }
    // The dialog is freed before the new document opens in the editor.
    QCOMPARE(g_journal, journal);
    // The editor exists exactly when the key is positive: 15, 16 and 17 open one, while 0 and -1
    // do not.
    QCOMPARE(bool(frame::editorInstance()), key > 0);
}

void TstExports::creationFreesDialogWhenShowFails()
{
    // The dialog built here throws from showModal, so NewPellor fails after it has shown the
    // dialog.
    frame::ModuleWindows::setWizardFactory(
        [] { return std::unique_ptr<frame::CreationDialog>(new FakeCreation(15, true)); });
    QVERIFY_THROWS_EXCEPTION(db::DbError, frame::NewPellor(3));
    // "freed" follows "show" even though the exception passed through, and no editor was opened.
    QCOMPARE(g_journal, (QStringList{"startUp 3", "show", "freed"}));
    QVERIFY(!frame::editorInstance());
}

void TstExports::setupPellor_data()
{
    QTest::addColumn<int>("modalResult");
    QTest::addColumn<bool>("confirmed");
    // Only result 1 confirms; 2 and 0 give false.
    QTest::newRow("OK") << 1 << true;
    QTest::newRow("Cancel") << 2 << false;
    QTest::newRow("closed") << 0 << false;
}

void TstExports::setupPellor()
{
    QFETCH(int, modalResult);
    QFETCH(bool, confirmed);
    frame::ModuleWindows::setOptionsFactory(
        [=] { return std::unique_ptr<frame::OptionsWindow>(new FakeOptions(modalResult)); });
    QCOMPARE(frame::SetupPellor(8), confirmed);
    // The journal is the same in every row: startUp with the user, show, then freed.
    QCOMPARE(g_journal, (QStringList{"startUp 8", "show", "freed"}));
}

void TstExports::missingWindowIsAnError()
{
    // A build without a window fails its export with a clear error, not a crash.
    int variable = 1;
    // init installed no list, creation or options factory, so each export throws
    // std::runtime_error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, frame::ListPellor(1, variable));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, frame::CopyPellor(1, 2));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, frame::SetupPellor(1));
    // The failed ListPellor left the caller's variable unchanged.
    QCOMPARE(variable, 1);
}

// ---------------------------------------------------------------- messages

void TstExports::messagesAcrossLibraryCopies()
{
    // The module's messages are registered before any name is looked up.
    frame::registerModuleMessages();
    const QString closed = QString::fromLatin1(frame::MsgEditorClosed);
    // A null event maps to an empty name.
    QCOMPARE(frame::registeredMessageName(nullptr), QString());
    // An event whose type is the one os::registerMessage gives for this name maps back to the
    // name.
    const QEvent own(os::registerMessage(closed));
    QCOMPARE(frame::registeredMessageName(&own), closed);

    // Another copy of the platform layer (the module's) got another type for the
    // same name and recorded it on the application object.
    const int otherType = QEvent::registerEventType();
    // The application property pellorMessageTypes maps each name to a list of event types.
    // Appending otherType imitates a registration made by another copy, and an absent name starts
    // from an empty list.
    QVariantMap known = qApp->property("pellorMessageTypes").toMap();
    known[closed] = known.value(closed).toList() << otherType;
    qApp->setProperty("pellorMessageTypes", known);
    const QEvent foreign{QEvent::Type(otherType)};
    QCOMPARE(frame::registeredMessageName(&foreign), closed);
    // A freshly registered type that no copy has recorded maps to no name.
    const QEvent unrelated{QEvent::Type(QEvent::registerEventType())};
    QCOMPARE(frame::registeredMessageName(&unrelated), QString());

    // The host's designation reaches a copy that did not see it.
    auto *host = new QWidget;
    frame::publishHostMainWindow(host);
    // Clearing the platform layer's host window imitates a copy that did not see the designation;
    // adopting then brings the published window back.
    os::setHostMainWindow(nullptr);
    frame::adoptHostMainWindow();
    QCOMPARE(os::hostMainWindow(), host);
    delete host;
    // After the host widget is deleted, adopting gives null, so the published reference does not
    // outlive the widget.
    frame::adoptHostMainWindow();
    QCOMPARE(os::hostMainWindow(), nullptr);
    // Withdraws the publication so later tests see no host window.
    frame::publishHostMainWindow(nullptr);
}

// ---------------------------------------------------------------- DeletePellor

void TstExports::deleteZeroKeyDoesNothing()
{
    // No machine store, no master database: any attempt to connect would fail.
    test::TestEnv env;
    frame::FakeHostLibs libs;
    ui::ScriptedDialogs boxes;
    // A snapshot of connection names, to show that no database connection was opened.
    const QStringList connections = QSqlDatabase::connectionNames();
    // A zero key returns true at once: no dialog, no host library call, no connection.
    QCOMPARE(frame::DeletePellor(1, 0), true);
    QVERIFY(boxes.shown().isEmpty());
    QVERIFY(libs.calls().isEmpty());
    QCOMPARE(QSqlDatabase::connectionNames(), connections);
}

void TstExports::deleteQuestion_data()
{
    QTest::addColumn<test::Backend>("backend");
    QTest::addColumn<bool>("deleted");
    // Alert switch 101: 1 on, 0 off, and -1 for no row at all.
    QTest::addColumn<int>("switch101");   // -1: no Alert row
    QTest::addColumn<QString>("question");
    const QString purge = QStringLiteral("确实要彻底删除这些记录吗？");
    const QString permanent =
        QStringLiteral("您确定要要删除该记录吗？单击《确定》将永久删除本记录。不能撤销这一更改。");
    const QString bin = QStringLiteral("要将这条记录扔进垃圾桶吗？");
    // A sheet already in the bin always gets the purge question, whatever the switch. A live sheet
    // gets the permanent question with the switch on, and the bin question with it off or missing.
    QTest::newRow("sqlite: in the bin, switch off") << test::Backend::SQLite << true << 0 << purge;
    QTest::newRow("sqlite: in the bin, switch on") << test::Backend::SQLite << true << 1 << purge;
    QTest::newRow("sqlite: switch on") << test::Backend::SQLite << false << 1 << permanent;
    QTest::newRow("sqlite: switch off") << test::Backend::SQLite << false << 0 << bin;
    QTest::newRow("sqlite: no switch row") << test::Backend::SQLite << false << -1 << bin;
    QTest::newRow("postgresql: in the bin, switch off") << test::Backend::PostgreSQL << true << 0 << purge;
    QTest::newRow("postgresql: in the bin, switch on") << test::Backend::PostgreSQL << true << 1 << purge;
    QTest::newRow("postgresql: switch on") << test::Backend::PostgreSQL << false << 1 << permanent;
    QTest::newRow("postgresql: switch off") << test::Backend::PostgreSQL << false << 0 << bin;
    QTest::newRow("postgresql: no switch row") << test::Backend::PostgreSQL << false << -1 << bin;
}

void TstExports::deleteQuestion()
{
    QFETCH(bool, deleted);
    QFETCH(int, switch101);
    QFETCH(QString, question);
    QFETCH(test::Backend, backend);
    DeletionSetup s(backend);
    if (!s.db.isAvailable())
        QSKIP(qPrintable(s.db.skipReason()));
    // With -1 no row is written, and the missing row is answered like the switch being off.
    if (switch101 >= 0)
        s.db.setAlert(101, switch101 == 1);
    // The 2 shows up below as the two PellorGoods rows for this sheet.
    const int sheet = s.db.addSheet(QStringLiteral("XJ-1"), s.user, 2,
                                    {{QStringLiteral("Deleted"), deleted}});
    const QStringList connections = QSqlDatabase::connectionNames();

    // Cancel answers the only box that should appear.
    s.boxes.answer(ui::IdCancel);
    QCOMPARE(frame::DeletePellor(s.user, sheet), false);

    QCOMPARE(s.boxes.shown().size(), 1);
    QCOMPARE(s.boxes.last().text, question);
    QCOMPARE(s.boxes.last().caption, QStringLiteral("Halvern7.0"));
    // The question's caption and style are compared as fixed values.
    QCOMPARE(s.boxes.last().style, 305);
    // Cancel ran no procedure: the sheet and its lines are as they were.
    QCOMPARE(s.sheets(sheet), 1);
    // A sheet already in the bin stays there; a live one stays live.
    QCOMPARE(s.liveSheets(sheet), deleted ? 0 : 1);
    QCOMPARE(s.db.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"),
                        {{QStringLiteral("p"), sheet}}), 2);
    // The private connection is gone again.
    QCOMPARE(QSqlDatabase::connectionNames(), connections);
}

void TstExports::deleteConfirmed()
{
    QFETCH(test::Backend, backend);
    DeletionSetup s(backend);
    if (!s.db.isAvailable())
        QSKIP(qPrintable(s.db.skipReason()));
    const int sheet = s.db.addSheet(QStringLiteral("XJ-2"), s.user, 1);
    // A second sheet with the same rights, to show that only the requested sheet is deleted.
    const int other = s.db.addSheet(QStringLiteral("XJ-3"), s.user, 1);
    s.db.grantSheetRights(s.user, sheet);
    s.db.grantSheetRights(s.user, other);

    // OK answers the question.
    s.boxes.answer(ui::IdOk);
    QCOMPARE(frame::DeletePellor(s.user, sheet), true);
    QCOMPARE(s.boxes.shown().size(), 1);
    // Only the live count is checked, so either a bin move or a removal passes here.
    QCOMPARE(s.liveSheets(sheet), 0);
    QCOMPARE(s.liveSheets(other), 1);   // only the asked-for sheet
}

void TstExports::deleteRefusalShownAndFalse()
{
    QFETCH(test::Backend, backend);
    DeletionSetup s(backend);
    if (!s.db.isAvailable())
        QSKIP(qPrintable(s.db.skipReason()));
    // A locked sheet, so the procedure refuses the deletion.
    const int sheet = s.db.addSheet(QStringLiteral("XJ-4"), s.user, 1, {{QStringLiteral("Locked"), true}});
    // With the delete right, so the lock is what the procedure refuses.
    s.db.grantSheetRights(s.user, sheet);

    // The scripted answers are used in the order the boxes appear.
    s.boxes.answer(ui::IdOk);   // the question
    s.boxes.answer(ui::IdOk);   // the refusal
    QCOMPARE(frame::DeletePellor(s.user, sheet), false);

    QCOMPARE(s.boxes.shown().size(), 2);
    const ui::ShownDialog refusal = s.boxes.last();
    // The refusal text is not empty and has no surrounding whitespace, so it was trimmed before
    // being shown.
    QVERIFY(!refusal.text.trimmed().isEmpty());
    QCOMPARE(refusal.text, refusal.text.trimmed());
    QCOMPARE(refusal.caption, QStringLiteral("提示"));
    // The refusal uses style 0 and its own caption, unlike the question.
    QCOMPARE(refusal.style, 0);
    QCOMPARE(s.liveSheets(sheet), 1);
}

void TstExports::deleteDatabaseFailurePropagates()
{
    QFETCH(test::Backend, backend);
    DeletionSetup s(backend);
    if (!s.db.isAvailable())
        QSKIP(qPrintable(s.db.skipReason()));
    const int sheet = s.db.addSheet(QStringLiteral("XJ-5"), s.user);
    // Dropping Alert after setup makes the switch lookup fail inside DeletePellor.
    s.db.connection().execute(QStringLiteral("DROP TABLE Alert"));
    const QStringList connections = QSqlDatabase::connectionNames();

    // The DbError propagates before any box is shown, and the sheet stays live.
    QVERIFY_THROWS_EXCEPTION(db::DbError, frame::DeletePellor(s.user, sheet));
    QVERIFY(s.boxes.shown().isEmpty());
    QCOMPARE(s.liveSheets(sheet), 1);
    // The private connection is removed on the failure path too.
    QCOMPARE(QSqlDatabase::connectionNames(), connections);
}

// Creates the application and runs every slot of TstExports.
QTEST_MAIN(TstExports)
#include "tst_exports.moc"
