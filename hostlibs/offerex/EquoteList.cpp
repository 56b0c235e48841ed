/*
 * Builds the picker definition for choosing an export quotation. The statement lists each EQuote
 * with its customer abbreviation looked up in FFirm, is narrowed for the user by the rights filter
 * and to undeleted rows, and is sorted by quote number. The hidden key column is both what the
 * picker locates on and what it returns.
 */
#include "hostlibs/offerex/EquoteList.h"

#include "hostlibs/common/Rights.h"
#include "platform/db/DataSet.h"

namespace pellor::offerex {

kartoteq::PickerDef equoteListDef(db::Connection &c, int user)
{
    QString statement = QStringLiteral(
        "select EQuote, QuoteNo, QuoteDate, (select Abbr from FFirm where FFirm = EQuote.FFirm) Customer, "
        "Terms, Projector from EQuote");
    db::DataSet q(&c);
    // appendVisibleFilter appends the rights condition and " Deleted = 0 " to statement, so the
    // order by clause can only be added after this call.
    hostlib::appendVisibleFilter(q, QStringLiteral("EQuote"), 2, user, statement, QStringLiteral(" Deleted = 0 "));
    statement += QStringLiteral(" order by QuoteNo");
    kartoteq::PickerDef d;
    d.caption = QStringLiteral("选择报价单");
    d.headers = {QStringLiteral("编号"), QStringLiteral("报价单号"), QStringLiteral("报价日期"),
                 QStringLiteral("客户"), QStringLiteral("报价条款"), QStringLiteral("业务员")};
    d.sql = statement;
    // Column 0 is the EQuote key: hidden from the user, but locateColumn uses it to preselect the
    // row whose key the caller passes in.
    d.hiddenColumns = {0};
    d.locateColumn = 0;
    return d;
}

} // namespace pellor::offerex
