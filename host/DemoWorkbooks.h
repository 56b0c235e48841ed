#pragma once
// The demo price lists a factory might send: pricelist.xlsx (written from the
// demo goods) and pricelist.xls (the same list, shipped with the host), put into
// the demo data folder for the Excel import.
#include <QString>

namespace pellor::host {

// Writes both workbooks into `folder`; `tradeConnection` is the demo trade
// database whose goods the list names. Throws std::runtime_error on failure.
void writeDemoWorkbooks(const QString &folder, const QString &tradeConnection);

// The price list as a workbook writer fills it (also used to make the shipped .xls).
void writeDemoPriceList(const QString &xlsxPath, const QString &tradeConnection);

} // namespace pellor::host
