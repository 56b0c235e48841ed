/*
 * Two dialogs for the pictures of one inquiry sheet's lines, both working through the connection
 * given to TfrPellor_GoodsPicture. That window opens qPictures on the sheet's PellorGoods rows and
 * shows IndexNo and GoodsNo in the grid beside the current line's picture. The tool button
 * floating over the current GoodsNo cell reopens ADOQuery2 on that line's Goods and passes it to
 * TfrPellor_PicturesList. Once that dialog is accepted, the gallery's current picture is written
 * into the line and posted. The two bottom buttons run a statement on the connection directly,
 * then reread() reopens the lines and returns to the same PLGoods.
 */
#include "intake/TfrPellor_GoodsPicture.h"

#include "frame/DbControls.h"
#include "frame/DbImage.h"
#include "frame/SharedRoutines.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/ui/DialogService.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellor {

// Both statements take the sheet's key as their only parameter, which execute binds by name:
// pellor here and Pellor in the clearing one.
QString loadMasterPicturesStatement()
{
    // Every stored line whose goods number is in the master takes that picture
    // (an empty one too); other lines keep theirs.
    return QStringLiteral("UPDATE PellorGoods SET Picture = b.Picture FROM Goods b "
                          "WHERE PellorGoods.GoodsNo = b.GoodsNo AND PellorGoods.Pellor = :pellor");
}

QString clearPicturesStatement()
{
    // Nulls the picture of every line of the sheet, whether or not its goods has a master picture.
    return QStringLiteral("update pellorgoods  set picture = null where Pellor = :Pellor");
}

// ---------------------------------------------------------------- gallery

namespace {

// One gallery row: its picture above its summary; a click chooses it.
class GalleryPanel : public QFrame {
public:
    // The panel has a fixed size of PanelWidth by PanelHeight, so buildPanels can place panels on
    // a plain two-column grid.
    GalleryPanel(const QByteArray &picture, const QString &summary, std::function<void()> onClick, QWidget *parent)
        : QFrame(parent), m_onClick(std::move(onClick))
    {
        setFixedSize(TfrPellor_PicturesList::PanelWidth, TfrPellor_PicturesList::PanelHeight);
        setFrameShape(QFrame::Box);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(7, 7, 7, 7);
        auto *img = new frame::DbImage(this);
        img->setFixedSize(193, 137);
        // The image only displays here; the choice is made through the callback, never by editing
        // the picture.
        img->setChangesAllowed(false);
        img->setPictureBytes(picture);
        // A click on the image reaches the callback through the image's clicked signal. A click
        // elsewhere on the frame reaches it through mouseReleaseEvent below.
        connect(img, &frame::DbImage::clicked, this, [this] { m_onClick(); });
        v->addWidget(img, 0, Qt::AlignHCenter);
        auto *text = new QLabel(summary, this);
        text->setAlignment(Qt::AlignCenter);
        v->addWidget(text);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QFrame::mouseReleaseEvent(e);
        m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

TfrPellor_PicturesList::TfrPellor_PicturesList(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frPellor_PicturesList"));
    setWindowTitle(QStringLiteral("选择产品的子图片"));
    auto *v = new QVBoxLayout(this);
    sbxPictures = new QScrollArea(this);
    sbxPictures->setObjectName(QStringLiteral("sbxPictures"));
    sbxPictures->setWidgetResizable(true);
    // Two columns by two rows visible.
    sbxPictures->setMinimumSize(2 * PanelWidth + 40, 2 * PanelHeight + 20);
    v->addWidget(sbxPictures, 1);
    auto *h = new QHBoxLayout;
    h->addStretch();
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    h->addWidget(btnOk);
    h->addWidget(btnCancel);
    v->addLayout(h);
    // OK goes through btnOkClick, which can refuse. Cancel rejects at once and leaves the
    // gallery's current row where the clicks put it.
    connect(btnOk, &QPushButton::clicked, this, &TfrPellor_PicturesList::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrPellor_PicturesList::setDataSet(db::DataSet *gallery)
{
    m_gallery = gallery;
    // The panels are built from the gallery's rows at this moment, so the query has to be open
    // before this call.
    buildPanels();
}

void TfrPellor_PicturesList::buildPanels()
{
    // QScrollArea::setWidget below destroys the previous inner widget and its panels, so clearing
    // the pointers here keeps m_panels from holding freed widgets.
    m_panels.clear();
    auto *inner = new QWidget;
    auto *grid = new QGridLayout(inner);
    grid->setSpacing(4);
    if (m_gallery && m_gallery->isActive()) {
        const db::Field *pic = m_gallery->findField(QStringLiteral("PICTURE"));
        const db::Field *sum = m_gallery->findField(QStringLiteral("SUMMARY"));
        for (int r = 0; r < m_gallery->recordCount(); ++r) {
            // A missing PICTURE or SUMMARY field gives every panel an empty picture or text
            // instead of failing.
            const QByteArray bytes = pic ? m_gallery->valueAt(r, pic->index()).toByteArray() : QByteArray();
            const QString text = sum ? m_gallery->valueAt(r, sum->index()).toString() : QString();
            // Each panel's callback keeps its own row number, so a click makes exactly that
            // gallery row current.
            auto *panel = new GalleryPanel(bytes, text, [this, r] { choose(r); }, inner);
            // Row r goes to grid row r / 2, column r % 2. For example, the sixth record (r = 5)
            // lands in grid row 2, column 1.
            grid->addWidget(panel, r / 2, r % 2);
            m_panels << panel;
        }
    }
    // The stretch row after the last one and the stretch column 2 keep the panels packed at the
    // top left when the area is larger than they need.
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(2, 1);
    sbxPictures->setWidget(inner);
    markCurrent();
}

void TfrPellor_PicturesList::choose(int row)
{
    // Rows outside the gallery, or a gallery that is not set, leave the current row and the
    // highlight unchanged.
    if (!m_gallery || row < 0 || row >= m_gallery->recordCount())
        return;
    // setRecNo and recNo are used with the same zero-based row numbers as valueAt, which is what
    // lets markCurrent compare them with panel indexes.
    m_gallery->setRecNo(row);
    markCurrent();
}

void TfrPellor_PicturesList::markCurrent()
{
    // With no gallery, current is -1, so no panel is highlighted.
    const int current = m_gallery ? m_gallery->recNo() : -1;
    for (int i = 0; i < m_panels.size(); ++i)
        m_panels[i]->setStyleSheet(i == current ? QStringLiteral("QFrame { background: #cce0ff; }") : QString());
}

void TfrPellor_PicturesList::btnOkClick()
{
    // With an empty or closed gallery the click does nothing and the dialog stays open, so the
    // caller never gets Accepted without a row to copy.
    if (m_gallery && m_gallery->isActive() && m_gallery->recordCount() > 0)
        done(QDialog::Accepted);
}

// ---------------------------------------------------------------- goods pictures

TfrPellor_GoodsPicture::TfrPellor_GoodsPicture(QWidget *owner, db::Connection *connection)
    : QDialog(owner), m_connection(connection)
{
    setObjectName(QStringLiteral("frPellor_GoodsPicture"));
    setWindowTitle(QStringLiteral("编辑询价单的产品图片"));

    qPictures = new db::DataSet(connection, this);
    qPictures->setObjectName(QStringLiteral("qPictures"));
    qPictures->setSql(QStringLiteral("select PLGoods, Pellor, Goods, IndexNo, GoodsNo, Picture\n"
                                     "from Pellorgoods\nwhere pellor = :pellor\nOrder by IndexNo"));
    // Posts go to PellorGoods keyed on PLGoods, the same key reread() uses to find the line again.
    qPictures->setUpdateTable(QStringLiteral("PellorGoods"), {QStringLiteral("PLGoods")});
    qPictures->setLockType(db::LockType::Optimistic);
    // The handler runs on every open, including the reopen in reread(), so the labels and
    // read-only flags are set again each time.
    qPictures->afterOpen.connect(this, [](db::DataSet &ds) {
        if (db::Field *f = ds.findField(QStringLiteral("GoodsNo"))) {
            f->setDisplayLabel(QStringLiteral("货号"));
            f->setReadOnly(true);
        }
        if (db::Field *f = ds.findField(QStringLiteral("IndexNo"))) {
            f->setDisplayLabel(QStringLiteral("序号"));
            f->setReadOnly(true);
        }
        if (db::Field *f = ds.findField(QStringLiteral("Picture")))
            f->setDisplayLabel(QStringLiteral("图片"));
    });

    ADOQuery2 = new db::DataSet(connection, this);
    ADOQuery2->setObjectName(QStringLiteral("ADOQuery2"));
    ADOQuery2->setSql(QStringLiteral("SELECT GOODS, SUMMARY, PICTURE FROM GOODSIMAGE WHERE GOODS = :GOODS"));

    auto *outer = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("询价产品清单："), this));
    dgGoods = new frame::DbGrid(this);
    dgGoods->setObjectName(QStringLiteral("dgGoods"));
    // Only IndexNo and GoodsNo become columns 0 and 1. placeGoodsNoButton relies on GoodsNo being
    // column 1.
    dgGoods->setDataSet(qPictures, {QStringLiteral("IndexNo"), QStringLiteral("GoodsNo")});
    dgGoods->setReadOnly(true);
    dgGoods->setColumnWidth(0, 30);
    dgGoods->setColumnWidth(1, 108);
    dgGoods->setMinimumWidth(180);
    dgGoods->verticalHeader()->hide();
    dgGoods->setSelectionBehavior(QAbstractItemView::SelectRows);
    left->addWidget(dgGoods, 1);
    h->addLayout(left);

    // The goods number's edit button, kept at the right of the current cell.
    btnGoodsNo = new QToolButton(dgGoods->viewport());
    btnGoodsNo->setObjectName(QStringLiteral("btnGoodsNo"));
    btnGoodsNo->setText(QStringLiteral("..."));
    btnGoodsNo->setToolTip(QStringLiteral("选择产品的子图片"));
    btnGoodsNo->hide();
    connect(btnGoodsNo, &QToolButton::clicked, this,
            [this] { frame::RunReporting(this, [this] { dgGoodsNoButtonClick(); }); });
    // The floating button is placed again whenever its cell can move: a new current row, a reopen,
    // a scroll, or a viewport resize seen by eventFilter.
    connect(qPictures, &db::DataSet::currentChanged, this, [this] { placeGoodsNoButton(); });
    connect(qPictures, &db::DataSet::layoutReset, this, [this] { placeGoodsNoButton(); });
    dgGoods->viewport()->installEventFilter(this);
    connect(dgGoods->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeGoodsNoButton(); });

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("该产品的图片："), this));
    edPhoto = new frame::DbImage(this);
    edPhoto->setObjectName(QStringLiteral("edPhoto"));
    edPhoto->setFixedSize(297, 297);
    // The picture follows qPictures' current row through the binding; it is not read again by
    // hand.
    edPhoto->bind(qPictures, QStringLiteral("picture"));
    // Pictures change through the picture editor only, which posts what it did.
    edPhoto->setChangesAllowed(false);
    edPhoto->setToolTip(QStringLiteral("单击图片进行编辑"));
    connect(edPhoto, &frame::DbImage::clicked, this,
            [this] { frame::RunReporting(this, [this] { edPhotoClick(); }); });
    right->addWidget(edPhoto);
    right->addStretch();
    h->addLayout(right);
    outer->addLayout(h, 1);

    auto *buttons = new QHBoxLayout;
    btnImport = new QPushButton(QStringLiteral("导入(&B)"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnClear = new QPushButton(QStringLiteral("清空(&T)"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClose = new QPushButton(QStringLiteral("返回"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnImport, btnClear, btnClose})
        b->setAutoDefault(false);
    buttons->addWidget(btnImport);
    buttons->addWidget(btnClear);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    outer->addLayout(buttons);
    connect(btnImport, &QPushButton::clicked, this, [this] { frame::RunReporting(this, [this] { btnImportClick(); }); });
    connect(btnClear, &QPushButton::clicked, this, [this] { frame::RunReporting(this, [this] { btnClearClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // By default the gallery is shown modally and its exec result decides whether the picture is
    // copied.
    showGallery = [](TfrPellor_PicturesList &w) { return w.exec(); };
    resize(560, 400);
}

int TfrPellor_GoodsPicture::showForQuotation(int pellorId)
{
    setQuotation(pellorId);
    return exec();
}

void TfrPellor_GoodsPicture::setQuotation(int pellorId)
{
    m_pellor = pellorId;
    // The parameter is set while the query is closed and takes effect on the open that follows.
    qPictures->close();
    qPictures->setParam(QStringLiteral("pellor"), pellorId);
    qPictures->open();
}

void TfrPellor_GoodsPicture::reread()
{
    // The current line's key is remembered only when there is a line. Otherwise the reopened query
    // stays wherever open leaves it.
    const QVariant key = qPictures->isActive() && !qPictures->isEmpty()
                             ? qPictures->value(QStringLiteral("PLGoods")) : QVariant();
    qPictures->close();
    qPictures->open();
    if (key.isValid())
        qPictures->locate({QStringLiteral("PLGoods")}, {key});
}

void TfrPellor_GoodsPicture::edPhotoClick()
{
    if (!qPictures->isActive() || qPictures->isEmpty())
        return;
    // The editor receives the dataset, the field name and the bytes shown now. If it leaves the
    // dataset editing, the post below stores the change at once.
    frame::ShowPictureEditor(this, *qPictures, QStringLiteral("picture"), edPhoto->pictureBytes());
    if (qPictures->isEditing())
        qPictures->post();
}

void TfrPellor_GoodsPicture::dgGoodsNoButtonClick()
{
    if (!qPictures->isActive() || qPictures->isEmpty())
        return;
    ADOQuery2->close();
    // The gallery is selected by the line's Goods value, not by its GoodsNo.
    ADOQuery2->setParam(QStringLiteral("GOODS"), qPictures->value(QStringLiteral("goods")));
    ADOQuery2->open();
    TfrPellor_PicturesList list(this);
    list.setDataSet(ADOQuery2);
    // Anything other than Accepted leaves the line untouched.
    if (showGallery(list) != QDialog::Accepted)
        return;
    qPictures->edit();
    // ADOQuery2's current row is the one the last panel click chose through choose(), or the first
    // row if none was clicked.
    qPictures->setValue(QStringLiteral("picture"), ADOQuery2->value(QStringLiteral("Picture")));
    qPictures->post();
}

void TfrPellor_GoodsPicture::btnImportClick()
{
    // Only the import asks first; clearing runs without a question.
    if (ui::messageBox(this, QStringLiteral("调入默认资料后将覆盖当前的资料。继续吗？"), QStringLiteral("询问"),
                       ui::Style::YesNo | ui::Style::IconInformation)
        != ui::IdYes)
        return;
    // The statement changes the database directly, so the open query holds the old pictures until
    // reread() reopens it.
    m_connection->execute(loadMasterPicturesStatement(), {{QStringLiteral("pellor"), m_pellor}});
    reread();
}

void TfrPellor_GoodsPicture::btnClearClick()
{
    m_connection->execute(clearPicturesStatement(), {{QStringLiteral("Pellor"), m_pellor}});
    reread();
}

void TfrPellor_GoodsPicture::placeGoodsNoButton()
{
    // A closed query gives -1, and the button is hidden like it is for an empty one.
    const int row = qPictures->isActive() ? qPictures->recNo() : -1;
    if (row < 0) {
        btnGoodsNo->hide();
        return;
    }
    const QRect cell = dgGoods->visualRect(dgGoods->model()->index(row, 1));
    // A row without a valid cell rectangle hides the button instead of leaving it at an old
    // position.
    if (!cell.isValid()) {
        btnGoodsNo->hide();
        return;
    }
    const int side = cell.height();
    // The button is a square as high as the cell, flush with its right edge. For a cell starting
    // at x 30, 108 wide and 22 high, right() is 137, so the button spans x 116 to 137.
    btnGoodsNo->setGeometry(cell.right() - side + 1, cell.top(), side, side);
    btnGoodsNo->show();
    // Raising it keeps the button above the view's own children on the viewport.
    btnGoodsNo->raise();
}

bool TfrPellor_GoodsPicture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dgGoods->viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, [this] { placeGoodsNoButton(); }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

} // namespace pellor
