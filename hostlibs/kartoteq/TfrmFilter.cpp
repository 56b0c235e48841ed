/*
 * Builds one of three filter dialogs, chosen by Kind, and turns its fields into a SQL condition
 * through the WhereBuilder functions. The constructor creates only the widgets its kind uses, so
 * the other widget members stay null. condition() reads only the widgets of m_kind, while
 * clearFields() and setFields() go through every member and skip the null ones. Each date edit is
 * enabled only while its check box is ticked, and an unticked box leaves that end of the range
 * open.
 */
#include "hostlibs/kartoteq/TfrmFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellor::kartoteq {

namespace {
// Date edits start disabled because their check boxes start unticked; the toggled connections in
// the constructor keep the two in step.
QDateEdit *dateEdit(QWidget *parent)
{
    auto *e = new QDateEdit(QDate::currentDate(), parent);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setEnabled(false);
    return e;
}
} // namespace

TfrmFilter::TfrmFilter(Kind kind, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
{
    auto *form = new QFormLayout;
    if (kind == GoodsList) {
        setWindowTitle(QStringLiteral("产品资料查询"));
        edGoodsNo = new QLineEdit(this);
        edName = new QLineEdit(this);
        edCustomerNo = new QLineEdit(this);
        edSupplier = new QLineEdit(this);
        form->addRow(QStringLiteral("货号(开头)："), edGoodsNo);
        form->addRow(QStringLiteral("品名(中/英)："), edName);
        form->addRow(QStringLiteral("客户货号："), edCustomerNo);
        form->addRow(QStringLiteral("生产厂家："), edSupplier);
    } else {
        // PellorList and EquoteList share the number, party, salesperson and date widgets with
        // different captions; only PellorList gets the reply combo.
        const bool pellor = kind == PellorList;
        setWindowTitle(pellor ? QStringLiteral("询价单查询") : QStringLiteral("报价单查询"));
        edNumber = new QLineEdit(this);
        edParty = new QLineEdit(this);
        edProjector = new QLineEdit(this);
        form->addRow(pellor ? QStringLiteral("询价单号：") : QStringLiteral("报价单号："), edNumber);
        form->addRow(pellor ? QStringLiteral("生产厂家：") : QStringLiteral("客户："), edParty);
        form->addRow(QStringLiteral("业务员："), edProjector);
        cbFrom = new QCheckBox(QStringLiteral("从"), this);
        edFrom = dateEdit(this);
        cbTo = new QCheckBox(QStringLiteral("到"), this);
        edTo = dateEdit(this);
        auto *dates = new QHBoxLayout;
        dates->addWidget(cbFrom);
        dates->addWidget(edFrom);
        dates->addWidget(cbTo);
        dates->addWidget(edTo);
        form->addRow(pellor ? QStringLiteral("询价日期：") : QStringLiteral("报价日期："), dates);
        connect(cbFrom, &QCheckBox::toggled, edFrom, &QWidget::setEnabled);
        connect(cbTo, &QCheckBox::toggled, edTo, &QWidget::setEnabled);
        if (pellor) {
            // Item data -1, 0 and 1 are the values PellorFilter.replied takes; pellorWhere adds
            // nothing for -1, so the first item means no reply filter.
            cbReplied = new QComboBox(this);
            cbReplied->addItem(QStringLiteral("全部"), -1);
            cbReplied->addItem(QStringLiteral("未答复"), 0);
            cbReplied->addItem(QStringLiteral("已经答复"), 1);
            form->addRow(QStringLiteral("答复状态："), cbReplied);
        }
    }
    auto *buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    btnClear = buttons->addButton(QStringLiteral("清除(&L)"), QDialogButtonBox::ResetRole);
    btnCancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClear, &QPushButton::clicked, this, &TfrmFilter::clearFields);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString TfrmFilter::condition() const
{
    // Each case reads only the widgets its own kind created; the members of the other kinds are
    // null here.
    switch (m_kind) {
    case PellorList: {
        PellorFilter f;
        f.quoteNo = edNumber->text();
        f.supplier = edParty->text();
        f.projector = edProjector->text();
        // A date is copied only while its box is ticked; otherwise the filter keeps an invalid
        // QDate, which dateRangeCondition treats as an open end.
        if (cbFrom->isChecked())
            f.from = edFrom->date();
        if (cbTo->isChecked())
            f.to = edTo->date();
        f.replied = cbReplied->currentData().toInt();
        return pellorWhere(f);
    }
    case EquoteList: {
        EquoteFilter f;
        f.quoteNo = edNumber->text();
        f.customer = edParty->text();
        f.projector = edProjector->text();
        if (cbFrom->isChecked())
            f.from = edFrom->date();
        if (cbTo->isChecked())
            f.to = edTo->date();
        return equoteWhere(f);
    }
    case GoodsList: {
        GoodsFilter f;
        f.goodsNo = edGoodsNo->text();
        f.name = edName->text();
        f.customerNo = edCustomerNo->text();
        f.supplier = edSupplier->text();
        return goodsWhere(f);
    }
    }
    // Reached only when m_kind holds a value outside the enum; an empty condition adds no filter.
    return QString();
}

void TfrmFilter::clearFields()
{
    // Members not created for this kind are null and skipped, so one list serves all three kinds.
    for (QLineEdit *e : {edNumber, edParty, edProjector, edGoodsNo, edName, edCustomerNo, edSupplier})
        if (e)
            e->clear();
    // Unticking the boxes disables the date edits through the toggled connections; the dates in
    // the edits keep their values.
    for (QCheckBox *c : {cbFrom, cbTo})
        if (c)
            c->setChecked(false);
    // Index 0 is the item whose data is -1, so the reply filter goes back to any.
    if (cbReplied)
        cbReplied->setCurrentIndex(0);
}

void TfrmFilter::setFields(const QJsonObject &fields)
{
    // A name missing from the JSON leaves its field unchanged, and so does a name whose widget
    // this kind lacks.
    const auto text = [&](QLineEdit *e, const char *name) {
        if (e && fields.contains(QLatin1String(name)))
            e->setText(fields.value(QLatin1String(name)).toString());
    };
    text(edNumber, "number");
    text(edParty, "party");
    text(edProjector, "projector");
    text(edGoodsNo, "goodsNo");
    text(edName, "name");
    text(edCustomerNo, "customerNo");
    text(edSupplier, "supplier");
    const auto date = [&](QCheckBox *c, QDateEdit *e, const char *name) {
        if (!c || !fields.contains(QLatin1String(name)))
            return;
        // A string that does not parse as yyyy-MM-dd gives an invalid date, which unticks the box
        // and leaves the old date in the edit.
        const QDate d = QDate::fromString(fields.value(QLatin1String(name)).toString(), Qt::ISODate);
        c->setChecked(d.isValid());
        if (d.isValid())
            e->setDate(d);
    };
    date(cbFrom, edFrom, "from");
    date(cbTo, edTo, "to");
    if (cbReplied && fields.contains(QLatin1String("replied"))) {
        // findData returns -1 for a value not in the combo, such as 5; qMax turns that into index
        // 0, the any item.
        const int i = cbReplied->findData(fields.value(QLatin1String("replied")).toInt());
        cbReplied->setCurrentIndex(qMax(0, i));
    }
}

} // namespace pellor::kartoteq
