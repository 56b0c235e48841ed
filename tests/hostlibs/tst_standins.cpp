// The stand-ins' windows without the C boundary: every picker's statement on
// both backends, the search box, the access table and the goods form rules.
#include "frame/Connections.h"
#include "frame/TFileMap.h"
#include "hostlibs/common/LibConnection.h"
#include "hostlibs/common/TfrmPickList.h"
#include "hostlibs/kartoteq/Pickers.h"
#include "hostlibs/kartoteq/TfrmAccessUsers.h"
#include "hostlibs/kartoteq/TfrmGoodsEdit.h"
#include "hostlibs/offerex/EquoteList.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/os/SharedMemory.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QJsonObject>
#include <QtTest>

#include <cstring>
#include <optional>

using namespace pellor;
using namespace pellor::kartoteq;
using pellor::test::SuiteFixture;

// Registering Picker as a metatype is what lets it be a QTest data column and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(pellor::kartoteq::Picker)

class tst_standins : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_env = std::make_unique<test::TestEnv>(); }
    void everyPickerRuns_data();
    void everyPickerRuns();
    void searchBoxNarrowsRows();
    // These _data slots add only the backend column, so each of their tests runs once per backend.
    void accessTableKeepsOtherRows_data() { SuiteFixture::addBackendColumn(); }
    void accessTableKeepsOtherRows();
    void goodsFormRules_data() { SuiteFixture::addBackendColumn(); }
    void goodsFormRules();
    void mapReadAsTheModuleReadsIt_data();
    void mapReadAsTheModuleReadsIt();

private:
    std::unique_ptr<test::TestEnv> m_env;
};

void tst_standins::everyPickerRuns_data()
{
    QTest::addColumn<test::Backend>("backend");
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<int>("unitKind");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QVariantList>("expected"); // the visible columns of the chosen row
    // kind is the unit kind passed to pickerDef. Per the row names, 0 on the Unit picker means any
    // kind; every other picker gets 0.
    struct Row { const char *name; Picker p; int kind; const char *search; QVariantList expected; };
    // The searches are lower or upper case against stored values of the other case: "nb" finds
    // code NB, "us" finds USD, and "red" finds 大红 through its EName even though only Name is among
    // the expected columns.
    const QList<Row> rows = {
        {"suppliers", Picker::NFirm, 0, "nb", {QStringLiteral("NB"), QStringLiteral("宁波工厂")}},
        {"cities", Picker::City, 0, "宁", {QStringLiteral("中国"), QStringLiteral("宁波")}},
        {"terms", Picker::Terms, 0, "fob", {QStringLiteral("FOB 宁波")}},
        {"currencies", Picker::Currency, 0, "us", {QStringLiteral("USD"), QStringLiteral("美元")}},
        {"units of a kind", Picker::Unit, 1, "", {QStringLiteral("公斤")}},
        {"units of any kind", Picker::Unit, 0, "", {QStringLiteral("公斤")}},
        {"length units", Picker::Unit, 3, "", {QStringLiteral("米")}},
        {"materials", Picker::Material, 0, "钢", {QStringLiteral("不锈钢")}},
        {"packing materials", Picker::PackMaterial, 0, "", {QStringLiteral("瓦楞纸")}},
        {"colours", Picker::Color, 0, "red", {QStringLiteral("大红")}},
        {"goods names", Picker::GoodsName, 0, "杯", {QStringLiteral("Cup"), QStringLiteral("杯子")}},
        {"predefined texts", Picker::TFDef, 0, "", {QStringLiteral("30% 预付")}},
    };
    for (const char *backend : {"sqlite", "postgresql"})
        for (const Row &r : rows)
            QTest::addRow("%s: %s", backend, r.name)
                << (qstrcmp(backend, "sqlite") == 0 ? test::Backend::SQLite : test::Backend::PostgreSQL)
                << r.p << r.kind << QString::fromUtf8(r.search) << r.expected;
}

void tst_standins::everyPickerRuns()
{
    PELLOR_SUITE_FIXTURE(f);
    QFETCH(Picker, picker);
    QFETCH(int, unitKind);
    QFETCH(QString, search);
    QFETCH(QVariantList, expected);

    // Each table gets one matching row and at least one decoy. Row 0 then shows the expected
    // values only if the search, kind or document really narrowed the list.
    const int nb = f.addSupplier(QStringLiteral("宁波工厂"));
    f.execute(QStringLiteral("update Nfirm set Code = 'NB' where Nfirm = :n"), {{"n", nb}});
    f.addSupplier(QStringLiteral("义乌工厂"));
    f.insert(QStringLiteral("City"), {{"Country", "中国"}, {"CName", "宁波"}, {"EName", "Ningbo"}});
    f.insert(QStringLiteral("City"), {{"Country", "中国"}, {"CName", "上海"}, {"EName", "Shanghai"}});
    f.insert(QStringLiteral("PriceTerms"), {{"Name", "FOB 宁波"}});
    f.insert(QStringLiteral("PriceTerms"), {{"Name", "EXW"}});
    f.insert(QStringLiteral("Currency"), {{"Code", "USD"}, {"CName", "美元"}, {"Rate", 6.8}});
    f.insert(QStringLiteral("Currency"), {{"Code", "EUR"}, {"CName", "欧元"}, {"Rate", 7.5}});
    // 公斤 and 磅 are both kind 1, but only 公斤 has Usys 0. That is why the kind-1 picker must return
    // exactly one row.
    f.insert(QStringLiteral("Unit"), {{"CName", "公斤"}, {"Usys", 0}, {"UnitKind", 1}});
    f.insert(QStringLiteral("Unit"), {{"CName", "米"}, {"Usys", 0}, {"UnitKind", 3}});
    f.insert(QStringLiteral("Unit"), {{"CName", "磅"}, {"Usys", 1}, {"UnitKind", 1}});
    f.insert(QStringLiteral("Material"), {{"CName", "不锈钢"}});
    f.insert(QStringLiteral("Material"), {{"CName", "塑料"}});
    f.insert(QStringLiteral("PackMaterial"), {{"CName", "瓦楞纸"}});
    f.insert(QStringLiteral("Color"), {{"Name", "大红"}, {"EName", "Red"}});
    f.insert(QStringLiteral("Color"), {{"Name", "白色"}, {"EName", "White"}});
    f.addGoods(QStringLiteral("A1"), 0, {{"GoodsEName", "Cup"}, {"GoodsCName", "杯子"}});
    f.addGoods(QStringLiteral("A2"), 0, {{"GoodsEName", "Cup"}, {"GoodsCName", "杯子"}}); // shown once
    f.addGoods(QStringLiteral("A3"), 0, {{"GoodsEName", "Bowl"}, {"GoodsCName", "碗"}});
    f.insert(QStringLiteral("TFDef"), {{"Document", "Pellor"}, {"ColumnName", "PayTerms"}, {"Text", "30% 预付"}});
    f.insert(QStringLiteral("TFDef"), {{"Document", "Equote"}, {"ColumnName", "PayTerms"}, {"Text", "other document"}});

    // The document and column names select TFDef texts: the Pellor/PayTerms row is kept, and the
    // Equote row must not appear.
    const PickerDef def = pickerDef(picker, unitKind, QStringLiteral("Pellor"), QStringLiteral("PayTerms"));
    // "row" picks a row from the narrowed list. An empty result means the list has no such row,
    // which the second call below relies on.
    const auto row = runPicker(f.connection(), def, nullptr, QVariant(),
                               {{QStringLiteral("search"), search}, {QStringLiteral("row"), 0}});
    QVERIFY(row.has_value());
    QVariantList shown;
    // Hidden columns are skipped and only as many visible columns as expected are taken. Each
    // value is turned into a string so that it compares with the QString variants in the rows.
    for (int c = 0; c < row->size(); ++c)
        if (!def.hiddenColumns.contains(c) && shown.size() < expected.size())
            shown << QVariant(row->at(c).toString());
    QCOMPARE(shown, expected);
    // These three cases have exactly one matching row: the two "Cup"/"杯子" goods fold into one
    // name, the other document's text is left out, and 磅 belongs to another unit system.
    if (picker == Picker::GoodsName || picker == Picker::TFDef || (picker == Picker::Unit && unitKind == 1)) {
        // Exactly one row: duplicates folded, other documents and unit systems left out.
        const auto second = runPicker(f.connection(), def, nullptr, QVariant(),
                                      {{QStringLiteral("search"), search}, {QStringLiteral("row"), 1}});
        QVERIFY(!second.has_value());
    }
}

void tst_standins::searchBoxNarrowsRows()
{
    hostlib::TfrmPickList dlg(nullptr, QStringLiteral("选择"), {QStringLiteral("键"), QStringLiteral("名称")});
    // Column 0 holds the key and column 1 the name that the search box matches against.
    dlg.setRows({{1, QStringLiteral("Apple 苹果")}, {2, QStringLiteral("apricot")}, {3, QStringLiteral("香蕉")}});
    QCOMPARE(dlg.visibleRowCount(), 3);
    // "AP" matches "Apple 苹果" and "apricot" regardless of case, but not "香蕉", so two rows remain.
    dlg.setSearchText(QStringLiteral("AP"));
    QCOMPARE(dlg.visibleRowCount(), 2);
    dlg.setSearchText(QStringLiteral("[a-z]*")); // typed text, not a pattern
    QCOMPARE(dlg.visibleRowCount(), 0);
    // With no visible rows there is no current row, so currentRow is empty.
    QVERIFY(dlg.currentRow().isEmpty());
    dlg.setSearchText(QStringLiteral("蕉"));
    QCOMPARE(dlg.visibleRowCount(), 1);
    QCOMPARE(dlg.currentValue(0).toInt(), 3);
    dlg.setSearchText(QString());
    // The search is cleared first so that "apricot" is visible. locate then searches column 1 and
    // makes the found row current, whose key is 2.
    QVERIFY(dlg.locate(1, QStringLiteral("apricot")));
    QCOMPARE(dlg.currentValue(0).toInt(), 2);
}

void tst_standins::accessTableKeepsOtherRows()
{
    PELLOR_SUITE_FIXTURE(f);
    const int a = f.addUser(QStringLiteral("张三"));
    const int b = f.addUser(QStringLiteral("李四"));
    // The arguments are user, Document, DocumentID and Rights, as the counts below confirm. An
    // optional flag, off in the next call, marks whether the row grants the right.
    f.grantDocumentRight(a, 9, 5, 1);
    f.grantDocumentRight(a, 9, 5, 2, false);   // a right row with the flag off is no right
    f.grantDocumentRight(a, 9, 6, 1);          // another document
    f.grantDocumentRight(b, 2, 5, 1);          // another document type, same key
    // The window covers only Document 9 with DocumentID 5. The rows for DocumentID 6 and for
    // Document 2 are outside it.
    TfrmAccessUsers dlg(f.connection(), 9, 5);
    dlg.load();
    QVERIFY(dlg.isChecked(a, 1));
    QVERIFY(!dlg.isChecked(a, 2));
    QVERIFY(!dlg.isChecked(b, 1));
    dlg.setChecked(a, 1, false);
    dlg.setChecked(b, 14, true);
    dlg.save();
    // After the save, the only flagged row for 9/5 is b's right 14, because a's right 1 was
    // cleared.
    QCOMPARE(f.count(QStringLiteral("DocumentAURights"), QStringLiteral("Document = 9 and DocumentID = 5 and Flag = 1")), 1);
    QCOMPARE(f.count(QStringLiteral("DocumentAURights"),
                     QStringLiteral("Document = 9 and DocumentID = 5 and Users = :u and Rights = 14 and Flag = 1"),
                     {{"u", b}}), 1);
    // Saving must leave rows of other documents alone: a's 9/6 row and b's 2/5 row are both still
    // there.
    QCOMPARE(f.count(QStringLiteral("DocumentAURights"), QStringLiteral("DocumentID = 6 or Document = 2")), 2);
    // A fresh window shows what was saved.
    TfrmAccessUsers again(f.connection(), 9, 5);
    again.load();
    // access() maps each user key to the set of rights checked for that user.
    QCOMPARE(again.access().value(b), (QSet<int>{14}));
    QVERIFY(again.access().value(a).isEmpty());
}

void tst_standins::goodsFormRules()
{
    PELLOR_SUITE_FIXTURE(f);
    const int g = f.addGoods(QStringLiteral("A1"));
    TfrmGoodsEdit form(f.connection(), 0);
    // A new form (key 0) has no goods number yet. Blank spaces count as empty too, and "a1" is
    // refused as a duplicate of "A1" regardless of case.
    QCOMPARE(form.validate(), QStringLiteral("货号不能为空!"));
    form.setValues({{"GoodsNo", "  "}});
    QCOMPARE(form.validate(), QStringLiteral("货号不能为空!"));
    form.setValues({{"GoodsNo", "a1"}});
    QCOMPARE(form.validate(), QStringLiteral("货号重复，请重新输入!"));
    // Data that is not an image is refused and leaves the picture empty rather than half-set.
    QVERIFY(!form.setPictureFromData("not a picture"));
    QVERIFY(form.picture().isEmpty());
    // Editing a goods keeps its own number.
    TfrmGoodsEdit edit(f.connection(), g);
    QCOMPARE(edit.values().value(QStringLiteral("GoodsNo")).toString(), QStringLiteral("A1"));
    QCOMPARE(edit.validate(), QString());
    // The first delete removes the goods, and the second finds nothing left to delete, so it
    // returns false.
    QVERIFY(deleteGoods(f.connection(), g));
    QVERIFY(!deleteGoods(f.connection(), g));
}

void tst_standins::mapReadAsTheModuleReadsIt_data()
{
    QTest::addColumn<int>("blockSize");   // 0: no map published
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");
    // The value read is the fifth line (index 4), with CRLF or bare LF breaks. Four lines ending
    // in a break have no fifth line, so nothing is found; an empty fifth line is found as "".
    QTest::newRow("host's lines") << 64 << QByteArray("a\r\nb\r\nc\r\nd\r\nCS\r\nf") << true << "CS";
    QTest::newRow("bare line feeds, final break") << 64 << QByteArray("a\nb\nc\nd\nCS\n") << true << "CS";
    QTest::newRow("empty line 4") << 64 << QByteArray("a\r\nb\r\nc\r\nd\r\n\r\n") << true << "";
    QTest::newRow("four lines and a break") << 64 << QByteArray("a\r\nb\r\nc\r\nd\r\n") << false << "";
    // The 16 bytes of text fill the 16-byte block exactly, leaving no terminating zero. Both
    // readers must stop at the end of the block.
    QTest::newRow("no terminating zero") << 16 << QByteArray("a\nb\nc\nd\nEEEEEEE\n") << true << "EEEEEEE";
    QTest::newRow("no map") << 0 << QByteArray() << false << "";
}

// The stand-ins read the window connection string on their own; they must find
// what the module's map component finds in the same block, or refuse alike.
void tst_standins::mapReadAsTheModuleReadsIt()
{
    QFETCH(int, blockSize);
    QFETCH(QByteArray, text);
    QFETCH(bool, found);
    QFETCH(QString, expected);
    // The block exists only when blockSize is non-zero. It is held here until the function ends,
    // so both readers see it.
    std::optional<os::SharedMemory> raw;
    if (blockSize) {
        raw.emplace();
        QVERIFY(raw->createOrOpen(frame::TFileMap::defaultMapName(), std::size_t(blockSize)));
        // At most the block's size is copied, so text longer than the block is cut off at its end.
        std::memcpy(raw->data(), text.constData(), std::min<std::size_t>(raw->size(), std::size_t(text.size())));
    }
    // A DbError counts as a refusal and becomes an empty result. Any other exception passes
    // through and fails the test.
    const auto read = [](const std::function<QString()> &how) -> std::optional<QString> {
        try {
            return how();
        } catch (const db::DbError &) {
            return std::nullopt;
        }
    };
    const std::optional<QString> standIn = read([] { return hostlib::windowConnectionString(); });
    QWidget window;
    const std::optional<QString> module = read([&] {
        frame::TFileMap map(&window);
        return frame::windowConnectionString(map);
    });
    // Both readers must agree, both on whether a string was found and on its value.
    QCOMPARE(standIn.has_value(), found);
    QCOMPARE(module.has_value(), found);
    if (found) {
        QCOMPARE(*standIn, expected);
        QCOMPARE(*module, expected);
    }
}

QTEST_MAIN(tst_standins)
#include "tst_standins.moc"
