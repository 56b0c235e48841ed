/*
 * Implements each host-library entry point by routing it through take(), which records the call
 * and then picks its answer: a thrown load error for a library or function marked missing, else
 * the next queued answer for that function name, else its handler, else a default failed answer
 * counted as unanswered. Each entry point copies the answer's outs into its out parameters by
 * position, and only when result is true; when an out is absent, each method decides whether to
 * keep or clear the old value. The object installs itself on construction and puts back the
 * earlier implementation on destruction.
 */
#include "tests/support/FakeHostLibs.h"

namespace pellor::frame {

namespace {
// Reads out value i as text, or keep when the answer has fewer outs; e.g. outs {"KG"} gives "KG"
// for i = 0 and keep for i = 1.
QString outText(const HostAnswer &a, int i, const QString &keep)
{
    return i < a.outs.size() ? a.outs.at(i).toString() : keep;
}
} // namespace

// Remembers whatever hostLibs() returned before installing this object, so nested instances must
// be destroyed in reverse order of creation or a later one reinstalls an object already gone.
FakeHostLibs::FakeHostLibs()
    : m_previous(&hostLibs())
{
    setHostLibs(this);
}

FakeHostLibs::~FakeHostLibs()
{
    // The real implementation is handed back as nullptr rather than by address; any other earlier
    // implementation, such as an outer instance, is reinstalled as it was.
    setHostLibs(m_previous == &realHostLibs() ? nullptr : m_previous);
}

void FakeHostLibs::answer(const QString &function, bool result, const QVariantList &outs)
{
    // Answers queue per function name, not per library, and are used first in, first out.
    m_answers[function].enqueue(HostAnswer{result, outs});
}

void FakeHostLibs::setHandler(const QString &function, std::function<HostAnswer(const HostCall &)> handler)
{
    m_handlers.insert(function, std::move(handler));
}

void FakeHostLibs::missingLibrary(const QString &library) { m_missingLibraries.insert(library); }
void FakeHostLibs::missingFunction(const QString &function) { m_missingFunctions.insert(function); }

QList<HostCall> FakeHostLibs::calls(const QString &function) const
{
    QList<HostCall> out;
    for (const HostCall &c : m_calls)
        if (c.function == function)
            out << c;
    return out;
}

int FakeHostLibs::pending() const
{
    int n = 0;
    // Counts queued answers not yet taken, summed over every function; a queue emptied by use
    // stays in the hash but adds zero.
    for (const auto &q : m_answers)
        n += int(q.size());
    return n;
}

void FakeHostLibs::clear()
{
    m_calls.clear();
    m_answers.clear();
    m_handlers.clear();
    m_missingLibraries.clear();
    m_missingFunctions.clear();
    // Installation is untouched: this object stays the active implementation after clearing.
    m_unanswered = 0;
}

HostAnswer FakeHostLibs::take(const QString &library, const QString &function, const QVariantList &args,
                              QWidget *anchor)
{
    HostCall call{function, args, anchor};
    // The call is recorded before any check, so calls into a missing library or function still
    // show up in calls() even though they throw.
    m_calls << call;
    if (m_missingLibraries.contains(library))
        throw EDLLLoadError(library, QString(),
                            library == QLatin1String("Tiskar")
                                ? QStringLiteral("Unable to Load DLL")
                                : QStringLiteral("Unable to Load DLL %1").arg(library));
    if (m_missingFunctions.contains(function)) {
        // PrintPellor is the one missing function that does not throw: it returns a default
        // answer, which its caller ignores anyway.
        if (function == QLatin1String("PrintPellor"))
            return {}; // a print library without the function prints nothing
        throw EDLLLoadError(library, function,
                            QStringLiteral("Function %1 not found in %2").arg(function, library));
    }
    auto q = m_answers.find(function);
    // A queued answer wins over a handler; the handler only runs once the function's queue is
    // empty.
    if (q != m_answers.end() && !q->isEmpty())
        return q->dequeue();
    auto h = m_handlers.constFind(function);
    if (h != m_handlers.cend())
        return (*h)(call);
    ++m_unanswered;
    // The default answer has result false and no outs, so every caller leaves its out parameters
    // as they were.
    return {};
}

bool FakeHostLibs::GetPellorWhereScript(int user, QString &where)
{
    const HostAnswer a = take("Kartoteq", "GetPellorWhereScript", {user});
    if (a.result)
        where = outText(a, 0, QString());
    return a.result;
}

bool FakeHostLibs::GetEquoteWhereScript(int user, QString &where)
{
    const HostAnswer a = take("Kartoteq", "GetEquoteWhereScript", {user});
    if (a.result)
        where = outText(a, 0, QString());
    return a.result;
}

bool FakeHostLibs::GetGoodsWhereScript(int user, QString &where)
{
    const HostAnswer a = take("Kartoteq", "GetGoodsWhereScript", {user});
    if (a.result)
        where = outText(a, 0, QString());
    return a.result;
}

bool FakeHostLibs::PickNFirm(int user, int &nfirm)
{
    const HostAnswer a = take("Kartoteq", "PickNFirm", {user});
    if (a.result && !a.outs.isEmpty())
        nfirm = a.outs.first().toInt();
    return a.result;
}

bool FakeHostLibs::PickCity(int user, QString &city, QString &place)
{
    const HostAnswer a = take("Kartoteq", "PickCity", {user});
    if (a.result) {
        city = outText(a, 0, QString());
        place = outText(a, 1, QString());
    }
    return a.result;
}

bool FakeHostLibs::PickTerms(int user, QWidget *anchor, QString &terms)
{
    // The current terms go out as an in argument and stay as they are when the answer carries no
    // out.
    const HostAnswer a = take("Kartoteq", "PickTerms", {user, terms}, anchor);
    if (a.result)
        terms = outText(a, 0, terms);
    return a.result;
}

bool FakeHostLibs::PickCurr(int user, QWidget *anchor, QString &currency, double &rate)
{
    const HostAnswer a = take("Kartoteq", "PickCurr", {user}, anchor);
    if (a.result) {
        currency = outText(a, 0, QString());
        // Unlike the currency text, a missing second out sets the rate to 0.0 rather than keeping
        // it.
        rate = a.outs.size() > 1 ? a.outs.at(1).toDouble() : 0.0;
    }
    return a.result;
}

bool FakeHostLibs::PickUnit(int user, QWidget *anchor, TUnitInfo &unit)
{
    const HostAnswer a = take("Kartoteq", "PickUnit", {user, unit.Kind, hostText(unit.Text1)}, anchor);
    if (a.result) {
        UnitInfo::setText(unit.Text1, outText(a, 0, hostText(unit.Text1)));
        // Text2 falls back to out 0, then to the current Text1; answering {"KG"} sets both texts
        // to "KG".
        UnitInfo::setText(unit.Text2, outText(a, 1, outText(a, 0, hostText(unit.Text1))));
    }
    return a.result;
}

bool FakeHostLibs::PickMaterial(int user, QWidget *anchor, QString &key, QString &name)
{
    const HostAnswer a = take("Kartoteq", "PickMaterial", {user}, anchor);
    if (a.result) {
        key = outText(a, 0, QString());
        name = outText(a, 1, QString());
    }
    return a.result;
}

bool FakeHostLibs::PickPackMaterial(int user, QWidget *anchor, QString &key, QString &name)
{
    const HostAnswer a = take("Kartoteq", "PickPackMaterial", {user}, anchor);
    if (a.result) {
        key = outText(a, 0, QString());
        name = outText(a, 1, QString());
    }
    return a.result;
}

bool FakeHostLibs::PickColor(int user, QWidget *anchor, QString &key, QString &name)
{
    const HostAnswer a = take("Kartoteq", "PickColor", {user}, anchor);
    if (a.result) {
        key = outText(a, 0, QString());
        name = outText(a, 1, QString());
    }
    return a.result;
}

bool FakeHostLibs::PickGoodsName(int user, QWidget *anchor, QString &englishName, QString &chineseName)
{
    const HostAnswer a = take("Kartoteq", "PickGoodsName", {user, englishName, chineseName}, anchor);
    if (a.result) {
        englishName = outText(a, 0, englishName);
        chineseName = outText(a, 1, chineseName);
    }
    return a.result;
}

bool FakeHostLibs::PickTFDef(const QString &document, const QString &column, QString &text)
{
    const HostAnswer a = take("Kartoteq", "PickTFDef", {document, column, text});
    if (a.result)
        text = outText(a, 0, text);
    return a.result;
}

bool FakeHostLibs::SetAccessUsers(int document, int documentId, int user)
{
    return take("Kartoteq", "SetAccessUsers", {document, documentId, user}).result;
}

bool FakeHostLibs::EditGoods(int goods, int user)
{
    return take("Kartoteq", "EditGoods", {goods, user}).result;
}

bool FakeHostLibs::NewGoods(int user)
{
    return take("Kartoteq", "NewGoods", {user}).result;
}

bool FakeHostLibs::DeleteGoods(int user, int goods)
{
    return take("Kartoteq", "DeleteGoods", {user, goods}).result;
}

void FakeHostLibs::ShowVersion()
{
    take("Kartoteq", "ShowVersion", {});
}

bool FakeHostLibs::ListEquote(int user, int &equote)
{
    const HostAnswer a = take("Offerex", "ListEquote", {user});
    if (a.result && !a.outs.isEmpty())
        equote = a.outs.first().toInt();
    return a.result;
}

bool FakeHostLibs::EditSample(int sample, int user)
{
    return take("Offerex", "EditSample", {sample, user}).result;
}

bool FakeHostLibs::DecryptRSA(QString &plain, quint32 keyA, quint32 keyB, const QString &cipherText)
{
    const HostAnswer a = take("Cifrex", "DecryptRSA", {keyA, keyB, cipherText});
    if (a.result)
        plain = outText(a, 0, QString());
    return a.result;
}

void FakeHostLibs::PrintPellor(int pellor, int user)
{
    take("Tiskar", "PrintPellor", {pellor, user});
}

} // namespace pellor::frame
