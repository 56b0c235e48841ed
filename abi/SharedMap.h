#pragma once
// The shared map through which the host hands the module and the sibling
// libraries their settings: a named block of shared memory holding the lines as
// one NUL-terminated UTF-8 text at offset 0, lines joined by "\r\n"; writers
// hold the named mutex "<map name>.Mtx".

namespace pellor::abi {

// The name under which the host publishes the map.
inline constexpr const char *SharedMapName = "Unique & Common name";
// The mutex of a map is named after it with this suffix.
inline constexpr const char *SharedMapMutexSuffix = ".Mtx";
// Index (counting from 0) of the window connection string among the lines.
inline constexpr int WindowConnectionLine = 4;

// The host escapes line breaks in every value it publishes, so line 4 is always
// the string it meant. A map in which a line after it also names a provider has
// had its lines shifted (a value with a line break written by another publisher):
// readers refuse it rather than guess which connection was meant.
inline bool looksLikeConnectionString(const char16_t *text, int size)
{
    // "provider" as a key: at the start or after a ';', blanks allowed around it.
    const char16_t *key = u"provider";
    for (int i = 0; i < size; ++i) {
        int j = i;
        while (j < size && (text[j] == u' ' || text[j] == u'\t'))
            ++j;
        int k = 0;
        while (k < 8 && j + k < size && (text[j + k] | 0x20) == key[k])
            ++k;
        if (k == 8) {
            j += 8;
            while (j < size && (text[j] == u' ' || text[j] == u'\t'))
                ++j;
            if (j < size && text[j] == u'=')
                return true;
        }
        while (i < size && text[i] != u';')
            ++i;
    }
    return false;
}

} // namespace pellor::abi
