#pragma once
// The printed inquiry sheet: header, goods lines with their pictures, notes,
// rendered as a PDF file.
#include "abi/ContainerLoad.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

class QPagedPaintDevice;
class QPdfWriter;

namespace pellor::db { class Connection; }

namespace pellor::tiskar {

struct SheetLine {
    QVariantMap values;   // the PellorGoods row
    QImage picture;       // the line's own picture, else the master goods' picture
};

struct SheetData {
    QVariantMap header;   // the Pellor row
    QString supplier;     // Nfirm.Cabb
    QString owner;        // Users.UserName of the owner
    QString printedBy;    // the printing user's name
    QList<SheetLine> lines;
    // The containers the load is measured against: the workstation's own
    // preferences (the ini file beside the host program), else the usual ones.
    cargo::Capacities capacities;
};

// Reads the sheet. Throws db::DbError "询价单不存在" when there is no such sheet.
SheetData loadSheet(db::Connection &c, int pellor, int user);
// The container capacities of the workstation's ini file "Corvanta.ini" in the
// host program's folder (PELLOR_HOST_DIR moves it, as it does for the module).
cargo::Capacities localCapacities();

// Cartons (part cartons count whole), their volume in m³ and the amount; load
// holds the container estimate's figures (gross weight in kg, what it leaves out).
struct SheetTotals {
    double cartons = 0;
    double volume = 0;
    double amount = 0;
    cargo::Totals load;
    cargo::Units units;   // of the sheet's volume and carton weight
};
SheetTotals totalsOf(const SheetData &sheet);

// Renders the sheet on A4 landscape pages of device (a printer or a PDF
// writer), under the company's name; returns the number of pages.
// Throws std::runtime_error when the device cannot be painted on.
int renderSheet(const SheetData &sheet, QPagedPaintDevice &device, const QString &company);
// The same into a PDF file.
int renderSheet(const SheetData &sheet, const QString &pdfFile, const QString &company);
// Page size, orientation, margins and title of a PDF of the sheet.
void preparePdf(QPdfWriter &writer, const SheetData &sheet);

// The file name the sheet is printed to in the temp folder.
QString pdfFileFor(const SheetData &sheet, const QString &folder);

} // namespace pellor::tiskar
