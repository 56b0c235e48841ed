#pragma once
// TfrPellor_SelectNfirm: the drop-down price picker of a goods line. For the
// line's goods number it lists the latest inquiry prices of other sheets, the
// purchase prices of purchase orders and the prices kept per supplier, and hands
// back the unit cost the user double-clicks.
//
// It is a popup: no border, on top, and it closes when the user clicks
// anywhere else, presses Escape, its close button, or double-clicks a list.
#include <QRect>
#include <QWidget>

class QTabWidget;
class QToolButton;

namespace pellor::db {
class Connection;
class DataSet;
}
namespace pellor::frame {
class DbGrid;
}

namespace pellor {

class TfrPellor_SelectNfirm : public QWidget {
    Q_OBJECT
public:
    // The grid numbers, which are also the modal results of a pick.
    static constexpr int GridInquiry = 100, GridSupplier = 101, GridPurchase = 102;

    // line: the editor's goods-line dataset (fields GOODSNO and PELLOR).
    TfrPellor_SelectNfirm(db::Connection &c, db::DataSet &line);
    ~TfrPellor_SelectNfirm() override;

    // Drops the picker down from anchor and waits until it is closed; true with
    // the price of the double-clicked row.
    static bool Execute(db::Connection &c, db::DataSet &line, QWidget *anchor, double &price);

    // Where a drop-down of size opens under (or over) anchor inside workArea.
    static QRect placeDropDown(const QRect &anchor, const QSize &size, const QRect &workArea);

    // Reopens the lists for the line's current values (done on showing).
    void OpenLists();
    int modalResult() const { return m_modalResult; }
    // The price of the current row of the list of a result (100, 101, 102).
    double priceFor(int result) const;
    // A double-click on a grid: its number when its list has rows, then closes.
    void gridDoubleClick(frame::DbGrid *grid);

    db::DataSet *qryQuote = nullptr;      // grid 100
    db::DataSet *qryNfirm = nullptr;      // grid 101
    db::DataSet *qryPurchase = nullptr;   // grid 102
    QTabWidget *PageControl1 = nullptr;
    frame::DbGrid *dgQuote = nullptr;
    frame::DbGrid *dgNfirm = nullptr;
    frame::DbGrid *dgPurchase = nullptr;
    QToolButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindParams(db::DataSet &ds);
    void labels();

    db::DataSet &m_line;
    int m_modalResult = 2;
};

} // namespace pellor
