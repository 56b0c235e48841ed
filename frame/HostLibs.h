#pragma once
// The suite's sibling libraries as the module's windows see them: one C++
// interface over Kartoteq (master-data pickers, list filters, goods editing),
// Offerex (export quotations, sample sheets), Cifrex (cipher) and Tiskar
// (printing). The real binding loads libKartoteq.so, libOfferex.so,
// libCifrex.so and libTiskar.so by name; tests install a scripted fake.
//
// Results: true = the user chose or saved something. Out and in/out arguments
// are written only when the result is true, so a caller may pass the fields it
// shows and keep them on a cancel.
#include "abi/HostLibAbi.h"
#include "abi/HostTexts.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <stdexcept>

class QWidget;

namespace pellor::frame {

// A sibling library (or a function the module needs from it) cannot be loaded.
// what() names the library and, when the library loaded, the function.
class EDLLLoadError : public std::runtime_error {
public:
    EDLLLoadError(const QString &library, const QString &function, const QString &message);
    QString library() const { return m_library; }   // "Kartoteq", "Offerex", "Cifrex", "Tiskar"
    QString function() const { return m_function; } // empty when the library itself is missing
    QString message() const { return QString::fromUtf8(what()); }

private:
    QString m_library;
    QString m_function;
};

class HostLibraries {
public:
    virtual ~HostLibraries() = default;

    // ---- Kartoteq ----
    // List filters: a condition (possibly empty) that can follow " and ".
    virtual bool GetPellorWhereScript(int user, QString &where) = 0;
    virtual bool GetEquoteWhereScript(int user, QString &where) = 0;
    virtual bool GetGoodsWhereScript(int user, QString &where) = 0;
    virtual bool PickNFirm(int user, int &nfirm) = 0;
    virtual bool PickCity(int user, QString &city, QString &place) = 0;
    virtual bool PickTerms(int user, QWidget *anchor, QString &terms) = 0;
    // rate is the library's own; callers ignore it.
    virtual bool PickCurr(int user, QWidget *anchor, QString &currency, double &rate) = 0;
    // unit: the caller sets Kind and Text1 (see UnitInfo below) and reads
    // Text1 or Text2 when the result is true.
    virtual bool PickUnit(int user, QWidget *anchor, TUnitInfo &unit) = 0;
    virtual bool PickMaterial(int user, QWidget *anchor, QString &key, QString &name) = 0;
    virtual bool PickPackMaterial(int user, QWidget *anchor, QString &key, QString &name) = 0;
    virtual bool PickColor(int user, QWidget *anchor, QString &key, QString &name) = 0;
    virtual bool PickGoodsName(int user, QWidget *anchor, QString &englishName, QString &chineseName) = 0;
    // document "Pellor", a column name, the column's text in and out.
    virtual bool PickTFDef(const QString &document, const QString &column, QString &text) = 0;
    // Callers ignore these four results (true when something was saved).
    virtual bool SetAccessUsers(int document, int documentId, int user) = 0;
    virtual bool EditGoods(int goods, int user) = 0;
    virtual bool NewGoods(int user) = 0;
    virtual bool DeleteGoods(int user, int goods) = 0;
    virtual void ShowVersion() = 0;

    // ---- Offerex ----
    virtual bool ListEquote(int user, int &equote) = 0;
    virtual bool EditSample(int sample, int user) = 0;

    // ---- Cifrex ----
    // keyA: modulus, keyB: private exponent. False (plain untouched) when the
    // text does not decipher with these numbers.
    virtual bool DecryptRSA(QString &plain, quint32 keyA, quint32 keyB, const QString &cipherText) = 0;

    // ---- Tiskar ----
    // Loaded at each print: EDLLLoadError "Unable to Load DLL" when the library
    // cannot be loaded; a library without PrintPellor prints nothing.
    virtual void PrintPellor(int pellor, int user) = 0;
};

// The active implementation: the real binding unless a test installed another.
HostLibraries &hostLibs();
// Installs an implementation (the caller keeps ownership); nullptr restores the real one.
void setHostLibs(HostLibraries *libs);

// The real binding on its own (for tests that want it whatever is installed).
HostLibraries &realHostLibs();
// A new real binding that looks the libraries up afresh on first use (tests of
// missing libraries; the process-wide one keeps what it loaded).
std::unique_ptr<HostLibraries> createRealHostLibs();

// The folders searched for the libraries: PELLOR_HOSTLIB_DIR alone when set,
// else the application's folder followed by the loader's default path (an
// empty entry).
QStringList hostLibrarySearchPath();

// ---- texts across the boundary (abi/HostTexts.h) ----
using abi::freeHostText;
using abi::hostText;
using abi::newHostText;

// Owns a TUnitInfo for one PickUnit call: every text NULL, Kind and Text1 set,
// every text freed on destruction (whoever allocated it).
class UnitInfo {
public:
    UnitInfo(int kind, const QString &current);
    ~UnitInfo();
    UnitInfo(const UnitInfo &) = delete;
    UnitInfo &operator=(const UnitInfo &) = delete;

    TUnitInfo &record() { return m_record; }
    int kind() const { return m_record.Kind; }
    QString text1() const { return hostText(m_record.Text1); }
    QString text2() const { return hostText(m_record.Text2); }
    // Replaces a text (used by fakes answering PickUnit).
    static void setText(char *&member, const QString &text);

private:
    TUnitInfo m_record;
};

} // namespace pellor::frame
