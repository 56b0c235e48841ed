// The window bases and the data-aware controls: Enter handling, minimum size,
// the edit-font and navigator preferences, SetEditable with its negative-Tag
// rules, and the controls' binding to a dataset.
#include "frame/DbControls.h"
#include "frame/TEditForm.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/settings/Settings.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

using namespace pellor;
using frame::DbButtonEdit;
using frame::DbCheckBox;
using frame::DbEdit;
using frame::DbGrid;
using frame::DbMemo;
using frame::DbNavigator;

namespace {

// A data window with whatever controls a case needs, built the way the
// module's windows are: controls first, then the designed size, then FormCreate.
class Window : public TEditForm {
public:
    // The build callback runs first so the controls exist when FormCreate runs; the preferences
    // test expects a data box to carry the edit font straight after construction. The resize comes
    // before FormCreate, and the minimum-size test expects the designed size (420 by 310 there) to
    // become the window's minimum.
    explicit Window(const std::function<void(Window *)> &build = {}, QSize designed = {400, 300})
    {
        // An empty callback, the default, gives a window with no controls, which the minimum-size
        // test uses.
        if (build)
            build(this);
        resize(designed);
        FormCreate();
    }
};

// Three rows of a small table; one connection per test.
struct Items {
    // The members are initialised in declaration order: database, then connection, then a dataset
    // on that connection. They are destroyed in reverse, so the dataset goes before the connection
    // it points to.
    test::TestDatabase tdb;
    std::unique_ptr<db::Connection> conn = tdb.connect();
    db::DataSet ds{conn.get()};

    // The default of three rows gives IDs 1 to 3 named name1 to name3. Qty is 1234.5 times the ID,
    // so row 1 holds 1234.5, the number the display-format test shows as "1,234.50". Items(0)
    // leaves the table empty.
    explicit Items(int rows = 3)
    {
        // Flag is NOT NULL with default 0, so a new record typed through a control still stores a
        // flag.
        conn->execute(QStringLiteral("CREATE TABLE Item (ID INTEGER PRIMARY KEY, Name VARCHAR(20), "
                                     "Flag INTEGER NOT NULL DEFAULT 0, Qty FLOAT)"));
        for (int i = 1; i <= rows; ++i)
            conn->execute(QStringLiteral("INSERT INTO Item (ID, Name, Flag, Qty) VALUES (:id, :n, 0, :q)"),
                          {{QStringLiteral("id"), i}, {QStringLiteral("n"), QStringLiteral("name%1").arg(i)},
                           {QStringLiteral("q"), 1234.5 * i}});
        // Ordering by ID makes record 0 the row named name1 and record 1 the row named name2,
        // which the cursor and grid tests rely on.
        ds.setSql(QStringLiteral("select * from Item order by ID"));
        ds.open();
    }
    // Reads straight from the database rather than from the dataset's buffer, so a test can tell a
    // posted value from one only typed. The column name is pasted into the SQL text and only the
    // ID is bound.
    QVariant stored(int id, const QString &column)
    {
        return conn->scalar(QStringLiteral("select %1 from Item where ID = :id").arg(column),
                            {{QStringLiteral("id"), id}});
    }
};

// Key clicks and focus changes need an active window, so this waits until the window manager
// reports it active.
void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

} // namespace

class tst_bases : public QObject {
    Q_OBJECT
private slots:
    // Test mode sends the standard locations to test-only folders, so settings written here stay
    // out of the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void enterKey_data();
    void enterKey();
    void minimumSize_data();
    void minimumSize();
    void closeQueryKeepsWindowOpen();
    void preferences_data();
    void preferences();
    void setEditable_data();
    void setEditable();
    void negativeTagButtonEditTakesValueOnlyFromButtons();

    void editWritesIntoField();
    void editOnEmptyDataSetStartsRecord();
    void autoEditOffRefusesTyping();
    void numberShowsDisplayFormatUnlessFocused();
    void checkBoxWritesNumber();
    void navigatorConfirmDelete_data();
    void navigatorConfirmDelete();
    void gridFollowsCursorBothWays();
    void gridLayoutRoundTrip();
};

// ---------------------------------------------------------------- window bases

void tst_bases::enterKey_data()
{
    // The kind is the control class to build, and "moves" says whether Return should move focus on
    // to the next box.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("moves");
    QTest::newRow("plain text box") << "QLineEdit" << true;
    QTest::newRow("data text box") << "DbEdit" << true;
    QTest::newRow("button box") << "DbButtonEdit" << true;
    QTest::newRow("check box") << "QCheckBox" << true;
    QTest::newRow("spin box") << "QSpinBox" << true;
    // Both memos keep Return as a line break instead of moving on.
    QTest::newRow("data memo") << "DbMemo" << false;
    QTest::newRow("plain memo") << "QPlainTextEdit" << false;
}

void tst_bases::enterKey()
{
    QFETCH(QString, kind);
    QFETCH(bool, moves);
    test::TestEnv env;
    QWidget *target = nullptr;
    QLineEdit *after = nullptr;
    // The target is created before the second box, so the second box comes next in Qt's default
    // tab order, which follows creation order.
    Window w([&](Window *win) {
        if (kind == "QLineEdit") target = new QLineEdit(win);
        else if (kind == "DbEdit") target = new DbEdit(win);
        else if (kind == "DbButtonEdit") target = new DbButtonEdit(win);
        else if (kind == "QCheckBox") target = new QCheckBox(QStringLiteral("x"), win);
        else if (kind == "QSpinBox") target = new QSpinBox(win);
        else if (kind == "DbMemo") target = new DbMemo(win);
        else target = new QPlainTextEdit(win);
        target->move(10, 10);
        after = new QLineEdit(win);
        after->move(10, 200);
    });
    showActive(&w);
    target->setFocus();
    // The key goes to whichever widget really holds focus, which need not be the target itself in
    // a compound control.
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, Qt::Key_Return);
    if (moves) {
        QCOMPARE(QApplication::focusWidget(), after);
    } else {
        QCOMPARE(QApplication::focusWidget(), focused);
        // Return was typed into the memo as a new line, so its whole text is exactly one newline.
        QCOMPARE(static_cast<QPlainTextEdit *>(target)->toPlainText(), QStringLiteral("\n"));
    }
}

void tst_bases::minimumSize_data()
{
    // "track" is passed to setMinTrack, and "smallest" is the minimumSize the window should end up
    // with.
    QTest::addColumn<QSize>("track");
    QTest::addColumn<QSize>("smallest");
    QTest::newRow("both set") << QSize(400, 300) << QSize(400, 300);
    // A minimum is set only when both sides are given. With a height of 0, the result is no
    // minimum at all, (0, 0).
    QTest::newRow("width only: no minimum") << QSize(400, 0) << QSize(0, 0);
}

void tst_bases::minimumSize()
{
    QFETCH(QSize, track);
    QFETCH(QSize, smallest);
    test::TestEnv env;
    TfrmParent w;
    w.setMinTrack(track.width(), track.height());
    // Asking for less than the minimum leaves the window at least as large as "smallest", which
    // the next check confirms.
    w.resize(50, 40);
    QCOMPARE(w.minimumSize(), smallest);
    QVERIFY(w.width() >= smallest.width() && w.height() >= smallest.height());

    // FormCreate makes the designed size the minimum.
    Window designed({}, QSize(420, 310));
    QCOMPARE(designed.MinTrackWidth(), 420);
    QCOMPARE(designed.MinTrackHeight(), 310);
    // The request for 100 by 100 is below the designed minimum, so the size stays 420 by 310.
    designed.resize(100, 100);
    QCOMPARE(designed.size(), QSize(420, 310));
    // FormCreate also sets the window title and starts the window in the editable state.
    QCOMPARE(designed.windowTitle(), QStringLiteral("Halvern"));
    QVERIFY(designed.Editable());
}

namespace {
// Counts every close query and answers it with "allow", so the test can see how many closing paths
// consult it.
class Refusing : public TfrmParent {
public:
    bool allow = false;
    int asked = 0;
protected:
    bool FormCloseQuery() override { ++asked; return allow; }
};
} // namespace

void tst_bases::closeQueryKeepsWindowOpen()
{
    test::TestEnv env;
    Refusing w;
    w.show();
    // A refused query keeps the window shown and leaves the result at mrNone.
    w.close();                    // the title-bar close
    QVERIFY(w.isVisible());
    QCOMPARE(w.result(), int(mrNone));
    w.allow = true;
    // With the query now allowing it, reject closes the window with mrCancel. The count of 2 shows
    // that close and reject each asked once.
    w.reject();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(mrCancel));
    QCOMPARE(w.asked, 2);
}

void tst_bases::preferences_data()
{
    // An empty value writes no ini file, so the defaults in the first row come from the code
    // alone.
    QTest::addColumn<QString>("ini");           // empty: no file at all
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("charSet");
    QTest::addColumn<bool>("confirmDelete");
    // The defaults are Tahoma, size 8, black, character set 0, and no delete confirmation.
    QTest::newRow("no ini file") << QString() << "Tahoma" << 8 << QColor(Qt::black) << 0 << false;
    // A named colour such as clRed is read as Qt::red, and ConfirmDelete=1 turns the delete
    // question on.
    QTest::newRow("all keys")
        << "[EditFont]\nEditFontCharSet=134\nEditFontColor=clRed\nEditFontName=DejaVu Serif\n"
           "EditFontSize=12\n[DBNavigator]\nConfirmDelete=1\n"
        << "DejaVu Serif" << 12 << QColor(Qt::red) << 134 << true;
    // A colour in the dollar-prefixed form is still read, giving the expected blue. The size "big"
    // and the word "yes" cannot be read, so they fall back to 8 and false.
    QTest::newRow("unreadable values fall back")
        << "[EditFont]\nEditFontColor=$00FF0000\nEditFontSize=big\n[DBNavigator]\nConfirmDelete=yes\n"
        << "Tahoma" << 8 << QColor(Qt::blue) << 0 << false;
}

void tst_bases::preferences()
{
    QFETCH(QString, ini);
    QFETCH(QString, fontName);
    QFETCH(int, fontSize);
    QFETCH(QColor, color);
    QFETCH(int, charSet);
    QFETCH(bool, confirmDelete);
    test::TestEnv env;
    // The file is written before the window is built, because the checks below run right after
    // construction.
    if (!ini.isEmpty()) {
        QFile f(env.iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
    }
    DbEdit *dataBox = nullptr;
    QLineEdit *plainBox = nullptr;
    DbNavigator *nav = nullptr;
    Window w([&](Window *win) {
        dataBox = new DbEdit(win);
        plainBox = new QLineEdit(win);
        nav = new DbNavigator(win);
    });
    QCOMPARE(w.preferences().fontName, fontName);
    QCOMPARE(w.preferences().fontSize, fontSize);
    QCOMPARE(w.preferences().charSet, charSet);
    QCOMPARE(w.editFontColor(), color);
    // value(0) gives the first font family, or an empty string if the font lists none.
    QCOMPARE(dataBox->font().families().value(0), fontName);
    QCOMPARE(dataBox->font().pointSize(), fontSize);
    QCOMPARE(dataBox->palette().color(QPalette::Text), color);
    // The plain one-line box keeps the window's font.
    QCOMPARE(plainBox->font().pointSize(), 9);
    QCOMPARE(nav->confirmDelete(), confirmDelete);
    // Ten hints, one per navigator button, in button order.
    QCOMPARE(nav->hints(), QStringList({"首记录", "前记录", "后记录", "末记录", "插入", "删除", "编辑",
                                        "确认", "取消", "刷新"}));
}

void tst_bases::setEditable_data()
{
    QTest::addColumn<bool>("editable");
    QTest::newRow("editable") << true;
    QTest::newRow("read-only") << false;
}

void tst_bases::setEditable()
{
    QFETCH(bool, editable);
    test::TestEnv env;
    Items items;
    DbEdit *edit = nullptr, *fixedEdit = nullptr;
    DbButtonEdit *buttons = nullptr, *fixedButtons = nullptr, *unbound = nullptr;
    DbMemo *memo = nullptr;
    DbCheckBox *check = nullptr;
    DbGrid *grid = nullptr;
    DbNavigator *nav = nullptr;
    Window w([&](Window *win) {
        edit = new DbEdit(win);
        fixedEdit = new DbEdit(win);
        // A negative Tag keeps this box read-only whatever SetEditable says, and its text is drawn
        // navy (0, 0, 128).
        fixedEdit->setTag(-1);
        // The second argument gives this box two buttons; the loop below checks each one's
        // visibility.
        buttons = new DbButtonEdit(win, 2);
        fixedButtons = new DbButtonEdit(win);
        fixedButtons->setTag(-5);
        // Never bound to a dataset, so SetEditable leaves it editable with its button shown.
        unbound = new DbButtonEdit(win);   // a plain button box of a data window
        memo = new DbMemo(win);
        check = new DbCheckBox(QStringLiteral("flag"), win);
        // Inside a container: SetEditable reaches every control the window owns.
        auto *inner = new QWidget(win);
        grid = new DbGrid(inner);
        nav = new DbNavigator(inner);
    });
    // The five controls bound here share the Name field of one dataset.
    for (frame::DbControl *c : std::initializer_list<frame::DbControl *>{edit, fixedEdit, buttons, fixedButtons, memo})
        c->bind(&items.ds, QStringLiteral("Name"));
    check->bind(&items.ds, QStringLiteral("Flag"));
    grid->setDataSet(&items.ds);
    nav->setDataSet(&items.ds);

    w.SetEditable(!editable);   // from the other state, so every switch is seen to happen
    w.SetEditable(editable);
    QCOMPARE(w.Editable(), editable);
    QCOMPARE(edit->isReadOnly(), !editable);
    QCOMPARE(memo->isReadOnly(), !editable);
    QCOMPARE(check->isReadOnly(), !editable);
    QCOMPARE(buttons->isReadOnly(), !editable);
    // Both negative-Tag boxes stay read-only even when the window is editable.
    QCOMPARE(fixedEdit->isReadOnly(), true);
    QCOMPARE(fixedButtons->isReadOnly(), true);
    QCOMPARE(fixedEdit->palette().color(QPalette::Text), QColor(0, 0, 128));
    // The buttons follow the editable state even on the negative-Tag box, whose text stays
    // read-only. The next test uses exactly this: such a box takes values from its buttons only.
    for (DbButtonEdit *b : {buttons, fixedButtons})
        for (int i = 0; i < b->buttonCount(); ++i)
            QCOMPARE(!b->button(i)->isHidden(), editable);
    QVERIFY(!unbound->isReadOnly());
    QVERIFY(!unbound->button(0)->isHidden());
    // The navigator is disabled as a whole in the read-only state.
    QCOMPARE(nav->isEnabled(), editable);
    QCOMPARE(grid->isReadOnly(), !editable);
    // Row 0, second column, of the grid's model.
    const QModelIndex cell = grid->model()->index(0, 1);
    QCOMPARE(bool(grid->model()->flags(cell) & Qt::ItemIsEditable), editable);
    // setData returning false shows that the model itself refuses writes, not just the view.
    QCOMPARE(grid->model()->setData(cell, QStringLiteral("changed")), editable);
}

void tst_bases::negativeTagButtonEditTakesValueOnlyFromButtons()
{
    test::TestEnv env;
    Items items;
    DbButtonEdit *box = nullptr;
    Window w([&](Window *win) {
        box = new DbButtonEdit(win);
        box->setTag(-1);
        new QLineEdit(win);
    });
    box->bind(&items.ds, QStringLiteral("Name"));
    w.SetEditable(true);
    showActive(&w);
    box->lineEdit()->setFocus();
    // The typed keys are dropped, so the text stays "name1" and the dataset never leaves Browse.
    QTest::keyClicks(box->lineEdit(), QStringLiteral("zz"));
    QCOMPARE(box->text(), QStringLiteral("name1"));
    QCOMPARE(items.ds.state(), db::DataSetState::Browse);

    int clicked = -1;
    connect(box, &DbButtonEdit::buttonClicked, this, [&](int i) { clicked = i; });
    // The button still works on a read-only box and reports its index, 0.
    QTest::mouseClick(box->button(0), Qt::LeftButton);
    QCOMPARE(clicked, 0);
}

// ---------------------------------------------------------------- data-aware controls

void tst_bases::editWritesIntoField()
{
    test::TestEnv env;
    Items items;
    DbEdit *name = nullptr;
    Window w([&](Window *win) {
        name = new DbEdit(win);
        new QLineEdit(win);
    });
    name->bind(&items.ds, QStringLiteral("Name"));
    QCOMPARE(name->text(), QStringLiteral("name1"));
    showActive(&w);
    name->setFocus();
    // Selecting all first makes the typing replace "name1" instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("renamed"));
    // Typing puts the dataset into Edit by itself and writes each key into the field's buffer. The
    // database sees the value only after the post.
    QCOMPARE(items.ds.state(), db::DataSetState::Edit);
    QCOMPARE(items.ds.value(QStringLiteral("Name")).toString(), QStringLiteral("renamed"));
    items.ds.post();
    QCOMPARE(items.stored(1, QStringLiteral("Name")).toString(), QStringLiteral("renamed"));

    // The box follows the cursor: the next record shows name2, and a closed dataset shows empty
    // text.
    items.ds.next();
    QCOMPARE(name->text(), QStringLiteral("name2"));
    items.ds.close();
    QCOMPARE(name->text(), QString());
}

void tst_bases::editOnEmptyDataSetStartsRecord()
{
    test::TestEnv env;
    // With no rows, the first key starts an Insert, so the dataset holds one record carrying the
    // typed text.
    Items items(0);
    DbEdit *name = nullptr;
    Window w([&](Window *win) { name = new DbEdit(win); });
    name->bind(&items.ds, QStringLiteral("Name"));
    showActive(&w);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("a"));
    QCOMPARE(items.ds.state(), db::DataSetState::Insert);
    QCOMPARE(items.ds.recordCount(), 1);
    QCOMPARE(items.ds.value(QStringLiteral("Name")).toString(), QStringLiteral("a"));
}

void tst_bases::autoEditOffRefusesTyping()
{
    test::TestEnv env;
    Items items;
    DbEdit *name = nullptr;
    Window w([&](Window *win) { name = new DbEdit(win); });
    name->bind(&items.ds, QStringLiteral("Name"));
    // With auto-edit off, a key typed while browsing is refused rather than starting an edit.
    name->setAutoEdit(false);
    showActive(&w);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("x"));
    QCOMPARE(items.ds.state(), db::DataSetState::Browse);
    QCOMPARE(name->text(), QStringLiteral("name1"));

    // Once the dataset is being edited the box takes keys again.
    items.ds.edit();
    // The first "x" was dropped earlier, so only this one is added, giving "name1x".
    QTest::keyClicks(name, QStringLiteral("x"));
    QCOMPARE(items.ds.value(QStringLiteral("Name")).toString(), QStringLiteral("name1x"));
}

void tst_bases::numberShowsDisplayFormatUnlessFocused()
{
    test::TestEnv env;
    Items items;
    DbEdit *qty = nullptr;
    QLineEdit *other = nullptr;
    Window w([&](Window *win) {
        qty = new DbEdit(win);
        other = new QLineEdit(win);
    });
    // Unfocused, the box shows the display format, so 1234.5 reads "1,234.50". With focus it shows
    // the raw number.
    items.ds.fieldByName(QStringLiteral("Qty"))->setDisplayFormat(QStringLiteral(",##0.00"));
    qty->bind(&items.ds, QStringLiteral("Qty"));
    QCOMPARE(qty->text(), QStringLiteral("1,234.50"));
    showActive(&w);
    qty->setFocus();
    QCOMPARE(qty->text(), QStringLiteral("1234.5"));
    qty->selectAll();
    QTest::keyClicks(qty, QStringLiteral("12."));       // half a number is not written yet
    QCOMPARE(items.ds.value(QStringLiteral("Qty")).toDouble(), 12.0);
    // "12.x" does not parse, so the field keeps the last number written, 12.
    QTest::keyClicks(qty, QStringLiteral("x"));
    QCOMPARE(items.ds.value(QStringLiteral("Qty")).toDouble(), 12.0);
    // Leaving the box formats the stored 12 as "12.00".
    other->setFocus();
    QCOMPARE(qty->text(), QStringLiteral("12.00"));
}

void tst_bases::checkBoxWritesNumber()
{
    test::TestEnv env;
    Items items;
    DbCheckBox *flag = nullptr;
    Window w([&](Window *win) { flag = new DbCheckBox(QStringLiteral("flag"), win); });
    flag->bind(&items.ds, QStringLiteral("Flag"));
    QVERIFY(!flag->isChecked());
    // Checking writes the number 1 into the integer Flag field, which the post stores.
    flag->click();
    QVERIFY(flag->isChecked());
    items.ds.post();
    QCOMPARE(items.stored(1, QStringLiteral("Flag")).toInt(), 1);

    // In a read-only window the click changes nothing: the box stays checked and no edit starts.
    w.SetEditable(false);
    flag->click();
    QVERIFY(flag->isChecked());
    QCOMPARE(items.ds.state(), db::DataSetState::Browse);
}

void tst_bases::navigatorConfirmDelete_data()
{
    // With three rows, a delete leaves 2. A Cancel keeps all 3. An answer of 0 queues no reply and
    // expects no question.
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("answer");       // 0: no box expected
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("no question") << false << 0 << 2;
    QTest::newRow("asked, OK") << true << int(ui::IdOk) << 2;
    QTest::newRow("asked, Cancel") << true << int(ui::IdCancel) << 3;
}

void tst_bases::navigatorConfirmDelete()
{
    QFETCH(bool, confirm);
    QFETCH(int, answer);
    QFETCH(int, rowsLeft);
    test::TestEnv env;
    if (confirm) {
        QFile f(env.iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[DBNavigator]\nConfirmDelete=1\n");
    }
    // Scripted answers are queued before the window and navigator exist, so the question box takes
    // its reply from the queue.
    ui::ScriptedDialogs dialogs;
    if (answer)
        dialogs.answer(answer);
    Items items;
    DbNavigator *nav = nullptr;
    Window w([&](Window *win) { nav = new DbNavigator(win); });
    nav->setDataSet(&items.ds);
    QVERIFY(nav->button(DbNavigator::nbDelete)->isEnabled());
    nav->button(DbNavigator::nbDelete)->click();
    QCOMPARE(items.conn->scalar(QStringLiteral("select count(*) from Item")).toInt(), rowsLeft);
    // Exactly one question when an answer was scripted, none otherwise. No pending answers means
    // none was left unused.
    QCOMPARE(dialogs.shown().size(), answer ? 1 : 0);
    if (answer)
        QCOMPARE(dialogs.last().style, ui::Style::OkCancel | ui::Style::IconQuestion);
    QCOMPARE(dialogs.pending(), 0);
}

void tst_bases::gridFollowsCursorBothWays()
{
    test::TestEnv env;
    Items items;
    DbGrid *grid = nullptr;
    Window w([&](Window *win) { grid = new DbGrid(win); });
    grid->setDataSet(&items.ds);
    // Record numbers count from 0 here: record 2 is grid row 2, and grid row 1 is record 1, whose
    // name is name2.
    items.ds.setRecNo(2);
    QCOMPARE(grid->currentIndex().row(), 2);
    grid->setCurrentIndex(grid->model()->index(1, 1));
    QCOMPARE(items.ds.recNo(), 1);
    QCOMPARE(items.ds.value(QStringLiteral("Name")).toString(), QStringLiteral("name2"));

    // A header click sorts; the grid stays on the dataset's record.
    const int nameColumn = grid->dataModel()->columnOf(QStringLiteral("Name"));
    // The header's click signal is emitted directly, twice, so the second one sorts descending and
    // name3 comes first.
    grid->horizontalHeader()->sectionClicked(nameColumn);
    grid->horizontalHeader()->sectionClicked(nameColumn);   // again: descending
    QCOMPARE(grid->model()->index(0, nameColumn).data().toString(), QStringLiteral("name3"));
    // After the sort, the grid's current row still matches the dataset's record number, and the
    // record is still name2.
    QCOMPARE(grid->currentIndex().row(), items.ds.recNo());
    QCOMPARE(items.ds.value(QStringLiteral("Name")).toString(), QStringLiteral("name2"));
}

void tst_bases::gridLayoutRoundTrip()
{
    test::TestEnv env;
    Items items;
    DbGrid *grid = nullptr;
    Window w([&](Window *win) { grid = new DbGrid(win); });
    grid->setDataSet(&items.ds);
    const int qty = grid->dataModel()->columnOf(QStringLiteral("Qty"));
    const int flag = grid->dataModel()->columnOf(QStringLiteral("Flag"));
    // The Qty column is moved to the front, widened to 77 and the Flag column hidden, so each part
    // of the layout can be seen after a restore.
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(qty), 0);
    grid->setColumnWidth(qty, 77);
    grid->setColumnHidden(flag, true);
    // The layout is saved under a full settings path but restored below under a shorter key ending
    // in the same part. The test expects both to reach one stored layout.
    grid->saveLayout(QStringLiteral("\\Software\\Halvern\\Corvanta\\Pellor\\TestGrid"));

    DbGrid *again = nullptr;
    // A fresh window and grid on the same dataset, so everything restored comes from the saved
    // settings.
    Window w2([&](Window *win) { again = new DbGrid(win); });
    again->setDataSet(&items.ds);
    QVERIFY(again->restoreLayout(QStringLiteral("Pellor\\TestGrid")));
    QCOMPARE(again->horizontalHeader()->logicalIndex(0), qty);
    QCOMPARE(again->columnWidth(qty), 77);
    QVERIFY(again->isColumnHidden(flag));
    // A key that was never saved makes restoreLayout return false.
    QVERIFY(!again->restoreLayout(QStringLiteral("Pellor\\NeverSaved")));
}

// QTEST_MAIN builds the application object and runs every private slot above in declaration order.
QTEST_MAIN(tst_bases)
#include "tst_bases.moc"
