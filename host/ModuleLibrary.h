#pragma once
// libpellor.so as the host sees it: loaded by name from the host's own folder
// and bound function by function, as a host of the suite does.
#include "module/PellorModule.h"

#include <QLibrary>
#include <QString>

namespace pellor::host {

class ModuleLibrary {
public:
    // Loads <folder>/libpellor.so and resolves the seven entry points and the two
    // error functions. False with errorString() when anything is missing.
    bool load(const QString &folder);
    bool isLoaded() const { return m_loaded; }
    QString errorString() const { return m_error; }
    QString fileName() const { return m_library.fileName(); }

    // The failure of the last call into the module, empty when it succeeded.
    QString lastError() const;
    QString lastErrorClass() const;

    ListPellorFn ListPellor = nullptr;
    EditPellorFn EditPellor = nullptr;
    NewPellorFn NewPellor = nullptr;
    CopyPellorFn CopyPellor = nullptr;
    CreateNullPellorFn CreateNullPellor = nullptr;
    DeletePellorFn DeletePellor = nullptr;
    SetupPellorFn SetupPellor = nullptr;

private:
    QLibrary m_library;
    bool m_loaded = false;
    QString m_error;
    PellorLastErrorFn m_lastError = nullptr;
    PellorLastErrorClassFn m_lastErrorClass = nullptr;
};

} // namespace pellor::host
