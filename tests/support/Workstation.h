#pragma once
// What a window under test finds around it on a workstation:
//  - World: a suite database the test made (SuiteFixture), published in the
//    shared map as the host does, with scripted message boxes (an unexpected box
//    fails the case) and scripted host libraries;
//  - Station: a whole workstation that also owns its stores (TestEnv) and its
//    database on one backend, with a fake editor behind EditPellor;
//  - FakeEditor: records the sheets EditPellor asks it to open.
// Test files derive their own world or station with the users and sheets they need.
#include "frame/ModuleWindows.h"
#include "tests/support/FakeHostLibs.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SuiteFixture.h"
#include "tests/support/TestEnv.h"

#include <QList>
#include <QWidget>

namespace pellor::test {

class FakeEditor : public QWidget, public frame::EditorWindow {
public:
    QList<int> loaded;
    QWidget *widget() override { return this; }
    void setUser(int) override {}
    void loadQuotation(int pellorId) override { loaded << pellorId; }
};

struct World {
    explicit World(SuiteFixture &fixture) : f(fixture) { f.publish(); }

    SuiteFixture &f;
    ui::ScriptedDialogs dialogs;
    frame::FakeHostLibs libs;
};

// On a backend that is not available nothing is published (f.isAvailable() is
// false and the case skips). The registry of windows is emptied when it goes.
struct Station {
    explicit Station(Backend backend = Backend::SQLite) : f(backend)
    {
        if (!f.isAvailable())
            return;
        f.publish();
        frame::ModuleWindows::setEditorFactory([this]() -> frame::EditorWindow * { return &editor; });
    }
    ~Station() { frame::ModuleWindows::clear(); }
    Station(const Station &) = delete;
    Station &operator=(const Station &) = delete;

    int sheets() { return f.count(QStringLiteral("Pellor")); }

    TestEnv env;
    SuiteFixture f;
    ui::ScriptedDialogs dialogs;
    frame::FakeHostLibs libs;
    FakeEditor editor;
    int user = 0;   // the calling user, set by the station the test derives
};

} // namespace pellor::test
