#pragma once
// A scripted stand-in for the sibling libraries: installs itself as
// pellor::frame::hostLibs() for its lifetime, records every call and answers
// from queued results.
//
//   pellor::frame::FakeHostLibs libs;
//   libs.answer("PickNFirm", true, {7});                      // out int
//   libs.answer("PickCity", true, {"上海", "上海港"});          // out texts in order
//   libs.answer("PickUnit", true, {"KG", "公斤"});              // Text1, Text2
//   libs.answer("PickCurr", true, {"USD", 6.8});
//   libs.answer("DecryptRSA", true, {"secret"});
//   libs.missingLibrary("Tiskar");                            // its calls throw EDLLLoadError
//   ... run the window ...
//   QCOMPARE(libs.calls("PickNFirm").size(), 1);
//
// A call without a queued answer returns false and leaves its arguments alone
// (a cancelled picker); it is still recorded and counted in unanswered().
#include "frame/HostLibs.h"

#include <QHash>
#include <QList>
#include <QQueue>
#include <QSet>
#include <QVariant>
#include <functional>

namespace pellor::frame {

struct HostCall {
    QString function;
    QVariantList args;          // the in values in argument order (ints, texts; in/out texts as passed)
    QWidget *anchor = nullptr;  // the anchor of pickers that take one
};

struct HostAnswer {
    bool result = false;
    QVariantList outs;          // out values in argument order (for in/out texts: the new value)
};

class FakeHostLibs : public HostLibraries {
public:
    FakeHostLibs();            // installs itself
    ~FakeHostLibs() override;  // restores the previous implementation

    // Queue the next answer of a function.
    void answer(const QString &function, bool result, const QVariantList &outs = {});
    // A handler answers every call of the function (after the queued answers are used up).
    void setHandler(const QString &function, std::function<HostAnswer(const HostCall &)> handler);
    // Every function of the library ("Kartoteq", "Offerex", "Cifrex", "Tiskar") throws EDLLLoadError.
    void missingLibrary(const QString &library);
    // The function throws EDLLLoadError naming it.
    void missingFunction(const QString &function);

    const QList<HostCall> &calls() const { return m_calls; }
    QList<HostCall> calls(const QString &function) const;
    HostCall lastCall() const { return m_calls.isEmpty() ? HostCall{} : m_calls.last(); }
    int unanswered() const { return m_unanswered; }
    int pending() const;
    void clear();

    // HostLibraries
    bool GetPellorWhereScript(int user, QString &where) override;
    bool GetEquoteWhereScript(int user, QString &where) override;
    bool GetGoodsWhereScript(int user, QString &where) override;
    bool PickNFirm(int user, int &nfirm) override;
    bool PickCity(int user, QString &city, QString &place) override;
    bool PickTerms(int user, QWidget *anchor, QString &terms) override;
    bool PickCurr(int user, QWidget *anchor, QString &currency, double &rate) override;
    bool PickUnit(int user, QWidget *anchor, TUnitInfo &unit) override;
    bool PickMaterial(int user, QWidget *anchor, QString &key, QString &name) override;
    bool PickPackMaterial(int user, QWidget *anchor, QString &key, QString &name) override;
    bool PickColor(int user, QWidget *anchor, QString &key, QString &name) override;
    bool PickGoodsName(int user, QWidget *anchor, QString &englishName, QString &chineseName) override;
    bool PickTFDef(const QString &document, const QString &column, QString &text) override;
    bool SetAccessUsers(int document, int documentId, int user) override;
    bool EditGoods(int goods, int user) override;
    bool NewGoods(int user) override;
    bool DeleteGoods(int user, int goods) override;
    void ShowVersion() override;
    bool ListEquote(int user, int &equote) override;
    bool EditSample(int sample, int user) override;
    bool DecryptRSA(QString &plain, quint32 keyA, quint32 keyB, const QString &cipherText) override;
    void PrintPellor(int pellor, int user) override;

private:
    HostAnswer take(const QString &library, const QString &function, const QVariantList &args,
                    QWidget *anchor = nullptr);

    QList<HostCall> m_calls;
    QHash<QString, QQueue<HostAnswer>> m_answers;
    QHash<QString, std::function<HostAnswer(const HostCall &)>> m_handlers;
    QSet<QString> m_missingLibraries;
    QSet<QString> m_missingFunctions;
    int m_unanswered = 0;
    HostLibraries *m_previous = nullptr;
};

} // namespace pellor::frame
