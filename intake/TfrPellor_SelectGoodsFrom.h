#pragma once
// TfrPellor_SelectGoodsFrom: the small dialog that asks where the goods of an
// intake come from. The three sources are the suite's document kinds: 101 the
// goods master, 9 another inquiry sheet, 2 an export quotation.
#include "frame/TfrmParent.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace pellor {

class TfrPellor_SelectGoodsFrom : public TfrmParent {
    Q_OBJECT
public:
    static constexpr int SourceGoods = 101;
    static constexpr int SourcePellor = 9;
    static constexpr int SourceEquote = 2;

    explicit TfrPellor_SelectGoodsFrom(QWidget *owner = nullptr);

    // The code of the checked radio button: 9, else 2, else 101.
    int sourceCode() const;

    // Shows the dialog modally. False when it was not confirmed with "确定";
    // otherwise true with the code of the checked button in source.
    static bool SelectGoodsSource(QWidget *owner, int &source);

    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *rbGoods = nullptr;
    QRadioButton *rbPellor = nullptr;
    QRadioButton *rbEquote = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace pellor
