// What libpellor.so does when it is loaded: register the three window messages
// of the editor and put the real windows into the registry the exports use
// (frame/ModuleWindows.h).
//
// Each window is registered as soon as its header exists in the tree, so a new
// window only has to implement its interface of frame/ModuleWindows.h to be
// reachable through its export.
#include "frame/ModuleWindows.h"

#include <QWidget>

#include <memory>
#include <type_traits>

#if __has_include("editor/TfrPellor_Main.h")
#include "editor/TfrPellor_Main.h"
#define PELLOR_HAS_EDITOR 1
#endif
#if __has_include("frame/TfrPellorList.h")
#include "frame/TfrPellorList.h"
#define PELLOR_HAS_LIST 1
#endif
#if __has_include("creation/TfrPellor_New.h")
#include "creation/TfrPellor_New.h"
#define PELLOR_HAS_WIZARD 1
#endif
#if __has_include("creation/TfrNewPellor.h")
#include "creation/TfrNewPellor.h"
#define PELLOR_HAS_EMPTY 1
#endif
#if __has_include("creation/TfrPellor_Copy.h")
#include "creation/TfrPellor_Copy.h"
#define PELLOR_HAS_COPY 1
#endif
#if __has_include("creation/TfrPellor_Option.h")
#include "creation/TfrPellor_Option.h"
#define PELLOR_HAS_OPTIONS 1
#endif

namespace pellor::module {

namespace {

// Windows are made with no owner: the application owns its top-level windows.
template<typename T>
T *makeWindow()
{
    if constexpr (std::is_constructible_v<T, QWidget *>)
        return new T(static_cast<QWidget *>(nullptr));
    else
        return new T();
}

template<typename Interface, typename T>
std::unique_ptr<Interface> makeOwned()
{
    static_assert(std::is_base_of_v<Interface, T>,
                  "the window must implement its interface of frame/ModuleWindows.h");
    return std::unique_ptr<Interface>(makeWindow<T>());
}

} // namespace

void registerWindows()
{
    using namespace pellor::frame;
#ifdef PELLOR_HAS_EDITOR
    static_assert(std::is_base_of_v<EditorWindow, pellor::TfrPellor_Main>,
                  "TfrPellor_Main must implement frame::EditorWindow");
    ModuleWindows::setEditorFactory(
        []() -> EditorWindow * { return makeWindow<pellor::TfrPellor_Main>(); });
#endif
#ifdef PELLOR_HAS_LIST
    ModuleWindows::setListFactory([] { return makeOwned<ListWindow, pellor::TfrPellorList>(); });
#endif
#ifdef PELLOR_HAS_WIZARD
    ModuleWindows::setWizardFactory(
        [] { return makeOwned<CreationDialog, pellor::TfrPellor_New>(); });
#endif
#ifdef PELLOR_HAS_EMPTY
    ModuleWindows::setEmptyFactory([] { return makeOwned<CreationDialog, pellor::TfrNewPellor>(); });
#endif
#ifdef PELLOR_HAS_COPY
    ModuleWindows::setCopyFactory(
        [] { return makeOwned<CreationDialog, pellor::TfrPellor_Copy>(); });
#endif
#ifdef PELLOR_HAS_OPTIONS
    ModuleWindows::setOptionsFactory(
        [] { return makeOwned<OptionsWindow, pellor::TfrPellor_Option>(); });
#endif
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
