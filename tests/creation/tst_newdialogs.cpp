// The empty-sheet dialog and the copy dialog: start-up (proposed number,
// maker, salesperson), numbering with a prefix, OK enabling, the checks when
// the number box is left, Enter, OK with the procedure and its refusal, Cancel,
// and what the exports open afterwards; then the editor's three creating
// commands end to end, each sheet opening in the same editor window.
#include "creation/TfrNewPellor.h"
#include "creation/TfrPellor_Copy.h"
#include "creation/TfrPellor_New.h"
#include "editor/TfrPellor_Main.h"
#include "frame/Exports.h"
#include "frame/ModuleWindows.h"
#include "suite/Procedures.h"
#include "tests/support/WhenModal.h"
#include "tests/support/Workstation.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace pellor;
using pellor::test::SuiteFixture;
using pellor::test::whenModal;

// Which dialog a data row tests: the empty-sheet dialog or its copy subclass.
enum class Kind { Empty, Copy };
Q_DECLARE_METATYPE(Kind)

namespace {

// One workstation with the two dialogs behind the exports. Users "张三" and the
// calling user "李四".
struct Station : test::Station {
    int source = 0;   // a sheet with two lines, numbered XJ2020-0041

    // Two users and two sheets: the source with two lines, and AB-0007 as the highest number of
    // its prefix. The factories make the exports open these dialogs.
    Station()
    {
        f.addUser(QStringLiteral("张三"));
        user = f.addUser(QStringLiteral("李四"));
        source = f.addSheet(QStringLiteral("XJ2020-0041"), user, 2);
        f.addSheet(QStringLiteral("AB-0007"), user);
        frame::ModuleWindows::setEmptyFactory(
            [] { return std::unique_ptr<frame::CreationDialog>(new TfrNewPellor(nullptr)); });
        frame::ModuleWindows::setCopyFactory(
            [] { return std::unique_ptr<frame::CreationDialog>(new TfrPellor_Copy(nullptr)); });
    }

    // The dialog is built directly, not through an export, and started as the calling user;
    // setSource is called for both kinds.
    std::unique_ptr<TfrNewPellor> dialog(Kind kind)
    {
        std::unique_ptr<TfrNewPellor> d(kind == Kind::Copy ? new TfrPellor_Copy : new TfrNewPellor);
        d->startUp(user);
        d->setSource(source);
        return d;
    }
    // Runs the export of the dialog.
    void runExport(Kind kind)
    {
        if (kind == Kind::Copy)
            frame::CopyPellor(user, source);
        else
            frame::CreateNullPellor(user);
    }
    // The key of the sheet with that number; 0 when there is none, since toInt of an invalid value
    // is 0.
    int keyOf(const QString &no)
    {
        return f.scalar(QStringLiteral("SELECT Pellor FROM Pellor WHERE QuoteNo = :n"), {{QStringLiteral("n"), no}})
            .toInt();
    }
};

void addKindColumn()
{
    QTest::addColumn<Kind>("kind");
}

} // namespace

class tst_newdialogs : public QObject {
    Q_OBJECT
private slots:
    // Test mode keeps QStandardPaths away from the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { frame::ModuleWindows::clear(); }

    void startUp_data();
    void startUp();
    void prefixFetch_data();
    void prefixFetch();
    void okFollowsTheThreeTexts();
    void leavingTheNumberBox_data();
    void leavingTheNumberBox();
    void okClickedWithDuplicateNumber();
    void enterMovesOn();
    void okCreatesAndOpens_data();
    void okCreatesAndOpens();
    void refusalKeepsDialogOpen_data();
    void refusalKeepsDialogOpen();
    void numberTakenAtTheInsert_data();
    void numberTakenAtTheInsert();
    void cancelCreatesNothing_data();
    void cancelCreatesNothing();
    void editorCommandsOpenInSameEditor_data();
    void editorCommandsOpenInSameEditor();
};

void tst_newdialogs::startUp_data()
{
    addKindColumn();
    QTest::addColumn<QString>("caption");
    QTest::newRow("empty") << Kind::Empty << QStringLiteral("新增询价单");
    QTest::newRow("copy") << Kind::Copy << QStringLiteral("复制询价单");
}

void tst_newdialogs::startUp()
{
    QFETCH(Kind, kind);
    QFETCH(QString, caption);
    Station s;
    auto d = s.dialog(kind);
    QCOMPARE(d->windowTitle(), caption);
    // The successor of the highest number overall (the copy's too: not one
    // derived from the source sheet).
    QCOMPARE(d->edQuoteNo->text(), QStringLiteral("XJ2020-0042"));
    QCOMPARE(d->edUserName->text(), QStringLiteral("李四"));
    QVERIFY(d->edUserName->isReadOnly());
    QCOMPARE(d->edProjector->currentText(), QStringLiteral("李四"));
    // Both users exist, so the projector list holds exactly two names and starts on the caller.
    QCOMPARE(d->edProjector->count(), 2);
    QVERIFY(!d->edProjector->isEditable());
    QVERIFY(d->btnOk->isEnabled());
    QVERIFY(d->btnOk->isDefault());
    QCOMPARE(d->SpeedButton1->toolTip(), QStringLiteral("获取新的询价单号"));
    // No sheet has been created yet, so resultKey is still 0.
    QCOMPARE(d->resultKey(), 0);
    QVERIFY(s.dialogs.shown().isEmpty());
}

void tst_newdialogs::prefixFetch_data()
{
    addKindColumn();
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // A typed prefix fetches the successor of the highest number with that prefix, upper-cased:
    // AB-0007 exists, so "ab" gives AB-0008.
    QTest::newRow("empty, prefix lower") << Kind::Empty << QStringLiteral("ab") << QStringLiteral("AB-0008");
    // The prefix is matched without regard to case: "Xj2020" matches XJ2020-0041 and so gives
    // XJ2020-0042.
    QTest::newRow("copy, source's prefix") << Kind::Copy << QStringLiteral("Xj2020") << QStringLiteral("XJ2020-0042");
    // A quote or a percent sign matches no stored number, so the result is the blank rule of
    // nextSerialNumber: "XJ", the current year, then "-0001".
    QTest::newRow("copy, quote") << Kind::Copy << QStringLiteral("A'") << suite::nextSerialNumber(QString());
    QTest::newRow("empty, percent") << Kind::Empty << QStringLiteral("%") << suite::nextSerialNumber(QString());
}

void tst_newdialogs::prefixFetch()
{
    QFETCH(Kind, kind);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    Station s;
    auto d = s.dialog(kind);
    d->edQuoteNo->setText(typed);
    // The fetch button replaces the typed prefix with the full number.
    d->SpeedButton1->click();
    QCOMPARE(d->edQuoteNo->text(), expected);
    QVERIFY(s.dialogs.shown().isEmpty());
}

void tst_newdialogs::okFollowsTheThreeTexts()
{
    Station s;
    auto d = s.dialog(Kind::Empty);
    QVERIFY(d->btnOk->isEnabled());
    d->edQuoteNo->clear();
    // OK is enabled only while the number, the projector and the user name are all non-empty.
    QVERIFY(!d->btnOk->isEnabled());
    // Blanks count: no trimming here (leaving the box trims).
    d->edQuoteNo->setText(QStringLiteral(" "));
    QVERIFY(d->btnOk->isEnabled());
    // Index -1 leaves the combo with no current text, which counts as empty.
    d->edProjector->setCurrentIndex(-1);
    QVERIFY(!d->btnOk->isEnabled());
    d->edProjector->setCurrentIndex(0);
    QVERIFY(d->btnOk->isEnabled());
    d->edUserName->clear();
    QVERIFY(!d->btnOk->isEnabled());
}

void tst_newdialogs::leavingTheNumberBox_data()
{
    addKindColumn();
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");   // empty: none, the focus moves on
    // Refused numbers are a blank one, one in use in any letter case, and the copy's own source
    // number; a free number and one holding a quote pass.
    QTest::newRow("empty: blank") << Kind::Empty << QStringLiteral("   ") << QStringLiteral("询价单号不能为空,请重新输入!");
    QTest::newRow("empty: in use") << Kind::Empty << QStringLiteral("AB-0007") << QStringLiteral("询价单号重复,请重新输入!");
    QTest::newRow("copy: in use, other case") << Kind::Copy << QStringLiteral("ab-0007")
                                              << QStringLiteral("询价单号重复,请重新输入!");
    QTest::newRow("copy: the source's number") << Kind::Copy << QStringLiteral("XJ2020-0041")
                                               << QStringLiteral("询价单号重复,请重新输入!");
    QTest::newRow("empty: free") << Kind::Empty << QStringLiteral("AB-0008") << QString();
    QTest::newRow("copy: quote") << Kind::Copy << QStringLiteral("O'NEIL-1") << QString();
}

void tst_newdialogs::leavingTheNumberBox()
{
    QFETCH(Kind, kind);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Station s;
    auto d = s.dialog(kind);
    d->show();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    d->edQuoteNo->setFocus();
    d->edQuoteNo->setText(typed);
    if (!message.isEmpty())
        s.dialogs.answer(ui::IdOk);
    QTest::keyClick(d->edQuoteNo, Qt::Key_Tab);
    if (message.isEmpty()) {
        QVERIFY(s.dialogs.shown().isEmpty());
        // With no message shown, the focus moves on to the projector box.
        QCOMPARE(QApplication::focusWidget(), d->edProjector);
        return;
    }
    QCOMPARE(s.dialogs.shown().size(), 1);
    QCOMPARE(s.dialogs.last().text, message);
    QCOMPARE(s.dialogs.last().caption, QStringLiteral("提示"));
    QCOMPARE(s.dialogs.last().style, ui::Style::Ok | ui::Style::IconInformation);
    // After a refusal the focus goes back to the number box with the whole text selected, ready to
    // be typed over.
    QCOMPARE(QApplication::focusWidget(), d->edQuoteNo);
    QCOMPARE(d->edQuoteNo->selectedText(), typed);

    // Cancel is never blocked by the box.
    QTest::mouseClick(d->cxButton2, Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(s.dialogs.shown().size(), 1);
    QCOMPARE(d->resultKey(), 0);
}

void tst_newdialogs::okClickedWithDuplicateNumber()
{
    Station s;
    auto d = s.dialog(Kind::Empty);
    d->show();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    d->edQuoteNo->setFocus();
    // AB-0007 is already in use, so leaving the box must be refused.
    d->edQuoteNo->setText(QStringLiteral("AB-0007"));
    // The click that tries to leave the box is refused with the box's message
    // and does not press OK.
    s.dialogs.answer(ui::IdOk);
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    QCOMPARE(s.dialogs.texts(), QStringList{QStringLiteral("询价单号重复,请重新输入!")});
    QVERIFY(d->isVisible());
    QCOMPARE(QApplication::focusWidget(), d->edQuoteNo);
    // Still only the two sheets of the Station: nothing was created.
    QCOMPARE(s.sheets(), 2);
    // The next click is the user's own again.
    d->edQuoteNo->setText(QStringLiteral("AB-0008"));
    // With a free number the second click passes the check and creates the sheet.
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->resultKey(), s.keyOf(QStringLiteral("AB-0008")));
}

void tst_newdialogs::enterMovesOn()
{
    Station s;
    auto d = s.dialog(Kind::Copy);
    d->show();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    d->edQuoteNo->setFocus();
    // Return and keypad Enter move the focus to the next box instead of pressing the default OK
    // button.
    QTest::keyClick(d->edQuoteNo, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), d->edProjector);
    QTest::keyClick(d->edProjector, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), d->edUserName);
    // Nothing was created on the way; Enter on OK presses it.
    QCOMPARE(s.sheets(), 2);
    QTest::keyClick(d->edUserName, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), d->btnOk);
    // Only on the OK button does Return create a sheet: 2 sheets become 3.
    QTest::keyClick(d->btnOk, Qt::Key_Return);
    QVERIFY(!d->isVisible());
    QCOMPARE(s.sheets(), 3);
}

void tst_newdialogs::okCreatesAndOpens_data()
{
    addKindColumn();
    QTest::addColumn<int>("lines");
    QTest::newRow("empty") << Kind::Empty << 0;
    // The copy carries the source's lines and opens instead of the source.
    QTest::newRow("copy") << Kind::Copy << 2;
}

void tst_newdialogs::okCreatesAndOpens()
{
    QFETCH(Kind, kind);
    QFETCH(int, lines);
    Station s;
    int result = 0;
    // The callback drives the modal dialog that the export opens; its result is read there, before
    // the export returns.
    whenModal<TfrNewPellor>([&](TfrNewPellor *d) {
        d->edQuoteNo->setText(QStringLiteral("NEW-1"));
        // A projector other than the caller, so the stored Projector shows that the chosen name is
        // written while Users stays the caller.
        d->edProjector->setCurrentText(QStringLiteral("张三"));
        d->btnOkClick();
        result = d->resultKey();
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(mrOk));
    });
    s.runExport(kind);

    const int created = s.keyOf(QStringLiteral("NEW-1"));
    QVERIFY(created > 0);
    // For the copy, the new key must differ from the source's key.
    QVERIFY(created != s.source);
    QCOMPARE(result, created);
    // The export opens exactly the new sheet in the editor, once.
    QCOMPARE(s.editor.loaded, QList<int>{created});
    QCOMPARE(s.f.scalar(QStringLiteral("SELECT Projector FROM Pellor WHERE Pellor = :p"), {{QStringLiteral("p"), created}})
                 .toString(),
             QStringLiteral("张三"));
    QCOMPARE(s.f.scalar(QStringLiteral("SELECT Users FROM Pellor WHERE Pellor = :p"), {{QStringLiteral("p"), created}})
                 .toInt(),
             s.user);
    // The empty sheet has 0 lines; the copy carries the source's 2.
    QCOMPARE(s.f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"), {{QStringLiteral("p"), created}}),
             lines);
    QVERIFY(s.dialogs.shown().isEmpty());
}

void tst_newdialogs::refusalKeepsDialogOpen_data()
{
    addKindColumn();
    QTest::newRow("empty") << Kind::Empty;
    QTest::newRow("copy") << Kind::Copy;
}

void tst_newdialogs::refusalKeepsDialogOpen()
{
    QFETCH(Kind, kind);
    Station s;
    whenModal<TfrNewPellor>([&](TfrNewPellor *d) {
        const QString proposed = d->edQuoteNo->text();
        // Another workstation takes the proposed number meanwhile.
        s.f.addSheet(proposed.toLower(), s.user);
        s.dialogs.answer(ui::IdOk);
        d->btnOkClick();
        QCOMPARE(s.dialogs.shown().size(), 1);
        QCOMPARE(s.dialogs.last().caption, QStringLiteral("提示"));
        QCOMPARE(s.dialogs.last().style, ui::Style::Ok | ui::Style::IconInformation);
        // Only that the refusal carries some text is checked, not its wording.
        QVERIFY(!s.dialogs.last().text.trimmed().isEmpty());
        QVERIFY(d->isVisible());
        QCOMPARE(d->resultKey(), 0);
        // The proposed number stays in the box after the refusal, so the user can see what was
        // refused.
        QCOMPARE(d->edQuoteNo->text(), proposed);
        // The user fetches another number and tries again.
        d->SpeedButton1Click();
        QVERIFY(d->edQuoteNo->text() != proposed);
        d->btnOkClick();
        QVERIFY(!d->isVisible());
    });
    s.runExport(kind);
    // The 2 starting sheets, the one added meanwhile and the created one make 4.
    QCOMPARE(s.sheets(), 4);
    QCOMPARE(s.editor.loaded.size(), 1);
    QVERIFY(s.editor.loaded.first() != s.source);
}

void tst_newdialogs::numberTakenAtTheInsert_data()
{
    addKindColumn();
    QTest::newRow("empty") << Kind::Empty;
    QTest::newRow("copy") << Kind::Copy;
}

// Another workstation takes the number after every check, as the sheet is being
// written: the dialog shows the procedure's refusal like any other, naming the
// number, creates nothing and stays open.
void tst_newdialogs::numberTakenAtTheInsert()
{
    QFETCH(Kind, kind);
    Station s;
    // Counted before the callback runs, so the later checks cover every sheet that exists at the
    // start.
    const int before = s.sheets();
    whenModal<TfrNewPellor>([&](TfrNewPellor *d) {
        const QString proposed = d->edQuoteNo->text();
        s.f.takeNumberAtInsert(proposed);
        s.dialogs.answer(ui::IdOk);
        d->btnOkClick();
        QCOMPARE(s.dialogs.shown().size(), 1);
        QCOMPARE(s.dialogs.last().caption, QStringLiteral("提示"));
        QCOMPARE(s.dialogs.last().style, ui::Style::Ok | ui::Style::IconInformation);
        // Both the proposed number and 占用 must appear in the text; the text is printed when the
        // check fails.
        QVERIFY2(s.dialogs.last().text.contains(proposed) && s.dialogs.last().text.contains(QStringLiteral("占用")),
                 qPrintable(s.dialogs.last().text));
        QVERIFY(d->isVisible());
        QCOMPARE(d->resultKey(), 0);
        QCOMPARE(s.sheets(), before);
        // Cancel closes the dialog, so the export returns without creating anything.
        d->cxButton2->click();
    });
    s.runExport(kind);
    QCOMPARE(s.sheets(), before);
    // Nothing was created, so the editor loads nothing.
    QVERIFY(s.editor.loaded.isEmpty());
}

void tst_newdialogs::cancelCreatesNothing_data()
{
    addKindColumn();
    QTest::addColumn<bool>("escape");
    QTest::newRow("empty, cancel") << Kind::Empty << false;
    QTest::newRow("copy, cancel") << Kind::Copy << false;
    // The Escape key is tried on the copy dialog and must cancel exactly like the button.
    QTest::newRow("copy, escape") << Kind::Copy << true;
}

void tst_newdialogs::cancelCreatesNothing()
{
    QFETCH(Kind, kind);
    QFETCH(bool, escape);
    Station s;
    whenModal<TfrNewPellor>([&](TfrNewPellor *d) {
        if (escape)
            QTest::keyClick(d, Qt::Key_Escape);
        else
            d->cxButton2->click();
        QVERIFY(!d->isVisible());
        // Both ways close the dialog with mrCancel, not mrOk.
        QCOMPARE(d->result(), int(mrCancel));
    });
    s.runExport(kind);
    // Still the Station's two sheets, and no message was shown.
    QCOMPARE(s.sheets(), 2);
    QVERIFY(s.editor.loaded.isEmpty());
    QVERIFY(s.dialogs.shown().isEmpty());
}

// ---------------------------------------------------------------- end to end

void tst_newdialogs::editorCommandsOpenInSameEditor_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("新增") << QStringLiteral("actNewNull");
    QTest::newRow("复制") << QStringLiteral("actCopy");
    QTest::newRow("新增精灵") << QStringLiteral("actNew");
}

void tst_newdialogs::editorCommandsOpenInSameEditor()
{
    QFETCH(QString, command);
    Station s;
    s.f.grantUserRight(s.user, 9, 2);   // may create sheets
    // Rights on the source sheet, so the editor can open it first.
    s.f.grantSheetRights(s.user, s.source);
    // The editor factory must give a TfrPellor_Main, since the dynamic_cast below depends on it.
    frame::ModuleWindows::setEditorFactory([]() -> frame::EditorWindow * { return new TfrPellor_Main; });
    frame::ModuleWindows::setWizardFactory(
        [] { return std::unique_ptr<frame::CreationDialog>(new TfrPellor_New(nullptr)); });

    frame::EditPellor(s.user, s.source);
    // QPointer becomes null if the editor is deleted, so the later checks notice a window that was
    // replaced.
    QPointer<TfrPellor_Main> editor = dynamic_cast<TfrPellor_Main *>(frame::editorInstance());
    QVERIFY(editor);
    QCOMPARE(editor->currentQuotation(), s.source);

    // Wizard path: next, choose an empty sheet, next, type the number, next, finish.
    if (command == QLatin1String("actNew")) {
        whenModal<TfrPellor_New>([&](TfrPellor_New *w) {
            w->btnNextClick();
            w->setMethod(TfrPellor_New::Empty);
            w->btnNextClick();
            w->edNewQuoteNo->setText(QStringLiteral("NEW-1"));
            w->btnNextClick();
            w->btnFinishClick();
        });
    } else {
        whenModal<TfrNewPellor>([&](TfrNewPellor *d) {
            d->edQuoteNo->setText(QStringLiteral("NEW-1"));
            d->btnOkClick();
        });
    }
    // The dialog handler is set up before the trigger, so the dialog opened by the action is
    // driven as soon as it appears.
    QAction *action = editor->findChild<QAction *>(command);
    QVERIFY(action);
    // The command must be enabled for this user with the rights granted above.
    QVERIFY(action->isEnabled());
    action->trigger();

    const int created = s.keyOf(QStringLiteral("NEW-1"));
    QVERIFY(created > 0);
    QVERIFY(editor);
    // The same window stays the module's editor and now shows the new sheet in place of the
    // source.
    QCOMPARE(frame::editorInstance(), static_cast<frame::EditorWindow *>(editor.data()));
    QCOMPARE(editor->currentQuotation(), created);
    // Only the copy carries the source's two lines.
    if (command == QLatin1String("actCopy"))
        QCOMPARE(s.f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"), {{QStringLiteral("p"), created}}), 2);
    editor->close();
    // Runs pending deferred deletions, so an editor deleted on close is gone before the next test
    // starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(tst_newdialogs)
#include "tst_newdialogs.moc"
