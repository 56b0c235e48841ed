#pragma once
// Nothing may unwind through the C interface: every export runs its body here.
#include "hostlibs/common/Script.h"
#include "platform/db/DbError.h"

#include <cstdint>
#include <exception>

namespace pellor::hostlib {

template <typename Body>
uint8_t guarded(const char *function, Body body) noexcept
{
    try {
        return body() ? 1 : 0;
    } catch (const db::DbError &e) {
        reportError(function, e.message());
    } catch (const std::exception &e) {
        reportError(function, QString::fromUtf8(e.what()));
    } catch (...) {
        reportError(function, QStringLiteral("未知错误"));
    }
    return 0;
}

} // namespace pellor::hostlib
