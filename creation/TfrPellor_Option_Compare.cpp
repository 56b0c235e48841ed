// The preferences window's group of the price comparison on the goods lines: the
// two limits beyond which the editor marks a line.
#include "creation/TfrPellor_Option.h"

#include "frame/CompareSettings.h"
#include "frame/Connections.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>

namespace pellor {

QGroupBox *TfrPellor_Option::buildCompareBox(QWidget *page)
{
    auto *box = new QGroupBox(QStringLiteral("比价"), page);
    box->setObjectName(QStringLiteral("gbCompare"));
    edComparePriceRise = new QDoubleSpinBox(box);
    edComparePriceRise->setObjectName(QStringLiteral("edComparePriceRise"));
    edComparePriceRise->setRange(0, 10000);
    edComparePriceRise->setDecimals(1);
    edComparePriceRise->setSuffix(QStringLiteral(" %"));
    edCompareReferenceAge = new QSpinBox(box);
    edCompareReferenceAge->setObjectName(QStringLiteral("edCompareReferenceAge"));
    edCompareReferenceAge->setRange(0, 36500);
    edCompareReferenceAge->setSuffix(QStringLiteral(" 天"));
    auto *form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);   // short numbers, short boxes
    form->addRow(QStringLiteral("单价高出上次采购价超过："), edComparePriceRise);
    form->addRow(QStringLiteral("最近参考价距今超过："), edCompareReferenceAge);
    connect(edComparePriceRise, &QDoubleSpinBox::valueChanged, this, [this] { m_localChanged = true; });
    connect(edCompareReferenceAge, &QSpinBox::valueChanged, this, [this] { m_localChanged = true; });
    return box;
}

void TfrPellor_Option::readCompareLimits()
{
    const frame::CompareLimits l = frame::readCompareLimits(frame::IniFilePath());
    edComparePriceRise->setValue(l.risePercent);
    edCompareReferenceAge->setValue(l.ageDays);
}

// Written only when they differ from what the file gives: the file of a user who
// never touched them keeps exactly the keys the window has always written.
void TfrPellor_Option::writeCompareLimits()
{
    const frame::CompareLimits stored = frame::readCompareLimits(frame::IniFilePath());
    frame::CompareLimits l;
    l.risePercent = edComparePriceRise->value();
    l.ageDays = edCompareReferenceAge->value();
    if (qAbs(l.risePercent - stored.risePercent) > 1e-9 || l.ageDays != stored.ageDays)
        frame::writeCompareLimits(frame::IniFilePath(), l);
}

} // namespace pellor
