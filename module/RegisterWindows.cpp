// What libpellor.so does when it is loaded: register the three window messages
// of the editor and put the real windows into the registry the exports use
// (frame/ModuleWindows.h).
//
// The windows are listed here one by one: a window that is missing, renamed or
// no longer implements its interface stops the build, so the exports never
// meet an empty slot at run time.
#include "creation/TfrNewPellor.h"
#include "creation/TfrPellor_Copy.h"
#include "creation/TfrPellor_New.h"
#include "creation/TfrPellor_Option.h"
#include "editor/TfrPellor_Main.h"
#include "frame/ModuleWindows.h"
#include "frame/TfrPellorList.h"
#include "intake/TfrReadExcel.h"

#include <memory>
#include <type_traits>

namespace pellor::module {

namespace {

// Windows are made with no owner: the application owns its top-level windows.
template<typename Interface, typename Window>
std::unique_ptr<Interface> makeOwned()
{
    static_assert(std::is_base_of_v<Interface, Window>,
                  "the window must implement its interface of frame/ModuleWindows.h");
    return std::make_unique<Window>(nullptr);
}

} // namespace

void registerWindows()
{
    using namespace pellor::frame;
    static_assert(std::is_base_of_v<EditorWindow, TfrPellor_Main>,
                  "TfrPellor_Main must implement frame::EditorWindow");
    ModuleWindows::setEditorFactory([]() -> EditorWindow * { return new TfrPellor_Main(nullptr); });
    ModuleWindows::setListFactory([] { return makeOwned<ListWindow, TfrPellorList>(); });
    ModuleWindows::setWizardFactory([] { return makeOwned<CreationDialog, TfrPellor_New>(); });
    ModuleWindows::setEmptyFactory([] { return makeOwned<CreationDialog, TfrNewPellor>(); });
    ModuleWindows::setCopyFactory([] { return makeOwned<CreationDialog, TfrPellor_Copy>(); });
    ModuleWindows::setOptionsFactory([] { return makeOwned<OptionsWindow, TfrPellor_Option>(); });
    ExcelImport::setRunner([](ImportGrid &grid) { TfrReadExcel::LoadFromExcel(grid); });
}

namespace {

// Runs when the library is loaded (after the host made its application object).
struct LoadTime {
    LoadTime()
    {
        frame::registerModuleMessages();
        registerWindows();
    }
} s_loadTime;

} // namespace

} // namespace pellor::module
