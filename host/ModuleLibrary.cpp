/*
 * Loads the module library from a single folder and resolves its exported functions into the
 * public pointers and the two private error getters. load() binds every name before judging, so
 * one failed load reports all missing names at once. The error getters turn the module's UTF-8
 * text into a QString, which is empty while they are unbound.
 */
#include "host/ModuleLibrary.h"

#include <QDir>

namespace pellor::host {

namespace {

template<typename Fn>
bool bind(QLibrary &lib, const char *name, Fn &target, QStringList &missing)
{
    // The target is always overwritten, so an unresolved name leaves null rather than a pointer
    // kept from an earlier load.
    target = reinterpret_cast<Fn>(lib.resolve(name));
    if (!target)
        missing << QString::fromLatin1(name);
    return target != nullptr;
}

} // namespace

bool ModuleLibrary::load(const QString &folder)
{
    // Reset first, so a failed reload reports unloaded and carries only this attempt's message.
    m_loaded = false;
    m_error.clear();
    // The module is looked for beside the host only, never on the loader's path.
    m_library.setFileName(QDir(folder).filePath(QStringLiteral("libpellor.so")));
    if (!m_library.load()) {
        m_error = QStringLiteral("无法加载模块 %1：%2").arg(m_library.fileName(), m_library.errorString());
        return false;
    }
    QStringList missing;
    bind(m_library, "ListPellor", ListPellor, missing);
    bind(m_library, "EditPellor", EditPellor, missing);
    bind(m_library, "NewPellor", NewPellor, missing);
    bind(m_library, "CopyPellor", CopyPellor, missing);
    bind(m_library, "CreateNullPellor", CreateNullPellor, missing);
    bind(m_library, "DeletePellor", DeletePellor, missing);
    bind(m_library, "SetupPellor", SetupPellor, missing);
    bind(m_library, "PellorLastError", m_lastError, missing);
    bind(m_library, "PellorLastErrorClass", m_lastErrorClass, missing);
    if (!missing.isEmpty()) {
        m_error = QStringLiteral("模块 %1 缺少函数：%2")
                      .arg(m_library.fileName(), missing.join(QStringLiteral(", ")));
        return false;
    }
    m_loaded = true;
    return true;
}

QString ModuleLibrary::lastError() const
{
    return m_lastError ? QString::fromUtf8(m_lastError()) : QString();
}

QString ModuleLibrary::lastErrorClass() const
{
    return m_lastErrorClass ? QString::fromUtf8(m_lastErrorClass()) : QString();
}

} // namespace pellor::host
