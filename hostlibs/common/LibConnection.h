#pragma once
// The stand-ins reach the suite database the way the module's windows do: the
// window connection string is line 4 of the shared map the host published.
#include "platform/db/Connection.h"

#include <memory>

class QWidget;

namespace pellor::hostlib {

// Opens `connection` from the shared map. `window` (a top-level widget) owns the
// map component while it is read; without one a hidden window stands in.
// Throws what the map or the connection throws.
void openFromMap(db::Connection &connection, QWidget *window = nullptr);

// A connection opened from the map, for the exports that need one.
std::unique_ptr<db::Connection> connectFromMap(QWidget *window = nullptr);

} // namespace pellor::hostlib
