// The new-quotation wizard: document numbering, the route through the pages
// for each method, the number checks, the two lists (search with the host's
// filter and the rights, quick filter), the by-quotation run with its error
// list and results, what NewPellor opens however the wizard ends, and help.
// Each case runs on a temp suite database published in the shared map, with
// scripted boxes, fake host libraries and a fake editor that records what it
// is asked to open.
#include "creation/TfrPellor_New.h"
#include "creation/TfrQuoteErrorGrid.h"
#include "frame/DbControls.h"
#include "frame/Exports.h"
#include "frame/ModuleWindows.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "platform/os/Os.h"
#include "suite/Procedures.h"
#include "tests/support/WhenModal.h"
#include "tests/support/Workstation.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

using namespace pellor;
using pellor::test::Backend;
using pellor::test::SuiteFixture;
using pellor::test::whenModal;

namespace {

// One workstation with the real wizard behind the exports. The calling user is
// a super user unless a case says otherwise.
struct Station : test::Station {
    // When the backend is not available the constructor stops early and leaves user unset. The
    // STATION macro then skips the case.
    explicit Station(Backend backend = Backend::SQLite, bool super = true) : test::Station(backend)
    {
        if (!f.isAvailable())
            return;
        f.addUser(QStringLiteral("张三"));
        // Two users are added, and the caller is the second one. This is why the user combo in
        // startUpSelectsCallingUser holds 2 entries.
        user = f.addUser(QStringLiteral("李四"), super);
        // The factory makes frame::NewPellor build the real wizard, so the cases drive the same
        // path the host uses.
        frame::ModuleWindows::setWizardFactory(
            [] { return std::unique_ptr<frame::CreationDialog>(new TfrPellor_New(nullptr)); });
    }
};

// Welcome -> method page with the given method chosen -> Next.
void chooseMethod(TfrPellor_New &w, TfrPellor_New::Method m)
{
    // Starts from the welcome page or the method page, so a caller already on the method page may
    // use it too.
    if (w.currentPage() == w.pgWelcome)
        w.btnNextClick();
    w.setMethod(m);
    w.btnNextClick();
}

int keyAt(db::DataSet &ds, int row)
{
    // Reads the Pellor key at a row by column index, without moving the dataset's cursor.
    return ds.valueAt(row, ds.fieldByName(QStringLiteral("Pellor"))->index()).toInt();
}

QString firstNumber()
{
    // The number the wizard falls back to when nothing matches: the successor of an empty number.
    return suite::nextSerialNumber(QString());
}

void addBackendRows(const std::function<void(const char *prefix, Backend)> &rows)
{
    // Every data row is emitted once per backend, with the backend name as the row's prefix.
    rows("sqlite", Backend::SQLite);
    rows("postgresql", Backend::PostgreSQL);
}

// A station on the row's backend; skipped when that backend is not available.
#define STATION(name, super)                                                               \
    QFETCH(Backend, backend);                                                              \
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);                                                 \
    Station name(backend, super);                                                          \
    if (!name.f.isAvailable())                                                             \
        QSKIP(qPrintable(name.f.skipReason()))

} // namespace

class tst_wizard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        // Resets the module windows after each case, and clears the shell-open handler. The help
        // case's handler captures a local list by reference and must not outlive it.
        frame::ModuleWindows::clear();
        os::setShellOpenHandler({});
    }

    void numbering_data();
    void numbering();
    void startUpSelectsCallingUser();
    void methodChoosesRoute_data();
    void methodChoosesRoute();
    void numberPageChecks();
    void emptySheetThroughNewPellor_data();
    void emptySheetThroughNewPellor();
    void copyThroughTheLists();
    void copyRefusedStaysOnList();
    void searchKeepsRightsAndDeletionMark_data();
    void searchKeepsRightsAndDeletionMark();
    void quickFilter_data();
    void quickFilter();
    void goodsWithoutSupplierShowErrorList();
    void byQuotationOpensChosenSheet_data();
    void byQuotationOpensChosenSheet();
    void byQuotationRefusalShown();
    void enterInQuickFilterCreatesNothing_data();
    void enterInQuickFilterCreatesNothing();
    void keySetIsOnlyKeys_data();
    void keySetIsOnlyKeys();
    void helpOpensFromHostFolder();
};

// ---------------------------------------------------------------- numbering

void tst_wizard::numbering_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");   // empty: the first number of the year
    addBackendRows([](const char *b, Backend backend) {
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(QLatin1String(b), QLatin1String(name)))); };
        *row("no sheets at all") << backend << QStringList() << QString() << QString();
        *row("empty box: highest overall") << backend << QStringList{"AB-0003", "XJ2020-0041", "CD-0100"}
                                           << QString() << QStringLiteral("XJ2020-0042");
        // Ordered without regard to case: the lower-case number is not "higher".
        *row("prefix typed lower") << backend << QStringList{"AB-0003", "ab-0011", "AB-0012", "ABX-9", "XJ2020-0041"}
                                   << QStringLiteral("ab-") << QStringLiteral("AB-0013");
        *row("prefix typed mixed") << backend << QStringList{"QT-7", "qt-8"} << QStringLiteral(" Qt ")
                                   << QStringLiteral("qt-9");
        *row("prefix matching nothing") << backend << QStringList{"AB-0003"} << QStringLiteral("ZZ") << QString();
        // Typed characters are characters of the number: none of these may
        // fail, and none may match the other numbers.
        *row("quote") << backend << QStringList{"AB-0003", "A'B-0004"} << QStringLiteral("O'") << QString();
        *row("quote matching") << backend << QStringList{"AB-0003", "A'B-0004"} << QStringLiteral("a'b")
                               << QStringLiteral("A'B-0005");
        *row("percent") << backend << QStringList{"AB-0003", "AXB-0009"} << QStringLiteral("A%") << QString();
        *row("percent matching") << backend << QStringList{"A%B-0004", "AZB-0009"} << QStringLiteral("a%b")
                                 << QStringLiteral("A%B-0005");
        *row("underscore") << backend << QStringList{"AXB-0009"} << QStringLiteral("A_B") << QString();
        *row("backslash") << backend << QStringList{"A\\B-0002", "AB-0007"} << QStringLiteral("A\\")
                          << QStringLiteral("A\\B-0003");
    });
}

void tst_wizard::numbering()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    STATION(s, true);
    for (const QString &no : existing)
        s.f.addSheet(no, s.user);
    // An empty expected value stands for the fallback, which is computed here rather than
    // hard-coded in the table.
    if (expected.isEmpty())
        expected = firstNumber();

    TfrPellor_New w;
    // Created with an empty box: the successor of the highest number overall.
    if (existing.isEmpty())
        QCOMPARE(w.edNewQuoteNo->text(), firstNumber());
    w.edNewQuoteNo->setText(typed);
    w.spbFetchNoClick();
    QCOMPARE(w.edNewQuoteNo->text(), expected);
    // None of the odd characters may raise an error box.
    QVERIFY(s.dialogs.shown().isEmpty());
}

void tst_wizard::startUpSelectsCallingUser()
{
    Station s;
    TfrPellor_New w;
    QCOMPARE(w.windowTitle(), QStringLiteral("新增询价单"));
    // No sheet has been created yet, so the result key is still 0.
    QCOMPARE(w.resultKey(), 0);
    w.startUp(s.user);
    QCOMPARE(w.ComboBox1->count(), 2);
    QCOMPARE(w.ComboBox1->currentText(), QStringLiteral("李四"));
    QVERIFY(!w.ComboBox1->isEditable());

    // A user who is not in the list: nothing selected, and Next says so.
    TfrPellor_New other;
    // User 999 is in no list, so nothing is selected.
    other.startUp(999);
    QCOMPARE(other.ComboBox1->currentIndex(), -1);
    // The first Next only leaves the welcome page. The second one, on the method page, hits the
    // missing-user check; that is why the answer is queued between them.
    other.btnNextClick();
    s.dialogs.answer(ui::IdOk);
    other.btnNextClick();
    QCOMPARE(s.dialogs.last().text, QStringLiteral("请选择业务员！"));
    QCOMPARE(other.currentPage(), other.pgMethod);
}

// ---------------------------------------------------------------- route

void tst_wizard::methodChoosesRoute_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("after");
    QTest::newRow("empty") << int(TfrPellor_New::Empty) << QStringLiteral("pgQuoteNo");
    QTest::newRow("copy") << int(TfrPellor_New::Copy) << QStringLiteral("pgQuoteNo");
    // The procedure numbers the sheets itself: the number page is skipped.
    QTest::newRow("by quotation") << int(TfrPellor_New::ByQuotation) << QStringLiteral("pgQuoteList");
}

void tst_wizard::methodChoosesRoute()
{
    QFETCH(int, method);
    QFETCH(QString, after);
    Station s;
    TfrPellor_New w;
    w.startUp(s.user);
    QCOMPARE(w.currentPage(), w.pgWelcome);
    QVERIFY(!w.btnBack->isEnabled());
    QVERIFY(!w.btnFinish->isEnabled());
    QVERIFY(w.rbEmpty->isChecked());

    QStringList visited;
    // Every page the wizard shows is recorded, so the route it took, not just where it ended, can
    // be checked.
    QObject::connect(w.PageControl, &QStackedWidget::currentChanged, &w,
                     [&] { visited << w.currentPage()->objectName(); });
    chooseMethod(w, TfrPellor_New::Method(method));
    QCOMPARE(w.currentPage()->objectName(), after);
    // The header panel shows only on the quotation list page.
    QCOMPARE(!w.pnlHeader->isHidden(), after == QLatin1String("pgQuoteList"));
    if (method == TfrPellor_New::ByQuotation)
        QCOMPARE(w.lblHeaderTitle->text(), QStringLiteral("报价单"));
    w.btnBackClick();
    QCOMPARE(w.currentPage(), w.pgMethod);
    QCOMPARE(visited.contains(QStringLiteral("pgQuoteNo")), method != TfrPellor_New::ByQuotation);
    // Walking the pages creates no sheet on any route.
    QCOMPARE(s.sheets(), 0);
}

void tst_wizard::numberPageChecks()
{
    Station s;
    s.f.addSheet(QStringLiteral("XJ2020-0041"), s.user);
    TfrPellor_New w;
    w.startUp(s.user);
    // Shown and made active, because the focus and Tab checks need a window that really holds the
    // keyboard focus.
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    chooseMethod(w, TfrPellor_New::Empty);
    QCOMPARE(w.currentPage(), w.pgQuoteNo);
    QCOMPARE(w.edNewQuoteNo->text(), QStringLiteral("XJ2020-0042"));
    QVERIFY(w.edNewQuoteNo->hasFocus());

    // Next is off while the box is blank.
    w.edNewQuoteNo->setText(QStringLiteral("  "));
    // A box holding only blanks counts as empty.
    QVERIFY(!w.btnNext->isEnabled());

    // Leaving the box by Tab with a number in use (any case): the box keeps the
    // focus with its text selected.
    w.edNewQuoteNo->setText(QStringLiteral("xj2020-0041"));
    s.dialogs.answer(ui::IdOk);
    QTest::keyClick(w.edNewQuoteNo, Qt::Key_Tab);
    QCOMPARE(s.dialogs.last().text, QStringLiteral("询价单号重复,请重新输入!"));
    // The Tab check uses an information icon, while the Next check below uses a warning icon. The
    // two are separate checks.
    QCOMPARE(s.dialogs.last().style, ui::Style::Ok | ui::Style::IconInformation);
    QCOMPARE(QApplication::focusWidget(), w.edNewQuoteNo);
    QCOMPARE(w.edNewQuoteNo->selectedText(), QStringLiteral("xj2020-0041"));

    // Next with the same number: the page's own check, and no sheet.
    s.dialogs.answer(ui::IdOk);
    w.btnNextClick();
    QCOMPARE(s.dialogs.last().text, QStringLiteral("该编号重复，请重新填写！"));
    QCOMPARE(s.dialogs.last().style, ui::Style::Ok | ui::Style::IconWarning);
    QCOMPARE(w.currentPage(), w.pgQuoteNo);
    // Still only the fixture's own sheet.
    QCOMPARE(s.sheets(), 1);

    // Going back is never blocked by the box.
    const int boxes = s.dialogs.shown().size();
    w.edNewQuoteNo->setFocus();
    // A real mouse click on Back takes the focus out of the box holding the duplicate, yet no box
    // appears.
    QTest::mouseClick(w.btnBack, Qt::LeftButton);
    QCOMPARE(w.currentPage(), w.pgMethod);
    QCOMPARE(s.dialogs.shown().size(), boxes);
}

// ---------------------------------------------------------------- empty and copy

void tst_wizard::emptySheetThroughNewPellor_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("opens");
    QTest::newRow("finish") << QStringLiteral("finish") << true;
    // The sheet is created on the number page: however the wizard goes, it is opened.
    QTest::newRow("title-bar close after creating") << QStringLiteral("close") << true;
    QTest::newRow("cancel before creating") << QStringLiteral("cancel") << false;
    QTest::newRow("title-bar close before creating") << QStringLiteral("close early") << false;
}

void tst_wizard::emptySheetThroughNewPellor()
{
    QFETCH(QString, ending);
    QFETCH(bool, opens);
    Station s;
    // The step runs once the wizard opened by NewPellor below goes modal. s is captured by
    // reference, which is sound because NewPellor blocks.
    whenModal<TfrPellor_New>([&](TfrPellor_New *w) {
        chooseMethod(*w, TfrPellor_New::Empty);
        if (ending == QLatin1String("cancel")) {
            // "No" keeps the wizard open, and "Yes" then closes it. Both answers are queued right
            // before their click.
            s.dialogs.answer(ui::IdNo);
            w->btnCancelClick();
            QVERIFY(w->isVisible());
            s.dialogs.answer(ui::IdYes);
            w->btnCancelClick();
            QCOMPARE(s.dialogs.last().text, QStringLiteral("您确定要退出本向导吗?"));
            QCOMPARE(s.dialogs.last().caption, QStringLiteral("询问"));
            QCOMPARE(s.dialogs.last().style, ui::Style::YesNo | ui::Style::IconInformation);
            return;
        }
        if (ending == QLatin1String("close early")) {
            w->close();
            return;
        }
        // Next on the number page creates the sheet. From then on Back and Cancel are disabled, so
        // the sheet cannot be left behind unopened.
        w->edNewQuoteNo->setText(QStringLiteral("NEW-1"));
        w->btnNextClick();
        QCOMPARE(w->currentPage(), w->pgOver);
        QCOMPARE(w->lblNewQuoteNo->text(), QStringLiteral("NEW-1"));
        QVERIFY(w->btnFinish->isEnabled());
        QVERIFY(!w->btnBack->isEnabled());
        QVERIFY(!w->btnCancel->isEnabled());
        if (ending == QLatin1String("finish"))
            w->btnFinishClick();
        else
            w->close();
    });
    frame::NewPellor(s.user);

    // When nothing was created the result is not valid. That does not matter here, because the
    // expected list is then empty.
    const QVariant created = s.f.scalar(QStringLiteral("SELECT Pellor FROM Pellor WHERE QuoteNo = 'NEW-1'"));
    // Only a created sheet is opened, and the editor is asked to open that one key.
    QCOMPARE(s.editor.loaded, opens ? QList<int>{created.toInt()} : QList<int>{});
    QCOMPARE(s.sheets(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(s.f.scalar(QStringLiteral("SELECT Projector FROM Pellor")).toString(), QStringLiteral("李四"));
}

void tst_wizard::copyThroughTheLists()
{
    Station s;
    const int supplier = s.f.addSupplier(QStringLiteral("宁波永达"));
    const int source = s.f.addSheet(QStringLiteral("SRC-1"), s.user, 2, {{QStringLiteral("Nfirm"), supplier}});
    s.f.addSheet(QStringLiteral("SRC-2"), s.user);
    // The host filter library answers with an empty condition, so the search lists every sheet.
    s.libs.answer(QStringLiteral("GetPellorWhereScript"), true, {QString()});

    whenModal<TfrPellor_New>([&](TfrPellor_New *w) {
        chooseMethod(*w, TfrPellor_New::Copy);
        w->edNewQuoteNo->setText(QStringLiteral("CP-1"));
        w->btnNextClick();
        QCOMPARE(w->currentPage(), w->pgPellorList);
        QCOMPARE(w->lblHeaderTitle->text(), QStringLiteral("询价单"));

        // Not searched yet.
        s.dialogs.answer(ui::IdOk);
        w->btnNextClick();
        QCOMPARE(s.dialogs.last().text, QStringLiteral("请先检索相应的询价单."));
        QCOMPARE(w->currentPage(), w->pgPellorList);

        // Returns true once the search has filled the inquiry list: two sheets here.
        QVERIFY(w->btnClearClick());
        QCOMPARE(w->qryPellor->recordCount(), 2);
        QCOMPARE(w->dgQuote->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("厂家"));
        // Row 0 shows the supplier name, so row 0 is SRC-1, the only sheet with a supplier.
        QCOMPARE(w->dgQuote->model()->index(0, 1).data().toString(), QStringLiteral("宁波永达"));
        // Shown as yyyy-mm-dd.
        QCOMPARE(w->dgQuote->model()->index(0, 4).data().toString(),
                 QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        // The current record of the query is the source that Next copies.
        w->qryPellor->first();
        w->btnNextClick();
        QCOMPARE(w->currentPage(), w->pgResults);
        // Once the copy exists, Cancel can no longer take it back.
        QVERIFY(!w->btnCancel->isEnabled());
        QCOMPARE(w->qryResults->recordCount(), 1);
        QCOMPARE(w->qryResults->value(QStringLiteral("QuoteNo")).toString(), QStringLiteral("CP-1"));
        w->btnNextClick();
        QCOMPARE(w->lblNewQuoteNo->text(), QStringLiteral("CP-1"));
        w->btnFinishClick();
    });
    frame::NewPellor(s.user);

    const int copy = s.f.scalar(QStringLiteral("SELECT Pellor FROM Pellor WHERE QuoteNo = 'CP-1'")).toInt();
    QVERIFY(copy > 0 && copy != source);
    QCOMPARE(s.editor.loaded, QList<int>{copy});
    // The copy must carry the source's two goods lines, the 2 given to addSheet for SRC-1.
    QCOMPARE(s.f.count(QStringLiteral("PellorGoods"), QStringLiteral("Pellor = :p"), {{QStringLiteral("p"), copy}}), 2);
}

void tst_wizard::copyRefusedStaysOnList()
{
    Station s;
    s.f.addSheet(QStringLiteral("SRC-1"), s.user);
    s.libs.answer(QStringLiteral("GetPellorWhereScript"), true, {QString()});
    TfrPellor_New w;
    w.startUp(s.user);
    chooseMethod(w, TfrPellor_New::Copy);
    w.edNewQuoteNo->setText(QStringLiteral("CP-1"));
    w.btnNextClick();
    QVERIFY(w.btnClearClick());
    // Another workstation takes the number in between: the procedure refuses.
    s.f.addSheet(QStringLiteral("cp-1"), s.user);
    s.dialogs.answer(ui::IdOk);
    w.btnNextClick();
    QCOMPARE(s.dialogs.last().caption, QStringLiteral("提示"));
    QCOMPARE(s.dialogs.last().style, ui::Style::Ok | ui::Style::IconInformation);
    // The procedure's own wording is not fixed here, only that it is not blank.
    QVERIFY(!s.dialogs.last().text.trimmed().isEmpty());
    QCOMPARE(w.currentPage(), w.pgPellorList);
    QCOMPARE(w.resultKey(), 0);
    // SRC-1 and cp-1: no copy was added.
    QCOMPARE(s.sheets(), 2);
}

// ---------------------------------------------------------------- lists

void tst_wizard::searchKeepsRightsAndDeletionMark_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("super");
    QTest::addColumn<QString>("hostCondition");
    QTest::addColumn<QStringList>("inquiries");
    QTest::addColumn<QStringList>("quotations");
    addBackendRows([](const char *b, Backend backend) {
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(QLatin1String(b), QLatin1String(name)))); };
        *row("super, no condition") << backend << true << QString()
                                    << QStringList{"A-1", "A-2", "B-1"} << QStringList{"BJ-1", "BJ-2"};
        *row("super, host condition") << backend << true << QStringLiteral("QuoteNo like 'A%'")
                                      << QStringList{"A-1", "A-2"} << QStringList{};
        *row("granted rows only") << backend << false << QString() << QStringList{"A-1"} << QStringList{"BJ-2"};
        // A host condition holding an "or" must not reach past the deletion
        // mark or the rights.
        *row("condition with or") << backend << false << QStringLiteral("1 = 0 or 1 = 1")
                                  << QStringList{"A-1"} << QStringList{"BJ-2"};
    });
}

void tst_wizard::searchKeepsRightsAndDeletionMark()
{
    QFETCH(bool, super);
    QFETCH(QString, hostCondition);
    QFETCH(QStringList, inquiries);
    QFETCH(QStringList, quotations);
    STATION(s, super);
    const int a1 = s.f.addSheet(QStringLiteral("A-1"), s.user);
    // Stored in lower case, and expected back as "B-1".
    s.f.addSheet(QStringLiteral("b-1"), s.user);
    s.f.addSheet(QStringLiteral("A-2"), s.user);
    const int gone = s.f.addSheet(QStringLiteral("A-3"), s.user, 0, {{QStringLiteral("Deleted"), true}});
    s.f.grantDocumentRight(s.user, 9, a1, 1);
    s.f.grantDocumentRight(s.user, 9, gone, 1);
    const int bj1 = s.f.addEquote(QStringLiteral("BJ-1"), s.user);
    const int bj2 = s.f.addEquote(QStringLiteral("BJ-2"), s.user);
    s.f.grantDocumentRight(s.user, 2, bj1, 1, false);   // a right with the flag off is none
    s.f.grantDocumentRight(s.user, 2, bj2, 1);
    s.libs.answer(QStringLiteral("GetPellorWhereScript"), true, {hostCondition});
    s.libs.answer(QStringLiteral("GetEquoteWhereScript"), true, {hostCondition});

    TfrPellor_New w;
    w.startUp(s.user);
    // One call fills the inquiry list, and SpeedButton2Click fills the quotation list.
    QVERIFY(w.btnClearClick());
    QVERIFY(w.SpeedButton2Click());
    auto numbers = [](db::DataSet &ds) {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.value(QStringLiteral("QuoteNo")).toString();
        return out;
    };
    // Upper-cased numbers, ordered by number.
    QCOMPARE(numbers(*w.qryPellor), inquiries);
    QCOMPARE(numbers(*w.qryEquote), quotations);
    // The host filter is asked with the calling user's id as its first argument.
    QCOMPARE(s.libs.calls(QStringLiteral("GetPellorWhereScript")).first().args.value(0).toInt(), s.user);

    // A cancelled filter dialog fetches nothing new.
    QVERIFY(!w.btnClearClick());
    QCOMPARE(w.qryPellor->recordCount(), inquiries.size());
    QVERIFY(s.dialogs.shown().isEmpty());
}

void tst_wizard::quickFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // Blanks mean no filter at all.
    QTest::newRow("blank: everything") << QStringLiteral("  ") << QStringList{"AB'1", "AB2", "XY3"};
    // A prefix match: "ab" shows AB'1 and AB2, but not XY3.
    QTest::newRow("beginning, any case") << QStringLiteral("ab") << QStringList{"AB'1", "AB2"};
    QTest::newRow("with a quote") << QStringLiteral("ab'") << QStringList{"AB'1"};
    // A lone quote shows nothing, since no number starts with it. The typed text is a literal
    // prefix.
    QTest::newRow("a lone quote") << QStringLiteral("'") << QStringList{};
    // No number begins with this text, so it matches nothing and opens no extra rows.
    QTest::newRow("unbalanced quotes") << QStringLiteral("X' or '1'='1") << QStringList{};
}

void tst_wizard::quickFilter()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    Station s;
    // Each number is both an inquiry and a quotation, so one typed text checks both lists.
    for (const char *no : {"AB'1", "AB2", "XY3"}) {
        s.f.addSheet(QString::fromUtf8(no), s.user);
        s.f.addEquote(QString::fromUtf8(no), s.user);
    }
    s.libs.answer(QStringLiteral("GetPellorWhereScript"), true, {QString()});
    s.libs.answer(QStringLiteral("GetEquoteWhereScript"), true, {QString()});
    TfrPellor_New w;
    w.startUp(s.user);
    chooseMethod(w, TfrPellor_New::ByQuotation);
    QVERIFY(w.btnClearClick());
    QVERIFY(w.SpeedButton2Click());
    w.edPellorNo->setText(typed);
    w.edQuoteNo->setText(typed);
    // Column 0 of each grid is read through its model, which is what the user sees after
    // filtering.
    for (frame::DbGrid *grid : {w.dgQuote, w.dxDBGrid1}) {
        QStringList rows;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            rows << grid->model()->index(r, 0).data().toString();
        QCOMPARE(rows, shown);
    }
    // Next on the quotation list follows the rows it shows.
    QCOMPARE(w.btnNext->isEnabled(), !shown.isEmpty());
    QVERIFY(s.dialogs.shown().isEmpty());
}

// ---------------------------------------------------------------- by quotation

namespace {

// An export quotation of three goods lines; supplierOf(i) gives the supplier
// of line i (0: none).
int quotation(Station &s, const QList<int> &suppliers)
{
    const int eq = s.f.addEquote(QStringLiteral("BJ-001"), s.user);
    // One goods line per entry, numbered from 1. Line i has goods G-(i+1) with foreign number
    // F-(i+1), and 0 means the line has no supplier.
    for (int i = 0; i < suppliers.size(); ++i) {
        const int goods = s.f.addGoods(QStringLiteral("G-%1").arg(i + 1), suppliers.at(i),
                                       {{QStringLiteral("FGoodsNo"), QStringLiteral("F-%1").arg(i + 1)}});
        s.f.addEquoteGoods(eq, i + 1, goods);
    }
    // An empty host condition, so the quotation is listed.
    s.libs.answer(QStringLiteral("GetEquoteWhereScript"), true, {QString()});
    return eq;
}

} // namespace

void tst_wizard::goodsWithoutSupplierShowErrorList()
{
    Station s;
    const int supplier = s.f.addSupplier(QStringLiteral("宁波永达"));
    quotation(s, {supplier, 0, 0});
    TfrPellor_New w;
    w.startUp(s.user);
    chooseMethod(w, TfrPellor_New::ByQuotation);
    QVERIFY(w.SpeedButton2Click());

    QStringList listed;
    QString caption;
    whenModal<TfrQuoteErrorGrid>([&](TfrQuoteErrorGrid *e) {
        caption = e->windowTitle();
        for (int r = 0; r < e->rowCount(); ++r) {
            QStringList cells;
            // The first four columns: line number, goods number, foreign goods number, then the
            // goods text.
            for (int c = 0; c < 4; ++c)
                cells << e->cellText(r, c);
            listed << cells.join(QLatin1Char('|'));
        }
        // Escape closes the error list. The wizard stays on the quotation list and has created
        // nothing.
        QTest::keyClick(e, Qt::Key_Escape);
    });
    w.btnNextClick();

    QCOMPARE(caption, QStringLiteral("错误列表"));
    QCOMPARE(listed, (QStringList{"2|G-2|F-2|Goods G-2", "3|G-3|F-3|Goods G-3"}));
    QCOMPARE(w.currentPage(), w.pgQuoteList);
    QCOMPARE(w.resultKey(), 0);
    QCOMPARE(s.sheets(), 0);
    QVERIFY(s.dialogs.shown().isEmpty());
}

void tst_wizard::byQuotationOpensChosenSheet_data()
{
    QTest::addColumn<int>("clickRow");
    QTest::newRow("no click: the first") << -1;
    QTest::newRow("click on the second") << 1;
    QTest::newRow("click on the third") << 2;
}

void tst_wizard::byQuotationOpensChosenSheet()
{
    QFETCH(int, clickRow);
    Station s;
    QList<int> suppliers;
    for (const char *name : {"甲厂", "乙厂", "丙厂"})
        suppliers << s.f.addSupplier(QString::fromUtf8(name));
    // Two lines of the first supplier: still one sheet per supplier.
    quotation(s, {suppliers[0], suppliers[1], suppliers[2], suppliers[0]});

    int expected = 0;
    QString expectedNo;
    whenModal<TfrPellor_New>([&](TfrPellor_New *w) {
        chooseMethod(*w, TfrPellor_New::ByQuotation);
        // Not searched yet.
        s.dialogs.answer(ui::IdOk);
        w->btnNextClick();
        QCOMPARE(s.dialogs.last().text, QStringLiteral("请先检索相应的报价单."));
        QVERIFY(w->SpeedButton2Click());
        w->btnNextClick();
        QCOMPARE(w->currentPage(), w->pgResults);
        QCOMPARE(w->lblHeaderSubtitle->text(), QStringLiteral("以下是新创建的询价单"));
        db::DataSet &results = *w->qryResults;
        QCOMPARE(results.recordCount(), 3);
        // Before any click, the result key is the first result row's key.
        QCOMPARE(w->resultKey(), keyAt(results, 0));
        const int row = clickRow < 0 ? 0 : clickRow;
        if (clickRow >= 0) {
            const QRect cell = w->dxDBGrid2->visualRect(w->dxDBGrid2->model()->index(clickRow, 0));
            // A plain click on a row is enough to change which sheet the wizard returns.
            QTest::mouseClick(w->dxDBGrid2->viewport(), Qt::LeftButton, {}, cell.center());
        }
        expected = keyAt(results, row);
        expectedNo = results.valueAt(row, results.fieldByName(QStringLiteral("QuoteNo"))->index()).toString();
        QCOMPARE(w->resultKey(), expected);
        w->btnNextClick();
        QCOMPARE(w->lblNewQuoteNo->text(), expectedNo);
        w->btnFinishClick();
    });
    frame::NewPellor(s.user);

    QCOMPARE(s.editor.loaded, QList<int>{expected});
    // One sheet per supplier, each counted by its Nfirm.
    QCOMPARE(s.sheets(), 3);
    for (int supplier : suppliers)
        QCOMPARE(s.f.count(QStringLiteral("Pellor"), QStringLiteral("Nfirm = :n"), {{QStringLiteral("n"), supplier}}), 1);
}

void tst_wizard::byQuotationRefusalShown()
{
    Station s;
    // A quotation with no goods, so the procedure refuses.
    s.f.addEquote(QStringLiteral("BJ-EMPTY"), s.user);   // no goods at all
    s.libs.answer(QStringLiteral("GetEquoteWhereScript"), true, {QString()});
    TfrPellor_New w;
    w.startUp(s.user);
    chooseMethod(w, TfrPellor_New::ByQuotation);
    QVERIFY(w.SpeedButton2Click());
    s.dialogs.answer(ui::IdOk);
    w.btnNextClick();
    QCOMPARE(s.dialogs.last().text, QStringLiteral("报价单中没有产品资料！"));
    QCOMPARE(s.dialogs.last().style, ui::Style::Ok | ui::Style::IconInformation);
    QCOMPARE(w.currentPage(), w.pgQuoteList);
    QCOMPARE(w.resultKey(), 0);
}

void tst_wizard::enterInQuickFilterCreatesNothing_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("copy: inquiry list") << int(TfrPellor_New::Copy);
    QTest::newRow("by quotation: quotation list") << int(TfrPellor_New::ByQuotation);
}

// Enter while typing a quick filter only moves on to the list; Enter on the
// list is Next, which creates.
void tst_wizard::enterInQuickFilterCreatesNothing()
{
    QFETCH(int, method);
    Station s;
    s.f.addSheet(QStringLiteral("SRC-1"), s.user);
    // A one-line quotation, so the by-quotation run has something to create. The helper also sets
    // up the quotation filter.
    quotation(s, {s.f.addSupplier(QStringLiteral("甲厂"))});
    s.libs.answer(QStringLiteral("GetPellorWhereScript"), true, {QString()});
    TfrPellor_New w;
    w.startUp(s.user);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    chooseMethod(w, TfrPellor_New::Method(method));
    if (method == TfrPellor_New::Copy) {
        w.edNewQuoteNo->setText(QStringLiteral("CP-1"));
        w.btnNextClick();
    }
    const bool copy = method == TfrPellor_New::Copy;
    QWidget *page = w.currentPage();
    QLineEdit *filter = copy ? w.edPellorNo : w.edQuoteNo;
    QWidget *grid = copy ? static_cast<QWidget *>(w.dgQuote) : static_cast<QWidget *>(w.dxDBGrid1);
    // The list for the chosen method is filled before typing, so the filter has rows to narrow.
    QVERIFY(copy ? w.btnClearClick() : w.SpeedButton2Click());
    const int before = s.sheets();

    filter->setFocus();
    QTest::keyClicks(filter, copy ? QStringLiteral("src") : QStringLiteral("bj"));
    // Return in the filter moves the focus to the grid: the page stays the same and no sheet is
    // added.
    QTest::keyClick(filter, Qt::Key_Return);
    QCOMPARE(w.currentPage(), page);
    QCOMPARE(s.sheets(), before);
    QCOMPARE(QApplication::focusWidget(), grid);

    // Return on the grid acts as Next. It creates and moves on to the results page.
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(w.currentPage(), w.pgResults);
    QVERIFY(s.sheets() > before);
    QVERIFY(s.dialogs.shown().isEmpty());
}

void tst_wizard::keySetIsOnlyKeys_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QList<int>>("keys");
    // Spaces inside or around the parentheses are allowed, and each integer becomes a key.
    QTest::newRow("three") << QStringLiteral("(12,13, 14)") << QList<int>{12, 13, 14};
    QTest::newRow("one") << QStringLiteral(" (7) ") << QList<int>{7};
    QTest::newRow("empty list") << QStringLiteral("()") << QList<int>{};
    QTest::newRow("blank") << QString() << QList<int>{};
    // Any text other than a parenthesised list of integers gives no keys at all. This covers an
    // added clause, a subquery and a list cut off mid-way.
    QTest::newRow("statement") << QStringLiteral("(1) or 1=1") << QList<int>{};
    QTest::newRow("subquery") << QStringLiteral("(select Pellor from Pellor)") << QList<int>{};
    QTest::newRow("cut off") << QStringLiteral("(1,2,") << QList<int>{};
}

void tst_wizard::keySetIsOnlyKeys()
{
    QFETCH(QString, set);
    QFETCH(QList<int>, keys);
    QCOMPARE(TfrPellor_New::parseKeySet(set), keys);
}

// ---------------------------------------------------------------- help

void tst_wizard::helpOpensFromHostFolder()
{
    Station s;
    // The help folder is a sibling of the host's folder.
    QDir(s.env.root()).mkpath(QStringLiteral("Help"));
    const QString chm = QDir(s.env.root()).filePath(QStringLiteral("Help/Tradewell.chm"));
    QFile file(chm);
    // An empty file is enough. It must exist, because canonicalFilePath returns an empty string
    // for a missing file, and the comparison below would then mean nothing.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QList<QUrl> opened;
    // Records the URLs instead of opening them. It returns true, as a successful open would.
    os::setShellOpenHandler([&](const QUrl &u) {
        opened << u;
        return true;
    });

    TfrPellor_New w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F1);
    QCOMPARE(opened.size(), 1);
    // Canonical paths are compared, so different spellings of the same folder still match.
    QCOMPARE(QFileInfo(opened.first().toLocalFile()).canonicalFilePath(), QFileInfo(chm).canonicalFilePath());
    QCOMPARE(opened.first().fragment(), QStringLiteral("2059"));
    // The help button opens help the same way F1 does.
    w.btnHelp->click();
    QCOMPARE(opened.size(), 2);
}

QTEST_MAIN(tst_wizard)
#include "tst_wizard.moc"
