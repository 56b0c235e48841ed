#pragma once
// Price comparison on the goods lines: for each line's goods number, what the
// company's history says about its price, beside the price now asked.
//
//  - The history is the one the price picker shows: lines of other sheets (their
//    inquiry dates), lines of purchase orders that are not deleted (their order
//    dates) and the prices recorded per supplier. Only prices above zero count: a
//    line still waiting for its answer is not a price.
//  - Figures are kept per goods number. A sheet load reads them for every goods
//    number of the sheet in one statement; a line whose goods number changes to
//    one not yet known fetches that number alone; lines brought in while the views
//    are held (intake, Excel) fetch theirs together when the views are told again.
//    A changed price needs no statement: the verdict is worked out when the cell
//    is drawn.
//  - The figures are display-only: they are never written to the lines.
//  - A line is marked when its price lies more than the set percentage above the
//    last purchase price, or when its latest reference is older than the set
//    number of days; the mark says why in its tooltip.
#include "frame/CompareSettings.h"
#include "platform/db/ConnectionString.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtNumeric>

namespace pellor::db {
class Connection;
class DataSet;
class DataSetModel;
class Field;
}

namespace pellor {

// What the history holds for one goods number; NaN where there is no price.
struct PriceReference {
    double inquiryPrice = qQNaN();    // the latest line of another sheet
    QDate inquiryDate;
    double purchasePrice = qQNaN();   // the latest line of a purchase order
    QDate purchaseDate;
    double supplierPrice = qQNaN();   // the lowest price recorded per supplier
    QDate supplierDate;               // the latest date of those records
    // The latest of the three dates; invalid when none is known.
    QDate latestDate() const;
};

// The comparison of one line's price with its references.
struct PriceVerdict {
    double change = qQNaN();   // price against the last inquiry price, in percent
    double rise = qQNaN();     // price against the last purchase price, in percent
    int age = -1;              // days since the latest reference; -1 when there is none
    bool tooHigh = false;      // rise above the limit
    bool tooOld = false;       // age above the limit
    bool marked() const { return tooHigh || tooOld; }
    // Why the line is marked, one reason a line; empty when it is not.
    QString reason(const frame::CompareLimits &limits) const;
};

// unitCost: the line's price (null or not above zero: no price, so no change and no
// rise); today: the day the age is counted to.
PriceVerdict judgePrice(const QVariant &unitCost, const PriceReference &ref,
                        const frame::CompareLimits &limits, const QDate &today);

class PriceComparison : public QObject {
    Q_OBJECT
public:
    // ---- the band of the goods grid ----
    static QString bandCaption() { return QStringLiteral("比价"); }
    // Keys of the band's columns (they name no field of the lines).
    static const QStringList &columnKeys();
    static QString columnLabel(const QString &key);
    // What a column usually holds at its longest (the grid sizes it by this).
    static QString usualContent(const QString &key);
    // The background of a marked line's price and comparison cells.
    static QColor markColor() { return QColor(0xFF, 0xC8, 0x7A); }

    // ---- the statements ----
    // The figures of every goods number on sheet :Pellor, the sheet itself left out
    // of the inquiry history. Columns: GoodsNo, inquiry price, inquiry date,
    // purchase price, purchase date, lowest supplier price, latest supplier date;
    // dates as "yyyy-mm-dd". goodsCount: how many goods numbers the sheet holds (a
    // long sheet is read differently on PostgreSQL; the figures are the same).
    static QString sheetStatement(db::Provider provider, int goodsCount);
    // The same for the goods numbers :g0 ... :g<count - 1>, sheet :Pellor left out.
    static QString goodsStatement(db::Provider provider, int count);

    // lines: the editor's lines dataset (the figures follow its goods numbers).
    PriceComparison(db::Connection *connection, db::DataSet *lines, QObject *parent = nullptr);

    void setLimits(const frame::CompareLimits &limits);
    const frame::CompareLimits &limits() const { return m_limits; }
    // The day ages are counted to; invalid (the default): the current date.
    void setToday(const QDate &today) { m_today = today; }
    // Off: nothing is read and nothing shown (the lines behave as without it).
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }

    // ---- following the lines ----
    // After the lines of a sheet were opened: the figures of all its goods numbers,
    // in one statement. A statement that fails leaves the figures empty (the sheet
    // still opens; the failure goes to the log).
    void load(int pellorId);
    void clear();
    // Every value set on a line: a goods number not yet known is fetched (at once,
    // or with the others when the views are held).
    void fieldChanged(db::Field &field);
    // The views are told again after a held batch: the goods numbers that arrived
    // meanwhile are fetched together (a long batch a group at a time, between the
    // event loop's turns).
    void fetchPending();

    // nullptr when the goods number has not been read.
    const PriceReference *reference(const QString &goodsNo) const;
    // The verdict on a visible row of the lines.
    PriceVerdict verdict(int row) const;
    // Statements run since construction.
    int statementCount() const { return m_statements; }

    // ---- the grid ----
    // Takes note of the model's columns and gives the band's columns their captions.
    void attach(db::DataSetModel *model);
    // The band's cells, and the mark on the price cell; invalid for everything else.
    QVariant data(int row, int column, int role) const;

private:
    void fetch(const QStringList &goodsNumbers);
    // The next group of the queue, at the event loop's next turn.
    void fetchLater();
    void storeRows(const QVector<QVariantList> &rows);
    void repaintGoods(const QSet<QString> &goodsNumbers);
    QString goodsNoAt(int row) const;
    QDate today() const;
    QString priceText(double price) const;

    db::Connection *m_connection = nullptr;
    db::DataSet *m_lines = nullptr;
    db::DataSetModel *m_model = nullptr;
    frame::CompareLimits m_limits;
    QDate m_today;
    bool m_enabled = true;
    int m_pellor = 0;
    QHash<QString, PriceReference> m_figures;
    QSet<QString> m_pending;          // goods numbers that arrived while the views were held
    QStringList m_queue;              // a long batch's goods numbers still to be read
    bool m_fetchScheduled = false;
    int m_statements = 0;
    int m_goodsNoIndex = -1;          // fields of the lines, found at each load
    int m_unitCostIndex = -1;
    int m_firstColumn = -1;           // model column of the band's first column
    int m_unitCostColumn = -1;        // model column of UnitCost
};

} // namespace pellor
