#pragma once
// The key numbers the suite's cipher ships with. The module hands them to
// DecryptRSA as the defaults of the machine store's "CipherKey1"/"CipherKey2",
// the suite's demo data enciphers the administrator password with them, and the
// cipher library uses them as its defaults. A site that re-keys its password
// enciphers it again and stores its own numbers.
#include <cstdint>

namespace pellor::cifrex {

constexpr std::uint32_t kDefaultModulus = 4292870399u;         // key number A
constexpr std::uint32_t kDefaultPrivateExponent = 1475213633u; // key number B
constexpr std::uint32_t kPublicExponent = 65537u;

} // namespace pellor::cifrex
