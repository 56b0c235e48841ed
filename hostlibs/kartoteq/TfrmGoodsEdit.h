#pragma once
// The goods form of the master-data library: one Goods row with its picture.
#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QVariantMap>

class QLineEdit;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QLabel;
class QPushButton;

namespace pellor::db { class Connection; }

namespace pellor::kartoteq {

// Deletes a goods and its gallery pictures in one transaction; false when no
// such goods.
bool deleteGoods(db::Connection &c, int goods);

class TfrmGoodsEdit : public QDialog {
    Q_OBJECT
public:
    // goods 0: a new goods.
    TfrmGoodsEdit(db::Connection &c, int goods, QWidget *parent = nullptr);

    int goods() const { return m_goods; }
    // The form's values by Goods column name (keys for Nfirm, Unit, Color, Material).
    QVariantMap values() const;
    // Sets the named columns; others stay.
    void setValues(const QVariantMap &values);
    QByteArray picture() const { return m_picture; }
    // Any picture file Qt reads; stored as JPEG. False when it is not a picture.
    bool setPictureFromData(const QByteArray &data);
    void clearPicture();

    // The first problem that stops a save, or "".
    QString validate() const;
    // Inserts or updates the row; returns its key. Throws DbError.
    int save();

    QLineEdit *edGoodsNo = nullptr;
    QLineEdit *edNGoodsNo = nullptr;
    QLineEdit *edFGoodsNo = nullptr;
    QLineEdit *edGoodsCName = nullptr;
    QLineEdit *edGoodsEName = nullptr;
    QComboBox *cbNfirm = nullptr;
    QComboBox *cbUnit = nullptr;
    QComboBox *cbColor = nullptr;
    QComboBox *cbMaterial = nullptr;
    QDoubleSpinBox *edUnitCost = nullptr;
    QDoubleSpinBox *edMinQty = nullptr;
    QLineEdit *edMeasure = nullptr;
    QSpinBox *edInnerQty = nullptr;
    QSpinBox *edOutterQty = nullptr;
    QDoubleSpinBox *edPackL = nullptr;
    QDoubleSpinBox *edPackW = nullptr;
    QDoubleSpinBox *edPackH = nullptr;
    QDoubleSpinBox *edPackNet = nullptr;
    QDoubleSpinBox *edPackGross = nullptr;
    QLineEdit *edRemark = nullptr;
    QLabel *imgPicture = nullptr;
    QPushButton *btnLoadPicture = nullptr;
    QPushButton *btnClearPicture = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void fillLookups();
    void load();
    void btnLoadPictureClick();
    void btnOkClick();
    void showPicture();

    db::Connection &m_connection;
    int m_goods;
    QByteArray m_picture;
};

} // namespace pellor::kartoteq
