/*
 * Runs the toolbar customise dialog: the left list shows every command the caller passed, and the
 * right list shows the toolbar as action object names, with "-" for a divider. Each edit builds a
 * new name list, rebuilds the right list from it through fill, sets the selection again and calls
 * changed, which passes items() to the apply callback so the toolbar follows at once. The
 * Qt::UserRole data of each row holds the name and items() reads only that, so captions and icons
 * are for display only.
 */
#include "editor/ToolbarCustomizer.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace pellor::editor {

namespace {

// The name that marks a divider in the item list; fill shows it as a dashed line, and it may
// appear any number of times.
const QString kDivider = QStringLiteral("-");

// Returns the caption without mnemonic ampersands and without the part after a tab, using the tool
// tip when the text is empty; for example "&Save\tCtrl+S" becomes "Save".
QString plainCaption(const QAction *a)
{
    QString text = a->text();
    if (text.isEmpty())
        text = a->toolTip();
    return text.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
}

} // namespace

ToolbarCustomizer::ToolbarCustomizer(const QList<QAction *> &commands, const QStringList &items,
                                     const QStringList &defaults, std::function<void(const QStringList &)> apply,
                                     QWidget *parent)
    : QDialog(parent), m_commands(commands), m_defaults(defaults), m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("ToolbarCustomizer"));
    setWindowTitle(QStringLiteral("自定义工具栏"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lbCommands = new QListWidget(this);
    lbCommands->setObjectName(QStringLiteral("lbCommands"));
    // Each command row stores its action's object name, and that name is what addCommand puts into
    // the toolbar list.
    for (QAction *a : m_commands) {
        auto *item = new QListWidgetItem(a->icon(), plainCaption(a), lbCommands);
        item->setData(Qt::UserRole, a->objectName());
    }
    lbToolbar = new QListWidget(this);
    lbToolbar->setObjectName(QStringLiteral("lbToolbar"));

    auto button = [this](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
    };
    button(btnAdd, "btnAdd", QStringLiteral("添加(&A) >>"));
    button(btnDivider, "btnDivider", QStringLiteral("分隔线(&S)"));
    button(btnRemove, "btnRemove", QStringLiteral("<< 移除(&R)"));
    button(btnUp, "btnUp", QStringLiteral("上移(&U)"));
    button(btnDown, "btnDown", QStringLiteral("下移(&D)"));
    button(btnReset, "btnReset", QStringLiteral("重置(&E)"));
    button(btnClose, "btnClose", QStringLiteral("关闭"));
    btnClose->setDefault(true);

    connect(btnAdd, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem *i = lbCommands->currentItem())
            addCommand(i->data(Qt::UserRole).toString());
    });
    connect(lbCommands, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *i) { addCommand(i->data(Qt::UserRole).toString()); });
    connect(lbToolbar, &QListWidget::itemDoubleClicked, this, [this] { removeCurrent(); });
    connect(btnDivider, &QPushButton::clicked, this, &ToolbarCustomizer::addDivider);
    connect(btnRemove, &QPushButton::clicked, this, &ToolbarCustomizer::removeCurrent);
    connect(btnUp, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(btnReset, &QPushButton::clicked, this, &ToolbarCustomizer::resetToDefaults);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("命令(&C)："), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("工具栏按钮(&B)："), this), 0, 2);
    grid->addWidget(lbCommands, 1, 0, 7, 1);
    grid->addWidget(btnAdd, 1, 1);
    grid->addWidget(btnRemove, 2, 1);
    grid->addWidget(btnDivider, 3, 1);
    grid->addWidget(btnUp, 4, 1);
    grid->addWidget(btnDown, 5, 1);
    grid->addWidget(btnReset, 6, 1);
    grid->addWidget(lbToolbar, 1, 2, 7, 1);
    grid->addWidget(btnClose, 8, 2, Qt::AlignRight);
    grid->setRowStretch(7, 1);
    resize(560, 380);
    fill(items);
}

// Rebuilds each toolbar row from its name. A divider gets a dashed line, and a known command takes
// the caption and icon of the action with that object name. A name with no matching command, or
// with an empty caption, shows as its own text, so it is kept and can still be removed.
void ToolbarCustomizer::fill(const QStringList &items)
{
    lbToolbar->clear();
    for (const QString &name : items) {
        auto *item = new QListWidgetItem(lbToolbar);
        item->setData(Qt::UserRole, name);
        if (name == kDivider) {
            item->setText(QStringLiteral("——————"));
            continue;
        }
        for (QAction *a : m_commands)
            if (a->objectName() == name) {
                item->setText(plainCaption(a));
                item->setIcon(a->icon());
            }
        if (item->text().isEmpty())
            item->setText(name);
    }
}

// Returns the toolbar as names in row order, which is the form the apply callback receives.
QStringList ToolbarCustomizer::items() const
{
    QStringList out;
    for (int i = 0; i < lbToolbar->count(); ++i)
        out << lbToolbar->item(i)->data(Qt::UserRole).toString();
    return out;
}

// Does nothing when no callback was given.
void ToolbarCustomizer::changed()
{
    if (m_apply)
        m_apply(items());
}

void ToolbarCustomizer::addCommand(const QString &name)
{
    QStringList list = items();
    // A button stands on the toolbar once.
    if (name.isEmpty() || list.contains(name))
        return;
    // A new entry goes after the selected row, or at the end when nothing is selected. With [A, -,
    // B] and row 0 selected, adding C gives [A, C, -, B] and selects row 1.
    const int at = lbToolbar->currentRow() < 0 ? list.size() : lbToolbar->currentRow() + 1;
    list.insert(at, name);
    fill(list);
    lbToolbar->setCurrentRow(at);
    changed();
}

void ToolbarCustomizer::addDivider()
{
    QStringList list = items();
    // A divider is placed like a command but is not checked for duplicates, so several dividers
    // may stand next to each other.
    const int at = lbToolbar->currentRow() < 0 ? list.size() : lbToolbar->currentRow() + 1;
    list.insert(at, kDivider);
    fill(list);
    lbToolbar->setCurrentRow(at);
    changed();
}

void ToolbarCustomizer::removeCurrent()
{
    const int row = lbToolbar->currentRow();
    if (row < 0)
        return;
    QStringList list = items();
    list.removeAt(row);
    fill(list);
    // The selection stays on the same row index, or moves to the new last row when the last row
    // was removed; emptying the list gives -1, which means no selection.
    lbToolbar->setCurrentRow(std::min(row, int(list.size()) - 1));
    changed();
}

void ToolbarCustomizer::moveCurrent(int by)
{
    const int row = lbToolbar->currentRow();
    QStringList list = items();
    const int to = row + by;
    // Nothing happens without a selection or when the move would leave the list, such as Up on row
    // 0 or Down on the last row.
    if (row < 0 || to < 0 || to >= list.size())
        return;
    list.move(row, to);
    fill(list);
    lbToolbar->setCurrentRow(to);
    changed();
}

void ToolbarCustomizer::resetToDefaults()
{
    // Replaces every edit with the defaults given at construction and applies them at once; the
    // rebuild clears the selection.
    fill(m_defaults);
    changed();
}

} // namespace pellor::editor
