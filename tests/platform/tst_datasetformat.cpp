// Display formats of fields: numeric masks and date formats.
#include "platform/db/Field.h"

#include <QDateTime>
#include <QtTest>

using pellor::db::Field;

// Exercises the static Field formatters and per-field displayTextFor, with no database involved.
class TstDataSetFormat : public QObject {
    Q_OBJECT
private slots:
    void numberMasks_data();
    void numberMasks();
    void dateFormats_data();
    void dateFormats();
    void displayTextByType();
};

void TstDataSetFormat::numberMasks_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::newRow("grouping, fixed decimals") << 1234567.891 << "#,##0.00" << "1,234,567.89";
    // A comma anywhere in the integer part turns on thousands grouping, wherever it is written.
    QTest::newRow("comma anywhere groups") << 1234.5 << ",##0.000" << "1,234.500";
    // A trailing comma also only groups; it does not scale the value.
    QTest::newRow("comma at the end groups") << 1234.0 << "0," << "1,234";
    QTest::newRow("no grouping") << 1234.5 << "0.00" << "1234.50";
    QTest::newRow("small under grouping") << 12.0 << "#,##0.00" << "12.00";
    // Optional decimals that come out zero are dropped, and so is the decimal point when none
    // remain, as 2.0 gives "2".
    QTest::newRow("optional decimals trimmed") << 2.5 << "0.##" << "2.5";
    QTest::newRow("optional decimals none") << 2.0 << "0.##" << "2";
    QTest::newRow("required then optional") << 2.0 << "0.0#" << "2.0";
    // 2.125 rounds up at the second decimal, so the optional digit is used.
    QTest::newRow("optional digit used") << 2.125 << "0.0#" << "2.13";
    // The binary doubles for 2.675 and 1.005 lie just below those decimals, yet the rounding must
    // go up, as the decimal text reads.
    QTest::newRow("rounds half up") << 2.675 << "0.00" << "2.68";
    QTest::newRow("rounds 1.005") << 1.005 << "0.00" << "1.01";
    // Rounding 9.999 to 10.00 carries into a new integer digit.
    QTest::newRow("rounding carries") << 9.999 << "#,##0.00" << "10.00";
    QTest::newRow("zero with required digit") << 0.0 << "#,##0.00" << "0.00";
    // When every digit is optional, zero prints nothing at all and 0.5 prints ".5".
    QTest::newRow("zero with optional digits") << 0.0 << "#.##" << "";
    QTest::newRow("fraction, optional integer") << 0.5 << "#.##" << ".5";
    QTest::newRow("required integer digits") << 7.0 << "000" << "007";
    QTest::newRow("negative") << -1234.5 << "#,##0.00" << "-1,234.50";
    // A negative value that rounds to zero shows no minus sign.
    QTest::newRow("negative rounding to zero") << -0.001 << "0.00" << "0.00";
    // Characters outside the digit pattern are kept as literals on either side.
    QTest::newRow("literal prefix and suffix") << 12.5 << "¥#,##0.00元" << "¥12.50元";
    QTest::newRow("quoted literal") << 3.0 << "0 'pcs'" << "3 pcs";
    // The sections are positive;negative;zero. The negative section supplies its own parentheses,
    // so the value prints without a sign.
    QTest::newRow("sections") << -5.0 << "0.00;(0.00);zero" << "(5.00)";
    QTest::newRow("zero section") << 0.0 << "0.00;(0.00);zero" << "zero";
    // With no mask, the shortest plain form is used, with no exponent: 3000000 stays whole.
    QTest::newRow("no mask: plain") << 1234.5 << "" << "1234.5";
    QTest::newRow("no mask: whole") << 3000000.0 << "" << "3000000";
    QTest::newRow("large") << 123456789012.345 << "#,##0.00" << "123,456,789,012.35";
    // Whole numbers stay whole however large: the rounding nudge never adds a unit.
    QTest::newRow("large whole, two decimals") << 1e16 << "0.00" << "10000000000000000.00";
    QTest::newRow("large whole, three decimals") << 5e11 << "#,##0.000" << "500,000,000,000.000";
    QTest::newRow("large whole, six decimals") << 123456789.0 << "0.000000" << "123456789.000000";
    // This value is 2^51 + 0.5, exactly representable, so the half is real and rounds up to
    // ...249.
    QTest::newRow("large half") << 2251799813685248.5 << "0" << "2251799813685249";
    // 0.3 - 0.1 - 0.2 is about -2.8e-17 in doubles, and must print as "0" rather than a negative
    // or exponent form.
    QTest::newRow("no mask: tiny negative rest") << (0.3 - 0.1 - 0.2) << "" << "0";
    QTest::newRow("no mask: tiny negative") << -1e-20 << "" << "0";
}

void TstDataSetFormat::numberMasks()
{
    QFETCH(double, value);
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QCOMPARE(Field::formatNumber(value, mask), text);
}

void TstDataSetFormat::dateFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("dashes") << "yyyy-mm-dd" << "2024-03-07";
    QTest::newRow("dots") << "yyyy.mm.dd" << "2024.03.07";
    // Tokens are read regardless of case.
    QTest::newRow("upper case tokens") << "YYYY-MM-DD" << "2024-03-07";
    QTest::newRow("minutes as nn") << "yyyy-mm-dd hh:nn:ss" << "2024-03-07 09:05:04";
    // "mm" right after an hour token means minutes; elsewhere it means month.
    QTest::newRow("mm after hh is minutes") << "hh:mm" << "09:05";
    // Single-letter tokens print without zero padding.
    QTest::newRow("short parts") << "yy/m/d h:n" << "24/3/7 9:5";
    QTest::newRow("chinese literals") << "yyyy年mm月dd日" << "2024年03月07日";
    QTest::newRow("milliseconds") << "ss.zzz" << "04.120";
    // An empty format falls back to date and time with seconds.
    QTest::newRow("default, with time") << "" << "2024-03-07 09:05:04";
}

void TstDataSetFormat::dateFormats()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    // The fixed moment has a distinct value in every part, so the tokens can be told apart in the
    // output.
    QCOMPARE(Field::formatDate(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 4, 120)), format), text);
}

void TstDataSetFormat::displayTextByType()
{
    Field money(nullptr, 0, QStringLiteral("Price"), QMetaType(QMetaType::Double));
    money.setDisplayFormat(QStringLiteral("#,##0.00"));
    QCOMPARE(money.displayTextFor(QVariant(1500.0)), QStringLiteral("1,500.00"));
    // An integer value in a double field is still formatted with the mask.
    QCOMPARE(money.displayTextFor(QVariant(qlonglong(1500))), QStringLiteral("1,500.00"));
    // A null value shows as empty text, not "0.00".
    QCOMPARE(money.displayTextFor(QVariant()), QString());

    Field day(nullptr, 0, QStringLiteral("Made"), QMetaType(QMetaType::QDateTime));
    // With no format set, this datetime field at midnight shows the date only, unlike formatDate's
    // default with time.
    QCOMPARE(day.displayTextFor(QDateTime(QDate(2024, 1, 2), QTime(0, 0))), QStringLiteral("2024-01-02"));
    day.setDisplayFormat(QStringLiteral("yyyy.mm.dd"));
    QCOMPARE(day.displayTextFor(QDate(2024, 1, 2)), QStringLiteral("2024.01.02"));

    Field flag(nullptr, 0, QStringLiteral("Sampled"), QMetaType(QMetaType::Bool));
    // A boolean format gives the true text, then the false text, separated by ';'.
    flag.setDisplayFormat(QStringLiteral("是;否"));
    QCOMPARE(flag.displayTextFor(true), QStringLiteral("是"));
    QCOMPARE(flag.displayTextFor(false), QStringLiteral("否"));

    Field code(nullptr, 0, QStringLiteral("Code"), QMetaType(QMetaType::QString));
    // String values are shown untrimmed.
    QCOMPARE(code.displayTextFor(QStringLiteral("AB  ")), QStringLiteral("AB  "));   // kept as stored
}

QTEST_GUILESS_MAIN(TstDataSetFormat)
#include "tst_datasetformat.moc"
