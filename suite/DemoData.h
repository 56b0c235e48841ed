#pragma once
// Demo data: a believable trading company, generated deterministically from a seed.
// Pictures are JPEGs drawn with QPainter: a QGuiApplication must exist.
#include <QDate>
#include <QString>
#include <QtGlobal>

namespace pellor::db { class Connection; }

namespace pellor::suite {

struct DemoOptions {
    quint32 seed = 20260214;
    // The day the data is "made" on: documents are dated in the two years before
    // it. Invalid: today. The data is a function of seed and this date.
    QDate today;
    int users = 20;             // in three sections; user 1 is the super user "admin"
    int suppliers = 60;
    int goods = 2000;
    int sheets = 300;           // inquiry sheets
    int minLines = 5;           // lines per sheet, drawn evenly in [minLines, maxLines]
    int maxLines = 40;
    int equotes = 50;           // export quotations
    int purchases = 80;
    bool pictures = true;       // JPEG pictures of goods (and gallery pictures)
    int galleryPerGoods = 2;    // GoodsImage rows for every 5th goods
    // Rights for one user on some of the sheets (benchmarks of the rights filter):
    // user `rightsUser` (0: none) gets right 1 on `rightsSheets` sheets.
    int rightsUser = 0;
    int rightsSheets = 0;
    // The administrator password written enciphered into SYSKEYROOM, and the two
    // cipher key numbers the module will decipher it with (the machine store's
    // "CipherKey1"/"CipherKey2"; 0: the cipher's defaults). A pair that does not
    // give the password back is refused (DbError).
    QString adminPassword = QStringLiteral("Halvern@sa7");
    quint32 keyA = 0;           // modulus
    quint32 keyB = 0;           // private exponent
};

// Benchmark sizes: `sheets` sheets with exactly `linesPerSheet` lines each
// (up to 100,000 sheets and 1,000,000 lines), small pictures off.
DemoOptions scaledOptions(int sheets, int linesPerSheet);

struct DemoSummary {
    int users = 0, suppliers = 0, goods = 0, sheets = 0, lines = 0, equotes = 0,
        purchases = 0, samples = 0, pictures = 0;
    double seconds = 0;
    QString connectionString;   // window connection string of the trade catalog
};

// Fills an open trade database that has the schema (one transaction, prepared
// statements). `master`, when given, receives the SYSKEYROOM row.
DemoSummary fillDemo(db::Connection &trade, db::Connection *master, const DemoOptions &o = {});

// SQLite: creates <folder>/trade.db and <folder>/master.db (replacing existing ones)
// and fills them. Entry point of the host's demo set-up.
DemoSummary createDemo(const QString &folder, const DemoOptions &o = {});

// One line of text describing a summary ("用户 20, 供应商 60, ...").
QString describe(const DemoSummary &s);

} // namespace pellor::suite
