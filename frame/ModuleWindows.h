#pragma once
// The seam between the exports and the windows they open.
//
// The exports (frame/Exports.h) never include a window of editor/ or creation/:
// they ask this registry for a window through a small interface that names only
// the operations they call. module/RegisterWindows.cpp fills the registry with
// the real windows when libpellor.so is loaded; tests fill it with fakes.
//
// A window either implements its interface itself (multiple inheritance:
// `class TfrPellor_Copy : public TfrmParent, public frame::CreationDialog`) or is
// wrapped by a small adapter in module/RegisterWindows.cpp. The operation names
// (showModal, resultKey, ...) are chosen so they clash with nothing of QDialog.
// module/RegisterWindows.cpp lists every window explicitly, so a window that
// is missing or renamed breaks the build; a window that implements its
// interface itself needs nothing more than a constructor taking a QWidget*
// owner (nullptr).
//
// Lifetimes:
//  - Modal windows (list, wizard, empty and copy dialogs, options) are created by
//    their factory, shown modally by the export and freed by it on every path:
//    the factory returns a std::unique_ptr that owns the window (an adapter owns
//    the window it wraps).
//  - The editor is modeless and frees itself when it closes. Its factory returns
//    a non-owning EditorWindow* that lives exactly as long as widget(): it is the
//    widget itself or a QObject child of it. EditPellor stores it as the
//    single-editor reference; the editor clears that reference when it closes
//    (clearEditorReference). The reference also forgets a widget that was
//    destroyed without clearing it, so a stale pointer is never handed out.
#include <QEvent>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QByteArray;
class QObject;
class QWidget;

namespace pellor::db {
class Connection;
class DataSet;
}

namespace pellor::frame {

// ---- the windows as the exports see them ----

// The document editor (one per process).
class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    // The top-level window (shown, raised, restored, painting frozen by the export).
    virtual QWidget *widget() = 0;
    // Called by EditPellor in this order each time it is asked to show a document.
    virtual void setUser(int userId) = 0;
    // May ask about unsaved changes first and then keep the shown document.
    virtual void loadQuotation(int pellorId) = 0;
};

// The modal list of documents.
class ListWindow {
public:
    virtual ~ListWindow() = default;
    virtual void setUser(int userId) = 0;
    // Shows the window modally (QDialog::exec); the modal result (1 = OK).
    virtual int showModal() = 0;
    // Key (column Pellor) of the current row; read after showModal() returned 1.
    virtual int currentPellor() const = 0;
};

// The new-document wizard, the empty-document dialog and the copy dialog.
class CreationDialog {
public:
    virtual ~CreationDialog() = default;
    virtual void startUp(int userId) = 0;
    // The copy dialog's source document; the other dialogs ignore it.
    virtual void setSource(int pellorId) { (void)pellorId; }
    // Shows the dialog modally (QDialog::exec); its modal result (not used by
    // the exports).
    virtual int showModal() = 0;
    // Key of the created document, 0 (or less) when nothing was created.
    virtual int resultKey() const = 0;
};

// The module's options window.
class OptionsWindow {
public:
    virtual ~OptionsWindow() = default;
    virtual void startUp(int userId) = 0;
    // Shows the window modally (QDialog::exec); its modal result (1 = OK).
    virtual int showModal() = 0;
};

// The picture windows of intake/, reached by any window through the registry.
// The goods picture window of an open sheet (on the editor's connection).
class GoodsPictureWindow {
public:
    virtual ~GoodsPictureWindow() = default;
    // Opens the lines of the sheet, shows the window modally and returns its result.
    virtual int showForQuotation(int pellorId) = 0;
};

// ---- the registry of factories ----

using EditorFactory = std::function<EditorWindow *()>;
using ListFactory = std::function<std::unique_ptr<ListWindow>()>;
using CreationFactory = std::function<std::unique_ptr<CreationDialog>()>;
using OptionsFactory = std::function<std::unique_ptr<OptionsWindow>()>;
// Shows a picture (encoded bytes, may be empty) in the image viewer, modally.
using ImageViewerFactory = std::function<void(QWidget *owner, const QByteArray &picture)>;
// The picture editor: on confirmation the field of `dataSet` is left in edit mode
// with the new picture (the caller posts it); true when confirmed.
using PictureEditorFactory = std::function<bool(QWidget *owner, db::DataSet &dataSet,
                                                const QString &field, const QByteArray &picture)>;
using GoodsPictureFactory =
    std::function<std::unique_ptr<GoodsPictureWindow>(QWidget *owner, db::Connection *connection)>;

// Which creation dialog a factory makes.
enum class CreationKind { Wizard, Empty, Copy };

class ModuleWindows {
public:
    static void setEditorFactory(EditorFactory f);
    static void setListFactory(ListFactory f);
    static void setCreationFactory(CreationKind kind, CreationFactory f);
    static void setWizardFactory(CreationFactory f) { setCreationFactory(CreationKind::Wizard, std::move(f)); }
    static void setEmptyFactory(CreationFactory f) { setCreationFactory(CreationKind::Empty, std::move(f)); }
    static void setCopyFactory(CreationFactory f) { setCreationFactory(CreationKind::Copy, std::move(f)); }
    static void setOptionsFactory(OptionsFactory f);
    static void setImageViewerFactory(ImageViewerFactory f);
    static void setPictureEditorFactory(PictureEditorFactory f);
    static void setGoodsPictureFactory(GoodsPictureFactory f);
    // Drops every factory (tests) and the editor reference.
    static void clear();

    static bool hasEditor();
    static bool hasList();
    static bool hasCreation(CreationKind kind);
    static bool hasOptions();

    // Create a window through its factory. A missing factory, or a factory that
    // returns nothing, throws std::runtime_error naming the window; whatever the
    // factory throws (a failed connection, ...) passes through.
    static EditorWindow *createEditor();
    static std::unique_ptr<ListWindow> createList();
    static std::unique_ptr<CreationDialog> createCreation(CreationKind kind);
    static std::unique_ptr<OptionsWindow> createOptions();
    static std::unique_ptr<GoodsPictureWindow> createGoodsPicture(QWidget *owner, db::Connection *connection);
};

// ---- the goods intake windows the editor opens (intake/) ----
// They append lines straight into the dataset of goods lines handed to them
// (the editor's Query2); nothing is returned. Each is registered in
// module/RegisterWindows.cpp; the editor calls them only through here.
//
// SelectGoodsSource: the goods-source dialog. False when it was not confirmed;
// otherwise true with the source: 101 the goods master, 9 another inquiry sheet,
// 2 an export quotation.
using GoodsSourceFactory = std::function<bool(QWidget *owner, int &source)>;
// ShowPickGoods: the goods picker on the target lines for the user.
using PickGoodsFactory = std::function<void(db::DataSet *target, int user)>;
// The window that copies lines of another document (source 9 or 2) into target.
using AddGoodsFromFactory = std::function<void(db::DataSet *target, int user, int source)>;
class IntakeWindows {
public:
    static void setGoodsSourceFactory(GoodsSourceFactory f);
    static void setPickGoodsFactory(PickGoodsFactory f);
    static void setAddGoodsFromFactory(AddGoodsFromFactory f);
    // Empty functions while nothing is registered (tests may leave them so).
    static GoodsSourceFactory goodsSource();
    static PickGoodsFactory pickGoods();
    static AddGoodsFromFactory addGoodsFrom();
    // Drops the three (tests).
    static void clear();
};

// The image viewer and the picture editor, for any window (missing: as above).
void ShowImageViewer(QWidget *owner, const QByteArray &picture);
bool ShowPictureEditor(QWidget *owner, db::DataSet &dataSet, const QString &field,
                       const QByteArray &picture);

// ---- the Excel import, reached by the editor ----

// A grid that an intake window appends rows to: its visible columns in the
// order shown, the dataset behind it, and a key naming it in the user settings.
struct ImportColumn {
    QString fieldName;
    QString caption;
};

class ImportGrid {
public:
    virtual ~ImportGrid() = default;
    virtual QList<ImportColumn> visibleColumns() const = 0;
    virtual db::DataSet *dataSet() const = 0;
    // Names the grid where the user's settings for it are kept ("QuantityGrid_Gift").
    virtual QString settingsKey() const = 0;
    // The window the import's windows belong to.
    virtual QWidget *ownerWidget() const = 0;
};

// LoadFromExcel(Grid): creates the import window for the grid, shows it modally
// and destroys it.
using ExcelImportRunner = std::function<void(ImportGrid &grid)>;

class ExcelImport {
public:
    static void setRunner(ExcelImportRunner f);
    static bool has();
    // Throws std::runtime_error when no window is registered.
    static void run(ImportGrid &grid);
    static void clear();
};

// ---- the single-editor reference ----

// The open editor, or nullptr when there is none (also after its widget was
// destroyed without clearing the reference).
EditorWindow *editorInstance();
// Set by EditPellor when it creates the editor.
void setEditorReference(EditorWindow *editor);
// Called by the editor when it closes (and safe to call from its destructor):
// clears the reference when it names this widget; another widget leaves it alone.
void clearEditorReference(QWidget *editorWidget);

// ---- the three registered window messages the editor posts to the host ----
// (platform/os/Messages.h postToHost(name), both parameters 0)

// At the end of the editor's creation.
inline constexpr const char *MsgEditorOpened = "552DA4E5-4334-4D83-A6EE-AC70487821E6";
// After each load, right after the caption is set.
inline constexpr const char *MsgQuotationLoaded = "EA18DACD-3C56-4086-8720-9E5BFD9DE8B1";
// When the editor closes.
inline constexpr const char *MsgEditorClosed = "FB407F3D-3203-45E2-87E4-3617853A1911";

// Registers the three names (done once when the module is loaded; the host
// registers the same names to recognise them). Safe to call more than once.
void registerModuleMessages();

// The host program and libpellor.so each carry their own copy of the static
// platform layer, so neither the host's designation of its main window
// (os::setHostMainWindow) nor the event types registered by name are seen across
// the library boundary by themselves. Both are therefore also kept on the
// application object, which host and module share:
//  - the host designates its main window with publishHostMainWindow();
//  - every entry point of the module calls adoptHostMainWindow() first, so the
//    editor's postToHost() reaches that window;
//  - registerModuleMessages() records the event types it got, so the host can
//    tell the module's messages apart with registeredMessageName().
void publishHostMainWindow(QObject *window);
void adoptHostMainWindow();
// The name of one of the three messages when `event` is one (as registered by
// this copy or by any other copy in the process); empty otherwise.
QString registeredMessageName(const QEvent *event);

} // namespace pellor::frame
