#pragma once
// The printed inquiry sheet: header, goods lines with their pictures, notes,
// rendered as a PDF file.
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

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
};

// Reads the sheet. Throws db::DbError "询价单不存在" when there is no such sheet.
SheetData loadSheet(db::Connection &c, int pellor, int user);

// Renders the sheet into a PDF file; returns the number of pages.
// Throws std::runtime_error when the file cannot be written.
int renderSheet(const SheetData &sheet, const QString &pdfFile);

// The file name the sheet is printed to in the temp folder.
QString pdfFileFor(const SheetData &sheet, const QString &folder);

} // namespace pellor::tiskar
