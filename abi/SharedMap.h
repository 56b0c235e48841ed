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

} // namespace pellor::abi
