// The shared routines: tree paths, node images, RecordExists, PlaceBelow,
// file-type icons, and the host's colour texts.
#include "frame/Colors.h"
#include "frame/SharedRoutines.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

using namespace pellor;
using namespace pellor::frame;

class tst_routines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void addTreePathFindsBeforeCreating();
    void addTreePathSortsSiblings();
    void nodeImageIndex();
    void recordExistsRefusesMalformedCalls_data();
    void recordExistsRefusesMalformedCalls();
    void recordExistsFindsAndStays_data();
    void recordExistsFindsAndStays();
    void placeBelow_data();
    void placeBelow();
    void placeBelowWidgetStaysOnScreen();
    void fileTypeIconOfMissingFile();
    void colours_data();
    void colours();
};

void tst_routines::addTreePathFindsBeforeCreating()
{
    QTreeWidget tree;
    QTreeWidgetItem *b = AddTreePath(&tree, {"A", "B"}, 42, false);
    QVERIFY(b);
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *a = tree.topLevelItem(0);
    QCOMPARE(a->text(0), QStringLiteral("A"));
    QCOMPARE(b->parent(), a);
    QCOMPARE(a->data(0, TreeNodeStateIndexRole).toInt(), 1);
    QCOMPARE(b->data(0, TreeNodeStateIndexRole).toInt(), 2);
    QVERIFY(!a->data(0, TreeNodeDataRole).isValid());   // only the last node carries data
    QCOMPARE(b->data(0, TreeNodeDataRole).toInt(), 42);

    QCOMPARE(AddTreePath(&tree, {"A", "B"}, 99, false), b);
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(a->childCount(), 1);
    QCOMPARE(b->data(0, TreeNodeDataRole).toInt(), 42);   // the found node is left as it was

    // Matching is case-sensitive.
    AddTreePath(&tree, {"a"}, {}, false);
    QCOMPARE(tree.topLevelItemCount(), 2);
}

void tst_routines::addTreePathSortsSiblings()
{
    QTreeWidget tree;
    AddTreePath(&tree, {"Z"}, {}, true);
    AddTreePath(&tree, {"M"}, {}, true);
    for (const char *leaf : {"c", "a", "b"})
        AddTreePath(&tree, {"Z", leaf}, {}, true);
    QTreeWidgetItem *z = tree.topLevelItem(0);
    QCOMPARE(z->text(0), QStringLiteral("Z"));   // top level keeps its order
    QCOMPARE(z->child(0)->text(0), QStringLiteral("a"));
    QCOMPARE(z->child(1)->text(0), QStringLiteral("b"));
    QCOMPARE(z->child(2)->text(0), QStringLiteral("c"));

    QTreeWidget unsorted;
    for (const char *leaf : {"c", "a"})
        AddTreePath(&unsorted, {"Z", leaf}, {}, false);
    QCOMPARE(unsorted.topLevelItem(0)->child(0)->text(0), QStringLiteral("c"));
}

void tst_routines::nodeImageIndex()
{
    QTreeWidget tree;
    QTreeWidgetItem *leaf = AddTreePath(&tree, {"A", "B"}, {}, false);
    QTreeWidgetItem *a = tree.topLevelItem(0);
    QCOMPARE(NodeImageIndex(leaf), 2);
    a->setExpanded(false);
    QCOMPARE(NodeImageIndex(a), 0);
    a->setExpanded(true);
    QCOMPARE(NodeImageIndex(a), 1);
}

namespace {
struct Goods {
    test::TestDatabase tdb;
    std::unique_ptr<db::Connection> conn = tdb.connect();
    db::DataSet ds{conn.get()};
    Goods()
    {
        conn->execute(QStringLiteral("CREATE TABLE G (GoodsNo VARCHAR(20), Nfirm INTEGER)"));
        const QList<QPair<QString, int>> rows = {{"A-1", 1}, {"A-2", 1}, {"A-1", 2}, {"B-7", 3}};
        for (const auto &r : rows)
            conn->execute(QStringLiteral("INSERT INTO G VALUES (:g, :n)"),
                          {{QStringLiteral("g"), r.first}, {QStringLiteral("n"), r.second}});
        ds.setSql(QStringLiteral("select * from G"));
        ds.open();
    }
};
} // namespace

void tst_routines::recordExistsRefusesMalformedCalls_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("message");
    QTest::newRow("closed") << false << QStringList{"GoodsNo"} << QVariantList{"A-1"}
                            << "没有指定数据集或者指定的数据集没有激活";
    QTest::newRow("no fields") << true << QStringList{} << QVariantList{"A-1"} << "没有指定数据集的识别规则！";
    QTest::newRow("no values") << true << QStringList{"GoodsNo"} << QVariantList{} << "没有传递的相关的识别数据！";
    QTest::newRow("fewer values") << true << QStringList{"GoodsNo", "Nfirm"} << QVariantList{"A-1"}
                                  << "指定的关键数据和实际的关键字段数不匹配！";
    QTest::newRow("unknown field") << true << QStringList{"goodsno", "Supplier"} << QVariantList{"A-1", 1}
                                   << "指定识别的关键字段:[Supplier]在表中不存在！";
}

void tst_routines::recordExistsRefusesMalformedCalls()
{
    QFETCH(bool, open);
    QFETCH(QStringList, fields);
    QFETCH(QVariantList, values);
    QFETCH(QString, message);
    test::TestEnv env;
    Goods g;
    if (!open)
        g.ds.close();
    ui::ScriptedDialogs dialogs;
    dialogs.answer(ui::IdOk);
    QVERIFY(RecordExists(&g.ds, fields, values));
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.last().text, message);
    QCOMPARE(dialogs.last().caption, QStringLiteral("错误"));
    QCOMPARE(dialogs.last().style, ui::Style::Ok | ui::Style::IconWarning);

    dialogs.answer(ui::IdOk);
    QVERIFY(RecordExists(nullptr, fields, values));
    QCOMPARE(dialogs.last().text, QStringLiteral("没有指定数据集或者指定的数据集没有激活"));
}

void tst_routines::recordExistsFindsAndStays_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("found");
    QTest::newRow("one key") << QStringList{"GoodsNo"} << QVariantList{"B-7"} << true;
    QTest::newRow("two keys, both match one row") << QStringList{"GoodsNo", "NFIRM"} << QVariantList{"A-1", 2} << true;
    QTest::newRow("two keys, no row has both") << QStringList{"GoodsNo", "Nfirm"} << QVariantList{"A-2", 2} << false;
    QTest::newRow("number given as text") << QStringList{"Nfirm"} << QVariantList{"3"} << true;
    QTest::newRow("more values than fields") << QStringList{"GoodsNo"} << QVariantList{"A-2", 9} << true;
    QTest::newRow("case counts") << QStringList{"GoodsNo"} << QVariantList{"b-7"} << false;
}

void tst_routines::recordExistsFindsAndStays()
{
    QFETCH(QStringList, fields);
    QFETCH(QVariantList, values);
    QFETCH(bool, found);
    test::TestEnv env;
    ui::ScriptedDialogs dialogs;
    Goods g;
    g.ds.setRecNo(1);
    int viewNotices = 0;
    connect(&g.ds, &db::DataSet::currentChanged, this, [&] { ++viewNotices; });
    QCOMPARE(RecordExists(&g.ds, fields, values), found);
    QCOMPARE(g.ds.recNo(), 1);
    QCOMPARE(g.ds.value(QStringLiteral("GoodsNo")).toString(), QStringLiteral("A-2"));
    QCOMPARE(viewNotices, 0);
    QVERIFY(!g.ds.controlsDisabled());
    QVERIFY(dialogs.shown().isEmpty());
}

void tst_routines::placeBelow_data()
{
    QTest::addColumn<QSize>("popup");
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("fits below") << QSize(200, 100) << QRect(50, 100, 120, 20) << QRect(50, 120, 200, 100);
    QTest::newRow("sticks out right") << QSize(200, 100) << QRect(900, 100, 80, 20) << QRect(800, 120, 200, 100);
    QTest::newRow("wider than the screen") << QSize(1200, 100) << QRect(300, 100, 80, 20) << QRect(0, 120, 1000, 100);
    QTest::newRow("near the bottom: above") << QSize(200, 150) << QRect(50, 600, 120, 20) << QRect(50, 450, 200, 150);
    QTest::newRow("near the bottom, little room above: shortened below")
        << QSize(200, 150) << QRect(50, 60, 120, 580) << QRect(50, 640, 200, 60);
    QTest::newRow("above, taller than the room: shortened at the top")
        << QSize(200, 650) << QRect(50, 500, 120, 20) << QRect(50, 0, 200, 500);
}

void tst_routines::placeBelow()
{
    QFETCH(QSize, popup);
    QFETCH(QRect, anchor);
    QFETCH(QRect, expected);
    QCOMPARE(placeBelowRect(popup, anchor, QRect(0, 0, 1000, 700)), expected);
}

void tst_routines::placeBelowWidgetStaysOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QRect work = screen->availableGeometry();
    QWidget host;
    host.setGeometry(work.left() + 10, work.bottom() - 60, 300, 50);
    auto *anchor = new QWidget(&host);
    anchor->setGeometry(0, 10, 100, 20);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QWidget popup(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popup.resize(200, 150);
    PlaceBelow(&popup, anchor);
    const QPoint anchorTop = anchor->mapToGlobal(QPoint(0, 0));
    QCOMPARE(popup.geometry().bottom(), anchorTop.y() - 1);   // more room above the anchor
    QCOMPARE(popup.x(), anchorTop.x());
    QVERIFY(work.contains(popup.geometry()));
}

void tst_routines::fileTypeIconOfMissingFile()
{
    test::TestEnv env;
    QTemporaryDir files;
    const QString existing = files.filePath(QStringLiteral("present.txt"));
    QFile f(existing);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const QString missing = files.filePath(QStringLiteral("absent.txt"));
    const QStringList before = QDir::temp().entryList({"Halvern_temporary_file_*"}, QDir::Files);

    QList<QIcon> images{QIcon(), QIcon()};
    QCOMPARE(FileTypeIcon(images, missing, false), 0);
    QCOMPARE(images.size(), 1);
    QVERIFY(!QFile::exists(missing));
    QCOMPARE(QDir::temp().entryList({"Halvern_temporary_file_*"}, QDir::Files), before);

    // The icon of the extension: the same as that of an existing file of the type.
    const QImage ofMissing = images.at(0).pixmap(16, 16).toImage();
    const QImage ofExisting = FileTypeIcon(existing, false).pixmap(16, 16).toImage();
    QVERIFY(!ofMissing.isNull());
    QCOMPARE(ofMissing, ofExisting);
    QCOMPARE(FileTypeIcon(missing, true).availableSizes().value(0), QSize(32, 32));
}

void tst_routines::colours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("written");
    QTest::newRow("name") << "clRed" << true << QColor(255, 0, 0) << "clRed";
    QTest::newRow("name, any case") << "CLNAVY" << true << QColor(0, 0, 128) << "clNavy";
    QTest::newRow("$00BBGGRR") << "$008793D8" << true << QColor(0xD8, 0x93, 0x87) << "$008793D8";
    QTest::newRow("lower-case hex") << "$008793d8" << true << QColor(0xD8, 0x93, 0x87) << "$008793D8";
    QTest::newRow("decimal number") << "8388608" << true << QColor(0, 0, 128) << "clNavy";
    QTest::newRow("not a colour") << "clPink" << false << QColor() << QString();
    QTest::newRow("system colour number") << "$FF000005" << false << QColor() << QString();
    QTest::newRow("empty") << "" << false << QColor() << QString();
}

void tst_routines::colours()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QColor, color);
    QFETCH(QString, written);
    QColor c;
    QCOMPARE(tryColorFromString(text, c), valid);
    if (!valid) {
        QCOMPARE(colorFromString(text, Qt::green), QColor(Qt::green));
        return;
    }
    QCOMPARE(c, color);
    QCOMPARE(colorToString(c), written);
    QCOMPARE(colorFromString(colorToString(c)), color);
}

QTEST_MAIN(tst_routines)
#include "tst_routines.moc"
