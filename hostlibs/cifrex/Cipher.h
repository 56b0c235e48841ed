#pragma once
// The suite's small RSA cipher for short secrets (the administrator password
// kept in SYSKEYROOM). Two 32-bit key numbers: the modulus (key number A) and
// the private exponent (key number B); the public exponent enciphers.
//
// Enciphered text is upper-case hex, 8 digits per block. Each block carries up
// to three bytes of the UTF-8 text; the last one also their count, so a text
// cut short is refused. Blocks are chained to the previous one so that repeated
// text does not repeat in the output. Empty
// text enciphers to empty text. Only QtCore is needed, so the suite's demo
// data generator can build the same enciphered values.
// The key numbers it ships with are in abi/CipherKeys.h.
#include "abi/CipherKeys.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace pellor::cifrex {

// The smallest modulus that can carry one block (three bytes and their count).
constexpr quint32 kMinModulus = 1u << 26;

// Enciphers UTF-8 text. A modulus below kMinModulus cannot carry a block:
// the result is then a null QString.
QString encipher(const QString &plain, quint32 modulus = kDefaultModulus,
                 quint32 publicExponent = kPublicExponent);

// Deciphers what encipher() produced with the matching key. Anything that is
// not such text (odd length, non-hex digits, a block outside the modulus, a
// broken count, invalid UTF-8) gives std::nullopt, never a partial text.
std::optional<QString> decipher(const QString &cipherText, quint32 modulus = kDefaultModulus,
                                quint32 privateExponent = kDefaultPrivateExponent);

// a^e mod n for 32-bit numbers (exposed for the tests of the key numbers).
quint32 powMod(quint32 a, quint32 e, quint32 n);

} // namespace pellor::cifrex
