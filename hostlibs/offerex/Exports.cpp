// libOfferex.so: the export-quotation library's C interface.
#include "abi/HostLibAbi.h"
#include "hostlibs/common/Guard.h"
#include "hostlibs/common/LibConnection.h"
#include "hostlibs/offerex/EquoteList.h"
#include "hostlibs/offerex/TfrmSampleEdit.h"

#include "hostlibs/common/Rights.h"
#include "platform/db/DataSet.h"

#include <QJsonArray>

using namespace pellor;

extern "C" {

// *equote is in-out: a positive value preselects that quotation, and on success it receives the
// chosen key. It returns true only when a row was picked, and it leaves *equote unchanged
// otherwise.
uint8_t ListEquote(int32_t user, int32_t *equote)
{
    return hostlib::guarded("ListEquote", [&] {
        if (!equote)
            return false;
        hostlib::logCall("ListEquote", {{QStringLiteral("user"), user}, {QStringLiteral("equote"), *equote}});
        QJsonObject script;
        if (hostlib::scripted()) {
            script = hostlib::scriptFor("ListEquote");
            if (!hostlib::scriptResult(script))
                return false;
            // A script with neither "search" nor "row" answers by itself with the first element of
            // "outs". Any other script goes on to drive the real picker below.
            if (!script.contains(QLatin1String("search")) && !script.contains(QLatin1String("row"))) {
                *equote = script.value(QLatin1String("outs")).toArray().at(0).toInt();
                return true;
            }
        }
        auto c = hostlib::connectFromMap();
        // A key of zero or less becomes an empty QVariant, so no row is preselected.
        const auto row = kartoteq::runPicker(*c, offerex::equoteListDef(*c, user), nullptr,
                                             *equote > 0 ? QVariant(*equote) : QVariant(), script);
        // A null or empty row means the picker was left without a choice.
        if (!row || row->isEmpty())
            return false;
        *equote = row->first().toInt();
        return true;
    });
}

uint8_t EditSample(int32_t sample, int32_t user)
{
    return hostlib::guarded("EditSample", [&] {
        hostlib::logCall("EditSample", {{QStringLiteral("sample"), sample}, {QStringLiteral("user"), user}});
        // The sample key is checked before any script or connection is touched. A non-positive key
        // fails at once.
        if (sample <= 0)
            return false;
        QJsonObject script;
        if (hostlib::scripted()) {
            script = hostlib::scriptFor("EditSample");
            if (!hostlib::scriptResult(script))
                return false;
        }
        auto c = hostlib::connectFromMap();
        db::DataSet q(c.get());
        // The right is checked before the dialog is built, so a refused user never loads the
        // sheet.
        if (!hostlib::hasUserRight(q, user, 1, 2)) {
            hostlib::reportError("EditSample", QStringLiteral("对不起，您没有编辑送样单的权限"));
            return false;
        }
        // The constructor throws DbError when no Sample row has this key, leaving the outcome to
        // guarded.
        offerex::TfrmSampleEdit dlg(*c, sample);
        if (!hostlib::scripted())
            return dlg.exec() == QDialog::Accepted;
        // "fields": header columns; "lines": [{column: value}, ...] applied to the
        // lines in order (rows beyond the sheet's lines are appended).
        dlg.setHeader(script.value(QLatin1String("fields")).toObject().toVariantMap());
        const QJsonArray lines = script.value(QLatin1String("lines")).toArray();
        // Script lines are matched to sheet lines by position. Existing rows are edited in place
        // and extra entries are appended through appendLine, whose new-record handler fills Sample
        // and IndexNo. Sheet lines beyond the script's entries stay as they are, and none are
        // removed.
        for (int i = 0; i < lines.size(); ++i) {
            db::DataSet &ds = dlg.lines();
            if (i < ds.recordCount()) {
                ds.setRecNo(i);
                ds.edit();
            } else {
                dlg.appendLine();
            }
            const QVariantMap values = lines.at(i).toObject().toVariantMap();
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                ds.setValue(it.key(), it.value());
            // Each row is posted before the next index is visited, because setRecNo and appendLine
            // move the current record.
            ds.post();
        }
        // Unlike btnOkClick, which shows a message box and stays open, a scripted failure is
        // thrown with the same text, and save is reached only when validate returns empty.
        const QString problem = dlg.validate();
        if (!problem.isEmpty())
            throw std::runtime_error(problem.toStdString());
        dlg.save();
        return true;
    });
}

} // extern "C"
