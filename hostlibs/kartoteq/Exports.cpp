// libKartoteq.so: the master-data library's C interface over its windows.
#include "abi/HostLibAbi.h"
#include "hostlibs/common/Guard.h"
#include "hostlibs/common/LibConnection.h"
#include "hostlibs/common/Rights.h"
#include "hostlibs/common/Texts.h"
#include "hostlibs/kartoteq/Pickers.h"
#include "hostlibs/kartoteq/TfrmAccessUsers.h"
#include "hostlibs/kartoteq/TfrmFilter.h"
#include "hostlibs/kartoteq/TfrmGoodsEdit.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QWidget>
#include <functional>

using namespace pellor;
using namespace pellor::kartoteq;

namespace {

// The anchor handle from the C caller is taken as a QWidget pointer as given; a null anchor stays
// null.
QWidget *widgetOf(void *anchor) { return static_cast<QWidget *>(anchor); }

// Scripted entries either give the outs directly ("outs") or drive the real
// picker ("search", "row"); no entry or "result": false is a cancel.
bool drivesPicker(const QJsonObject &entry)
{
    // Either key alone makes the entry drive the picker; runPicker then treats a missing "search"
    // as empty text and a missing "row" as row 0.
    return entry.contains(QLatin1String("search")) || entry.contains(QLatin1String("row"));
}

// The outs of a picker call, from the script or from the chosen row.
std::optional<QVariantList> pickOuts(const char *function, const PickerDef &def, void *anchor,
                                     const QVariant &current,
                                     const std::function<QVariantList(const QVariantList &)> &toOuts)
{
    // Outside scripted mode this stays empty, and an empty script is what tells runPicker to show
    // the window rather than choose from the script.
    QJsonObject script;
    if (hostlib::scripted()) {
        script = hostlib::scriptFor(function);
        // A scripted cancel returns before any connection is opened.
        if (!hostlib::scriptResult(script))
            return std::nullopt;
        // Scripted "outs" bypass toOuts, so the array must already be in the caller's out order,
        // e.g. [key, name] for the pair pickers.
        if (!drivesPicker(script))
            return script.value(QLatin1String("outs")).toArray().toVariantList();
    }
    auto c = hostlib::connectFromMap();
    // current lets the list open on the caller's value; a non-empty script makes runPicker choose
    // a row without showing a window.
    const auto row = runPicker(*c, def, widgetOf(anchor), current, script);
    if (!row)
        return std::nullopt;
    // toOuts maps the chosen row's columns to the caller's outs, e.g. PickCurr turns the
    // four-column Currency row into [Code, Rate].
    return toOuts(*row);
}

// A missing position gives an empty string, so a short scripted "outs" array clears the remaining
// outs instead of failing; e.g. outs ["A "] gives "A" for i=0 and "" for i=1.
QString textAt(const QVariantList &outs, int i)
{
    return i < outs.size() ? outs.at(i).toString().trimmed() : QString();
}

QJsonObject baseArgs(int user, void *anchor)
{
    // Only whether an anchor was given is logged, not the pointer itself.
    return {{QStringLiteral("user"), user}, {QStringLiteral("anchor"), anchor != nullptr}};
}

// The pair pickers: key text and name.
uint8_t pickPair(const char *function, Picker p, int32_t user, void *anchor, char **key, char **name)
{
    // Null out pointers return false before anything is logged or shown.
    return hostlib::guarded(function, [&] {
        if (!key || !name)
            return false;
        hostlib::logCall(function, baseArgs(user, anchor));
        // The key is column 0 (hidden in these pickers) taken as text and the name is column 1; no
        // current value is passed, so the list opens without locating.
        const auto outs = pickOuts(function, pickerDef(p), anchor, QVariant(), [](const QVariantList &row) {
            return QVariantList{row.value(0).toString(), row.value(1)};
        });
        if (!outs)
            return false;
        hostlib::putText(key, textAt(*outs, 0));
        hostlib::putText(name, textAt(*outs, 1));
        return true;
    });
}

uint8_t whereScript(const char *function, TfrmFilter::Kind kind, int32_t user, char **where)
{
    // Two scripted forms exist: a ready condition text, or "fields" fed to the dialog so the
    // condition is built the same way the window would build it.
    return hostlib::guarded(function, [&] {
        if (!where)
            return false;
        hostlib::logCall(function, {{QStringLiteral("user"), user}});
        // The dialog is built in scripted mode too, so that scripted fields go through its own
        // condition building.
        TfrmFilter dlg(kind);
        if (hostlib::scripted()) {
            const QJsonObject entry = hostlib::scriptFor(function);
            if (!hostlib::scriptResult(entry))
                return false;
            // Without "fields" the entry itself supplies the condition through scriptText, and the
            // dialog is not used.
            if (!entry.contains(QLatin1String("fields"))) {
                hostlib::putText(where, hostlib::scriptText(entry, 0));
                return true;
            }
            dlg.setFields(entry.value(QLatin1String("fields")).toObject());
        } else if (dlg.exec() != QDialog::Accepted) {
            return false;
        }
        // An accepted window and scripted fields both take the condition from the dialog.
        hostlib::putText(where, dlg.condition());
        return true;
    });
}

// The user's right on the goods master, asked of the database at each call.
bool goodsRight(db::Connection &c, int user, int right)
{
    // The right is looked up again at every call rather than kept, and a refusal is shown to the
    // user before false is returned.
    db::DataSet q(&c);
    if (hostlib::hasUserRight(q, user, 101, right))
        return true;
    hostlib::reportError("Kartoteq", QStringLiteral("对不起，您没有该操作的权限"));
    return false;
}

// NewGoods / EditGoods: the form, or in scripted mode its "fields" saved through it.
bool editGoods(const char *function, int goods, int user)
{
    // A scripted cancel is honoured before connecting, so a cancel entry needs no database.
    QJsonObject script;
    if (hostlib::scripted()) {
        script = hostlib::scriptFor(function);
        if (!hostlib::scriptResult(script))
            return false;
    }
    auto c = hostlib::connectFromMap();
    // An existing goods record (goods > 0) needs right 1 and a new one (0) needs right 2; e.g.
    // EditGoods(57, u) asks right 1 and NewGoods(u) asks right 2.
    if (!goodsRight(*c, user, goods > 0 ? 1 : 2))
        return false;
    TfrmGoodsEdit dlg(*c, goods);
    // With a window the result is simply whether the user accepted the form.
    if (!hostlib::scripted())
        return dlg.exec() == QDialog::Accepted;
    // The scripted path sets the fields, loads an optional picture, validates and saves; failures
    // throw with their reason instead of returning false, which is kept for a cancel.
    dlg.setValues(script.value(QLatin1String("fields")).toObject().toVariantMap());
    const QString picture = script.value(QLatin1String("pictureFile")).toString();
    if (!picture.isEmpty()) {
        QFile f(picture);
        // A file that cannot be opened and data the form rejects give the same error.
        if (!f.open(QIODevice::ReadOnly) || !dlg.setPictureFromData(f.readAll()))
            throw std::runtime_error("unreadable picture file");
    }
    // validate returns empty text when the values are acceptable; save runs only in that case.
    const QString problem = dlg.validate();
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    dlg.save();
    return true;
}

} // namespace

extern "C" {

uint8_t GetPellorWhereScript(int32_t user, char **where)
{
    return whereScript("GetPellorWhereScript", TfrmFilter::PellorList, user, where);
}

uint8_t GetEquoteWhereScript(int32_t user, char **where)
{
    return whereScript("GetEquoteWhereScript", TfrmFilter::EquoteList, user, where);
}

uint8_t GetGoodsWhereScript(int32_t user, char **where)
{
    return whereScript("GetGoodsWhereScript", TfrmFilter::GoodsList, user, where);
}

uint8_t PickNFirm(int32_t user, int32_t *nfirm)
{
    return hostlib::guarded("PickNFirm", [&] {
        if (!nfirm)
            return false;
        QJsonObject args = baseArgs(user, nullptr);
        args.insert(QStringLiteral("nfirm"), *nfirm);
        hostlib::logCall("PickNFirm", args);
        // nfirm is both input and output: a positive value is passed as current so the list opens
        // on that key, while 0 or below opens without locating. Only the key column comes back.
        const auto outs = pickOuts("PickNFirm", pickerDef(Picker::NFirm), nullptr, *nfirm > 0 ? QVariant(*nfirm) : QVariant(),
                                   [](const QVariantList &row) { return QVariantList{row.value(0)}; });
        // An empty scripted "outs" array counts as a cancel and leaves *nfirm unchanged.
        if (!outs || outs->isEmpty())
            return false;
        *nfirm = outs->first().toInt();
        return true;
    });
}

uint8_t PickCity(int32_t user, char **city, char **place)
{
    return hostlib::guarded("PickCity", [&] {
        if (!city || !place)
            return false;
        hostlib::logCall("PickCity", baseArgs(user, nullptr));
        // The first out gets the Country column and the second the CName column of the City query;
        // the key and English name are dropped.
        const auto outs = pickOuts("PickCity", pickerDef(Picker::City), nullptr, QVariant(),
                                   [](const QVariantList &row) { return QVariantList{row.value(1), row.value(2)}; });
        if (!outs)
            return false;
        hostlib::putText(city, textAt(*outs, 0));
        hostlib::putText(place, textAt(*outs, 1));
        return true;
    });
}

uint8_t PickTerms(int32_t user, void *anchor, char **terms)
{
    return hostlib::guarded("PickTerms", [&] {
        if (!terms)
            return false;
        // The current text is read before logging and is matched against the Name column (the
        // Terms locate column is 1), which is also the column returned.
        const QString current = hostlib::inText(terms);
        QJsonObject args = baseArgs(user, anchor);
        args.insert(QStringLiteral("terms"), current);
        hostlib::logCall("PickTerms", args);
        const auto outs = pickOuts("PickTerms", pickerDef(Picker::Terms), anchor, current,
                                   [](const QVariantList &row) { return QVariantList{row.value(1)}; });
        if (!outs)
            return false;
        hostlib::putText(terms, textAt(*outs, 0));
        return true;
    });
}

uint8_t PickCurr(int32_t user, void *anchor, char **currency, double *rate)
{
    return hostlib::guarded("PickCurr", [&] {
        if (!currency || !rate)
            return false;
        hostlib::logCall("PickCurr", baseArgs(user, anchor));
        // From the Code, CName and Rate columns only Code and Rate are taken; a missing or
        // non-numeric rate becomes 0.0.
        const auto outs = pickOuts("PickCurr", pickerDef(Picker::Currency), anchor, QVariant(),
                                   [](const QVariantList &row) { return QVariantList{row.value(1), row.value(3)}; });
        if (!outs)
            return false;
        hostlib::putText(currency, textAt(*outs, 0));
        *rate = outs->value(1).toDouble();
        return true;
    });
}

uint8_t PickUnit(int32_t user, void *anchor, TUnitInfo **unit)
{
    return hostlib::guarded("PickUnit", [&] {
        // Both the pointer to the pointer and the struct pointer itself must be non-null.
        if (!unit || !*unit)
            return false;
        TUnitInfo &u = **unit;
        const QString current = abi::hostText(u.Text1);
        QJsonObject args = baseArgs(user, anchor);
        args.insert(QStringLiteral("kind"), u.Kind);
        args.insert(QStringLiteral("text1"), current);
        hostlib::logCall("PickUnit", args);
        // A kind outside the range from PELLOR_UNIT_WEIGHT to PELLOR_UNIT_LENGTH becomes 0, and
        // pickerDef then lists units of every kind without the UnitKind filter.
        const int kind = (u.Kind >= PELLOR_UNIT_WEIGHT && u.Kind <= PELLOR_UNIT_LENGTH) ? u.Kind : 0;
        const auto outs = pickOuts("PickUnit", pickerDef(Picker::Unit, kind), anchor, current,
                                   [](const QVariantList &row) {
                                       // Both texts carry the unit's name; the English name and
                                       // the key are the library's own.
                                       return QVariantList{row.value(1), row.value(1), row.value(2),
                                                           row.value(0).toString()};
                                   });
        if (!outs)
            return false;
        hostlib::putText(&u.Text1, textAt(*outs, 0));
        // A scripted outs array of one value fills Text2 with the same text; e.g. ["kg"] gives
        // Text1 and Text2 "kg" and empties Text3 and Text4.
        hostlib::putText(&u.Text2, outs->size() > 1 ? textAt(*outs, 1) : textAt(*outs, 0));
        hostlib::putText(&u.Text3, textAt(*outs, 2));
        hostlib::putText(&u.Text4, textAt(*outs, 3));
        return true;
    });
}

uint8_t PickMaterial(int32_t user, void *anchor, char **key, char **name)
{
    return pickPair("PickMaterial", Picker::Material, user, anchor, key, name);
}

uint8_t PickPackMaterial(int32_t user, void *anchor, char **key, char **name)
{
    return pickPair("PickPackMaterial", Picker::PackMaterial, user, anchor, key, name);
}

uint8_t PickColor(int32_t user, void *anchor, char **key, char **name)
{
    return pickPair("PickColor", Picker::Color, user, anchor, key, name);
}

uint8_t PickGoodsName(int32_t user, void *anchor, char **englishName, char **chineseName)
{
    return hostlib::guarded("PickGoodsName", [&] {
        if (!englishName || !chineseName)
            return false;
        const QString english = hostlib::inText(englishName);
        QJsonObject args = baseArgs(user, anchor);
        args.insert(QStringLiteral("englishName"), english);
        args.insert(QStringLiteral("chineseName"), hostlib::inText(chineseName));
        hostlib::logCall("PickGoodsName", args);
        // The English name is located in column 0, and the row passes through unchanged as English
        // then Chinese; the incoming Chinese name is only logged.
        const auto outs = pickOuts("PickGoodsName", pickerDef(Picker::GoodsName), anchor, english,
                                   [](const QVariantList &row) { return row; });
        if (!outs)
            return false;
        hostlib::putText(englishName, textAt(*outs, 0));
        hostlib::putText(chineseName, textAt(*outs, 1));
        return true;
    });
}

uint8_t PickTFDef(const char *document, const char *column, char **text)
{
    return hostlib::guarded("PickTFDef", [&] {
        if (!text)
            return false;
        // Null C strings become empty text, which is then bound as the TFDef filter values.
        const QString doc = QString::fromUtf8(document ? document : "");
        const QString col = QString::fromUtf8(column ? column : "");
        const QString current = hostlib::inText(text);
        hostlib::logCall("PickTFDef", {{QStringLiteral("document"), doc},
                                       {QStringLiteral("column"), col},
                                       {QStringLiteral("text"), current}});
        // No anchor is passed, and only column 1 (the text) comes back; column 0 is the hidden
        // key.
        const auto outs = pickOuts("PickTFDef", pickerDef(Picker::TFDef, 0, doc, col), nullptr, current,
                                   [](const QVariantList &row) { return QVariantList{row.value(1)}; });
        if (!outs)
            return false;
        // Predefined texts keep their line breaks and inner blanks.
        hostlib::putText(text, outs->value(0).toString());
        return true;
    });
}

uint8_t SetAccessUsers(int32_t document, int32_t documentId, int32_t user)
{
    return hostlib::guarded("SetAccessUsers", [&] {
        hostlib::logCall("SetAccessUsers", {{QStringLiteral("document"), document},
                                            {QStringLiteral("documentId"), documentId},
                                            {QStringLiteral("user"), user}});
        // A scripted cancel returns before the right check and the connection.
        QJsonObject script;
        if (hostlib::scripted()) {
            script = hostlib::scriptFor("SetAccessUsers");
            if (!hostlib::scriptResult(script))
                return false;
        }
        auto c = hostlib::connectFromMap();
        // The caller enables the command by this right too, but the list of who
        // may see a document is not changed on the caller's word alone.
        if (!mayEditAccess(*c, document, documentId, user)) {
            // A refusal is shown to the user and nothing is loaded or written.
            hostlib::reportError("SetAccessUsers", QStringLiteral("对不起，您没有设定该资料权限的权限"));
            return false;
        }
        // load must come before setChecked, because setChecked ignores users who are not in the
        // loaded rows.
        TfrmAccessUsers dlg(*c, document, documentId);
        dlg.load();
        if (!hostlib::scripted())
            return dlg.exec() == QDialog::Accepted;
        // "checks": {"<user>": [rights held], ...}
        const QJsonObject checks = script.value(QLatin1String("checks")).toObject();
        // Each listed user gets every managed right set to held or not held, so a right left out
        // of the array is cleared; e.g. {"7":[1,14]} checks 1 and 14 and clears 2, 4, 5 and 15.
        // Unlisted users keep their loaded state.
        for (auto it = checks.begin(); it != checks.end(); ++it) {
            // A non-numeric key becomes 0 and then matches only a user whose id is 0.
            const int u = it.key().toInt();
            QSet<int> held;
            for (const QJsonValue &r : it.value().toArray())
                held.insert(r.toInt());
            for (int right : managedRights())
                dlg.setChecked(u, right, held.contains(right));
        }
        // save writes every loaded user's rights, not only those named in the script.
        dlg.save();
        return true;
    });
}

uint8_t EditGoods(int32_t goods, int32_t user)
{
    return hostlib::guarded("EditGoods", [&] {
        hostlib::logCall("EditGoods", {{QStringLiteral("goods"), goods}, {QStringLiteral("user"), user}});
        // goods of 0 or below returns false before any script entry, connection or right check.
        return goods > 0 && editGoods("EditGoods", goods, user);
    });
}

uint8_t NewGoods(int32_t user)
{
    return hostlib::guarded("NewGoods", [&] {
        hostlib::logCall("NewGoods", {{QStringLiteral("user"), user}});
        // 0 selects the new-goods mode of the form, which needs right 2.
        return editGoods("NewGoods", 0, user);
    });
}

uint8_t DeleteGoods(int32_t user, int32_t goods)
{
    return hostlib::guarded("DeleteGoods", [&] {
        hostlib::logCall("DeleteGoods", {{QStringLiteral("user"), user}, {QStringLiteral("goods"), goods}});
        if (goods <= 0)
            return false;
        // The script is checked before the connection, and in scripted mode the confirmation
        // question is skipped.
        if (hostlib::scripted() && !hostlib::scriptResult(hostlib::scriptFor("DeleteGoods")))
            return false;
        auto c = hostlib::connectFromMap();
        if (!goodsRight(*c, user, 14))
            return false;
        // The question defaults to its second button, so only an explicit Yes deletes.
        if (!hostlib::scripted()
            && ui::messageBox(nullptr, QStringLiteral("确定要删除该产品资料吗？"), QStringLiteral("询问"),
                              ui::Style::YesNo | ui::Style::IconQuestion | ui::Style::DefButton2)
                   != ui::IdYes)
            return false;
        return deleteGoods(*c, goods);
    });
}

void ShowVersion(void)
{
    hostlib::guarded("ShowVersion", [&] {
        hostlib::logCall("ShowVersion", {});
        // In scripted mode nothing is shown, but the call is still logged and succeeds.
        if (hostlib::scripted())
            return true;
        ui::messageBox(nullptr,
                       QStringLiteral("Corvanta 贸易管理系统\n版本 7.0\n\n主数据库 Kartoteq 7.0"),
                       QStringLiteral("关于"), ui::Style::Ok | ui::Style::IconInformation);
        return true;
    });
}

} // extern "C"
