// The two limits of the price comparison on the preferences window's local page:
// what the window shows from the ini file, what OK writes, and what the editor
// then reads.
#include "creation/TfrPellor_Option.h"
#include "frame/CompareSettings.h"
#include "frame/Connections.h"
#include "frame/ModuleWindows.h"
#include "platform/settings/Settings.h"
#include "tests/support/Workstation.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

using namespace pellor;

namespace {

// A workstation with one user. writeIni replaces the whole ini file, and key reads one key of its
// Pellor section.
struct Station : test::Station {
    Station() { user = f.addUser(QStringLiteral("李四")); }
    void writeIni(const QByteArray &text)
    {
        QFile file(env.iniPath());
        // QVERIFY inside a helper returns only from the helper, so the calling test goes on after
        // a failed open.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString key(const QString &name) const
    {
        return settings::IniFile(env.iniPath()).readString(QStringLiteral("Pellor"), name);
    }
};

} // namespace

class tst_comparelimits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { frame::ModuleWindows::clear(); }

    void shownAndWritten_data();
    void shownAndWritten();
    void untouchedLimitsStayOutOfTheFile();
};

void tst_comparelimits::shownAndWritten_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<double>("rise");
    QTest::addColumn<int>("age");
    // Missing keys and unreadable values both show the defaults, 10.0 and 365; stored keys show
    // exactly as stored.
    QTest::newRow("no keys") << QByteArray("[Pellor]\nQtyDec=0\n") << 10.0 << 365;
    QTest::newRow("stored") << QByteArray("[Pellor]\nComparePriceRise=7.5\nCompareReferenceAge=30\n") << 7.5 << 30;
    QTest::newRow("not numbers") << QByteArray("[Pellor]\nComparePriceRise=ten\nCompareReferenceAge=year\n")
                                 << 10.0 << 365;
}

void tst_comparelimits::shownAndWritten()
{
    QFETCH(QByteArray, ini);
    QFETCH(double, rise);
    QFETCH(int, age);
    Station s;
    s.writeIni(ini);
    {
        TfrPellor_Option w;
        QCOMPARE(w.edComparePriceRise->value(), rise);
        QCOMPARE(w.edCompareReferenceAge->value(), age);
        // Showing the stored values is not a change; only editing the boxes makes the window
        // report one.
        QVERIFY(!w.localSettingsChanged());
        w.edComparePriceRise->setValue(15.5);
        w.edCompareReferenceAge->setValue(90);
        QVERIFY(w.localSettingsChanged());
        w.btnOk->click();
        // OK writes the file and must show no message.
        QVERIFY(s.dialogs.shown().isEmpty());
    }
    // What the editor reads when it opens.
    const frame::CompareLimits read = frame::readCompareLimits(frame::IniFilePath());
    QCOMPARE(read.risePercent, 15.5);
    QCOMPARE(read.ageDays, 90);
    // A second window reads the file anew, so it shows the written values rather than the
    // defaults.
    TfrPellor_Option again;
    QCOMPARE(again.edComparePriceRise->value(), 15.5);
    QCOMPARE(again.edCompareReferenceAge->value(), 90);
}

void tst_comparelimits::untouchedLimitsStayOutOfTheFile()
{
    // A user who never set them keeps exactly the keys the window has always written.
    Station s;
    TfrPellor_Option w;
    // Only an unrelated box is edited, so the two comparison keys must stay absent rather than be
    // written with their defaults.
    w.edAmountDec->setValue(4);
    w.btnOk->click();
    QCOMPARE(s.key(QStringLiteral("AmountDec")), QStringLiteral("4"));
    QVERIFY(s.key(frame::compareRiseKey()).isEmpty());
    QVERIFY(s.key(frame::compareAgeKey()).isEmpty());
}

QTEST_MAIN(tst_comparelimits)
#include "tst_comparelimits.moc"
