#include "hostlibs/common/LibConnection.h"

#include "frame/Connections.h"
#include "frame/TFileMap.h"

#include <QWidget>

namespace pellor::hostlib {

void openFromMap(db::Connection &connection, QWidget *window)
{
    std::unique_ptr<QWidget> standIn;
    if (!window || !window->isWindow()) {
        standIn = std::make_unique<QWidget>();
        window = standIn.get();
    }
    frame::TFileMap map(window);
    frame::openWindowConnection(connection, map);
}

std::unique_ptr<db::Connection> connectFromMap(QWidget *window)
{
    auto c = std::make_unique<db::Connection>();
    openFromMap(*c, window);
    return c;
}

} // namespace pellor::hostlib
