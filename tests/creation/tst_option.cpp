// The preferences window: defaults and stored values of the local keys, the
// derived formats, what OK, Cancel and the close question write, the PellorCfg
// row with the host pickers, and a refused write of that row.
#include "creation/ContainerCapacityBox.h"
#include "creation/TfrPellor_Option.h"
#include "frame/Colors.h"
#include "frame/DbControls.h"
#include "frame/Exports.h"
#include "frame/ModuleWindows.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/settings/Settings.h"
#include "tests/support/CommitGate.h"
#include "tests/support/WhenModal.h"
#include "tests/support/Workstation.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace pellor;
using pellor::test::SuiteFixture;

namespace {

// The close question the window asks when it is closed with unsaved changes; setupPellor and
// failingPostShowsErrorBox both compare the shown text against it.
const QString kQuestion = QStringLiteral("数据已经发生改动，是否保存?");

// One workstation (its own home, ini folder and shared map) with the calling
// user and, unless a case says otherwise, the PellorCfg row.
struct Station : test::Station {
    // Uses SQLite unless a case names a backend; withRow false leaves PellorCfg empty so that the
    // first change has to insert the row.
    explicit Station(test::Backend backend = test::Backend::SQLite, bool withRow = true) : test::Station(backend)
    {
        // An unavailable backend leaves the station without a user or a row; cases on other
        // backends skip through PELLOR_SKIP_UNLESS_AVAILABLE before using it.
        if (!f.isAvailable())
            return;
        user = f.addUser(QStringLiteral("李四"));
        // The row's values are what later cases expect to see: the terms picker is passed "FOB",
        // the weight-unit picker "KG", and a refused commit must leave Terms at "FOB".
        if (withRow)
            f.insert(QStringLiteral("PellorCfg"),
                     {{QStringLiteral("fID"), QStringLiteral("{11111111-2222-3333-4444-555555555555}")},
                      {QStringLiteral("Currency"), QStringLiteral("RMB")},
                      {QStringLiteral("Terms"), QStringLiteral("FOB")},
                      {QStringLiteral("WgtUnit"), QStringLiteral("KG")}});
    }
    // Replaces the whole ini file with the given bytes; a failed open returns from this helper
    // only, and the calling case goes on.
    void writeIni(const QByteArray &text)
    {
        QFile file(env.iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Raw bytes, or empty when there is no file, so a case can check byte for byte that nothing
    // was rewritten.
    QByteArray ini() const
    {
        QFile file(env.iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reads one key of the "Pellor" section through the settings library, so the key order and
    // spacing of the file do not matter.
    QString key(const QString &name) const
    {
        return settings::IniFile(env.iniPath()).readString(QStringLiteral("Pellor"), name);
    }
};

// Runs a step against the modal window SetupPellor shows, once it is up.
void whenShown(const std::function<void(TfrPellor_Option *)> &step)
{
    // Must be set up before frame::SetupPellor is called, since that call shows the window the
    // step acts on.
    test::whenModal<TfrPellor_Option>(step);
}

} // namespace

class tst_option : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Drops the options factory that setupPellor installs, so later cases do not build their
    // windows through it.
    void cleanup() { frame::ModuleWindows::clear(); }

    void defaultsWithoutPellorSection();
    void statusLineFollowsPage();
    void storedCountSurvivesOk_data();
    void storedCountSurvivesOk();
    void separatorFlipsEveryFormat();
    void negativeCountCountsAsZero();
    void setupPellor_data();
    void setupPellor();
    void closeQuestionCancelKeepsWindowOpen();
    void colourPanel();
    void containerCapacitiesAreLocalKeys();
    void emptyTableStartsRowOnFirstChange_data() { SuiteFixture::addBackendColumn(); }
    void emptyTableStartsRowOnFirstChange();
    void pickersWriteTheirColumn_data();
    void pickersWriteTheirColumn();
    void cancelledPickerChangesNothing();
    void unloadablePickerIsShown_data();
    void unloadablePickerIsShown();
    void failingPostShowsErrorBox_data();
    void failingPostShowsErrorBox();
    void grabForReview();
};

void tst_option::initTestCase()
{
    // Test mode points the standard locations at test folders, so no real user settings are read
    // or changed.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_option::defaultsWithoutPellorSection()
{
    Station s;
    s.writeIni("[EditFont]\nEditFontSize=9\n");     // a file, but no "Pellor" section
    TfrPellor_Option w;
    w.startUp(s.user);
    QCOMPARE(w.windowTitle(), QStringLiteral("国内询价 - 习惯设定"));
    QCOMPARE(w.PageControl1->currentIndex(), 0);
    QCOMPARE(w.userId(), s.user);

    // One entry per format row in FormatRow order; the format is ",##0" plus a point and one zero
    // per decimal, so 3 gives ",##0.000" and the sample "1,234.000".
    const int decimals[] = {0, 0, 1, 1, 3, 2, 0};
    const char *formats[] = {",##0", ",##0", ",##0.0", ",##0.0", ",##0.000", ",##0.00", ",##0"};
    const char *samples[] = {"1,234", "1,234", "1,234.0", "1,234.0", "1,234.000", "1,234.00", "1,234"};
    for (int r = 0; r < TfrPellor_Option::FormatRowCount; ++r) {
        const auto row = TfrPellor_Option::FormatRow(r);
        QCOMPARE(w.decimalBox(row)->value(), decimals[r]);
        QCOMPARE(w.formatText(row), QLatin1String(formats[r]));
        QCOMPARE(w.sampleText(row), QLatin1String(samples[r]));
    }
    QVERIFY(w.cbDelimited->isChecked());
    QVERIFY(w.cbDisplayByFormart->isChecked());
    QVERIFY(w.cbHighLightTempGoods->isChecked());
    QCOMPARE(frame::colorToString(w.highlightColor()), QStringLiteral("$008793D8"));
    // Loading the defaults does not count as a change.
    QVERIFY(!w.localSettingsChanged());

    // The row is shown, browsing; the stamp boxes can never be typed into.
    QCOMPARE(w.edCurrency->text(), QStringLiteral("RMB"));
    // Showing the row does not start an edit.
    QCOMPARE(w.Query1->state(), db::DataSetState::Browse);
    QVERIFY(w.edUpdater->isReadOnly());
    QVERIFY(w.Editable());
    QVERIFY(s.dialogs.shown().isEmpty());
}

void tst_option::statusLineFollowsPage()
{
    Station s;
    TfrPellor_Option w;
    // The first page has one status text and both other pages share the second.
    const QString system = QStringLiteral("* 本页设定的数据对整个系统有效");
    const QString local = QStringLiteral("* 本页设定的参数仅对本地机的操作有效");
    QCOMPARE(w.lblStatus->text(), system);
    QCOMPARE(w.lblStatus->palette().color(QPalette::WindowText), QColor(Qt::red));
    w.PageControl1->setCurrentIndex(2);
    QCOMPARE(w.lblStatus->text(), local);
    w.PageControl1->setCurrentIndex(1);
    QCOMPARE(w.lblStatus->text(), local);
    w.show();                                  // showing opens the first page again
    QCOMPARE(w.PageControl1->currentIndex(), 0);
    QCOMPARE(w.lblStatus->text(), system);
    QVERIFY(!w.localSettingsChanged());        // turning pages changes nothing
}

void tst_option::storedCountSurvivesOk_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("format");
    // Two decimals give ",##0" plus a point and two zeros.
    QTest::newRow("2") << 2 << QStringLiteral(",##0.00");
    // Counts beyond what a double can show are kept as stored; only the derived
    // format stops growing.
    QTest::newRow("120") << 120 << QStringLiteral(",##0.") + QString(99, QLatin1Char('0'));
    // The count stays -120 in the box and the file, but the format is built as for zero decimals.
    QTest::newRow("-120") << -120 << QStringLiteral(",##0");
    // Like 120, the largest int still stops at 99 zeros in the format.
    QTest::newRow("largest integer") << 2147483647 << QStringLiteral(",##0.") + QString(99, QLatin1Char('0'));
}

void tst_option::storedCountSurvivesOk()
{
    QFETCH(int, count);
    QFETCH(QString, format);
    Station s;
    // QtyFormat holds a value the window must ignore: the format is always rebuilt from QtyDec.
    const QByteArray stored = "[Pellor]\nQtyDec=" + QByteArray::number(count) + "\nQtyFormat=whatever\n";
    s.writeIni(stored);
    {
        TfrPellor_Option w;
        // Even the largest int is shown as stored, not clamped by the spin box.
        QCOMPARE(w.edQtyDec->value(), count);
        QCOMPARE(w.formatText(TfrPellor_Option::Qty), format);   // derived, not read
        w.btnOk->click();
        QCOMPARE(w.result(), int(mrOk));
        QVERIFY(s.dialogs.shown().isEmpty());
        // Even the "whatever" format line stays, since an unchanged window writes nothing.
        QCOMPARE(s.ini(), stored);                 // nothing changed, nothing written
    }
    // A save for another change writes the count back as it was.
    TfrPellor_Option w;
    w.edAmountDec->setValue(4);
    w.btnOk->click();
    QCOMPARE(w.result(), int(mrOk));
    // The count goes back as it was read, so -120 is written as "-120" and not as 0.
    QCOMPARE(s.key(QStringLiteral("QtyDec")), QString::number(count));
    QCOMPARE(s.key(QStringLiteral("AmountDec")), QStringLiteral("4"));
}

void tst_option::separatorFlipsEveryFormat()
{
    Station s;
    TfrPellor_Option w;
    QStringList before, beforeSamples;
    for (int r = 0; r < TfrPellor_Option::FormatRowCount; ++r) {
        before << w.formatText(TfrPellor_Option::FormatRow(r));
        beforeSamples << w.sampleText(TfrPellor_Option::FormatRow(r));
    }
    // The separator starts checked, so this click turns it off.
    w.cbDelimited->click();
    QVERIFY(w.localSettingsChanged());
    for (int r = 0; r < TfrPellor_Option::FormatRowCount; ++r) {
        const auto row = TfrPellor_Option::FormatRow(r);
        QString expected = before.at(r), expectedSample = beforeSamples.at(r);
        // Dropping the separator turns ",##0.00" into "#0.00" and the sample "1,234.00" into
        // "1234.00".
        expected.replace(QStringLiteral(",##0"), QStringLiteral("#0"));
        expectedSample.replace(QStringLiteral("1,234"), QStringLiteral("1234"));
        QCOMPARE(w.formatText(row), expected);
        QCOMPARE(w.sampleText(row), expectedSample);
    }
    // Turning it back on restores every format exactly as it was before.
    w.cbDelimited->click();
    for (int r = 0; r < TfrPellor_Option::FormatRowCount; ++r)
        QCOMPARE(w.formatText(TfrPellor_Option::FormatRow(r)), before.at(r));
}

void tst_option::negativeCountCountsAsZero()
{
    QString format, sample;
    // A static call that needs no window; -3 is treated as zero decimals.
    TfrPellor_Option::deriveFormat(-3, true, format, sample);
    QCOMPARE(format, QStringLiteral(",##0"));
    QCOMPARE(sample, QStringLiteral("1,234"));
    // With false the separator is left out of both the format and the sample.
    TfrPellor_Option::deriveFormat(1.2, false, format, sample);   // rounded up
    QCOMPARE(format, QStringLiteral("#0.00"));
    QCOMPARE(sample, QStringLiteral("1234.00"));
}

void tst_option::setupPellor_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");        // to the close question; 0: none expected
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("written");
    QTest::newRow("OK") << "btnOk" << 0 << true << true;
    QTest::newRow("Cancel, No") << "btnCancel" << int(ui::IdNo) << false << false;
    // Answering Yes saves the keys, yet SetupPellor still returns false because the window was
    // left through Cancel.
    QTest::newRow("Cancel, Yes: saved, still false") << "btnCancel" << int(ui::IdYes) << false << true;
}

void tst_option::setupPellor()
{
    QFETCH(QString, button);
    QFETCH(int, answer);
    QFETCH(bool, result);
    QFETCH(bool, written);
    Station s;
    // The "Other" section checks that writing "Pellor" leaves the rest of the file alone.
    const QByteArray stored = "[Pellor]\nAmountDec=2\n[Other]\nKeep=1\n";
    s.writeIni(stored);
    // Only the Cancel rows queue an answer; OK must close without asking.
    if (answer)
        s.dialogs.answer(answer);
    // SetupPellor builds its window through this factory; cleanup removes it again.
    frame::ModuleWindows::setOptionsFactory(
        [] { return std::unique_ptr<frame::OptionsWindow>(new TfrPellor_Option); });
    // Changing AmountDec gives OK something to save and Cancel something to ask about; the button
    // is found by object name.
    whenShown([button](TfrPellor_Option *w) {
        w->edAmountDec->setValue(4);
        w->findChild<QPushButton *>(button)->click();
    });
    QCOMPARE(frame::SetupPellor(s.user), result);
    // Exactly one dialog when a close question is expected, none otherwise.
    QCOMPARE(s.dialogs.shown().size(), answer ? 1 : 0);
    if (answer) {
        QCOMPARE(s.dialogs.last().text, kQuestion);
        QCOMPARE(s.dialogs.last().caption, QStringLiteral("提示"));
        QCOMPARE(s.dialogs.last().style, ui::Style::YesNoCancel | ui::Style::IconInformation);
    }
    // When nothing is saved the file must be byte for byte as written.
    if (!written) {
        QCOMPARE(s.ini(), stored);
        return;
    }
    // Every key, in the order the window writes them, the formats recomputed.
    const QStringList keys = {"HighLightTempGoods", "HighLightTempGoodsColor", "GoodsWgtDec", "GoodsLenDec",
                              "PackWgtDec", "PackVolDec", "PackLenDec", "AmountDec", "QtyDec",
                              "ShowDelimitor", "DisplayByFormat", "GoodsWgtFormat", "GoodsLenFormat",
                              "PackWgtFormat", "PackLenFormat", "PackVolFormat", "AmountFormat", "QtyFormat"};
    const QStringList inFile = settings::IniFile(s.env.iniPath()).sectionKeys(QStringLiteral("Pellor"));
    // A key already in the file keeps its place and the others follow in write order, so the list
    // is AmountDec, then HighLightTempGoods and so on.
    QStringList order = keys;            // AmountDec was in the file already and stays first
    order.removeOne(QStringLiteral("AmountDec"));
    order.prepend(QStringLiteral("AmountDec"));
    QCOMPARE(inFile, order);
    // AmountDec 4 gives AmountFormat ",##0.0000"; the two flags are stored as "1".
    const QStringList values = {"1", "$008793D8", "0", "0", "1", "3", "1", "4", "0", "1", "1",
                                ",##0", ",##0", ",##0.0", ",##0.0", ",##0.000", ",##0.0000", ",##0"};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(s.key(keys.at(i)), values.at(i));
    QCOMPARE(settings::IniFile(s.env.iniPath()).readString(QStringLiteral("Other"), QStringLiteral("Keep")),
             QStringLiteral("1"));
}

void tst_option::closeQuestionCancelKeepsWindowOpen()
{
    Station s;
    TfrPellor_Option w;
    w.show();
    // One pending change, so Cancel has to ask.
    w.edQtyDec->setValue(1);
    s.dialogs.answer(ui::IdCancel);
    w.btnCancel->click();
    QVERIFY(w.isVisible());
    QCOMPARE(w.result(), int(mrNone));
    QVERIFY(w.localSettingsChanged());
    // The station wrote no ini, so no file at all shows that nothing was saved.
    QVERIFY(!QFile::exists(s.env.iniPath()));

    // Nothing pending: closes without asking.
    TfrPellor_Option quiet;
    quiet.show();
    quiet.close();
    QVERIFY(!quiet.isVisible());
    // Closed without a change, the result is mrCancel and no question is asked.
    QCOMPARE(quiet.result(), int(mrCancel));
    // The one dialog is still the first window's question.
    QCOMPARE(s.dialogs.shown().size(), 1);
}

void tst_option::colourPanel()
{
    Station s;
    TfrPellor_Option w;
    // The handler is called directly here; an invalid colour leaves the old colour and marks no
    // change.
    s.dialogs.answer(QColor());                     // the dialog cancelled
    w.pnlTGColorClick();
    QVERIFY(!w.localSettingsChanged());
    QCOMPARE(frame::colorToString(w.highlightColor()), QStringLiteral("$008793D8"));

    s.dialogs.answer(QColor(Qt::red));
    // A click on the panel reaches the same handler, which asks through a dialog recorded as
    // "colour".
    QTest::mouseClick(w.pnlTGColor, Qt::LeftButton);
    QCOMPARE(s.dialogs.last().kind, QStringLiteral("colour"));
    QVERIFY(w.localSettingsChanged());
    QCOMPARE(w.pnlTGColor->palette().color(QPalette::Window), QColor(Qt::red));
    // SaveData writes without closing; the colour is stored by its name, "clRed", and nothing is
    // pending afterwards.
    QVERIFY(w.SaveData());
    QCOMPARE(s.key(QStringLiteral("HighLightTempGoodsColor")), QStringLiteral("clRed"));
    QVERIFY(!w.localSettingsChanged());
}

void tst_option::emptyTableStartsRowOnFirstChange()
{
    QFETCH(test::Backend, backend);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    // No PellorCfg row, so the currency box starts empty.
    Station s(backend, false);
    TfrPellor_Option w;
    w.startUp(s.user);
    QCOMPARE(w.edCurrency->text(), QString());
    // The picker succeeds with two outs; only the first, "USD", goes into Currency.
    s.libs.answer(QStringLiteral("PickCurr"), true, {QStringLiteral("USD"), 6.8});
    w.edCurrency->button(0)->click();
    // On an empty table the first change inserts a new row instead of editing one.
    QCOMPARE(w.Query1->state(), db::DataSetState::Insert);
    QCOMPARE(w.edCurrency->text(), QStringLiteral("USD"));
    w.btnOk->click();
    QCOMPARE(w.result(), int(mrOk));
    QVERIFY(s.dialogs.shown().isEmpty());

    QCOMPARE(s.f.count(QStringLiteral("PellorCfg")), 1);
    // The new fID is a braced GUID in upper-case hex, as the pattern checks.
    const QString id = s.f.scalar(QStringLiteral("select fID from PellorCfg")).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$")).match(id).hasMatch(),
             qPrintable(id));
    QCOMPARE(s.f.scalar(QStringLiteral("select Currency from PellorCfg")).toString(), QStringLiteral("USD"));
    // The save stamps the calling user's name as Updater.
    QCOMPARE(s.f.scalar(QStringLiteral("select Updater from PellorCfg")).toString(), QStringLiteral("李四"));
    const QDateTime stamp = s.f.scalar(QStringLiteral("select LastUpdateTime from PellorCfg")).toDateTime();
    // The stamp holds today's date only, at midnight.
    QCOMPARE(stamp, QDateTime(QDate::currentDate(), QTime(0, 0)));
}

void tst_option::pickersWriteTheirColumn_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QVariantList>("outs");
    QTest::addColumn<QVariantList>("passed");     // after the user number
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    // The currency picker is passed nothing after the user number.
    QTest::newRow("currency") << "edCurrency" << "PickCurr" << QVariantList{"USD", 7.1} << QVariantList{}
                              << "Currency" << "USD";
    // The unit picker gets a kind number and the row's current unit: "KG" for goods weight, empty
    // for the units the row leaves unset.
    QTest::newRow("goods weight unit") << "edWgtUnit" << "PickUnit" << QVariantList{"LB", "磅"}
                                       << QVariantList{1, "KG"} << "WgtUnit" << "LB";
    QTest::newRow("carton weight unit") << "edPackWgtUnit" << "PickUnit" << QVariantList{"KGS"}
                                        << QVariantList{1, ""} << "PackWgtUnit" << "KGS";
    QTest::newRow("volume unit") << "edVolUnit" << "PickUnit" << QVariantList{"CBM"} << QVariantList{2, ""}
                                 << "VolUnit" << "CBM";
    QTest::newRow("length unit") << "edLenUnit" << "PickUnit" << QVariantList{"CM", "厘米"}
                                 << QVariantList{3, ""} << "LenUnit" << "CM";
    // The port stores the picker's second out, "宁波港", not the first.
    QTest::newRow("port") << "edLoadPort" << "PickCity" << QVariantList{"宁波", "宁波港"} << QVariantList{}
                          << "FromPort" << "宁波港";
    // The terms picker is passed the row's current terms, "FOB".
    QTest::newRow("terms") << "edTerms" << "PickTerms" << QVariantList{"CIF"} << QVariantList{"FOB"}
                           << "Terms" << "CIF";
}

void tst_option::pickersWriteTheirColumn()
{
    QFETCH(QString, box);
    QFETCH(QString, function);
    QFETCH(QVariantList, outs);
    QFETCH(QVariantList, passed);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    Station s;
    TfrPellor_Option w;
    w.startUp(s.user);
    // The edit box is found by the object name the data row gives.
    auto *edit = w.findChild<frame::DbButtonEdit *>(box);
    QVERIFY(edit);
    s.libs.answer(function, true, outs);
    edit->button(0)->click();
    QCOMPARE(s.libs.calls(function).size(), 1);
    // The user number always comes first, followed by the row's own arguments.
    QCOMPARE(s.libs.lastCall().args, QVariantList{s.user} + passed);
    // With a row present a pick edits it rather than inserting one.
    QCOMPARE(w.Query1->state(), db::DataSetState::Edit);
    QVERIFY(w.SaveData());
    // The column name from the data row is placed into the query.
    QCOMPARE(s.f.scalar(QStringLiteral("select %1 from PellorCfg").arg(column)).toString(), stored);
}

void tst_option::cancelledPickerChangesNothing()
{
    Station s;
    TfrPellor_Option w;
    w.startUp(s.user);
    w.edCurrency->button(0)->click();              // no answer queued: the picker was cancelled
    QCOMPARE(s.libs.calls(QStringLiteral("PickCurr")).size(), 1);
    // A cancelled pick leaves the row browsing.
    QCOMPARE(w.Query1->state(), db::DataSetState::Browse);
    // Once the window is not editable, the handler returns before calling the library.
    w.SetEditable(false);
    w.edCurrencyButtonClick();                     // not editable: the library is not asked
    QCOMPARE(s.libs.calls(QStringLiteral("PickCurr")).size(), 1);
}

void tst_option::unloadablePickerIsShown_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("wholeLibrary");   // else only the function is missing
    QTest::newRow("currency, no library") << "edCurrency" << "PickCurr" << true;
    QTest::newRow("unit, no library") << "edWgtUnit" << "PickUnit" << true;
    QTest::newRow("port, no library") << "edLoadPort" << "PickCity" << true;
    QTest::newRow("terms, no function") << "edTerms" << "PickTerms" << false;
}

void tst_option::unloadablePickerIsShown()
{
    QFETCH(QString, box);
    QFETCH(QString, function);
    QFETCH(bool, wholeLibrary);
    Station s;
    TfrPellor_Option w;
    w.startUp(s.user);
    // The three picker rows lose the whole library; the terms row keeps it and loses only its
    // function, yet the message still names the library.
    if (wholeLibrary)
        s.libs.missingLibrary(QStringLiteral("Kartoteq"));
    else
        s.libs.missingFunction(function);
    // Answers the error box the failed load shows.
    s.dialogs.answer(ui::IdOk);
    // The click arrives through the event loop: nothing may be thrown out of it.
    try {
        w.findChild<frame::DbButtonEdit *>(box)->button(0)->click();
    } catch (...) {
        QFAIL("the library's failure escaped the button's handler");
    }
    // Exactly one box, the error.
    QCOMPARE(s.dialogs.shown().size(), 1);
    QCOMPARE(s.dialogs.last().caption, QStringLiteral("错误"));
    QCOMPARE(s.dialogs.last().style, ui::Style::Ok | ui::Style::IconWarning);
    QVERIFY2(s.dialogs.last().text.contains(QStringLiteral("Kartoteq")), qPrintable(s.dialogs.last().text));
    QCOMPARE(w.Query1->state(), db::DataSetState::Browse);   // nothing was picked
}

// The row cannot be written (the table gone), or it is written and the COMMIT is
// refused: either way the error box, the row still in edit with the user's
// changes, nothing stored.
void tst_option::failingPostShowsErrorBox_data()
{
    QTest::addColumn<test::Backend>("backend");
    QTest::addColumn<bool>("atCommit");
    // Each backend gets two rows: the write fails, or the write succeeds and the commit fails.
    for (auto b : {test::Backend::SQLite, test::Backend::PostgreSQL}) {
        const QByteArray name = test::TestDatabase::backendName(b).toLatin1();
        QTest::newRow(name + " write") << b << false;
        QTest::newRow(name + " commit") << b << true;
    }
}

void tst_option::failingPostShowsErrorBox()
{
    QFETCH(test::Backend, backend);
    QFETCH(bool, atCommit);
    PELLOR_SKIP_UNLESS_AVAILABLE(backend);
    Station s(backend);
    TfrPellor_Option w;
    w.startUp(s.user);
    // One row change (Terms to CIF) and one local change (QtyDec to 3), so both kinds of data are
    // pending.
    s.libs.answer(QStringLiteral("PickTerms"), true, {QStringLiteral("CIF")});
    w.edTermsButtonClick();
    w.edQtyDec->setValue(3);
    if (atCommit) {
        // With true, commits that follow updates of PellorCfg are refused; the same call with
        // false lifts this later.
        test::failCommitsAfterUpdatesOf(*w.ADOConnection1, QStringLiteral("PellorCfg"), true);
    } else {
        // Another workstation takes the table away: the row cannot be written.
        // (run unprepared: the server does not prepare DDL)
        QSqlQuery drop(s.f.connection().database());
        QVERIFY2(drop.exec(QStringLiteral("DROP TABLE PellorCfg")), qPrintable(drop.lastError().text()));
    }

    // The error box comes first and the close question second; Cancel keeps the window open.
    s.dialogs.answer(ui::IdOk);         // the error box
    s.dialogs.answer(ui::IdCancel);     // the close question that follows OK
    w.btnOk->click();
    QCOMPARE(s.dialogs.shown().size(), 2);
    const ui::ShownDialog box = s.dialogs.shown().at(0);
    QCOMPARE(box.caption, QStringLiteral("错误"));
    QCOMPARE(box.style, ui::Style::Ok | ui::Style::IconWarning);
    // The error text is split on CRLF into at least six lines, each starting with its label.
    const QStringList lines = box.text.split(QStringLiteral("\r\n"));
    QVERIFY2(lines.size() >= 6, qPrintable(box.text));
    const QStringList labels = {"错误号:", "错误源:", "错误描述:", "错误帮助:", "SQL错误状态:", "源生错误:"};
    for (int i = 0; i < 6; ++i)
        QVERIFY2(lines.at(i).startsWith(labels.at(i)), qPrintable(box.text));
    QCOMPARE(s.dialogs.shown().at(1).text, kQuestion);

    // After the failure the row stays in edit with the user's value, and no transaction is left
    // open.
    QCOMPARE(w.Query1->state(), db::DataSetState::Edit);
    QCOMPARE(w.Query1->value(QStringLiteral("Terms")).toString(), QStringLiteral("CIF"));
    QVERIFY(!w.ADOConnection1->inTransaction());
    QCOMPARE(w.result(), int(mrNone));
    QVERIFY(!QFile::exists(s.env.iniPath()));   // the local keys wait for the row
    // The write case stops here, since its table is gone.
    if (!atCommit)
        return;
    // The refused commit left the stored terms at "FOB".
    QCOMPARE(s.f.connection().scalar(QStringLiteral("SELECT Terms FROM PellorCfg")).toString(), QStringLiteral("FOB"));

    // The check lifted, OK saves what the user had changed.
    test::failCommitsAfterUpdatesOf(*w.ADOConnection1, QStringLiteral("PellorCfg"), false);
    // The second OK asks nothing, so the dialog count stays at two.
    w.btnOk->click();
    QCOMPARE(s.dialogs.shown().size(), 2);
    QCOMPARE(w.result(), int(mrOk));
    QCOMPARE(s.f.connection().scalar(QStringLiteral("SELECT Terms FROM PellorCfg")).toString(), QStringLiteral("CIF"));
    // The local keys are written once the row has been stored.
    QVERIFY(QFile::exists(s.env.iniPath()));
}

void tst_option::grabForReview()
{
    // Not a check of its own: the pages as the user sees them, for a look by eye
    // (PELLOR_GRAB_DIR names the folder; nothing is written without it).
    const QString dir = qEnvironmentVariable("PELLOR_GRAB_DIR");
    // Without the folder the case is skipped, not failed.
    if (dir.isEmpty())
        QSKIP("PELLOR_GRAB_DIR not set");
    Station s;
    TfrPellor_Option w;
    w.startUp(s.user);
    w.show();
    // Waits until the window is on screen so the grab shows it painted.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int page = 0; page < 3; ++page) {
        w.PageControl1->setCurrentIndex(page);
        // The files are named option-page1.png to option-page3.png.
        QVERIFY(w.grab().save(QStringLiteral("%1/option-page%2.png").arg(dir).arg(page + 1)));
    }
}

void tst_option::containerCapacitiesAreLocalKeys()
{
    Station s;
    {
        TfrPellor_Option w;
        w.startUp(s.user);
        // The usual usable capacities when the file has none.
        const double volumes[] = {28, 58, 68}, payloads[] = {21.7, 26.5, 26.5};
        for (int c = 0; c < cargo::ContainerCount; ++c) {
            QCOMPARE(w.gbContainerLoad->volumeBox(c)->value(), volumes[c]);
            QCOMPARE(w.gbContainerLoad->payloadBox(c)->value(), payloads[c]);
        }
        // The capacity box sits on the second tab sheet.
        QVERIFY(w.gbContainerLoad->isVisibleTo(w.TabSheet2));
        QVERIFY(!w.localSettingsChanged());
        // A single change marks the window changed and is enough to save.
        w.gbContainerLoad->volumeBox(cargo::HQ40)->setValue(67);
        QVERIFY(w.localSettingsChanged());
        QVERIFY(w.SaveData());
    }
    // A section of their own: section "Pellor" keeps only the keys it always had.
    const settings::IniFile ini(s.env.iniPath());
    // All six keys are written, volume then payload per container, including the ones left at
    // their defaults.
    QCOMPARE(ini.sectionKeys(QStringLiteral("ContainerLoad")),
             (QStringList{"20GPVolume", "20GPPayload", "40GPVolume", "40GPPayload", "40HQVolume", "40HQPayload"}));
    // The changed volume is stored as "67", and a default such as 21.7 is written as shown.
    QCOMPARE(ini.readString(QStringLiteral("ContainerLoad"), QStringLiteral("40HQVolume")), QStringLiteral("67"));
    QCOMPARE(ini.readString(QStringLiteral("ContainerLoad"), QStringLiteral("20GPPayload")), QStringLiteral("21.7"));
    // No container key ends up in the "Pellor" section.
    QVERIFY(!ini.sectionKeys(QStringLiteral("Pellor")).join(QLatin1Char(' ')).contains(QStringLiteral("GP")));

    TfrPellor_Option again;
    again.startUp(s.user);
    // A new window reads 67 back and counts it as no change.
    QCOMPARE(again.gbContainerLoad->volumeBox(cargo::HQ40)->value(), 67.0);
    QVERIFY(!again.localSettingsChanged());
}

// QTEST_MAIN creates the application object and runs every private slot in order.
QTEST_MAIN(tst_option)
#include "tst_option.moc"
