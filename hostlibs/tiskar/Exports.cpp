// libTiskar.so: prints an inquiry sheet as a PDF in the temp folder and opens it.
#include "abi/HostLibAbi.h"
#include "hostlibs/common/Guard.h"
#include "hostlibs/common/LibConnection.h"
#include "hostlibs/tiskar/SheetPrinter.h"
#include "platform/os/Os.h"

#include <QDir>
#include <QJsonObject>

using namespace pellor;

extern "C" {

void PrintPellor(int32_t pellor, int32_t user)
{
    hostlib::guarded("PrintPellor", [&] {
        QJsonObject args{{QStringLiteral("pellor"), pellor}, {QStringLiteral("user"), user}};
        auto connection = hostlib::connectFromMap();
        const tiskar::SheetData sheet = tiskar::loadSheet(*connection, pellor, user);
        QDir().mkpath(os::tempFolder());
        const QString file = tiskar::pdfFileFor(sheet, os::tempFolder());
        const int pages = tiskar::renderSheet(sheet, file);
        args.insert(QStringLiteral("file"), file);
        args.insert(QStringLiteral("pages"), pages);
        args.insert(QStringLiteral("lines"), int(sheet.lines.size()));
        hostlib::logCall("PrintPellor", args);
        // In scripted mode the file is only written, not shown.
        if (!hostlib::scripted() && !os::shellOpen(file))
            hostlib::reportError("PrintPellor", QStringLiteral("无法打开文件 %1").arg(file));
        return true;
    });
}

} // extern "C"
