/*
 * Asks modally which of three sources the goods come from, with the goods master checked at first.
 * OK and Cancel end the dialog with mrOk or mrCancel. SelectGoodsSource runs the dialog and reads
 * the checked button's code through sourceCode() only when the result is mrOk.
 */
#include "intake/TfrPellor_SelectGoodsFrom.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pellor {

TfrPellor_SelectGoodsFrom::TfrPellor_SelectGoodsFrom(QWidget *owner) : TfrmParent(owner)
{
    setObjectName(QStringLiteral("frPellor_SelectGoodsFrom"));
    setWindowTitle(QStringLiteral("对话框"));

    auto *v = new QVBoxLayout(this);
    RadioGroup1 = new QGroupBox(QStringLiteral("产品数据引入自"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *g = new QVBoxLayout(RadioGroup1);
    rbGoods = new QRadioButton(QStringLiteral("产品库(&R)"), RadioGroup1);
    rbGoods->setObjectName(QStringLiteral("rbGoods"));
    rbPellor = new QRadioButton(QStringLiteral("询价单(&N)"), RadioGroup1);
    rbPellor->setObjectName(QStringLiteral("rbPellor"));
    rbEquote = new QRadioButton(QStringLiteral("报价单(&Q)"), RadioGroup1);
    rbEquote->setObjectName(QStringLiteral("rbEquote"));
    g->addWidget(rbGoods);
    g->addWidget(rbPellor);
    g->addWidget(rbEquote);
    // One button is always checked from the start, so sourceCode() has a definite answer even if
    // the user changes nothing.
    rbGoods->setChecked(true);
    v->addWidget(RadioGroup1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);
    // Registering Cancel with the parent class gives the dialog its cancel handling through
    // btnCancel.
    setCancelButton(btnCancel);

    connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    resize(260, 170);
}

int TfrPellor_SelectGoodsFrom::sourceCode() const
{
    if (rbPellor->isChecked())
        return SourcePellor;
    if (rbEquote->isChecked())
        return SourceEquote;
    // Reached when neither of the other two buttons is checked, which in a group of three
    // exclusive buttons means rbGoods is.
    return SourceGoods;
}

bool TfrPellor_SelectGoodsFrom::SelectGoodsSource(QWidget *owner, int &source)
{
    TfrPellor_SelectGoodsFrom dlg(owner);
    if (dlg.exec() != mrOk)
        return false;
    // source is written only on confirmation; on any other result the caller's value is left as it
    // was.
    source = dlg.sourceCode();
    return true;
}

} // namespace pellor
