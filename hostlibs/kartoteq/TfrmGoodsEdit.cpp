/*
 * Edits one Goods row in a dialog, and deletes goods rows together with their gallery pictures.
 * The constructor builds the widgets, fills the four lookup combos from their tables and, for a
 * key above zero, loads the row; the lookups must come first because loading selects combo items
 * by key. values() and setValues() map widgets to Goods column names, and save() turns the same
 * columns() list into the named parameters of an insert or update. The picture lives in m_picture
 * until save() writes it. The OK button runs validate(), then save(), and shows a DbError without
 * closing.
 */
#include "hostlibs/kartoteq/TfrmGoodsEdit.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DialogService.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pellor::kartoteq {

bool deleteGoods(db::Connection &c, int goods)
{
    // Joins a transaction the caller already has open and otherwise opens and ends its own, so it
    // can run alone or inside a larger unit of work.
    const bool own = !c.inTransaction();
    if (own)
        c.beginTrans();
    try {
        const QVariantMap key{{QStringLiteral("Goods"), goods}};
        // The gallery rows go before the goods row; the result counts only the Goods delete, so a
        // key without a goods row returns false even if GoodsImage rows with it were removed.
        c.execute(QStringLiteral("delete from GoodsImage where GOODS = :Goods"), key);
        const int n = c.execute(QStringLiteral("delete from Goods where Goods = :Goods"), key);
        if (own)
            c.commitTrans();
        return n > 0;
    } catch (...) {
        if (own)
            c.rollbackTrans();
        throw;
    }
}

namespace {

// Spin boxes for amounts and sizes: no negatives, at most 1e9, with the given number of decimals.
QDoubleSpinBox *number(QWidget *parent, int decimals = 2)
{
    auto *e = new QDoubleSpinBox(parent);
    e->setRange(0, 1e9);
    e->setDecimals(decimals);
    return e;
}

QSpinBox *count(QWidget *parent)
{
    auto *e = new QSpinBox(parent);
    e->setRange(0, 1000000000);
    return e;
}

// The SQL must select the key first and the caption second. The first item carries no data, so
// choosing it means no key, which keyOrNull writes as NULL.
void fillCombo(db::Connection &c, QComboBox *box, const QString &sql)
{
    box->clear();
    box->addItem(QString(), QVariant()); // none
    db::DataSet q(&c);
    q.setSql(sql);
    q.open();
    for (int r = 0; r < q.recordCount(); ++r)
        box->addItem(q.valueAt(r, 1).toString().trimmed(), q.valueAt(r, 0).toInt());
}

void selectKey(QComboBox *box, const QVariant &key)
{
    // A null key picks the empty first item; findData gives -1 for a key not among the items, and
    // qMax maps that to the empty item too.
    const int i = key.isNull() ? 0 : box->findData(key.toInt());
    box->setCurrentIndex(qMax(0, i));
}

// The goods columns the form edits, in the order they are written.
const QStringList &columns()
{
    // load() copies, values() must supply and save() binds exactly these names, so a column added
    // here also needs a key in values(); PackVolume is derived there, not edited.
    static const QStringList c = {
        QStringLiteral("GoodsNo"),   QStringLiteral("NGoodsNo"),   QStringLiteral("FGoodsNo"),
        QStringLiteral("GoodsCName"), QStringLiteral("GoodsEName"), QStringLiteral("Nfirm"),
        QStringLiteral("Unit"),      QStringLiteral("Color"),      QStringLiteral("Material"),
        QStringLiteral("UnitCost"),  QStringLiteral("MinQty"),     QStringLiteral("Measure"),
        QStringLiteral("InnerQty"),  QStringLiteral("OutterQty"),  QStringLiteral("PackL"),
        QStringLiteral("PackW"),     QStringLiteral("PackH"),      QStringLiteral("PackNet"),
        QStringLiteral("PackGross"), QStringLiteral("PackVolume"), QStringLiteral("Remark"),
        QStringLiteral("Picture")};
    return c;
}

QVariant keyOrNull(QComboBox *box)
{
    const QVariant v = box->currentData();
    // The empty item's data is an invalid QVariant; it becomes a null of type Int so the column is
    // written as NULL.
    return v.isValid() ? v : QVariant(QMetaType(QMetaType::Int));
}

} // namespace

TfrmGoodsEdit::TfrmGoodsEdit(db::Connection &c, int goods, QWidget *parent)
    : QDialog(parent)
    , m_connection(c)
    , m_goods(goods)
{
    // A key above zero edits that row; zero or below starts a new goods.
    setWindowTitle(goods > 0 ? QStringLiteral("修改产品资料") : QStringLiteral("新增产品资料"));
    edGoodsNo = new QLineEdit(this);
    edNGoodsNo = new QLineEdit(this);
    edFGoodsNo = new QLineEdit(this);
    edGoodsCName = new QLineEdit(this);
    edGoodsEName = new QLineEdit(this);
    cbNfirm = new QComboBox(this);
    cbUnit = new QComboBox(this);
    cbColor = new QComboBox(this);
    cbMaterial = new QComboBox(this);
    // Unit cost keeps four decimals and the carton weights three; the other amounts use the
    // default two.
    edUnitCost = number(this, 4);
    edMinQty = number(this);
    edMeasure = new QLineEdit(this);
    edInnerQty = count(this);
    edOutterQty = count(this);
    edPackL = number(this);
    edPackW = number(this);
    edPackH = number(this);
    edPackNet = number(this, 3);
    edPackGross = number(this, 3);
    edRemark = new QLineEdit(this);

    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("货号*："), edGoodsNo);
    left->addRow(QStringLiteral("厂家货号："), edNGoodsNo);
    left->addRow(QStringLiteral("客户货号："), edFGoodsNo);
    left->addRow(QStringLiteral("中文品名："), edGoodsCName);
    left->addRow(QStringLiteral("英文品名："), edGoodsEName);
    left->addRow(QStringLiteral("生产厂家："), cbNfirm);
    left->addRow(QStringLiteral("单位："), cbUnit);
    left->addRow(QStringLiteral("颜色："), cbColor);
    left->addRow(QStringLiteral("材质："), cbMaterial);
    left->addRow(QStringLiteral("规格："), edMeasure);
    auto *right = new QFormLayout;
    right->addRow(QStringLiteral("采购价："), edUnitCost);
    right->addRow(QStringLiteral("最低订量："), edMinQty);
    right->addRow(QStringLiteral("内盒件数："), edInnerQty);
    right->addRow(QStringLiteral("装箱率："), edOutterQty);
    right->addRow(QStringLiteral("箱长(cm)："), edPackL);
    right->addRow(QStringLiteral("箱宽(cm)："), edPackW);
    right->addRow(QStringLiteral("箱高(cm)："), edPackH);
    right->addRow(QStringLiteral("箱净重："), edPackNet);
    right->addRow(QStringLiteral("箱毛重："), edPackGross);
    right->addRow(QStringLiteral("备注："), edRemark);

    imgPicture = new QLabel(QStringLiteral("(无照片)"), this);
    imgPicture->setFixedSize(200, 160);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setFrameShape(QFrame::Box);
    btnLoadPicture = new QPushButton(QStringLiteral("载入图片(&P)..."), this);
    btnClearPicture = new QPushButton(QStringLiteral("清除图片"), this);
    auto *picture = new QVBoxLayout;
    picture->addWidget(imgPicture);
    picture->addWidget(btnLoadPicture);
    picture->addWidget(btnClearPicture);
    picture->addStretch();

    for (QWidget *w : std::initializer_list<QWidget *>{edGoodsNo, edNGoodsNo, edFGoodsNo, edGoodsCName, edGoodsEName,
                                                       cbNfirm, cbUnit, cbColor, cbMaterial, edMeasure})
        w->setMinimumWidth(220);
    auto *grid = new QGridLayout;
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addLayout(picture, 0, 2);
    auto *buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("保存(&S)"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmGoodsEdit::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnLoadPicture, &QPushButton::clicked, this, &TfrmGoodsEdit::btnLoadPictureClick);
    connect(btnClearPicture, &QPushButton::clicked, this, &TfrmGoodsEdit::clearPicture);

    // The combos are filled before load() because selectKey can only select keys already among
    // their items.
    fillLookups();
    if (m_goods > 0)
        load();
}

void TfrmGoodsEdit::fillLookups()
{
    fillCombo(m_connection, cbNfirm, QStringLiteral("select Nfirm, Cabb from Nfirm order by Cabb"));
    fillCombo(m_connection, cbUnit, QStringLiteral("select Unit, CName from Unit where Usys = 0 order by CName"));
    fillCombo(m_connection, cbColor, QStringLiteral("select Color, Name from Color order by Name"));
    fillCombo(m_connection, cbMaterial, QStringLiteral("select Material, CName from Material order by CName"));
}

void TfrmGoodsEdit::load()
{
    db::DataSet q(&m_connection);
    q.setSql(QStringLiteral("select * from Goods where Goods = :Goods"));
    q.setParam(QStringLiteral("Goods"), m_goods);
    q.open();
    // A missing row throws out of the constructor, so the dialog is never built on a key that has
    // no row.
    if (q.isEmpty())
        throw db::DbError(QStringLiteral("产品资料不存在（%1）").arg(m_goods));
    QVariantMap v;
    // Only the edited columns are taken; a column the result lacks gives no field and is skipped,
    // so setValues leaves that widget as it is.
    for (const QString &c : columns())
        if (db::Field *f = q.findField(c))
            v.insert(c, f->value());
    setValues(v);
}

QVariantMap TfrmGoodsEdit::values() const
{
    QVariantMap v;
    v.insert(QStringLiteral("GoodsNo"), edGoodsNo->text().trimmed());
    v.insert(QStringLiteral("NGoodsNo"), edNGoodsNo->text().trimmed());
    v.insert(QStringLiteral("FGoodsNo"), edFGoodsNo->text().trimmed());
    v.insert(QStringLiteral("GoodsCName"), edGoodsCName->text().trimmed());
    v.insert(QStringLiteral("GoodsEName"), edGoodsEName->text().trimmed());
    v.insert(QStringLiteral("Nfirm"), keyOrNull(cbNfirm));
    v.insert(QStringLiteral("Unit"), keyOrNull(cbUnit));
    v.insert(QStringLiteral("Color"), keyOrNull(cbColor));
    v.insert(QStringLiteral("Material"), keyOrNull(cbMaterial));
    v.insert(QStringLiteral("UnitCost"), edUnitCost->value());
    v.insert(QStringLiteral("MinQty"), edMinQty->value());
    v.insert(QStringLiteral("Measure"), edMeasure->text().trimmed());
    v.insert(QStringLiteral("InnerQty"), edInnerQty->value());
    v.insert(QStringLiteral("OutterQty"), edOutterQty->value());
    v.insert(QStringLiteral("PackL"), edPackL->value());
    v.insert(QStringLiteral("PackW"), edPackW->value());
    v.insert(QStringLiteral("PackH"), edPackH->value());
    v.insert(QStringLiteral("PackNet"), edPackNet->value());
    v.insert(QStringLiteral("PackGross"), edPackGross->value());
    // Carton volume in cubic metres from the centimetre sizes: 50 x 40 x 30 cm gives 60000 x
    // 0.000001 = 0.06.
    v.insert(QStringLiteral("PackVolume"), edPackL->value() * edPackW->value() * edPackH->value() * 0.000001);
    v.insert(QStringLiteral("Remark"), edRemark->text().trimmed());
    // No picture is written as a null byte array, so the column becomes NULL rather than empty
    // bytes.
    v.insert(QStringLiteral("Picture"), m_picture.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                                            : QVariant(m_picture));
    return v;
}

void TfrmGoodsEdit::setValues(const QVariantMap &v)
{
    // Each helper sets its widget only when the map has the key, which is what lets callers pass a
    // partial map.
    const auto text = [&](QLineEdit *e, const char *name) {
        const QString key = QLatin1String(name);
        if (v.contains(key))
            e->setText(v.value(key).toString().trimmed());
    };
    const auto num = [&](QDoubleSpinBox *e, const char *name) {
        const QString key = QLatin1String(name);
        if (v.contains(key))
            e->setValue(v.value(key).toDouble());
    };
    const auto cnt = [&](QSpinBox *e, const char *name) {
        const QString key = QLatin1String(name);
        if (v.contains(key))
            e->setValue(v.value(key).toInt());
    };
    const auto key = [&](QComboBox *e, const char *name) {
        const QString k = QLatin1String(name);
        if (v.contains(k))
            selectKey(e, v.value(k));
    };
    text(edGoodsNo, "GoodsNo");
    text(edNGoodsNo, "NGoodsNo");
    text(edFGoodsNo, "FGoodsNo");
    text(edGoodsCName, "GoodsCName");
    text(edGoodsEName, "GoodsEName");
    key(cbNfirm, "Nfirm");
    key(cbUnit, "Unit");
    key(cbColor, "Color");
    key(cbMaterial, "Material");
    num(edUnitCost, "UnitCost");
    num(edMinQty, "MinQty");
    text(edMeasure, "Measure");
    cnt(edInnerQty, "InnerQty");
    cnt(edOutterQty, "OutterQty");
    num(edPackL, "PackL");
    num(edPackW, "PackW");
    num(edPackH, "PackH");
    num(edPackNet, "PackNet");
    num(edPackGross, "PackGross");
    text(edRemark, "Remark");
    if (v.contains(QStringLiteral("Picture"))) {
        // These bytes are kept as given, without the JPEG conversion of setPictureFromData.
        m_picture = v.value(QStringLiteral("Picture")).toByteArray();
        showPicture();
    }
}

bool TfrmGoodsEdit::setPictureFromData(const QByteArray &data)
{
    QImage image;
    // On either failure m_picture keeps its previous bytes.
    if (!image.loadFromData(data))
        return false;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Converting to RGB32 drops any alpha channel before the image is written as JPEG at quality
    // 90, whatever format it was read from.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", 90))
        return false;
    m_picture = jpeg;
    showPicture();
    return true;
}

void TfrmGoodsEdit::clearPicture()
{
    m_picture.clear();
    showPicture();
}

void TfrmGoodsEdit::showPicture()
{
    QPixmap p;
    // Bytes that do not decode show the placeholder text just as an empty picture does; a picture
    // is scaled to the label's fixed 200 x 160 with its aspect ratio kept.
    if (!m_picture.isEmpty() && p.loadFromData(m_picture)) {
        imgPicture->setPixmap(p.scaled(imgPicture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        // The pixmap is cleared before the text is set, so the label shows the placeholder rather
        // than the last picture.
        imgPicture->setPixmap(QPixmap());
        imgPicture->setText(QStringLiteral("(无照片)"));
    }
}

QString TfrmGoodsEdit::validate() const
{
    const QString no = edGoodsNo->text().trimmed();
    if (no.isEmpty())
        return QStringLiteral("货号不能为空!");
    // The same goods number in another row blocks the save, compared case-insensitively, so ab-1
    // and AB-1 clash; for a new goods m_goods is 0, so every row with a key other than 0 is
    // checked.
    const QVariant other = m_connection.scalar(
        QStringLiteral("select Goods from Goods where UPPER(GoodsNo) = UPPER(:GoodsNo) and Goods <> :Goods LIMIT 1"),
        {{QStringLiteral("GoodsNo"), no}, {QStringLiteral("Goods"), m_goods}});
    // No matching row gives an invalid or null value, and either means the number is free.
    if (other.isValid() && !other.isNull())
        return QStringLiteral("货号重复，请重新输入!");
    return QString();
}

// save() does not call validate(); btnOkClick runs it first.
int TfrmGoodsEdit::save()
{
    const QVariantMap v = values();
    if (m_goods > 0) {
        QStringList sets;
        // Each column becomes Col = :Col, and the values map supplies the parameter of the same
        // name.
        for (const QString &c : columns())
            sets << QStringLiteral("%1 = :%1").arg(c);
        QVariantMap params = v;
        params.insert(QStringLiteral("Goods"), m_goods);
        m_connection.execute(QStringLiteral("update Goods set %1 where Goods = :Goods").arg(sets.join(QStringLiteral(", "))),
                             params);
    } else {
        QStringList names;
        for (const QString &c : columns())
            names << QLatin1Char(':') + c;
        m_connection.execute(QStringLiteral("insert into Goods (%1) values (%2)")
                                 .arg(columns().join(QStringLiteral(", ")), names.join(QStringLiteral(", "))),
                             v);
        // The new key is kept, so a second save() on the same dialog updates this row instead of
        // inserting another.
        m_goods = int(m_connection.lastInsertId(QStringLiteral("Goods"), QStringLiteral("Goods")));
    }
    return m_goods;
}

void TfrmGoodsEdit::btnLoadPictureClick()
{
    const QString file = ui::dialogs().openFileName(this, QStringLiteral("选择产品图片"), QString(),
                                                    QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp)"));
    // An empty name means the file dialog was cancelled.
    if (file.isEmpty())
        return;
    QFile f(file);
    // A file that cannot be opened and data that is not an image both get this message and leave
    // the current picture in place.
    if (!f.open(QIODevice::ReadOnly) || !setPictureFromData(f.readAll()))
        ui::messageBox(this, QStringLiteral("无法读取图片文件 %1").arg(file), QStringLiteral("错误"),
                       ui::Style::Ok | ui::Style::IconError);
}

void TfrmGoodsEdit::btnOkClick()
{
    try {
        const QString problem = validate();
        // On a validation problem the dialog stays open with focus on the goods number, the field
        // both checks concern.
        if (!problem.isEmpty()) {
            ui::messageBox(this, problem, QStringLiteral("提示"), ui::Style::Ok | ui::Style::IconInformation);
            edGoodsNo->setFocus();
            return;
        }
        save();
        accept();
    } catch (const db::DbError &e) {
        ui::messageBox(this, e.message(), QStringLiteral("错误"), ui::Style::Ok | ui::Style::IconError);
    }
}

} // namespace pellor::kartoteq
