#pragma once
// The list filter dialogs of the master-data library: a few fields, turned
// into a condition by WhereBuilder when the user confirms.
#include "hostlibs/kartoteq/WhereBuilder.h"

#include <QDialog>
#include <QJsonObject>

class QLineEdit;
class QCheckBox;
class QDateEdit;
class QComboBox;
class QPushButton;

namespace pellor::kartoteq {

class TfrmFilter : public QDialog {
    Q_OBJECT
public:
    enum Kind { PellorList, EquoteList, GoodsList };
    explicit TfrmFilter(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The condition of the fields as they stand ("" when all are empty).
    QString condition() const;
    // Sets the fields from names used by scripts and tests: "number", "party"
    // (supplier or customer), "projector", "from", "to" (yyyy-MM-dd), "replied"
    // (-1/0/1), "goodsNo", "name", "customerNo", "supplier".
    void setFields(const QJsonObject &fields);
    void clearFields();

    QLineEdit *edNumber = nullptr;     // 询价单号 / 报价单号
    QLineEdit *edParty = nullptr;      // 生产厂家 / 客户
    QLineEdit *edProjector = nullptr;  // 业务员
    QCheckBox *cbFrom = nullptr;
    QDateEdit *edFrom = nullptr;
    QCheckBox *cbTo = nullptr;
    QDateEdit *edTo = nullptr;
    QComboBox *cbReplied = nullptr;
    QLineEdit *edGoodsNo = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edCustomerNo = nullptr;
    QLineEdit *edSupplier = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    Kind m_kind;
};

} // namespace pellor::kartoteq
