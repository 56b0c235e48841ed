#pragma once
// Texts of the C interface on the library's side: the variable a char** points
// to holds NULL or a malloc'd UTF-8 text; replacing it frees the old one.
#include "abi/HostTexts.h"

namespace pellor::hostlib {

inline QString inText(char *const *slot)
{
    return slot ? abi::hostText(*slot) : QString();
}

inline void putText(char **slot, const QString &text)
{
    if (!slot)
        return;
    abi::replaceHostText(*slot, text);
}

} // namespace pellor::hostlib
