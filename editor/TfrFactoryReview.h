#pragma once
// TfrFactoryReview: what a factory's workbook would change on the sheet, line by
// line (each changed cell old → new, lines the factory added, lines no longer in
// the workbook, cells that cannot be taken), with a tick per line. Nothing is
// changed here: the editor applies the ticked lines after "确定".
#include "editor/FactoryQuote.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pellor::editor {

class TfrFactoryReview : public QDialog {
    Q_OBJECT
public:
    TfrFactoryReview(const FactoryReview &review, QWidget *owner = nullptr);

    // Shows the review modally; true when the user accepted it, with the ticks
    // written back into `review`.
    static bool review(QWidget *owner, FactoryReview &review);

    // The review with the ticks as they stand.
    FactoryReview result() const;
    void setTicked(int line, bool ticked);
    bool isTicked(int line) const;
    void tickAll(bool ticked);
    // The caption of a line's item as shown ("修改", "新增", "删除", "错误").
    static QString kindText(FactoryLine::Kind kind);

    QTreeWidget *tvLines = nullptr;
    QLabel *lblSummary = nullptr;
    QPushButton *btnAll = nullptr;
    QPushButton *btnNone = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void fill();
    void updateSummary();

    FactoryReview m_review;
};

} // namespace pellor::editor
