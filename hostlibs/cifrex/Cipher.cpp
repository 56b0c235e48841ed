/*
 * Enciphers UTF-8 text with small-number RSA, three bytes per 32-bit block, and deciphers it back.
 * encipher packs each block with a count field in its top byte, XORs the data bytes with the
 * previous cipher block, and raises the result to the public exponent. decipher undoes these steps
 * in reverse order and refuses any text whose blocks, counts or UTF-8 do not check out. powMod
 * does the modular exponentiation for both.
 */
#include "hostlibs/cifrex/Cipher.h"

#include <QByteArray>
#include <QStringDecoder>

namespace pellor::cifrex {

namespace {
constexpr quint32 kLowMask = 0xFFFFFFu; // the three data bytes of a block
constexpr int kDigits = 8;              // hex digits per enciphered block
} // namespace

quint32 powMod(quint32 a, quint32 e, quint32 n)
{
    if (n == 0)
        return 0;
    // The 64-bit accumulators hold the product of two values below n < 2^32 without overflow, and
    // 1 % n makes n == 1 yield 0.
    quint64 result = 1 % n;
    quint64 base = a % n;
    while (e) {
        if (e & 1u)
            result = result * base % n;
        base = base * base % n;
        e >>= 1;
    }
    return quint32(result);
}

QString encipher(const QString &plain, quint32 modulus, quint32 publicExponent)
{
    if (modulus < kMinModulus)
        return QString();
    const QByteArray bytes = plain.toUtf8();
    QString out;
    // Example: 4 bytes make (4 + 2) / 3 = 2 blocks, so 16 hex digits.
    out.reserve((bytes.size() + 2) / 3 * kDigits);
    quint32 previous = 0;
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const qsizetype count = qMin<qsizetype>(3, bytes.size() - i);
        const bool last = i + 3 >= bytes.size();
        // Only the last block carries its byte count; the others say "more
        // follows" (0), so a text cut at a block boundary is refused.
        quint32 block = quint32(last ? count : 0) << 24;
        for (qsizetype k = 0; k < count; ++k)
            block |= quint32(quint8(bytes[i + k])) << (8 * (2 - k));
        // Only the data bytes are chained, so the count field stays readable after deciphering;
        // the first block is XORed with 0.
        block ^= previous & kLowMask;
        const quint32 c = powMod(block, publicExponent, modulus);
        out += QStringLiteral("%1").arg(c, kDigits, 16, QLatin1Char('0')).toUpper();
        previous = c;
    }
    return out;
}

std::optional<QString> decipher(const QString &cipherText, quint32 modulus, quint32 privateExponent)
{
    if (modulus < kMinModulus || cipherText.size() % kDigits != 0)
        return std::nullopt;
    QByteArray bytes;
    quint32 previous = 0;
    const qsizetype blocks = cipherText.size() / kDigits;
    for (qsizetype b = 0; b < blocks; ++b) {
        bool ok = false;
        const QStringView digits = QStringView(cipherText).mid(b * kDigits, kDigits);
        for (QChar ch : digits) { // toUInt would accept a sign, blanks or "0x"
            const char16_t u = ch.unicode();
            if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
                return std::nullopt;
        }
        const quint32 c = digits.toUInt(&ok, 16);
        if (!ok || c >= modulus)
            return std::nullopt;
        quint32 block = powMod(c, privateExponent, modulus);
        // This check comes before un-chaining because the XOR touches only the low 24 bits, so a
        // valid block is below 2^26 either way, which leaves a count of 0 to 3.
        if (block >> 26)
            return std::nullopt;
        block ^= previous & kLowMask;
        const bool last = b == blocks - 1;
        const int field = int(block >> 24);
        if (last != (field != 0))
            return std::nullopt;
        const int count = last ? field : 3;
        for (int k = 0; k < 3; ++k) {
            const char byte = char((block >> (8 * (2 - k))) & 0xFF);
            if (k < count)
                bytes += byte;
            else if (byte != 0)
                return std::nullopt;
        }
        previous = c;
    }
    QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = toUtf16(bytes);
    if (toUtf16.hasError())
        return std::nullopt;
    return text;
}

} // namespace pellor::cifrex
