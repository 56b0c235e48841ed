#pragma once
// Texts of the C interface on the library's side: the variable a char** points
// to holds NULL or a malloc'd UTF-8 text; replacing it frees the old one.
#include "frame/HostLibs.h"

#include <cstdlib>

namespace pellor::hostlib {

inline QString inText(char *const *slot)
{
    return slot ? frame::hostText(*slot) : QString();
}

inline void putText(char **slot, const QString &text)
{
    if (!slot)
        return;
    char *replacement = frame::newHostText(text);
    std::free(*slot);
    *slot = replacement;
}

} // namespace pellor::hostlib
