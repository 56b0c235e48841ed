#pragma once
// The stand-ins reach the suite database the way the module's windows do: the
// window connection string is line 4 of the shared map the host published
// (abi/SharedMap.h).
#include "platform/db/Connection.h"

#include <QString>
#include <memory>

namespace pellor::hostlib {

// Line 4 of the shared map, read once under the map's mutex. A map without
// that line throws db::DbError ("共享映射中没有连接字符串" with the index); a map
// that cannot be opened throws db::DbError too.
QString windowConnectionString();

// Opens `connection` with the window connection string. Throws what reading the
// map or opening the connection throws.
void openFromMap(db::Connection &connection);

// A connection opened from the map, for the exports that need one.
std::unique_ptr<db::Connection> connectFromMap();

} // namespace pellor::hostlib
