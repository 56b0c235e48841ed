/*
 * Binds the host-library interface to the shared libraries by name, resolving each function
 * lazily, and keeps an installable override for tests. Sibling loads a library from the first
 * folder of hostLibrarySearchPath and caches every resolved symbol. The RealHostLibraries methods
 * hand each library its text arguments through TextArg or UnitInfo, which own the heap texts
 * across the boundary. They copy results back only when the call returns nonzero. hostLibs returns
 * the installed object when there is one, else the process-wide static.
 */
#include "frame/HostLibs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace pellor::frame {

// The library and function names are kept apart from the message so callers can tell a missing
// library (empty function) from a missing symbol.
EDLLLoadError::EDLLLoadError(const QString &library, const QString &function, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_library(library)
    , m_function(function)
{
}

// ---- texts ----

UnitInfo::UnitInfo(int kind, const QString &current)
{
    // Zeroing first makes every text pointer NULL, so the destructor can free all five whatever
    // the library filled in.
    std::memset(&m_record, 0, sizeof m_record);
    m_record.Kind = kind;
    // Only Text1 carries the current value in; the rest stay NULL until the library writes them.
    m_record.Text1 = newHostText(current);
}

UnitInfo::~UnitInfo()
{
    // Frees every text slot, including ones the library allocated during PickUnit, not only the
    // one set here.
    for (char **t : {&m_record.Text1, &m_record.Text2, &m_record.Text3, &m_record.Text4, &m_record.Text5})
        freeHostText(*t);
}

void UnitInfo::setText(char *&member, const QString &text)
{
    // Passes the member by reference so the stored pointer itself is replaced, leaving the record
    // owning the new text.
    abi::replaceHostText(member, text);
}

// ---- where the libraries are looked for ----

QStringList hostLibrarySearchPath()
{
    // An override dir replaces the whole list, so neither the application folder nor the loader
    // path is tried when it is set.
    const QString overrideDir = qEnvironmentVariable("PELLOR_HOSTLIB_DIR");
    if (!overrideDir.isEmpty())
        return {overrideDir};
    QStringList dirs;
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath();
    dirs << QString(); // the loader's default path
    return dirs;
}

namespace {

// Builds the file name for a library name, e.g. "Kartoteq" becomes "libKartoteq.so".
QString fileNameOf(const QString &library) { return QStringLiteral("lib%1.so").arg(library); }

// Loads lib<name>.so from the first folder of the search path that has it.
// Returns the loader's reason when it cannot.
bool loadLibrary(QLibrary &lib, const QString &name, QString *reason)
{
    QStringList reasons;
    // Stops at the first folder whose load succeeds; a folder without the file is skipped without
    // adding a reason.
    for (const QString &dir : hostLibrarySearchPath()) {
        if (dir.isEmpty()) {
            lib.setFileName(name); // QLibrary adds "lib" and ".so" and asks the loader
        } else {
            const QString path = QDir(dir).filePath(fileNameOf(name));
            if (!QFileInfo::exists(path))
                continue;
            lib.setFileName(path);
        }
        // A file that exists but fails to load adds the loader's reason and the search goes on to
        // the next folder.
        if (lib.load())
            return true;
        reasons << lib.errorString();
    }
    // The "not found" text only appears when no load was attempted at all. With the default list
    // the empty entry always attempts a load, so that text shows up only when the
    // PELLOR_HOSTLIB_DIR folder lacks the file.
    if (reason)
        *reason = reasons.isEmpty() ? QStringLiteral("%1 not found in %2")
                                          .arg(fileNameOf(name), hostLibrarySearchPath().join(QLatin1Char(':')))
                                    : reasons.join(QStringLiteral("; "));
    return false;
}

// A sibling library kept loaded for the life of the process once it loaded;
// functions are resolved on first use.
class Sibling {
public:
    explicit Sibling(const char *name) : m_name(QString::fromLatin1(name)) {}

    template <typename Fn>
    Fn function(const char *symbol)
    {
        // Cache lookup comes first, so after the first success a symbol costs a hash lookup and
        // never touches the loader again.
        const QByteArray key(symbol);
        auto it = m_functions.constFind(key);
        if (it != m_functions.cend())
            return reinterpret_cast<Fn>(*it);
        // A failed load caches nothing, so the next call on this sibling tries the whole search
        // path again.
        if (!m_library.isLoaded()) {
            QString reason;
            if (!loadLibrary(m_library, m_name, &reason))
                throw EDLLLoadError(m_name, QString(),
                                    QStringLiteral("Unable to Load DLL %1: %2").arg(fileNameOf(m_name), reason));
        }
        // A symbol that fails to resolve is not cached either; each later request for it throws
        // again.
        QFunctionPointer f = m_library.resolve(symbol);
        if (!f)
            throw EDLLLoadError(m_name, QString::fromLatin1(symbol),
                                QStringLiteral("Unable to find %1 in %2")
                                    .arg(QString::fromLatin1(symbol), fileNameOf(m_name)));
        m_functions.insert(key, f);
        return reinterpret_cast<Fn>(f);
    }

private:
    QString m_name;
    QLibrary m_library;
    QHash<QByteArray, QFunctionPointer> m_functions;
};

// A text variable handed to a library as char**: holds NULL or a malloc'd
// text, whatever is left there afterwards is freed here.
class TextArg {
public:
    TextArg() = default;
    // Starts with a heap copy of the caller's value so in/out arguments reach the library with the
    // current text.
    explicit TextArg(const QString &initial) : m_text(newHostText(initial)) {}
    ~TextArg() { freeHostText(m_text); }
    TextArg(const TextArg &) = delete;
    TextArg &operator=(const TextArg &) = delete;
    // The library receives the address of the pointer and may free it and store a new allocation;
    // the destructor frees whatever pointer is left there.
    char **ptr() { return &m_text; }
    QString value() const { return hostText(m_text); }
    // Wipes a secret before it goes back to the heap.
    void wipe()
    {
        // Overwrites only up to the terminating NUL, using the text's length at the moment of the
        // call.
        if (m_text)
            std::memset(m_text, 0, std::strlen(m_text));
    }

private:
    char *m_text = nullptr;
};

class RealHostLibraries final : public HostLibraries {
public:
    bool GetPellorWhereScript(int user, QString &where) override
    {
        return where_(kartoteq.function<PFN_GetWhereScript>("GetPellorWhereScript"), user, where);
    }
    bool GetEquoteWhereScript(int user, QString &where) override
    {
        return where_(kartoteq.function<PFN_GetWhereScript>("GetEquoteWhereScript"), user, where);
    }
    bool GetGoodsWhereScript(int user, QString &where) override
    {
        return where_(kartoteq.function<PFN_GetWhereScript>("GetGoodsWhereScript"), user, where);
    }
    bool PickNFirm(int user, int &nfirm) override
    {
        auto fn = kartoteq.function<PFN_PickNFirm>("PickNFirm");
        // The library writes a fixed-width 32-bit key; copying through a local keeps the caller's
        // nfirm unchanged when the pick is cancelled.
        int32_t key = nfirm;
        const bool ok = fn(user, &key) != 0;
        if (ok)
            nfirm = key;
        return ok;
    }
    bool PickCity(int user, QString &city, QString &place) override
    {
        auto fn = kartoteq.function<PFN_PickCity>("PickCity");
        TextArg a, b;
        const bool ok = fn(user, a.ptr(), b.ptr()) != 0;
        if (ok) {
            city = a.value();
            place = b.value();
        }
        return ok;
    }
    bool PickTerms(int user, QWidget *anchor, QString &terms) override
    {
        auto fn = kartoteq.function<PFN_PickTerms>("PickTerms");
        // Seeded with the current terms so the picker can show them; they are written back only on
        // success.
        TextArg t(terms);
        const bool ok = fn(user, anchor, t.ptr()) != 0;
        if (ok)
            terms = t.value();
        return ok;
    }
    bool PickCurr(int user, QWidget *anchor, QString &currency, double &rate) override
    {
        auto fn = kartoteq.function<PFN_PickCurr>("PickCurr");
        TextArg c;
        double r = 0;
        const bool ok = fn(user, anchor, c.ptr(), &r) != 0;
        if (ok) {
            currency = c.value();
            rate = r;
        }
        return ok;
    }
    bool PickUnit(int user, QWidget *anchor, TUnitInfo &unit) override
    {
        auto fn = kartoteq.function<PFN_PickUnit>("PickUnit");
        // The library gets a pointer to a pointer to the caller's record. The texts it stores
        // there belong to the record, which UnitInfo frees afterwards.
        TUnitInfo *record = &unit;
        return fn(user, anchor, &record) != 0;
    }
    bool PickMaterial(int user, QWidget *anchor, QString &key, QString &name) override
    {
        return pair_(kartoteq.function<PFN_PickPair>("PickMaterial"), user, anchor, key, name);
    }
    bool PickPackMaterial(int user, QWidget *anchor, QString &key, QString &name) override
    {
        return pair_(kartoteq.function<PFN_PickPair>("PickPackMaterial"), user, anchor, key, name);
    }
    bool PickColor(int user, QWidget *anchor, QString &key, QString &name) override
    {
        return pair_(kartoteq.function<PFN_PickPair>("PickColor"), user, anchor, key, name);
    }
    bool PickGoodsName(int user, QWidget *anchor, QString &englishName, QString &chineseName) override
    {
        auto fn = kartoteq.function<PFN_PickPair>("PickGoodsName");
        TextArg e(englishName), c(chineseName);
        const bool ok = fn(user, anchor, e.ptr(), c.ptr()) != 0;
        if (ok) {
            englishName = e.value();
            chineseName = c.value();
        }
        return ok;
    }
    bool PickTFDef(const QString &document, const QString &column, QString &text) override
    {
        auto fn = kartoteq.function<PFN_PickTFDef>("PickTFDef");
        // The UTF-8 buffers must outlive the call because the library receives raw pointers into
        // them.
        const QByteArray d = document.toUtf8(), c = column.toUtf8();
        TextArg t(text);
        const bool ok = fn(d.constData(), c.constData(), t.ptr()) != 0;
        if (ok)
            text = t.value();
        return ok;
    }
    bool SetAccessUsers(int document, int documentId, int user) override
    {
        return kartoteq.function<PFN_SetAccessUsers>("SetAccessUsers")(document, documentId, user) != 0;
    }
    bool EditGoods(int goods, int user) override
    {
        return kartoteq.function<PFN_KeyUser>("EditGoods")(goods, user) != 0;
    }
    bool NewGoods(int user) override
    {
        return kartoteq.function<PFN_NewGoods>("NewGoods")(user) != 0;
    }
    bool DeleteGoods(int user, int goods) override
    {
        return kartoteq.function<PFN_KeyUser>("DeleteGoods")(user, goods) != 0;
    }
    void ShowVersion() override
    {
        kartoteq.function<PFN_ShowVersion>("ShowVersion")();
    }
    bool ListEquote(int user, int &equote) override
    {
        auto fn = offerex.function<PFN_ListEquote>("ListEquote");
        int32_t key = equote;
        const bool ok = fn(user, &key) != 0;
        if (ok)
            equote = key;
        return ok;
    }
    bool EditSample(int sample, int user) override
    {
        return offerex.function<PFN_KeyUser>("EditSample")(sample, user) != 0;
    }
    bool DecryptRSA(QString &plain, quint32 keyA, quint32 keyB, const QString &cipherText) override
    {
        auto fn = cifrex.function<PFN_DecryptRSA>("DecryptRSA");
        const QByteArray c = cipherText.toUtf8();
        TextArg p;
        const bool ok = fn(p.ptr(), keyA, keyB, c.constData()) != 0;
        if (ok)
            plain = p.value();
        // Runs whether or not deciphering succeeded, before TextArg's destructor releases the
        // buffer.
        p.wipe();
        return ok;
    }
    void PrintPellor(int pellor, int user) override
    {
        // The print library is shipped separately and may be replaced while
        // the host runs: it is loaded for each print and unloaded afterwards.
        QLibrary lib;
        // Code of the print library may still be referenced after the call
        // (Qt's type registry, font caches), so the loader keeps its pages.
        lib.setLoadHints(QLibrary::PreventUnloadHint);
        // No reason is requested, so this error carries only the fixed text and never the loader's
        // message.
        if (!loadLibrary(lib, QStringLiteral("Tiskar"), nullptr))
            throw EDLLLoadError(QStringLiteral("Tiskar"), QString(), QStringLiteral("Unable to Load DLL"));
        // The guard is declared after lib, so it unloads before lib is destroyed, and it also runs
        // when PrintPellor throws.
        struct Unload {
            QLibrary &lib;
            ~Unload() { lib.unload(); }
        } unload{lib};
        // A library without the symbol is unloaded again and the call returns without printing or
        // throwing.
        if (auto fn = reinterpret_cast<PFN_PrintPellor>(lib.resolve("PrintPellor")))
            fn(pellor, user);
    }

private:
    static bool where_(PFN_GetWhereScript fn, int user, QString &where)
    {
        TextArg w;
        const bool ok = fn(user, w.ptr()) != 0;
        if (ok)
            where = w.value();
        return ok;
    }
    static bool pair_(PFN_PickPair fn, int user, QWidget *anchor, QString &key, QString &name)
    {
        TextArg k, n;
        const bool ok = fn(user, anchor, k.ptr(), n.ptr()) != 0;
        if (ok) {
            key = k.value();
            name = n.value();
        }
        return ok;
    }

    // Each sibling loads independently, so a missing Offerex does not stop Kartoteq functions from
    // working.
    Sibling kartoteq{"Kartoteq"};
    Sibling offerex{"Offerex"};
    Sibling cifrex{"Cifrex"};
};

// Not owned here; the installer keeps the object alive for as long as it stays installed.
HostLibraries *g_installed = nullptr;

} // namespace

HostLibraries &realHostLibs()
{
    // Constructed on first use; its libraries load only when a method first needs them and then
    // stay loaded for the process.
    static RealHostLibraries real;
    return real;
}

std::unique_ptr<HostLibraries> createRealHostLibs()
{
    // A separate instance with empty caches, so it searches for and loads the libraries again,
    // independent of the static one.
    return std::make_unique<RealHostLibraries>();
}

HostLibraries &hostLibs()
{
    return g_installed ? *g_installed : realHostLibs();
}

void setHostLibs(HostLibraries *libs)
{
    g_installed = libs;
}

} // namespace pellor::frame
