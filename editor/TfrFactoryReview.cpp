/*
 * Shows a factory quotation import as a tree for the user to pick from. Each line of the review
 * becomes one top-level item in the review's order, and each of its cells becomes a child showing
 * the old value, the new value and any error. Only lines that can be applied get a check box, and
 * the summary recounts the ticks whenever one changes. result() reads the tick of top-level item i
 * back into line i, so the tree order must stay the review's order. review() runs the dialog
 * modally and writes back only on acceptance.
 */
#include "editor/TfrFactoryReview.h"

#include <QBrush>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace pellor::editor {

namespace {

// Doubles go through the C locale with 15 significant digits, so a price reads the same on any
// machine with no grouping (12.5 stays "12.5"). Other values are trimmed text.
QString valueText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("(空)");
    if (v.typeId() == QMetaType::Double)
        return QLocale::c().toString(v.toDouble(), 'g', 15);
    return v.toString().trimmed();
}

const QColor kErrorColour(0xC0, 0x00, 0x00);

} // namespace

TfrFactoryReview::TfrFactoryReview(const FactoryReview &review, QWidget *owner)
    : QDialog(owner), m_review(review)
{
    setObjectName(QStringLiteral("TfrFactoryReview"));
    setWindowTitle(QStringLiteral("导入工厂报价 - %1").arg(QFileInfo(review.fileName).fileName()));
    resize(760, 480);

    auto *layout = new QVBoxLayout(this);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    layout->addWidget(lblSummary);

    tvLines = new QTreeWidget(this);
    tvLines->setObjectName(QStringLiteral("tvLines"));
    tvLines->setColumnCount(4);
    tvLines->setHeaderLabels({QStringLiteral("产品 / 项目"), QStringLiteral("原值"), QStringLiteral("新值"),
                              QStringLiteral("说明")});
    tvLines->setRootIsDecorated(true);
    tvLines->setAlternatingRowColors(true);
    tvLines->header()->setSectionResizeMode(QHeaderView::Interactive);
    layout->addWidget(tvLines, 1);

    auto *buttons = new QHBoxLayout;
    btnAll = new QPushButton(QStringLiteral("全选(&A)"), this);
    btnNone = new QPushButton(QStringLiteral("全不选(&N)"), this);
    btnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnOk->setDefault(true);
    buttons->addWidget(btnAll);
    buttons->addWidget(btnNone);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnAll, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(btnNone, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // itemChanged also fires for text edits, but only column 0 holds the check state, so only
    // changes there recount.
    connect(tvLines, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *, int column) {
        if (column == 0)
            updateSummary();
    });
    // Runs last because fill ends in updateSummary, which needs lblSummary and btnOk to exist.
    fill();
}

QString TfrFactoryReview::kindText(FactoryLine::Kind kind)
{
    switch (kind) {
    case FactoryLine::Changed:
        return QStringLiteral("修改");
    case FactoryLine::Added:
        return QStringLiteral("新增");
    case FactoryLine::Removed:
        return QStringLiteral("删除");
    case FactoryLine::Invalid:
        break;
    }
    // Invalid, and any value outside the listed kinds, falls through to the error text.
    return QStringLiteral("错误");
}

void TfrFactoryReview::fill()
{
    // Keeps setCheckState during filling from emitting itemChanged, so the summary is worked out
    // once at the end rather than once per line.
    const QSignalBlocker quiet(tvLines);
    tvLines->clear();
    for (const FactoryLine &line : m_review.lines) {
        auto *item = new QTreeWidgetItem(tvLines);
        // An index above zero goes before the goods number (3 and A100 give "3. A100"). A line
        // with neither falls back to its sheet row.
        QString title = line.indexNo > 0 ? QStringLiteral("%1. %2").arg(line.indexNo).arg(line.goodsNo)
                                         : line.goodsNo;
        if (title.isEmpty())
            title = QStringLiteral("(第 %1 行)").arg(line.sheetRow);
        item->setText(0, title);
        QString note = kindText(line.kind);
        // A removed line gets the longer explanation in place of the bare kind text. The line's
        // own note, or else the error hint, is appended after it.
        if (line.kind == FactoryLine::Removed)
            note = QStringLiteral("删除：工作簿中已没有这一行");
        if (!line.note.isEmpty())
            note += QStringLiteral("：") + line.note;
        else if (line.hasError())
            note += QStringLiteral("（有错误的单元格不会导入）");
        item->setText(3, note);
        // Lines that cannot be applied lose the checkable flag, so isTicked and setTicked skip
        // them and result() reports them as unticked.
        if (line.canApply()) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, line.ticked ? Qt::Checked : Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
        if (line.hasError())
            item->setForeground(3, QBrush(kErrorColour));
        for (const FactoryCell &cell : line.cells) {
            auto *child = new QTreeWidgetItem(item);
            child->setText(0, cell.caption);
            // An added line had no earlier value, so its old-value column stays blank.
            child->setText(1, line.kind == FactoryLine::Added ? QString() : valueText(cell.before));
            if (cell.error.isEmpty()) {
                child->setText(2, QStringLiteral("→ ") + valueText(cell.after));
            } else {
                // A cell with an error shows its shown text without the arrow, and the whole row
                // turns red.
                child->setText(2, cell.shown);
                child->setText(3, cell.error);
                for (int c = 0; c < 4; ++c)
                    child->setForeground(c, QBrush(kErrorColour));
            }
        }
        item->setExpanded(true);
    }
    // Columns are first fitted to their contents, then raised to floors of 110 for the value
    // columns and 180 for the title.
    for (int c = 0; c < 4; ++c)
        tvLines->resizeColumnToContents(c);
    // Room for a price or a short text however narrow the values happen to be.
    for (int c : {1, 2})
        tvLines->setColumnWidth(c, std::max(tvLines->columnWidth(c), 110));
    tvLines->setColumnWidth(0, std::max(tvLines->columnWidth(0), 180));
    updateSummary();
}

void TfrFactoryReview::updateSummary()
{
    int ticked = 0;
    for (int i = 0; i < tvLines->topLevelItemCount(); ++i)
        ticked += isTicked(i) ? 1 : 0;
    lblSummary->setText(QStringLiteral("修改 %1 行，新增 %2 行，删除 %3 行，错误 %4 处；已选 %5 行。")
                            .arg(m_review.count(FactoryLine::Changed))
                            .arg(m_review.count(FactoryLine::Added))
                            .arg(m_review.count(FactoryLine::Removed))
                            .arg(m_review.errorCount())
                            .arg(ticked));
    btnOk->setEnabled(true);
}

// A missing item or an uncheckable line counts as not ticked.
bool TfrFactoryReview::isTicked(int line) const
{
    QTreeWidgetItem *item = tvLines->topLevelItem(line);
    return item && (item->flags() & Qt::ItemIsUserCheckable) && item->checkState(0) == Qt::Checked;
}

void TfrFactoryReview::setTicked(int line, bool ticked)
{
    QTreeWidgetItem *item = tvLines->topLevelItem(line);
    if (item && (item->flags() & Qt::ItemIsUserCheckable))
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrFactoryReview::tickAll(bool ticked)
{
    for (int i = 0; i < tvLines->topLevelItemCount(); ++i)
        setTicked(i, ticked);
}

FactoryReview TfrFactoryReview::result() const
{
    // Copying keeps everything but the ticks exactly as the review came in.
    FactoryReview out = m_review;
    for (int i = 0; i < out.lines.size(); ++i)
        out.lines[i].ticked = isTicked(i);
    return out;
}

bool TfrFactoryReview::review(QWidget *owner, FactoryReview &review)
{
    // On cancel or close the caller's review is left untouched.
    TfrFactoryReview window(review, owner);
    if (window.exec() != QDialog::Accepted)
        return false;
    review = window.result();
    return true;
}

} // namespace pellor::editor
