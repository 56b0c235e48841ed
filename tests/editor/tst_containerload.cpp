// The container-load estimate under the goods grid: a line's cartons, volume and
// weight; the container chosen for a load; the marks on lines that are not whole
// cartons or fall below the minimum order; the bar following the lines as they
// are typed, appended, deleted and reloaded.
#include "abi/ContainerLoad.h"
#include "editor/ContainerLoadBar.h"
#include "editor/PellorGoodsLines.h"
#include "editor/TfrPellor_Main.h"
#include "frame/ModuleWindows.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/QuietViews.h"
#include "platform/settings/Settings.h"
#include "tests/support/EditorWorld.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace pellor;
using pellor::test::SuiteFixture;

namespace {

// The carton the estimate is usually checked with: 60 × 40 × 50 cm (0.12 m³),
// 12 pieces, 10 kg gross.
QVariantMap carton(double quantity, double minQuantity = 0)
{
    QVariantMap m{{QStringLiteral("OutterQty"), 12},       {QStringLiteral("PackL"), 60},
                  {QStringLiteral("PackW"), 40},           {QStringLiteral("PackH"), 50},
                  {QStringLiteral("PackVolume"), 0.12},    {QStringLiteral("PackGross"), 10},
                  {QStringLiteral("Quantity"), quantity}};
    if (minQuantity > 0)
        m.insert(QStringLiteral("MinQuantity"), minQuantity);
    return m;
}

editor::ContainerLoadBar *barOf(TfrPellor_Main &e)
{
    return e.goodsLines->widget()->findChild<editor::ContainerLoadBar *>();
}

// A cell of the lines grid as the grid asks for it.
QVariant cell(TfrPellor_Main &e, int row, const char *field, int role)
{
    db::DataSetModel *m = e.goodsLines->model;
    return m->data(m->index(row, m->columnOf(QString::fromLatin1(field))), role);
}

// Types a value into a cell of the grid and leaves the cell, as a user does.
void typeInto(TfrPellor_Main &e, int row, const char *field, const QVariant &value)
{
    db::DataSetModel *m = e.goodsLines->model;
    QVERIFY(m->setData(m->index(row, m->columnOf(QString::fromLatin1(field))), value));
    e.goodsLines->Query2->post();
}

} // namespace

class tst_containerload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { m_env = std::make_unique<test::TestEnv>(); }
    void cleanup()
    {
        frame::ModuleWindows::clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_env.reset();
    }

    void lineLoad_data();
    void lineLoad();
    void containerChoice_data();
    void containerChoice();
    void linesMarked_data();
    void linesMarked();
    void summaryFollowsTheLines_data() { SuiteFixture::addBackendColumn(); }
    void summaryFollowsTheLines();
    void capacitiesAndUnitsOfTheSheet();

private:
    std::unique_ptr<test::TestEnv> m_env;
};

void tst_containerload::lineLoad_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("outerQty");
    QTest::addColumn<double>("minQuantity");
    QTest::addColumn<QString>("volumeUnit");
    QTest::addColumn<QString>("weightUnit");
    QTest::addColumn<double>("cartons");
    QTest::addColumn<double>("volume");   // m³
    QTest::addColumn<double>("gross");    // kg
    QTest::addColumn<int>("flags");

    using L = cargo::LineLoad;
    // Carton 0.12 m³ and 10 (kg unless said) throughout.
    QTest::newRow("1,000 pieces at 12 a carton") << 1000.0 << 12.0 << 0.0 << "" << "" << 84.0 << 10.08 << 840.0
                                                 << int(L::PartCarton);
    QTest::newRow("whole cartons") << 1200.0 << 12.0 << 500.0 << "立方米" << "千克" << 100.0 << 12.0 << 1000.0 << 0;
    // A quantity held as 1199.9999999 was typed as 1200.
    QTest::newRow("a hair below whole cartons") << 1199.9999999 << 12.0 << 0.0 << "" << "" << 100.0 << 12.0
                                                << 1000.0 << 0;
    QTest::newRow("below the minimum order") << 120.0 << 12.0 << 500.0 << "" << "" << 10.0 << 1.2 << 100.0
                                             << int(L::BelowMinimum);
    QTest::newRow("part carton below the minimum") << 100.0 << 12.0 << 500.0 << "" << "" << 9.0 << 1.08 << 90.0
                                                   << int(L::PartCarton | L::BelowMinimum);
    QTest::newRow("no pieces per carton") << 50.0 << 0.0 << 0.0 << "" << "" << 0.0 << 0.0 << 0.0
                                          << int(L::NoCartons);
    // Nothing asked for: no carton, and no minimum to fall below.
    QTest::newRow("no quantity") << 0.0 << 12.0 << 500.0 << "" << "" << 0.0 << 0.0 << 0.0 << 0;
    QTest::newRow("cubic feet and pounds") << 24.0 << 12.0 << 0.0 << "立方英尺" << "LB" << 2.0
                                           << 2 * 0.12 * 0.028316846592 << 2 * 10 * 0.45359237 << 0;
}

void tst_containerload::lineLoad()
{
    QFETCH(double, quantity);
    QFETCH(double, outerQty);
    QFETCH(double, minQuantity);
    QFETCH(QString, volumeUnit);
    QFETCH(QString, weightUnit);
    cargo::LineValues v;
    v.quantity = quantity;
    v.outerQty = outerQty;
    v.minQuantity = minQuantity;
    v.packVolume = 0.12;
    v.packGross = 10;
    const cargo::LineLoad l = cargo::lineLoad(v, cargo::unitsOf(volumeUnit, weightUnit));
    QTEST(l.cartons, "cartons");
    QFETCH(double, volume);
    QFETCH(double, gross);
    QVERIFY2(qAbs(l.volume - volume) < 1e-9, qPrintable(QString::number(l.volume, 'g', 17)));
    QVERIFY2(qAbs(l.gross - gross) < 1e-9, qPrintable(QString::number(l.gross, 'g', 17)));
    QTEST(l.flags, "flags");
}

void tst_containerload::containerChoice_data()
{
    QTest::addColumn<double>("volume");   // m³
    QTest::addColumn<double>("gross");    // kg
    QTest::addColumn<double>("gp20Volume");   // the 20'GP's usable volume (default 28)
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("gp20Fill");

    QTest::newRow("84 cartons") << 10.08 << 840.0 << 28.0 << "20'GP" << "20'GP 体积 36.0% 重量 3.9%";
    QTest::newRow("exactly a 20'GP") << 28.0 << 21700.0 << 28.0 << "20'GP" << "20'GP 体积 100.0% 重量 100.0%";
    QTest::newRow("too much for a 20'GP") << 30.0 << 5000.0 << 28.0 << "40'GP" << "20'GP 体积 107.1% 重量 23.0%";
    // Light in volume, too heavy for a 20'GP's payload.
    QTest::newRow("heavy goods") << 12.0 << 24000.0 << 28.0 << "40'GP" << "20'GP 体积 42.9% 重量 110.6%";
    QTest::newRow("a 40'HQ") << 60.0 << 9000.0 << 28.0 << "40'HQ" << "20'GP 体积 214.3% 重量 41.5%";
    QTest::newRow("more than a 40'HQ holds") << 150.0 << 20000.0 << 28.0 << "3 × 40'HQ"
                                             << "20'GP 体积 535.7% 重量 92.2%";
    QTest::newRow("more 40'HQs by weight") << 60.0 << 60000.0 << 28.0 << "3 × 40'HQ"
                                           << "20'GP 体积 214.3% 重量 276.5%";
    QTest::newRow("nothing to load") << 0.0 << 0.0 << 28.0 << "—" << "20'GP 体积 0.0% 重量 0.0%";
    // A site that books no 20'GP sets its volume to 0.
    QTest::newRow("no 20'GP at this site") << 10.08 << 840.0 << 0.0 << "40'GP" << "20'GP 体积 — 重量 3.9%";
}

void tst_containerload::containerChoice()
{
    QFETCH(double, volume);
    QFETCH(double, gross);
    QFETCH(double, gp20Volume);
    cargo::Totals t;
    t.volume = volume;
    t.gross = gross;
    cargo::Capacities caps;
    caps.of[cargo::GP20].volume = gp20Volume;
    QTEST(cargo::choiceText(cargo::choose(t, caps)), "choice");
    QTEST(cargo::fillTexts(t, caps).first(), "gp20Fill");
}

void tst_containerload::linesMarked_data()
{
    QTest::addColumn<QVariantMap>("line");
    QTest::addColumn<QString>("why");        // "" when the line is not marked
    QTest::addColumn<QStringList>("coloured");   // cells with the mark's colour

    const QStringList numberAndQuantity{"IndexNo", "Quantity"};
    QTest::newRow("whole cartons above the minimum") << carton(1200, 500) << "" << QStringList();
    QTest::newRow("part carton") << carton(1000)
                                 << QStringLiteral("数量 1,000 不是整箱：装箱率 12，共 84 箱，最后一箱只有 4 件")
                                 << numberAndQuantity + QStringList{"OutterQty"};
    QTest::newRow("below the minimum order") << carton(120, 500) << QStringLiteral("数量 120 低于最低订量 500")
                                             << numberAndQuantity + QStringList{"MinQuantity"};
    QTest::newRow("part carton below the minimum order")
        << carton(201, 300)
        << QStringLiteral("数量 201 不是整箱：装箱率 12，共 17 箱，最后一箱只有 9 件\n数量 201 低于最低订量 300")
        << numberAndQuantity + QStringList{"OutterQty", "MinQuantity"};
    QVariantMap loose = carton(50);
    loose.insert(QStringLiteral("OutterQty"), QVariant());
    QTest::newRow("no pieces per carton") << loose << QStringLiteral("未填装箱率，装箱估算未计入此行")
                                          << numberAndQuantity + QStringList{"OutterQty"};
}

void tst_containerload::linesMarked()
{
    QFETCH(QVariantMap, line);
    QFETCH(QString, why);
    QFETCH(QStringList, coloured);
    SuiteFixture f;
    test::EditorWorld w(f);
    const int p = w.ownSheet(QStringLiteral("XJ-1"), 0, {});
    // The goods is in the master: the temporary-goods highlighting stays off the line.
    const int goods = f.addGoods(QStringLiteral("A1"));
    line.insert(QStringLiteral("Goods"), goods);
    f.addLine(p, 1, QStringLiteral("A1"), line);
    TfrPellor_Main &e = w.open(p);

    for (const char *field : {"IndexNo", "GoodsNo", "Quantity", "OutterQty", "MinQuantity", "PackVolume"}) {
        const QString name = QString::fromLatin1(field);
        QCOMPARE(cell(e, 0, field, Qt::ToolTipRole).toString(), why);
        const QVariant background = cell(e, 0, field, Qt::BackgroundRole);
        QVERIFY2(background.isValid() == coloured.contains(name), field);
    }
}

void tst_containerload::summaryFollowsTheLines()
{
    PELLOR_SUITE_FIXTURE(f);
    test::EditorWorld w(f);
    const int p = w.ownSheet(QStringLiteral("XJ-1"), 0, {});
    f.addLine(p, 1, QStringLiteral("A1"), carton(1000));
    const int other = w.ownSheet(QStringLiteral("XJ-2"), 0, {});
    f.addLine(other, 1, QStringLiteral("B1"), carton(2400));
    TfrPellor_Main &e = w.open(p);
    editor::ContainerLoadBar *bar = barOf(e);
    QVERIFY(bar);
    QVERIFY(bar->isVisibleTo(e.goodsLines->widget()));
    QCOMPARE(bar->text(), QStringLiteral("装箱估算：84 箱，10.080 m³，毛重 840.0 kg ｜ 最合适：20'GP ｜ "
                                         "20'GP 体积 36.0% 重量 3.9% ｜ 40'GP 体积 17.4% 重量 3.2% ｜ "
                                         "40'HQ 体积 14.8% 重量 3.2%"));

    e.actModifyExecute();
    typeInto(e, 0, "Quantity", 1200);
    QVERIFY2(bar->text().startsWith(QStringLiteral("装箱估算：100 箱，12.000 m³，毛重 1,000.0 kg")), qPrintable(bar->text()));

    // An appended line without pieces per carton is left out, and said so.
    e.goodsLines->Query2->append();
    typeInto(e, 1, "Quantity", 30);
    QVERIFY2(bar->text().startsWith(QStringLiteral("装箱估算：100 箱，12.000 m³，毛重 1,000.0 kg（1 行未填装箱率，未计入） ｜")),
             qPrintable(bar->text()));
    typeInto(e, 1, "OutterQty", 6);
    typeInto(e, 1, "PackVolume", 0.5);
    typeInto(e, 1, "PackGross", 20);
    QVERIFY2(bar->text().startsWith(QStringLiteral("装箱估算：105 箱，14.500 m³，毛重 1,100.0 kg ｜ 最合适：20'GP ｜")),
             qPrintable(bar->text()));

    // The first line deleted: only the appended one is left.
    e.goodsLines->Query2->first();
    e.goodsLines->Query2->remove();
    QVERIFY2(bar->text().startsWith(QStringLiteral("装箱估算：5 箱，2.500 m³，毛重 100.0 kg")), qPrintable(bar->text()));

    // Lines brought in while the views are held, as the intake windows bring them,
    // count once the views are told.
    {
        db::QuietViews held(*e.goodsLines->Query2);
        for (int i = 0; i < 2; ++i) {
            db::DataSet &q = *e.goodsLines->Query2;
            q.append();
            if (!q.isEditing())
                q.edit();
            const QVariantMap values = carton(24);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                q.setValue(it.key(), it.value());
            q.post();
        }
    }
    QVERIFY2(bar->text().startsWith(QStringLiteral("装箱估算：9 箱，2.980 m³，毛重 140.0 kg")), qPrintable(bar->text()));

    // Cancel (answered yes) brings back the lines as saved.
    w.dialogs.answer(ui::IdOk);
    QVERIFY(e.actCancelExecute());
    QVERIFY2(bar->text().startsWith(QStringLiteral("装箱估算：84 箱，10.080 m³")), qPrintable(bar->text()));

    // Another sheet: its own lines.
    e.LoadQuotation(other);
    QVERIFY2(bar->text().startsWith(QStringLiteral("装箱估算：200 箱，24.000 m³，毛重 2,000.0 kg")), qPrintable(bar->text()));
    // The label itself is told by the next turn of the event loop.
    QTRY_COMPARE(bar->label()->text(), bar->text());
}

void tst_containerload::capacitiesAndUnitsOfTheSheet()
{
    SuiteFixture f;
    test::EditorWorld w(f);
    // The sheet's volume is in cubic feet and its carton weight in pounds.
    const int p = w.ownSheet(QStringLiteral("XJ-1"), 0,
                             {{QStringLiteral("VolUnit"), QStringLiteral("立方英尺")},
                              {QStringLiteral("PackWgtUnit"), QStringLiteral("磅")}});
    QVariantMap line = carton(1200);
    line.insert(QStringLiteral("PackVolume"), 10.0);   // ft³
    line.insert(QStringLiteral("PackGross"), 22.0);    // lb
    f.addLine(p, 1, QStringLiteral("A1"), line);
    // This workstation books smaller 20'GPs.
    settings::IniFile ini(m_env->iniPath());
    ini.writeString(QStringLiteral("ContainerLoad"), QStringLiteral("20GPVolume"), QStringLiteral("25"));
    TfrPellor_Main &e = w.open(p);
    editor::ContainerLoadBar *bar = barOf(e);
    QCOMPARE(bar->capacities().of[cargo::GP20].volume, 25.0);
    QCOMPARE(bar->capacities().of[cargo::HQ40].volume, 68.0);
    // 100 cartons of 10 ft³ are 28.317 m³: more than this 20'GP takes.
    QVERIFY2(bar->text().startsWith(QStringLiteral("装箱估算：100 箱，28.317 m³，毛重 997.9 kg ｜ 最合适：40'GP ｜ "
                                                   "20'GP 体积 113.3%")),
             qPrintable(bar->text()));

    // Capacities changed in the preferences apply when the editor is active again.
    ini.writeString(QStringLiteral("ContainerLoad"), QStringLiteral("20GPVolume"), QStringLiteral("30"));
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(bar, &activation);
    QVERIFY2(bar->text().contains(QStringLiteral("最合适：20'GP ｜ 20'GP 体积 94.4%")), qPrintable(bar->text()));

    // A unit the estimate does not know is taken as m³ and said so.
    e.actModifyExecute();
    e.Query1->edit();
    e.Query1->setValue(QStringLiteral("VolUnit"), QStringLiteral("桶"));
    QVERIFY2(bar->text().startsWith(QStringLiteral("装箱估算：100 箱，1,000.000 m³，毛重 997.9 kg"
                                                   "（体积单位“桶”未识别，按立方米计） ｜ 最合适：15 × 40'HQ")),
             qPrintable(bar->text()));
}

QTEST_MAIN(tst_containerload)
#include "tst_containerload.moc"
