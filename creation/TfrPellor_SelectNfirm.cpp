/*
 * A borderless popup that shows three read-only lists on the caller's connection for the goods
 * number of the editor's current line: inquiry lines of other sheets, purchase lines, and
 * per-supplier prices. Every showing rebinds the three queries from the line and reopens them.
 * Execute places the popup with placeDropDown, waits in a local event loop until it hides or is
 * destroyed, then reads m_modalResult. The result is 2 for cancel (Escape, the close button, or a
 * double-click on an empty list), otherwise the tag of the double-clicked grid, which priceFor
 * turns into that list's current unit cost.
 */
#include "creation/TfrPellor_SelectNfirm.h"

#include "frame/DbControls.h"
#include "frame/TfrmParent.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellor {

namespace {

// The newest fifty inquiry lines of other sheets for the goods number.
const QString kQuoteSql = QStringLiteral(
    "SELECT A.PELLOR, B.QUOTENO, B.NFIRM, A.UNITCOST, B.QUOTEDATE,\n"
    "       (SELECT CABB FROM NFIRM WHERE NFIRM = B.NFIRM) AS CABB\n"
    "FROM PELLORGOODS A, PELLOR B\n"
    "WHERE A.PELLOR = B.PELLOR AND A.GOODSNO = :GOODSNO AND A.PELLOR <> :PELLOR\n"
    "ORDER BY B.QUOTEDATE DESC\n"
    "LIMIT 50");

// Only purchase lines whose order is not flagged Deleted, newest order first, with no row limit.
const QString kPurchaseSql = QStringLiteral(
    "Select a.Purchase, b.Nfirm, b.PurchaseNo, a.Goods, a.UnitCost, b.PurchaseDate, \n"
    "       (select CAbb from NFirm where NFirm = b.NFirm) Cabb\n"
    "from PurchaseGoods a, Purchase b\n"
    "where a.Purchase = b.Purchase\n"
    "  and a.GoodsNo = :GoodsNo\n"
    "  and b.Deleted = FALSE\n"
    "order By b.PurchaseDate Desc");

// Matches by goods number through the GOODS table, so it lists supplier prices of any goods row
// carrying that number.
const QString kNfirmSql = QStringLiteral(
    "SELECT GNFIRM, GOODS, NFIRM, UNITCOST, MinQty, CDATE, REMARK,\n"
    "       (SELECT CABB FROM NFIRM WHERE NFIRM = GNFIRM.NFIRM) CABB\n"
    "FROM GNFIRM\n"
    "WHERE  (SELECT GOODSNO FROM GOODS WHERE GOODS = GNFIRM.GOODS) = :GOODSNO");

struct Column {
    const char *field;
    const char *label;
    const char *format;
};

// Every field is first made read-only and hidden, so only the listed ones show. A listed field the
// result lacks is skipped, and a null format leaves the field's format as it was.
void setColumns(db::DataSet &ds, std::initializer_list<Column> columns)
{
    for (int i = 0; i < ds.fieldCount(); ++i) {
        ds.field(i)->setReadOnly(true);
        ds.field(i)->setVisible(false);
    }
    for (const Column &c : columns)
        if (db::Field *f = ds.findField(QString::fromLatin1(c.field))) {
            f->setVisible(true);
            // Labels are UTF-8 literals while field names and formats are ASCII, hence the two
            // conversions.
            f->setDisplayLabel(QString::fromUtf8(c.label));
            if (c.format)
                f->setDisplayFormat(QString::fromLatin1(c.format));
        }
}

} // namespace

TfrPellor_SelectNfirm::TfrPellor_SelectNfirm(db::Connection &c, db::DataSet &line)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_line(line)
{
    setObjectName(QStringLiteral("frPellor_SelectNfirm"));
    // Closing must only hide the window. Execute keeps the picker on its stack and waits for its
    // Hide event, so deleting on close would free a stack object.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(TfrmParent::defaultFont());

    qryQuote = new db::DataSet(&c, this);
    qryQuote->setObjectName(QStringLiteral("qryQuote"));
    qryQuote->setSql(kQuoteSql);
    qryPurchase = new db::DataSet(&c, this);
    qryPurchase->setObjectName(QStringLiteral("qryPurchase"));
    qryPurchase->setSql(kPurchaseSql);
    qryNfirm = new db::DataSet(&c, this);
    qryNfirm->setObjectName(QStringLiteral("qryNfirm"));
    qryNfirm->setSql(kNfirmSql);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    auto grid = [this](frame::DbGrid *&g, const char *name, int number, db::DataSet *ds,
                       const QStringList &columns, const QString &tab) {
        g = new frame::DbGrid(PageControl1);
        g->setObjectName(QLatin1String(name));
        // The tag is the grid's number and becomes the modal result of a pick, so it must be one
        // of the three values Execute accepts.
        g->setTag(number);
        g->setDataSet(ds, columns);
        g->setReadOnly(true);
        g->verticalHeader()->setVisible(false);
        g->horizontalHeader()->setStretchLastSection(true);
        // The viewport filter catches double-clicks on empty space, which the doubleClicked signal
        // does not report.
        g->viewport()->installEventFilter(this);
        PageControl1->addTab(g, tab);
        connect(g, &QAbstractItemView::doubleClicked, this, [this, g] { gridDoubleClick(g); });
    };
    grid(dgQuote, "dgQuote", GridInquiry, qryQuote,
         {QStringLiteral("QUOTENO"), QStringLiteral("UNITCOST"), QStringLiteral("QUOTEDATE"), QStringLiteral("CABB")},
         QStringLiteral("询价(最近50条)"));
    grid(dgPurchase, "dgPurchase", GridPurchase, qryPurchase,
         {QStringLiteral("PurchaseNo"), QStringLiteral("UnitCost"), QStringLiteral("PurchaseDate"),
          QStringLiteral("Cabb")},
         QStringLiteral("采购价"));
    grid(dgNfirm, "dgNfirm", GridSupplier, qryNfirm,
         {QStringLiteral("CABB"), QStringLiteral("UNITCOST"), QStringLiteral("MinQty"), QStringLiteral("CDATE"),
          QStringLiteral("REMARK")},
         QStringLiteral("供应商"));

    btnClose = new QToolButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoRaise(true);   // flat
    btnClose->setText(QStringLiteral("关闭"));
    btnClose->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(btnClose, &QToolButton::clicked, this, [this] {
        m_modalResult = 2;
        close();
    });

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(1, 1, 1, 1);
    v->setSpacing(0);
    v->addWidget(PageControl1, 1);
    v->addWidget(btnClose, 0, Qt::AlignRight);
    // Qt style sheets write a namespace separator as "--", so this selector matches this class and
    // draws the one-pixel border the frameless window lacks.
    setStyleSheet(QStringLiteral("pellor--TfrPellor_SelectNfirm { border: 1px solid palette(dark); }"));
    resize(420, 220);
}

TfrPellor_SelectNfirm::~TfrPellor_SelectNfirm()
{
    qryNfirm->close();
}

void TfrPellor_SelectNfirm::bindParams(db::DataSet &ds)
{
    // With no active line, or an empty one, the lists are bound to an empty goods number and sheet
    // key 0.
    const QVariant goodsNo = m_line.isActive() && !m_line.isEmpty()
                                 ? m_line.fieldByName(QStringLiteral("GOODSNO"))->value()
                                 : QVariant(QString());
    const QVariant pellor = m_line.isActive() && !m_line.isEmpty()
                                ? m_line.fieldByName(QStringLiteral("PELLOR"))->value()
                                : QVariant(0);
    // Each query's parameters are named as in its own SQL text. Any dataset other than qryQuote
    // and qryPurchase is bound as qryNfirm.
    if (&ds == qryQuote) {
        ds.setParam(QStringLiteral("GOODSNO"), goodsNo.toString());
        ds.setParam(QStringLiteral("PELLOR"), pellor.toInt());
    } else if (&ds == qryPurchase) {
        ds.setParam(QStringLiteral("GoodsNo"), goodsNo.toString());
    } else {
        ds.setParam(QStringLiteral("GOODSNO"), goodsNo.toString());
    }
}

void TfrPellor_SelectNfirm::labels()
{
    setColumns(*qryQuote, {{"QUOTENO", "询价单", nullptr},
                           {"UNITCOST", "询价", ",##0.000"},
                           {"QUOTEDATE", "询价日期", "yyyy-mm-dd"},
                           {"CABB", "厂家", nullptr}});
    setColumns(*qryPurchase, {{"PurchaseNo", "订单号", nullptr},
                              {"UnitCost", "采购价", ",##0.000"},
                              {"PurchaseDate", "合同日期", "yyyy-mm-dd"},
                              {"Cabb", "工厂", nullptr}});
    setColumns(*qryNfirm, {{"CABB", "厂家", nullptr},
                           {"UNITCOST", "单价", ",##0.000"},
                           {"MinQty", "最低订量", ",##0.00"},
                           {"CDATE", "日期", nullptr},
                           {"REMARK", "备注", nullptr}});
    // The inquiry numbers newest first, as the grid sorts them.
    qryQuote->setSort({{QStringLiteral("QUOTENO"), false}});
    const int ch = fontMetrics().averageCharWidth();
    for (frame::DbGrid *g : {dgQuote, dgPurchase, dgNfirm})
        g->setColumnWidth(0, (g == dgPurchase ? 30 : 17) * ch / 2 + 24);
}

void TfrPellor_SelectNfirm::OpenLists()
{
    for (db::DataSet *ds : {qryQuote, qryPurchase, qryNfirm}) {
        ds->close();
        bindParams(*ds);
        ds->open();
    }
    // Labels and widths are applied only after all three queries are open, on the fields those
    // opens created.
    labels();
}

void TfrPellor_SelectNfirm::showEvent(QShowEvent *event)
{
    // Each showing starts on the inquiry tab and reloads from the line's current values.
    PageControl1->setCurrentIndex(0);
    OpenLists();
    QWidget::showEvent(event);
}

double TfrPellor_SelectNfirm::priceFor(int result) const
{
    db::DataSet *ds = result == GridInquiry    ? qryQuote
                      : result == GridSupplier ? qryNfirm
                      : result == GridPurchase ? qryPurchase
                                               : nullptr;
    // An unknown result, or an inactive or empty list, gives 0.0; otherwise the unit cost of that
    // list's current row.
    if (!ds || !ds->isActive() || ds->isEmpty())
        return 0.0;
    return ds->fieldByName(QStringLiteral("UNITCOST"))->asFloat();
}

void TfrPellor_SelectNfirm::gridDoubleClick(frame::DbGrid *grid)
{
    db::DataSet *ds = grid ? grid->dataSet() : nullptr;
    // On an empty list the result stays as it was (2 when run through Execute), so the
    // double-click only closes, like cancel.
    if (ds && ds->isActive() && !ds->isEmpty())
        m_modalResult = grid->tag();
    close();
}

void TfrPellor_SelectNfirm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_modalResult = 2;
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfrPellor_SelectNfirm::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click below the last row of an empty list reaches no row: it still closes.
    if (event->type() == QEvent::MouseButtonDblClick)
        for (frame::DbGrid *g : {dgQuote, dgPurchase, dgNfirm})
            if (watched == g->viewport() && !g->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).isValid()) {
                // This also fires for empty space below the rows of a non-empty list, where
                // gridDoubleClick picks that grid's current row. Returning true stops the view
                // from handling the click further.
                gridDoubleClick(g);
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

QRect TfrPellor_SelectNfirm::placeDropDown(const QRect &anchor, const QSize &size, const QRect &work)
{
    int w = std::min(size.width(), work.width());
    int h = size.height();
    int left = anchor.left();
    // The width is first clipped to the work area. The left edge is then pulled back so the right
    // edge fits, but never past the work area's left edge.
    if (left + w > work.right() + 1)
        left = work.right() + 1 - w;
    if (left < work.left())
        left = work.left();
    int top = anchor.bottom() + 1;
    const int roomBelow = work.bottom() + 1 - top;
    const int roomAbove = anchor.top() - work.top();
    // Opens above only when it does not fit below and there is more room above; the height is
    // clipped to the room on the chosen side. Example: work area 0,0 1024x768, anchor 100x20 at
    // 900,700, size 420x220: left becomes 604, room below is 48 and above 700, so the popup opens
    // at top 480 with height 220.
    if (h > roomBelow && roomAbove > roomBelow) {
        h = std::min(h, roomAbove);
        top = anchor.top() - h;
    } else {
        h = std::min(h, roomBelow);
    }
    return QRect(left, top, w, h);
}

bool TfrPellor_SelectNfirm::Execute(db::Connection &c, db::DataSet &line, QWidget *anchor, double &price)
{
    TfrPellor_SelectNfirm picker(c, line);
    // Without an anchor the popup drops from a 1x1 rectangle at the origin on the primary screen.
    // With no screen at all, a 1024x768 area is used.
    QRect anchorRect(QPoint(0, 0), QSize(1, 1));
    QScreen *screen = QGuiApplication::primaryScreen();
    if (anchor) {
        anchorRect = QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        if (anchor->screen())
            screen = anchor->screen();
    }
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    picker.setGeometry(placeDropDown(anchorRect, picker.size(), work));

    // Preset to cancel, so any close that is not a pick reports 2.
    picker.m_modalResult = 2;
    QEventLoop loop;
    // The loop ends on Hide, which every close sends because the window is not deleted, or on
    // destruction.
    QObject::connect(&picker, &QObject::destroyed, &loop, &QEventLoop::quit);
    struct HideWatch : QObject {
        QEventLoop *loop;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Hide)
                loop->quit();
            return false;
        }
    } watch;
    watch.loop = &loop;
    picker.installEventFilter(&watch);
    picker.show();
    picker.activateWindow();
    // If showing already closed the popup, its Hide has passed, so the loop is skipped instead of
    // waiting for another.
    if (picker.isVisible())
        loop.exec();
    picker.removeEventFilter(&watch);

    const int result = picker.modalResult();
    // Any other result, including 2, returns false and leaves price untouched.
    if (result != GridInquiry && result != GridSupplier && result != GridPurchase)
        return false;
    price = picker.priceFor(result);
    return true;
}

} // namespace pellor
