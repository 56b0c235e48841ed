// The suite cipher: what the demo data enciphers, DecryptRSA must give back,
// and anything else must be refused rather than half-deciphered.
#include "hostlibs/cifrex/Cipher.h"

#include <QtTest>

using namespace pellor::cifrex;

// QtTest runs each private slot as a test, and a slot with a matching _data slot runs once for
// each row that slot adds.
class tst_cipher : public QObject {
    Q_OBJECT
private slots:
    void keyNumbersArePair();
    void roundTrip_data();
    void roundTrip();
    void refusesForeignText_data();
    void refusesForeignText();
    void repeatedTextDoesNotRepeat();
    void modulusTooSmall();
};

void tst_cipher::keyNumbersArePair()
{
    // The default numbers must invert each other on every block value a text
    // can produce (count in the top bits, three data bytes below).
    for (quint32 m : {0u, 1u, 0x1000000u, 0x1FFFFFFu, 0x3ABCDEFu, 0x3FFFFFFu})
        QCOMPARE(powMod(powMod(m, kPublicExponent, kDefaultModulus), kDefaultPrivateExponent, kDefaultModulus), m);
}

void tst_cipher::roundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty") << QString();
    QTest::newRow("one byte") << QStringLiteral("a");
    QTest::newRow("two bytes") << QStringLiteral("ab");
    QTest::newRow("whole block") << QStringLiteral("abc");
    QTest::newRow("block and one") << QStringLiteral("abcd");
    QTest::newRow("chinese") << QStringLiteral("管理员密码");
    QTest::newRow("mixed with quote") << QStringLiteral("Halvern@sa7'; --");
    QTest::newRow("nul bytes kept") << QString::fromUtf8("a\0b", 3);
    QTest::newRow("long") << QString(500, QLatin1Char('x'));
}

void tst_cipher::roundTrip()
{
    QFETCH(QString, plain);
    // Every block comes out as eight uppercase hex digits. Five-byte "abcd" is one whole block of
    // three bytes plus one more, so 16 digits; the empty text gives an empty but non-null string.
    const QString c = encipher(plain);
    QVERIFY(!c.isNull());
    QCOMPARE(c.size() % 8, 0);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]*$")).match(c).hasMatch());
    const auto back = decipher(c);
    QVERIFY(back.has_value());
    QCOMPARE(*back, plain);
    // A site that re-keys (65497 * 65479) gets the same behaviour, and the
    // default private number does not open it.
    const quint32 n = 4288678063u, d = 95734385u;
    const QString c2 = encipher(plain, n);
    QCOMPARE(decipher(c2, n, d).value_or(QStringLiteral("<refused>")), plain);
    // An empty text has no blocks for a key to get wrong, so any private number opens it and the
    // refusal is only checked for non-empty text.
    if (!plain.isEmpty())
        QVERIFY(!decipher(c2, n, kDefaultPrivateExponent).has_value());
}

void tst_cipher::refusesForeignText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("keyB");
    // The seven bytes of "secret!" make three blocks, 24 digits. The cut rows below are 23 and 16
    // digits long; the 16-digit one is still whole blocks and must be refused anyway.
    const QString good = encipher(QStringLiteral("secret!"));
    QTest::newRow("wrong private key") << good << quint32(12345);
    QTest::newRow("odd length") << good.left(good.size() - 1) << kDefaultPrivateExponent;
    QTest::newRow("last block cut off") << good.left(good.size() - 8) << kDefaultPrivateExponent;
    QTest::newRow("not hex") << QStringLiteral("0000000G") << kDefaultPrivateExponent;
    // QString::toUInt takes a leading sign, so decipher needs its own digit check to refuse
    // "+0000001".
    QTest::newRow("sign accepted by toUInt") << QStringLiteral("+0000001") << kDefaultPrivateExponent;
    QTest::newRow("block beyond modulus") << QStringLiteral("FFFFFFFF") << kDefaultPrivateExponent;
    QTest::newRow("plain text") << QStringLiteral("password") << kDefaultPrivateExponent;
}

void tst_cipher::refusesForeignText()
{
    QFETCH(QString, text);
    QFETCH(quint32, keyB);
    QVERIFY(!decipher(text, kDefaultModulus, keyB).has_value());
}

void tst_cipher::repeatedTextDoesNotRepeat()
{
    // Twelve equal bytes make four three-byte blocks, so 32 digits. Four distinct blocks show that
    // equal data blocks do not encipher alike.
    const QString c = encipher(QStringLiteral("aaaaaaaaaaaa"));
    QCOMPARE(c.size(), 32);
    QSet<QString> blocks;
    for (int i = 0; i < c.size(); i += 8)
        blocks.insert(c.mid(i, 8));
    QCOMPARE(blocks.size(), 4);
}

void tst_cipher::modulusTooSmall()
{
    // A modulus of 1000 is far below the largest block value (0x3FFFFFF), so enciphering gives a
    // null string and deciphering refuses.
    QVERIFY(encipher(QStringLiteral("x"), 1000).isNull());
    QVERIFY(!decipher(QStringLiteral("00000001"), 1000, 7).has_value());
}

QTEST_GUILESS_MAIN(tst_cipher)
#include "tst_cipher.moc"
