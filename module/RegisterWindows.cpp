// What libpellor.so does when it is loaded: register the three window messages
// of the editor and put the real windows into the registry the exports use
// (frame/ModuleWindows.h).
//
// The windows are listed here one by one: a window that is missing, renamed or
// no longer implements its interface stops the build, so the exports never
// meet an empty slot at run time.
#include "creation/TfrNewPellor.h"
#include "creation/TfrPellor_Copy.h"
#include "creation/TfrPellor_FirmContacter.h"
#include "creation/TfrPellor_New.h"
#include "creation/TfrPellor_Option.h"
#include "creation/TfrPellor_Sample.h"
#include "creation/TfrPellor_SelectNfirm.h"
#include "editor/TfrPellor_Main.h"
#include "frame/CreationWindows.h"
#include "frame/ModuleWindows.h"
#include "frame/TfrPellorList.h"
#include "intake/TfrAddPLGoodsFrom.h"
#include "intake/TfrPellor_SelectGoodsFrom.h"
#include "intake/TfrmPickGoods.h"
#include "intake/TPictureEditor.h"
#include "intake/TfrPellor_GoodsPicture.h"
#include "intake/TfrViewer.h"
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
    IntakeWindows::setGoodsSourceFactory(
        [](QWidget *owner, int &source) { return TfrPellor_SelectGoodsFrom::SelectGoodsSource(owner, source); });
    IntakeWindows::setPickGoodsFactory(
        [](db::DataSet *target, int user) { TfrmPickGoods::ShowPickGoods(target, user); });
    IntakeWindows::setAddGoodsFromFactory([](db::DataSet *target, int user, int source) {
        TfrAddPLGoodsFrom::ShowAddGoodsFrom(target, user, source);
    });
    ModuleWindows::setImageViewerFactory(&pellor::ShowImageViewer);
    ModuleWindows::setPictureEditorFactory(&pellor::ShowPictureEditor);
    ModuleWindows::setGoodsPictureFactory([](QWidget *owner, db::Connection *connection) {
        return std::unique_ptr<GoodsPictureWindow>(std::make_unique<TfrPellor_GoodsPicture>(owner, connection));
    });
    // The windows the editor opens on its own connection.
    CreationWindows::setSampleWindow(&TfrPellor_Sample::Execute);
    CreationWindows::setPricePicker(&TfrPellor_SelectNfirm::Execute);
    CreationWindows::setContactPicker(&TfrPellor_FirmContacter::Execute);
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
