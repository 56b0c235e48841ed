// The dialog service: Windows style numbers shown as the designed boxes, and the
// scripted double the other tests lean on.
#include "platform/ui/DialogService.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace pellor::ui;

// Lets the data tables below carry QList<int> columns, so a row can list a box's buttons in order.
Q_DECLARE_METATYPE(QList<int>)

class tst_Dialogs : public QObject {
    Q_OBJECT
private slots:
    // Each slot ending in _data fills the rows that QtTest then feeds, one at a time, to the slot
    // of the same name without the suffix.
    void styleLayout_data();
    void styleLayout();
    void realBoxShowsTheStyle_data();
    void realBoxShowsTheStyle();
    void filters_data();
    void filters();
    void scriptedAnswersInOrderAndRecords();
    void scriptedUnexpectedBoxes_data();
    void scriptedUnexpectedBoxes();
    void scriptedRestoresThePreviousService();
};

void tst_Dialogs::styleLayout_data()
{
    // Each row gives a style number and the layout expected for it: the button ids in order, the
    // default and escape ids, and the icon number.
    QTest::addColumn<int>("style");
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("escapeButton");
    QTest::addColumn<int>("icon");

    QTest::newRow("0 OK") << 0 << QList<int>{IdOk} << int(IdOk) << int(IdOk) << 0;
    // 305 is 256 + 48 + 1, matching the row name: second default, exclamation and OK/Cancel, so
    // Cancel is both the default and the escape button.
    QTest::newRow("305 OK/Cancel, exclamation, second default")
        << 305 << QList<int>{IdOk, IdCancel} << int(IdCancel) << int(IdCancel) << 48;
    // Rows whose buttons include no Cancel expect an escape id of 0.
    QTest::newRow("36 Yes/No, question") << 36 << QList<int>{IdYes, IdNo} << int(IdYes) << 0 << 32;
    QTest::newRow("292 Yes/No, question, second default")
        << 292 << QList<int>{IdYes, IdNo} << int(IdNo) << 0 << 32;
    QTest::newRow("547 Yes/No/Cancel, question, third default")
        << 547 << QList<int>{IdYes, IdNo, IdCancel} << int(IdCancel) << int(IdCancel) << 32;
    QTest::newRow("18 Abort/Retry/Ignore, stop") << 18 << QList<int>{IdAbort, IdRetry, IdIgnore} << int(IdAbort) << 0 << 16;
    QTest::newRow("69 Retry/Cancel, information")
        << 69 << QList<int>{IdRetry, IdCancel} << int(IdRetry) << int(IdCancel) << 64;
    // 516 is 512 + 4. It asks for a third default on a two-button Yes/No box, so the default falls
    // back to Yes.
    QTest::newRow("516 default beyond the buttons falls back to the first")
        << 516 << QList<int>{IdYes, IdNo} << int(IdYes) << 0 << 0;
    QTest::newRow("unknown buttons show OK") << 9 << QList<int>{IdOk} << int(IdOk) << int(IdOk) << 0;
    // The sum holds the same 1 + 48 + 256 as 305 plus two more bits, and it expects exactly the
    // 305 layout.
    QTest::newRow("modality and topmost bits ignored")
        << (1 + 48 + 256 + 4096 + 0x40000) << QList<int>{IdOk, IdCancel} << int(IdCancel) << int(IdCancel) << 48;
}

void tst_Dialogs::styleLayout()
{
    QFETCH(int, style);
    QFETCH(QList<int>, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, escapeButton);
    QFETCH(int, icon);
    // layoutForStyle works out the layout without building a widget, so these rows need no event
    // loop.
    const MessageBoxLayout l = layoutForStyle(style);
    QCOMPARE(l.buttons, buttons);
    QCOMPARE(l.defaultButton, defaultButton);
    QCOMPARE(l.escapeButton, escapeButton);
    QCOMPARE(l.icon, icon);
}

void tst_Dialogs::realBoxShowsTheStyle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("buttonTexts");
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("click");     // index of the button to press
    QTest::addColumn<int>("result");

    // Pressing either button of the same 305 box has to return that button's id. The expected
    // default follows the second-default bit.
    QTest::newRow("305, press OK") << 305 << QStringList{"确定", "取消"} << "取消" << int(QMessageBox::Warning) << 0
                                  << int(IdOk);
    QTest::newRow("305, press Cancel") << 305 << QStringList{"确定", "取消"} << "取消" << int(QMessageBox::Warning)
                                      << 1 << int(IdCancel);
    QTest::newRow("YesNoCancel, press No") << 35 << QStringList{"是(&Y)", "否(&N)", "取消"} << "是(&Y)"
                                           << int(QMessageBox::Question) << 1 << int(IdNo);
    QTest::newRow("stop icon") << 16 << QStringList{"确定"} << "确定" << int(QMessageBox::Critical) << 0 << int(IdOk);
}

void tst_Dialogs::realBoxShowsTheStyle()
{
    QFETCH(int, style);
    QFETCH(QStringList, buttonTexts);
    QFETCH(QString, defaultText);
    QFETCH(int, icon);
    QFETCH(int, click);
    QFETCH(int, result);

    // Markup in a text is shown as written.
    const QString text = QStringLiteral("单号 <b>XJ-1</b> 已存在 & 继续?");
    QString seenTitle, seenText, seenDefault;
    QStringList seenButtons;
    int seenIcon = -1;
    bool plain = false;
    // messageBox blocks in its own modal loop. A zero-delay timer queued before the call runs
    // inside that loop, where the box is the active modal widget that can be inspected and
    // answered.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenTitle = box->windowTitle();
        seenText = box->text();
        plain = box->textFormat() == Qt::PlainText;
        seenIcon = box->icon();
        // The buttons in the order of the style (the box may lay them out by role).
        const QList<QAbstractButton *> all = box->buttons();
        QList<QAbstractButton *> ordered;
        for (const QString &t : buttonTexts) {
            for (QAbstractButton *b : all)
                if (b->text() == t)
                    ordered << b;
        }
        for (QAbstractButton *b : ordered)
            seenButtons << b->text();
        // A text that matches more than one button would otherwise appear twice in the compared
        // list.
        seenButtons.removeDuplicates();
        // A button whose text is missing from the expected list leaves the two counts different,
        // and the marker then makes the comparison fail.
        if (all.size() != ordered.size())
            seenButtons << QStringLiteral("<extra button>");
        seenDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
        // An index past the found buttons rejects the box instead, as closing it would.
        if (click < ordered.size())
            ordered.at(click)->click();
        else
            box->reject();
    });
    // QtDialogService is built directly, so a real box is shown whatever service dialogs()
    // currently returns.
    const int answer = QtDialogService().messageBox(nullptr, text, QStringLiteral("Halvern7.0"), style);
    QCOMPARE(seenTitle, QStringLiteral("Halvern7.0"));
    QCOMPARE(seenText, text);
    // Plain text format is why the <b> tags and the & in the text come back exactly as written.
    QVERIFY(plain);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenButtons, buttonTexts);
    QCOMPARE(seenDefault, defaultText);
    QCOMPARE(answer, result);
}

void tst_Dialogs::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");
    QTest::newRow("qt form stays") << "Excel (*.xls *.xlsx);;所有文件 (*)" << "Excel (*.xls *.xlsx);;所有文件 (*)";
    // The pairs form splits at |: each description is followed by its patterns, with ; turned into
    // spaces inside parentheses and *.* turned into *. Rows are joined with ;;.
    QTest::newRow("pairs") << "Excel文件|*.xls;*.xlsx|所有文件|*.*" << "Excel文件 (*.xls *.xlsx);;所有文件 (*)";
    // A description that already shows its patterns still gets them appended.
    QTest::newRow("description showing its patterns") << "图片(*.jpg)|*.jpg" << "图片(*.jpg) (*.jpg)";
    QTest::newRow("empty") << "" << "";
}

void tst_Dialogs::filters()
{
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(toQtFilter(filter), qt);
}

void tst_Dialogs::scriptedAnswersInOrderAndRecords()
{
    // Constructing the double installs it, so dialogs() returns it from then on.
    ScriptedDialogs d;
    QCOMPARE(&dialogs(), static_cast<DialogService *>(&d));
    // Answers are queued in order, and each dialog call takes the next one, including the free
    // messageBox function.
    d.answer(IdCancel);
    d.answer(QStringLiteral("/tmp/a.xls"));
    d.answer(QStringList{"/tmp/1.jpg", "/tmp/2.jpg"});
    d.answer(QColor(Qt::red));
    QCOMPARE(messageBox(nullptr, "确实要删除吗?", "Halvern7.0", 305), int(IdCancel));
    QCOMPARE(dialogs().openFileName(nullptr, "打开", "", "Excel|*.xls"), QStringLiteral("/tmp/a.xls"));
    QCOMPARE(dialogs().openFileNames(nullptr, "图片", "", ""), QStringList({"/tmp/1.jpg", "/tmp/2.jpg"}));
    QCOMPARE(dialogs().colour(nullptr, Qt::white), QColor(Qt::red));
    QCOMPARE(d.pending(), 0);
    QCOMPARE(d.unexpected(), 0);
    // Each shown dialog is recorded with its kind, text, caption and style, whether or not an
    // answer was queued for it.
    QCOMPARE(d.shown().size(), 4);
    QCOMPARE(d.shown().first().kind, QStringLiteral("message"));
    QCOMPARE(d.shown().first().text, QStringLiteral("确实要删除吗?"));
    QCOMPARE(d.shown().first().caption, QStringLiteral("Halvern7.0"));
    QCOMPARE(d.shown().first().style, 305);
    QCOMPARE(d.last().kind, QStringLiteral("colour"));
}

void tst_Dialogs::scriptedUnexpectedBoxes_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QVariant>("queued");   // invalid: nothing queued
    QTest::addColumn<int>("result");

    // With nothing queued, the box backs out with Cancel, with No, or with OK when OK is its only
    // button.
    QTest::newRow("nothing queued, OK/Cancel backs out") << 305 << QVariant() << int(IdCancel);
    QTest::newRow("nothing queued, Yes/No backs out") << 36 << QVariant() << int(IdNo);
    QTest::newRow("nothing queued, OK alone") << 64 << QVariant() << int(IdOk);
    // A queued answer that is not one of the box's buttons also counts as unexpected and backs out
    // the same way.
    QTest::newRow("queued Yes for an OK/Cancel box") << 305 << QVariant(int(IdYes)) << int(IdCancel);
    QTest::newRow("queued a file name for a box") << 36 << QVariant(QStringLiteral("/tmp/x")) << int(IdNo);
}

void tst_Dialogs::scriptedUnexpectedBoxes()
{
    QFETCH(int, style);
    QFETCH(QVariant, queued);
    QFETCH(int, result);
    ScriptedDialogs d;
    QStringList reported;
    // The callback runs once for each unexpected box and receives the recorded dialog.
    d.onUnexpected = [&](const ShownDialog &shown) { reported << shown.text; };
    if (queued.isValid())
        d.answer(queued);
    QCOMPARE(messageBox(nullptr, "保存吗?", "询问", style), result);
    QCOMPARE(reported, QStringList{"保存吗?"});
    QCOMPARE(d.unexpected(), 1);
    QCOMPARE(d.shown().size(), 1);
}

void tst_Dialogs::scriptedRestoresThePreviousService()
{
    // Keeps the service that was in place before any double, so that it can be checked once both
    // doubles are gone.
    DialogService *real = &dialogs();
    {
        ScriptedDialogs outer;
        {
            ScriptedDialogs inner;
            // Doubles stack. Destroying one restores whichever service was current when it was
            // built, so the inner one gives way to the outer one.
            QCOMPARE(&dialogs(), static_cast<DialogService *>(&inner));
        }
        QCOMPARE(&dialogs(), static_cast<DialogService *>(&outer));
    }
    QCOMPARE(&dialogs(), real);
    // With no double left, the service is the real Qt one.
    QVERIFY(dynamic_cast<QtDialogService *>(&dialogs()));
}

// Real message boxes are shown, so the test needs a widget application rather than a core one.
QTEST_MAIN(tst_Dialogs)
#include "tst_dialogs.moc"
