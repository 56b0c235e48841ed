/*
 * Shows the contact persons of one supplier in a read-only grid and hands back the chosen name.
 * Execute creates the window on the stack, calls OpenFor with the header data set, runs it modally
 * and, only when it closes with mrOk, reads the current row's Contacter. OpenFor binds the Nfirm
 * parameter, reopens the query and then applies the column labels and widths.
 */
#include "creation/TfrPellor_FirmContacter.h"

#include "frame/DbControls.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellor {

TfrPellor_FirmContacter::TfrPellor_FirmContacter(db::Connection &c, QWidget *owner) : TfrmParent(owner)
{
    setObjectName(QStringLiteral("frPellor_FirmContacter"));
    setWindowTitle(QStringLiteral("客户联系人"));

    Query1 = new db::DataSet(&c, this);
    Query1->setObjectName(QStringLiteral("Query1"));
    // NFirm is the only parameter, and OpenFor binds it before every open.
    Query1->setSql(QStringLiteral("select Contacter, Position, Tel from NFirmMan where NFirm = :NFirm"));

    DBGrid1 = new frame::DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setProperty("HelpContext", 33034);
    DBGrid1->setDataSet(Query1, {QStringLiteral("Contacter"), QStringLiteral("Position"), QStringLiteral("Tel")});
    DBGrid1->setReadOnly(true);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // A double-click accepts whichever row is current, exactly like the confirm button.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { done(mrOk); });

    btnOk = new QPushButton(QStringLiteral("确认"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    setCancelButton(btnCancel);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *v = new QVBoxLayout(this);
    v->addWidget(DBGrid1, 1);
    v->addLayout(buttons);
    resize(360, 240);
}

void TfrPellor_FirmContacter::OpenFor(db::DataSet &source)
{
    Query1->close();
    QVariant nfirm;
    // An inactive or empty source leaves nfirm null.
    if (source.isActive() && !source.isEmpty())
        nfirm = source.fieldByName(QStringLiteral("Nfirm"))->value();
    // A null supplier is sent as 0 instead of null.
    Query1->setParam(QStringLiteral("NFirm"), nfirm.isNull() ? QVariant(0) : nfirm);
    Query1->open();
    // Labels are applied after open because the fields exist only then; a column that findField
    // does not find is skipped.
    const char *labels[][2] = {{"Contacter", "联系人"}, {"Position", "职务"}, {"Tel", "电话"}};
    for (const auto &l : labels)
        if (db::Field *f = Query1->findField(QString::fromLatin1(l[0]))) {
            f->setDisplayLabel(QString::fromUtf8(l[1]));
            f->setReadOnly(true);
        }
    // The first two columns get a fixed 90 pixels and the last one stretches, as set in the
    // constructor.
    DBGrid1->setColumnWidth(0, 90);
    DBGrid1->setColumnWidth(1, 90);
}

QString TfrPellor_FirmContacter::currentContacter() const
{
    // An empty list gives an empty name even when the dialog was confirmed.
    if (!Query1->isActive() || Query1->isEmpty())
        return QString();
    return Query1->fieldByName(QStringLiteral("Contacter"))->asString().trimmed();
}

bool TfrPellor_FirmContacter::Execute(QWidget *owner, db::Connection &c, db::DataSet &header, QString &contacter)
{
    TfrPellor_FirmContacter window(c, owner);
    window.OpenFor(header);
    if (window.exec() != mrOk)
        return false;
    // contacter is written only on acceptance; after a cancel the caller's string keeps its old
    // value.
    contacter = window.currentContacter();
    return true;
}

} // namespace pellor
