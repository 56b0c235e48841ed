// The C entry points of libpellor.so (see module/PellorModule.h). Each wraps its
// C++ counterpart of frame/Exports.h and keeps every exception inside the library:
// the failure is recorded for PellorLastError() and the host shows it.
#include "module/PellorModule.h"

#include "frame/Exports.h"
#include "frame/HostLibs.h"
#include "frame/ModuleWindows.h"
#include "frame/TFileMap.h"
#include "platform/db/DbError.h"

#include <QDebug>
#include <QString>

#include <string>

#define PELLOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_lastError;
std::string g_lastErrorClass;

void clearLastError()
{
    g_lastError.clear();
    g_lastErrorClass.clear();
}

void setLastError(const char *kind, const QString &message)
{
    g_lastErrorClass = kind;
    g_lastError = message.toStdString();
    // Texts of database errors carry no secret (the layer scrubs passwords).
    qWarning("libpellor: %s: %s", kind, g_lastError.c_str());
}

// Runs one entry point; any exception becomes the recorded error and the
// fallback value is returned.
template<typename R, typename F>
R guarded(R fallback, F &&body)
{
    clearLastError();
    try {
        // The editor's messages go to the window the host designated.
        pellor::frame::adoptHostMainWindow();
        return body();
    } catch (const pellor::frame::EParamError &e) {
        setLastError("EParamError", e.message());
    } catch (const pellor::db::DbError &e) {
        QString text = e.message();
        if (text.isEmpty() && !e.errors().isEmpty())
            text = e.errors().first().description;
        setLastError("EDatabaseError", text);
    } catch (const pellor::frame::EDLLLoadError &e) {
        setLastError("EDLLLoadError", e.message());
    } catch (const pellor::frame::EFileMapError &e) {
        setLastError("EFileMapError", e.message());
    } catch (const std::exception &e) {
        setLastError("Exception", QString::fromUtf8(e.what()));
    } catch (...) {
        setLastError("Exception", QStringLiteral("unknown error"));
    }
    return fallback;
}

constexpr int32_t WinTrue = -1;
constexpr int32_t WinFalse = 0;

} // namespace

PELLOR_EXPORT uint8_t ListPellor(int32_t UserId, int32_t *PellorId)
{
    return guarded<uint8_t>(0, [&]() -> uint8_t {
        int chosen = 0;
        if (!pellor::frame::ListPellor(UserId, chosen))
            return 0;
        // A host that passes no variable still learns that a document was chosen.
        if (PellorId)
            *PellorId = chosen;
        return 1;
    });
}

PELLOR_EXPORT void EditPellor(int32_t UserId, int32_t PellorId)
{
    guarded<int>(0, [&] { pellor::frame::EditPellor(UserId, PellorId); return 0; });
}

PELLOR_EXPORT void NewPellor(int32_t UserId)
{
    guarded<int>(0, [&] { pellor::frame::NewPellor(UserId); return 0; });
}

PELLOR_EXPORT void CopyPellor(int32_t UserId, int32_t SourceId)
{
    guarded<int>(0, [&] { pellor::frame::CopyPellor(UserId, SourceId); return 0; });
}

PELLOR_EXPORT void CreateNullPellor(int32_t UserId)
{
    guarded<int>(0, [&] { pellor::frame::CreateNullPellor(UserId); return 0; });
}

PELLOR_EXPORT int32_t DeletePellor(int32_t UserId, int32_t PellorId)
{
    // A failure deleted nothing: it must not read as "deleted".
    return guarded<int32_t>(WinFalse, [&] {
        return pellor::frame::DeletePellor(UserId, PellorId) ? WinTrue : WinFalse;
    });
}

PELLOR_EXPORT int32_t SetupPellor(int32_t UserId)
{
    return guarded<int32_t>(WinFalse, [&] {
        return pellor::frame::SetupPellor(UserId) ? WinTrue : WinFalse;
    });
}

PELLOR_EXPORT const char *PellorLastError(void)
{
    return g_lastError.c_str();
}

PELLOR_EXPORT const char *PellorLastErrorClass(void)
{
    return g_lastErrorClass.c_str();
}
