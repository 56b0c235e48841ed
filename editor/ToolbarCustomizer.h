#pragma once
// The customise dialog of the editor's toolbar: the commands on one side, the
// toolbar's buttons on the other. Adding, removing and moving a button changes
// the toolbar at once; the editor stores the result with its toolbar layout.
#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QAction;
class QListWidget;
class QPushButton;

namespace pellor::editor {

class ToolbarCustomizer : public QDialog {
    Q_OBJECT
public:
    // commands: every command that may stand on the toolbar; items: the toolbar
    // as it is ("-" a divider); apply is called with each new list of items.
    ToolbarCustomizer(const QList<QAction *> &commands, const QStringList &items,
                      const QStringList &defaults, std::function<void(const QStringList &)> apply,
                      QWidget *parent = nullptr);

    QStringList items() const;
    // The buttons' operations (also what tests drive).
    void addCommand(const QString &name);
    void addDivider();
    void removeCurrent();
    void moveCurrent(int by);
    void resetToDefaults();

    QListWidget *lbCommands = nullptr;
    QListWidget *lbToolbar = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnDivider = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnUp = nullptr;
    QPushButton *btnDown = nullptr;
    QPushButton *btnReset = nullptr;
    QPushButton *btnClose = nullptr;

private:
    void fill(const QStringList &items);
    void changed();

    QList<QAction *> m_commands;
    QStringList m_defaults;
    std::function<void(const QStringList &)> m_apply;
};

} // namespace pellor::editor
