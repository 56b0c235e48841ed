/*
 * Makes the copy dialog: it only changes the object name and caption, and overrides CreateSheet to
 * run the copy procedure with the source sheet. The number proposal, number guard, OK enabling and
 * closing logic are all inherited unchanged.
 */
#include "creation/TfrPellor_Copy.h"

#include "platform/db/StoredProc.h"

#include <QComboBox>
#include <QLineEdit>

namespace pellor {

TfrPellor_Copy::TfrPellor_Copy(QWidget *owner) : TfrNewPellor(owner)
{
    setObjectName(QStringLiteral("frPellor_Copy"));
    setWindowTitle(QStringLiteral("复制询价单"));
}

int TfrPellor_Copy::CreateSheet(QString &refusal)
{
    db::StoredProc proc(ADOConnection1);
    proc.setProcName(QStringLiteral("sp_Insert_Pellor_ByCopy;1"));
    proc.refreshParams();
    proc.setParam(QStringLiteral("@Users"), userId());
    proc.setParam(QStringLiteral("@Projector"), edProjector->currentText());
    proc.setParam(QStringLiteral("@QuoteNo"), edQuoteNo->text());
    // m_source stays 0 unless setSource was called before OK.
    proc.setParam(QStringLiteral("@SrcPellor"), m_source);
    proc.setDirection(QStringLiteral("@DESTQUOTE"), db::ParamDirection::Output);
    proc.setDirection(QStringLiteral("@ERRORMSG"), db::ParamDirection::Output);
    proc.execProc();
    refusal = proc.paramValue(QStringLiteral("@ERRORMSG")).toString().trimmed();
    // The new sheet's key comes back in @DESTQUOTE, not @NewQuote, and feeds the same result path
    // as in the base dialog.
    return proc.paramValue(QStringLiteral("@DESTQUOTE")).toInt();
}

} // namespace pellor
