#pragma once
// Texts across the C interface of abi/HostLibAbi.h, as both sides handle them:
// UTF-8, NUL-terminated, malloc'd by one side and free()d by whichever side ends
// up holding them (the process has one C heap).
#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <new>

namespace pellor::abi {

// A malloc'd UTF-8 copy (never NULL) that the other side may free.
inline char *newHostText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    char *p = static_cast<char *>(std::malloc(std::size_t(utf8.size()) + 1));
    if (!p)
        throw std::bad_alloc();
    std::memcpy(p, utf8.constData(), std::size_t(utf8.size()) + 1);
    return p;
}

// The text of the other side's string; NULL reads as empty.
inline QString hostText(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// free()s and clears.
inline void freeHostText(char *&text)
{
    std::free(text);
    text = nullptr;
}

// Puts a new copy of `text` into a text variable and frees what it held (the
// copy is made first, so a failed allocation leaves the variable as it was).
inline void replaceHostText(char *&variable, const QString &text)
{
    char *replacement = newHostText(text);
    std::free(variable);
    variable = replacement;
}

} // namespace pellor::abi
