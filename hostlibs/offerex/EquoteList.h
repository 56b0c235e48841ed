#pragma once
// The export-quotation list behind ListEquote: the quotations the user may
// see (right 1 on document type 2, or a super user), not deleted.
#include "hostlibs/kartoteq/Pickers.h"

namespace pellor::offerex {

// The statement and headers of the list for one user (rights applied).
kartoteq::PickerDef equoteListDef(db::Connection &c, int user);

} // namespace pellor::offerex
