/*
 * Holds process-wide registries of factories that create the module's windows, plus the state
 * shared between copies of this layer. Each create or show call throws runtime_error naming the
 * window when no factory is registered or the factory returns null. The single editor is tracked
 * as a raw pointer guarded by a QPointer to its widget, so a destroyed editor is forgotten rather
 * than returned. Registered message types and the host main window are stored as QCoreApplication
 * properties, so every copy of the layer in the process sees what the others registered.
 */
#include "frame/ModuleWindows.h"

#include "platform/os/Messages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <map>

namespace pellor::frame {

namespace {

// A single function-local static instance, so setters and creators anywhere in the process share
// the same factories.
struct Registry {
    EditorFactory editor;
    ListFactory list;
    std::map<CreationKind, CreationFactory> creation;
    OptionsFactory options;
    ImageViewerFactory imageViewer;
    PictureEditorFactory pictureEditor;
    GoodsPictureFactory goodsPicture;

    EditorWindow *editorRef = nullptr;
    // Lets editorInstance notice a destroyed editor even when clearEditorReference was never
    // called.
    QPointer<QWidget> editorWidget;   // turns null when the editor is destroyed
};

Registry &registry()
{
    static Registry r;
    return r;
}

// These names appear only in the "no window registered" messages.
const char *creationName(CreationKind kind)
{
    switch (kind) {
    case CreationKind::Wizard: return "TfrPellor_New";
    case CreationKind::Empty: return "TfrNewPellor";
    case CreationKind::Copy: return "TfrPellor_Copy";
    }
    // Reached only for a value outside the three listed kinds.
    return "?";
}

[[noreturn]] void missing(const char *window)
{
    throw std::runtime_error(std::string("no window registered for ") + window);
}

} // namespace

void ModuleWindows::setEditorFactory(EditorFactory f) { registry().editor = std::move(f); }
void ModuleWindows::setListFactory(ListFactory f) { registry().list = std::move(f); }
void ModuleWindows::setCreationFactory(CreationKind kind, CreationFactory f)
{
    registry().creation[kind] = std::move(f);
}
void ModuleWindows::setOptionsFactory(OptionsFactory f) { registry().options = std::move(f); }
void ModuleWindows::setImageViewerFactory(ImageViewerFactory f) { registry().imageViewer = std::move(f); }
void ModuleWindows::setPictureEditorFactory(PictureEditorFactory f) { registry().pictureEditor = std::move(f); }
void ModuleWindows::setGoodsPictureFactory(GoodsPictureFactory f) { registry().goodsPicture = std::move(f); }

// Also forgets the editor reference and the Excel runner; the intake factories are reset
// separately by IntakeWindows::clear.
void ModuleWindows::clear()
{
    Registry &r = registry();
    r.editor = nullptr;
    r.list = nullptr;
    r.creation.clear();
    r.options = nullptr;
    r.imageViewer = nullptr;
    r.pictureEditor = nullptr;
    r.goodsPicture = nullptr;
    r.editorRef = nullptr;
    r.editorWidget = nullptr;
    ExcelImport::clear();
}

bool ModuleWindows::hasEditor() { return bool(registry().editor); }
bool ModuleWindows::hasList() { return bool(registry().list); }
bool ModuleWindows::hasCreation(CreationKind kind)
{
    const auto it = registry().creation.find(kind);
    return it != registry().creation.end() && it->second;
}
bool ModuleWindows::hasOptions() { return bool(registry().options); }

EditorWindow *ModuleWindows::createEditor()
{
    if (!hasEditor())
        missing("TfrPellor_Main");
    EditorWindow *e = registry().editor();
    // An editor without a widget is rejected because the registry tracks the editor through its
    // widget pointer.
    if (!e || !e->widget())
        missing("TfrPellor_Main");
    return e;
}

std::unique_ptr<ListWindow> ModuleWindows::createList()
{
    if (!hasList())
        missing("TfrPellorList");
    auto w = registry().list();
    if (!w)
        missing("TfrPellorList");
    return w;
}

std::unique_ptr<CreationDialog> ModuleWindows::createCreation(CreationKind kind)
{
    if (!hasCreation(kind))
        missing(creationName(kind));
    // operator[] cannot add an empty entry here because hasCreation has already confirmed a
    // non-empty factory for this kind.
    auto w = registry().creation[kind]();
    if (!w)
        missing(creationName(kind));
    return w;
}

std::unique_ptr<OptionsWindow> ModuleWindows::createOptions()
{
    if (!hasOptions())
        missing("TfrPellor_Option");
    auto w = registry().options();
    if (!w)
        missing("TfrPellor_Option");
    return w;
}

namespace {

struct IntakeRegistry {
    GoodsSourceFactory goodsSource;
    PickGoodsFactory pickGoods;
    AddGoodsFromFactory addGoodsFrom;
};

IntakeRegistry &intakeRegistry()
{
    static IntakeRegistry r;
    return r;
}

} // namespace

void IntakeWindows::setGoodsSourceFactory(GoodsSourceFactory f) { intakeRegistry().goodsSource = std::move(f); }
void IntakeWindows::setPickGoodsFactory(PickGoodsFactory f) { intakeRegistry().pickGoods = std::move(f); }
void IntakeWindows::setAddGoodsFromFactory(AddGoodsFromFactory f) { intakeRegistry().addGoodsFrom = std::move(f); }
GoodsSourceFactory IntakeWindows::goodsSource() { return intakeRegistry().goodsSource; }
PickGoodsFactory IntakeWindows::pickGoods() { return intakeRegistry().pickGoods; }
AddGoodsFromFactory IntakeWindows::addGoodsFrom() { return intakeRegistry().addGoodsFrom; }
// Assigning a default-constructed registry empties all three factories at once.
void IntakeWindows::clear() { intakeRegistry() = IntakeRegistry{}; }

std::unique_ptr<GoodsPictureWindow> ModuleWindows::createGoodsPicture(QWidget *owner, db::Connection *connection)
{
    if (!registry().goodsPicture)
        missing("TfrPellor_GoodsPicture");
    auto w = registry().goodsPicture(owner, connection);
    if (!w)
        missing("TfrPellor_GoodsPicture");
    return w;
}

void ShowImageViewer(QWidget *owner, const QByteArray &picture)
{
    if (!registry().imageViewer)
        missing("TfrViewer");
    // The viewer is shown through the factory; nothing is returned or kept here.
    registry().imageViewer(owner, picture);
}

bool ShowPictureEditor(QWidget *owner, db::DataSet &dataSet, const QString &field, const QByteArray &picture)
{
    if (!registry().pictureEditor)
        missing("TPictureEditor");
    return registry().pictureEditor(owner, dataSet, field, picture);
}

namespace {

ExcelImportRunner &excelImportRunner()
{
    static ExcelImportRunner f;
    return f;
}
} // namespace

void ExcelImport::setRunner(ExcelImportRunner f) { excelImportRunner() = std::move(f); }
bool ExcelImport::has() { return bool(excelImportRunner()); }
void ExcelImport::clear() { excelImportRunner() = nullptr; }
void ExcelImport::run(ImportGrid &grid)
{
    if (!has())
        missing("TfrReadExcel");
    excelImportRunner()(grid);
}

EditorWindow *editorInstance()
{
    Registry &r = registry();
    // A non-null reference whose QPointer has gone null means the widget was destroyed, so the
    // reference is dropped before it can be handed out.
    if (r.editorRef && !r.editorWidget) {
        // The widget went away without telling us: forget it rather than hand
        // out a dangling pointer.
        r.editorRef = nullptr;
    }
    return r.editorRef;
}

void setEditorReference(EditorWindow *editor)
{
    Registry &r = registry();
    r.editorRef = editor;
    // Passing nullptr clears both fields together.
    r.editorWidget = editor ? editor->widget() : nullptr;
}

void clearEditorReference(QWidget *editorWidget)
{
    Registry &r = registry();
    // QPointer is already null while the widget is being destroyed (QObject
    // part gone), so compare the raw pointer as well through the stored one.
    if (!r.editorRef)
        return;
    // Clears when the widget matches, or when the QPointer is already null because the widget is
    // mid-destruction; a call for some other live widget leaves the reference alone.
    if (r.editorWidget == editorWidget || !r.editorWidget) {
        r.editorRef = nullptr;
        r.editorWidget = nullptr;
    }
}

namespace {

constexpr const char *HostWindowProperty = "pellorHostMainWindow";
constexpr const char *MessageTypesProperty = "pellorMessageTypes";

QStringList moduleMessageNames()
{
    return {QString::fromLatin1(MsgEditorOpened), QString::fromLatin1(MsgQuotationLoaded),
            QString::fromLatin1(MsgEditorClosed)};
}

} // namespace

void registerModuleMessages()
{
    QCoreApplication *app = QCoreApplication::instance();
    // name -> the types every copy of the layer got for it
    QVariantMap known = app ? app->property(MessageTypesProperty).toMap() : QVariantMap();
    for (const QString &name : moduleMessageNames()) {
        const int type = os::registerMessage(name);
        QVariantList types = known.value(name).toList();
        // Each copy's type is appended once. If one copy got type 1001 and another 1002 for the
        // same name, the list holds both. A failed registration (QEvent::None) is not recorded.
        if (type != QEvent::None && !types.contains(type))
            types.append(type);
        known.insert(name, types);
    }
    if (app)
        app->setProperty(MessageTypesProperty, known);
}

void publishHostMainWindow(QObject *window)
{
    os::setHostMainWindow(window);
    // Stored as a QPointer so a copy adopting it later gets null, not a dangling pointer, once the
    // window is destroyed.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(HostWindowProperty, QVariant::fromValue(QPointer<QObject>(window)));
}

void adoptHostMainWindow()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const QVariant v = app->property(HostWindowProperty);
    if (!v.isValid())
        return;   // the host designated none this way: keep what this copy knows
    // Points this copy's os layer at the published window, or at null if that window has since
    // been destroyed.
    os::setHostMainWindow(v.value<QPointer<QObject>>().data());
}

QString registeredMessageName(const QEvent *event)
{
    if (!event)
        return {};
    const int type = event->type();
    QCoreApplication *app = QCoreApplication::instance();
    const QVariantMap known = app ? app->property(MessageTypesProperty).toMap() : QVariantMap();
    for (const QString &name : moduleMessageNames()) {
        // Matches this copy's own registration or any type recorded by another copy, so an event
        // posted by a sibling copy is still recognised by name.
        if (os::registerMessage(name) == type || known.value(name).toList().contains(type))
            return name;
    }
    return {};
}

} // namespace pellor::frame
