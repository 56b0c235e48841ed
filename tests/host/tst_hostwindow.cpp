// The host as a newcomer meets it: the question "which sheet?" of open, copy and
// delete takes the number written on the sheet (or its key), names what it found
// and keeps an unknown number from going through; the main window lists the
// user's recent sheets and opens one in the module's editor on a double-click.
#include "frame/Connections.h"
#include "frame/ModuleWindows.h"
#include "frame/TFileMap.h"
#include "host/HostWindow.h"
#include "host/RecentSheets.h"
#include "host/SheetNumberDialog.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WhenModal.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHash>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

using namespace pellor;
using pellor::test::Backend;
using pellor::test::SuiteFixture;

namespace {

// Three sheets of two suppliers; one whose number is all digits, so that the
// number and a key of another sheet read alike; one deleted.
struct Sheets {
    int glass = 0, pencils = 0, digits = 0, gone = 0;
};

Sheets addSheets(SuiteFixture &f, int owner)
{
    const int glassworks = f.insert(QStringLiteral("Nfirm"), {{QStringLiteral("Cabb"), QStringLiteral("晶亮玻璃")},
                                                               {QStringLiteral("Name"), QStringLiteral("宁波市晶亮玻璃制品有限公司")}});
    const int stationery = f.addSupplier(QStringLiteral("文华文具"));
    Sheets s;
    s.glass = f.addSheet(QStringLiteral("XJ2026-0012"), owner, 0,
                         {{QStringLiteral("Nfirm"), glassworks},
                          {QStringLiteral("QuoteDate"), QDateTime(QDate(2026, 1, 5), QTime(0, 0))}});
    s.pencils = f.addSheet(QStringLiteral("XJ2026-0013"), owner, 0, {{QStringLiteral("Nfirm"), stationery}});
    s.digits = f.addSheet(QString::number(s.pencils), owner);
    s.gone = f.addSheet(QStringLiteral("XJ2026-0099"), owner, 0, {{QStringLiteral("Deleted"), true}});
    return s;
}

QStringList rowsOf(const host::RecentSheets &list)
{
    QStringList numbers;
    for (int row = 0; row < list.rowCount(); ++row)
        numbers << list.numberAt(row);
    return numbers;
}

} // namespace

class TstHostWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void findSheet_data();
    void findSheet();
    void dialogNamesTheSheetInChinese();
    void unknownNumberKeepsTheDialogOpen_data();
    void unknownNumberKeepsTheDialogOpen();
    void recentSheetsOfTheUser_data() { SuiteFixture::addBackendColumn(); }
    void recentSheetsOfTheUser();
    void doubleClickOpensInTheEditor_data() { SuiteFixture::addBackendColumn(); }
    void doubleClickOpensInTheEditor();
    void commandsAskForTheSheetByNumber_data() { SuiteFixture::addBackendColumn(); }
    void commandsAskForTheSheetByNumber();
    void valuesWithLineBreaksCannotSteerTheMap();

private:
    std::unique_ptr<test::TestEnv> m_env;
};

void TstHostWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_env = std::make_unique<test::TestEnv>();
}

void TstHostWindow::findSheet_data()
{
    QTest::addColumn<Backend>("backend");
    // "#glass", "#pencils": the keys of sheets XJ2026-0012 and XJ2026-0013
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");    // the number found, empty: none
    const struct {
        const char *name, *typed, *expected;
    } rows[] = {
        {"number", "XJ2026-0012", "XJ2026-0012"},
        {"number in lower case, with spaces", "  xj2026-0013 ", "XJ2026-0013"},
        {"key", "#glass", "XJ2026-0012"},
        // A number made of digits wins over the key that reads the same: the
        // number is what is written on the paper.
        {"digits that are a number", "#pencils", "#pencils"},
        {"deleted sheet is still found", "XJ2026-0099", "XJ2026-0099"},
        {"unknown number", "XJ1999-0001", ""},
        {"unknown key", "999999", ""},
        {"zero", "0", ""},
        {"blank", "   ", ""},
        {"part of a number", "0012", ""},
    };
    for (Backend b : {Backend::SQLite, Backend::PostgreSQL})
        for (const auto &r : rows)
            QTest::addRow("%s %s", b == Backend::SQLite ? "sqlite" : "postgresql", r.name)
                << b << QString::fromUtf8(r.typed) << QString::fromUtf8(r.expected);
}

void TstHostWindow::findSheet()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    PELLOR_SUITE_FIXTURE(f);
    const Sheets s = addSheets(f, f.addUser(QStringLiteral("张伟")));
    const QHash<QString, QString> keys{{QStringLiteral("#glass"), QString::number(s.glass)},
                                       {QStringLiteral("#pencils"), QString::number(s.pencils)}};
    typed = keys.value(typed, typed);
    expected = keys.value(expected, expected);

    const std::optional<host::SheetMatch> m = host::findSheet(f.connection(), typed);
    QCOMPARE(m ? m->quoteNo : QString(), expected);
    if (expected == QLatin1String("XJ2026-0012")) {
        QCOMPARE(m->id, s.glass);
        QCOMPARE(m->supplier, QStringLiteral("宁波市晶亮玻璃制品有限公司"));
        QCOMPARE(m->date, QDate(2026, 1, 5));
        QVERIFY(!m->deleted);
    }
    if (expected == QLatin1String("XJ2026-0099"))
        QVERIFY(m->deleted);
}

void TstHostWindow::dialogNamesTheSheetInChinese()
{
    SuiteFixture f;
    const Sheets s = addSheets(f, f.addUser(QStringLiteral("张伟")));
    // The last sheet used is offered by its number, not by its key.
    host::SheetNumberDialog d(&f.connection(), QStringLiteral("打开询价单"), s.glass);
    QCOMPARE(d.okButton()->text(), QStringLiteral("确定"));
    QCOMPARE(d.cancelButton()->text(), QStringLiteral("取消"));
    QCOMPARE(d.numberEdit()->text(), QStringLiteral("XJ2026-0012"));
    const QString named = d.foundLabel()->text();
    for (const QString &part : {QStringLiteral("XJ2026-0012"), QStringLiteral("宁波市晶亮玻璃制品有限公司"),
                                QStringLiteral("2026-01-05")})
        QVERIFY2(named.contains(part), qPrintable(named));

    // Typing names the sheet before anything is confirmed.
    d.numberEdit()->clear();
    QTest::keyClicks(d.numberEdit(), QStringLiteral("xj2026-0013"));
    QVERIFY2(d.foundLabel()->text().contains(QStringLiteral("文华文具")), qPrintable(d.foundLabel()->text()));
    QCOMPARE(d.chosenId(), s.pencils);

    // Completion: a part of the number is enough, in any case; deleted sheets
    // are not offered.
    QCompleter *c = d.completer();
    c->setCompletionPrefix(QStringLiteral("0012"));
    QCOMPARE(c->completionCount(), 1);
    QCOMPARE(c->currentCompletion(), QStringLiteral("XJ2026-0012"));
    c->setCompletionPrefix(QStringLiteral("xj2026"));
    QCOMPARE(c->completionCount(), 2);
    c->setCompletionPrefix(QStringLiteral("0099"));
    QCOMPARE(c->completionCount(), 0);
    // A part typed alone is not taken for a sheet, but the dialog says what it
    // could be.
    d.numberEdit()->setText(QStringLiteral("0013"));
    QCOMPARE(d.chosenId(), 0);
    QVERIFY2(d.foundLabel()->text().contains(QStringLiteral("XJ2026-0013")), qPrintable(d.foundLabel()->text()));
}

void TstHostWindow::unknownNumberKeepsTheDialogOpen_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    QTest::newRow("unknown number") << QStringLiteral("XJ1999-0001") << QStringLiteral("XJ1999-0001");
    QTest::newRow("unknown key") << QStringLiteral("424242") << QStringLiteral("424242");
    QTest::newRow("blank") << QString() << QStringLiteral("请输入询价单号或流水号");
}

void TstHostWindow::unknownNumberKeepsTheDialogOpen()
{
    QFETCH(QString, typed);
    QFETCH(QString, said);
    SuiteFixture f;
    const Sheets s = addSheets(f, f.addUser(QStringLiteral("张伟")));
    ui::ScriptedDialogs dialogs;
    host::SheetNumberDialog d(&f.connection(), QStringLiteral("删除询价单"), 0);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::keyClicks(d.numberEdit(), typed);
    QVERIFY2(typed.isEmpty() || d.foundLabel()->text().contains(typed), qPrintable(d.foundLabel()->text()));

    dialogs.answer(ui::IdOk);
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    QCOMPARE(dialogs.shown().size(), 1);
    QVERIFY2(dialogs.last().text.contains(said), qPrintable(dialogs.last().text));
    QCOMPARE(dialogs.last().caption, QStringLiteral("提示"));
    QVERIFY(d.isVisible());
    QCOMPARE(d.chosenId(), 0);

    // Put right, the same dialog goes through with the sheet.
    d.numberEdit()->setText(QStringLiteral("XJ2026-0012"));
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.chosenId(), s.glass);
    QCOMPARE(dialogs.shown().size(), 1);
}

void TstHostWindow::recentSheetsOfTheUser()
{
    PELLOR_SUITE_FIXTURE(f);
    const int me = f.addUser(QStringLiteral("张伟"));
    const int colleague = f.addUser(QStringLiteral("王芳"));
    const int firm = f.insert(QStringLiteral("Nfirm"), {{QStringLiteral("Cabb"), QStringLiteral("晶亮玻璃")},
                                                         {QStringLiteral("Name"), QStringLiteral("宁波市晶亮玻璃制品有限公司")}});
    const QDateTime now = QDateTime::currentDateTime();
    auto at = [&](int daysAgo, int hour) { return QDateTime(now.date().addDays(-daysAgo), QTime(hour, 0)); };
    f.addSheet(QStringLiteral("XJ-OLD"), me, 0, {{QStringLiteral("CurrentTime"), at(10, 9)}, {QStringLiteral("Nfirm"), firm}});
    f.addSheet(QStringLiteral("XJ-NEW"), me, 0, {{QStringLiteral("CurrentTime"), at(1, 9)}});
    // Made by a colleague long ago, changed by me the day before yesterday.
    f.addSheet(QStringLiteral("XJ-CHANGED"), colleague, 0,
               {{QStringLiteral("CurrentTime"), at(40, 9)}, {QStringLiteral("Updater"), QStringLiteral("张伟")},
                {QStringLiteral("LastUpdateTime"), at(2, 0)}});
    // Mine, but changed since by the colleague: it counts from that change.
    f.addSheet(QStringLiteral("XJ-MINE-CHANGED"), me, 0,
               {{QStringLiteral("CurrentTime"), at(60, 9)}, {QStringLiteral("Updater"), QStringLiteral("王芳")},
                {QStringLiteral("LastUpdateTime"), at(5, 0)}});
    f.addSheet(QStringLiteral("XJ-THEIRS"), colleague, 0, {{QStringLiteral("CurrentTime"), at(0, 8)}});
    f.addSheet(QStringLiteral("XJ-DELETED"), me, 0, {{QStringLiteral("CurrentTime"), at(0, 8)}, {QStringLiteral("Deleted"), true}});

    host::RecentSheets list;
    list.refresh(&f.connection(), me, QStringLiteral("张伟"));
    QCOMPARE(rowsOf(list), (QStringList{QStringLiteral("XJ-NEW"), QStringLiteral("XJ-CHANGED"),
                                        QStringLiteral("XJ-MINE-CHANGED"), QStringLiteral("XJ-OLD")}));
    // The grid shows the supplier's name and the date as a clerk reads them.
    db::DataSetModel *m = list.model();
    const int last = list.rowCount() - 1;
    QCOMPARE(m->data(m->index(last, m->columnOf(QStringLiteral("Supplier")))).toString(),
             QStringLiteral("宁波市晶亮玻璃制品有限公司"));
    QCOMPARE(m->data(m->index(last, m->columnOf(QStringLiteral("CurrentTime")))).toString(),
             at(10, 9).toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    QCOMPARE(m->data(m->index(1, m->columnOf(QStringLiteral("LastUpdateTime")))).toString(),
             at(2, 0).toString(QStringLiteral("yyyy-MM-dd")));

    // The newest thirty, no more.
    for (int i = 0; i < host::RecentSheets::kLimit; ++i)
        f.addSheet(QStringLiteral("XJ-MANY-%1").arg(i, 2, 10, QLatin1Char('0')), me, 0,
                   {{QStringLiteral("CurrentTime"), at(100 + i, 9)}});
    list.refresh(&f.connection(), me, QStringLiteral("张伟"));
    QCOMPARE(list.rowCount(), host::RecentSheets::kLimit);
    QCOMPARE(list.numberAt(0), QStringLiteral("XJ-NEW"));
    QCOMPARE(list.numberAt(host::RecentSheets::kLimit - 1), QStringLiteral("XJ-MANY-25"));

    // Someone new has nothing yet, and is told so.
    list.refresh(&f.connection(), f.addUser(QStringLiteral("新人")), QStringLiteral("新人"));
    QCOMPARE(list.rowCount(), 0);
    QVERIFY(!list.noteLabel()->text().isEmpty());
}

void TstHostWindow::valuesWithLineBreaksCannotSteerTheMap()
{
    // A user name as an attacker would store it: a line break and then a connection
    // string of his own, which the unescaped map carried on line 4.
    test::TestEnv env;
    SuiteFixture f;
    SuiteFixture elsewhere;
    const QString steering = QStringLiteral("张伟\r\n\r\n") + elsewhere.connectionString();
    const int me = f.addUser(QStringLiteral("张伟"));   // the name as the host read it

    host::HostWindow w(f.folder());
    QString error;
    QVERIFY2(w.publishMap(&error), qPrintable(error));
    w.setUser({me, steering});

    QWidget window;
    frame::TFileMap map(&window);
    QCOMPARE(map.MapStrings().size(), 5);
    db::Connection connection;
    frame::openWindowConnection(connection, map);
    QCOMPARE(connection.connectionString(), f.connectionString());

    // A data folder with a line break cannot be written on one line: refused.
    host::HostWindow broken(f.folder() + QStringLiteral("\nProvider=SQLite"));
    QVERIFY(!broken.publishMap(&error));
    QVERIFY2(error.contains(QStringLiteral("换行符")), qPrintable(error));
}

void TstHostWindow::doubleClickOpensInTheEditor()
{
    // The whole way in one process: the host publishes the map, loads the built
    // module, lists the user's sheets; a double-click calls EditPellor; the
    // editor's messages make the host read its list again.
    QFETCH(Backend, backend);
    test::TestEnv env;
    SuiteFixture f(backend);
    if (!f.isAvailable())
        QSKIP(qPrintable(f.skipReason()));
    const int me = f.addUser(QStringLiteral("张伟"));
    f.grantUserRight(me, 9, 1);
    f.grantUserRight(me, 9, 2);
    const int older = f.addSheet(QStringLiteral("XJ2026-0001"), me, 2,
                                 {{QStringLiteral("CurrentTime"), QDateTime::currentDateTime().addDays(-3)}});
    const int newer = f.addSheet(QStringLiteral("XJ2026-0002"), me, 1,
                                 {{QStringLiteral("CurrentTime"), QDateTime::currentDateTime().addDays(-1)}});
    f.grantSheetRights(me, older);
    f.grantSheetRights(me, newer);

    host::HostWindow w(f.folder());
    if (backend == Backend::PostgreSQL)
        w.useConnectionString(f.connectionString());
    QString error;
    QVERIFY2(w.publishMap(&error), qPrintable(error));
    QVERIFY2(w.loadModule(QCoreApplication::applicationDirPath(), &error), qPrintable(error));
    w.setUser({me, QStringLiteral("张伟")});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    host::RecentSheets *list = w.recentSheets();
    QCOMPARE(rowsOf(*list), (QStringList{QStringLiteral("XJ2026-0002"), QStringLiteral("XJ2026-0001")}));

    QTableView *view = list->view();
    const QRect cell = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QWidget *editor = nullptr;
    QTRY_VERIFY((editor = [] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible() && QByteArray(t->metaObject()->className()) == "pellor::TfrPellor_Main")
                return t;
        return static_cast<QWidget *>(nullptr);
    }()));
    QVERIFY2(editor->windowTitle().contains(QStringLiteral("XJ2026-0001")), qPrintable(editor->windowTitle()));
    QVERIFY(w.logPane()->toPlainText().contains(QStringLiteral("EditPellor(%1, %2)").arg(me).arg(older)));
    QTRY_VERIFY(w.logPane()->toPlainText().contains(QString::fromLatin1(frame::MsgQuotationLoaded)));

    // Meanwhile the older sheet is changed (as the editor's save stamps it):
    // when the editor closes, the host reads the list again.
    f.execute(QStringLiteral("UPDATE Pellor SET Updater = :n, LastUpdateTime = :t WHERE Pellor = :p"),
              {{QStringLiteral("n"), QStringLiteral("张伟")},
               {QStringLiteral("t"), QDateTime(QDate::currentDate().addDays(1), QTime(0, 0))},
               {QStringLiteral("p"), older}});
    editor->close();
    QTRY_VERIFY(w.logPane()->toPlainText().contains(QString::fromLatin1(frame::MsgEditorClosed)));
    QTRY_COMPARE(list->numberAt(0), QStringLiteral("XJ2026-0001"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TstHostWindow::commandsAskForTheSheetByNumber()
{
    QFETCH(Backend, backend);
    test::TestEnv env;
    SuiteFixture f(backend);
    if (!f.isAvailable())
        QSKIP(qPrintable(f.skipReason()));
    const int me = f.addUser(QStringLiteral("张伟"));
    f.grantUserRight(me, 9, 1);
    f.grantUserRight(me, 9, 2);
    const int sheet = f.addSheet(QStringLiteral("XJ2026-0002"), me, 1);
    f.grantSheetRights(me, sheet);
    ui::ScriptedDialogs dialogs;

    host::HostWindow w(f.folder());
    if (backend == Backend::PostgreSQL)
        w.useConnectionString(f.connectionString());
    QString error;
    QVERIFY2(w.publishMap(&error), qPrintable(error));
    QVERIFY2(w.loadModule(QCoreApplication::applicationDirPath(), &error), qPrintable(error));
    w.setUser({me, QStringLiteral("张伟")});
    w.show();

    // Delete: a wrong number is answered in the dialog, and cancelling then
    // deletes nothing.
    bool stayed = false;
    test::whenModal<host::SheetNumberDialog>([&](host::SheetNumberDialog *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("删除询价单"));
        d->numberEdit()->setText(QStringLiteral("XJ1999-0001"));
        dialogs.answer(ui::IdOk);
        d->okButton()->click();
        stayed = d->isVisible();
        d->cancelButton()->click();
    });
    w.deleteDocument();
    QVERIFY(stayed);
    QCOMPARE(dialogs.shown().size(), 1);
    QVERIFY(!w.logPane()->toPlainText().contains(QStringLiteral("DeletePellor")));
    QCOMPARE(f.count(QStringLiteral("Pellor"), QStringLiteral("Deleted = 0")), 1);

    // Open: the number as the clerk types it opens that sheet.
    test::whenModal<host::SheetNumberDialog>([&](host::SheetNumberDialog *d) {
        QTest::keyClicks(d->numberEdit(), QStringLiteral("xj2026-0002"));
        d->okButton()->click();
    });
    w.openByNumber();
    QVERIFY2(w.logPane()->toPlainText().contains(QStringLiteral("EditPellor(%1, %2)").arg(me).arg(sheet)),
             qPrintable(w.logPane()->toPlainText()));
    QWidget *editor = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (t->isVisible() && QByteArray(t->metaObject()->className()) == "pellor::TfrPellor_Main")
            editor = t;
    QVERIFY(editor);
    QVERIFY2(editor->windowTitle().contains(QStringLiteral("XJ2026-0002")), qPrintable(editor->windowTitle()));
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TstHostWindow)
#include "tst_hostwindow.moc"
