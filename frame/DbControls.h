#pragma once
// Data-aware controls: each shows one field of a pellor::db::DataSet's current
// record and writes the user's changes back into it.
//
//   auto *edQuoteNo = new frame::DbEdit(page);
//   edQuoteNo->setObjectName("edQuoteNo");
//   edQuoteNo->bind(Query1, "QuoteNo");
//
// Showing: the control follows the dataset (open/close, scrolling, changed
// values, state changes). A control without its field, or on a closed or empty
// dataset, shows nothing. Text controls show the field's display text (its
// display format) while they do not have the focus and the plain value while
// the user types.
//
// Writing: a change made by the user is written into the field at once
// (each keystroke of a text box, each click of a check box ...), so a command
// that posts the dataset, from wherever it is started, posts what is on the
// screen. A number or date that does not read as one yet is written when it
// does; leaving the box shows the field's value again. When the dataset is
// browsing and AutoEdit is on (the default), the first change puts it into
// editing; an empty dataset gets a new record (see startEditing). With AutoEdit
// off, or while the control or the field is read-only, the user cannot change
// the value.
//
// Every control carries a Tag (the dynamic property "Tag", see tagOf) and a
// read-only state that TEditForm::SetEditable drives. Handlers that throw out
// of the dataset (a refused post, db::Abort) never leave a control: the
// navigator shows the error text, the others restore the field's value.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QVariant>
#include <QVector>
#include <functional>

namespace pellor::db {
class DataSet;
class DataSetModel;
class Field;
}

namespace pellor::frame {

// The Tag of any object (0 when it has none) and its setter: the dynamic
// property "Tag", used by the window walks (negative Tag rules) and by menus
// and buttons that index things by their Tag.
int tagOf(const QObject *object);
void setTag(QObject *object, int tag);

// Puts the dataset into editing the way a data-aware control does: nothing
// while it is already editing or inserting; a new record (append) when it has
// no record; else edit(). Throws what the dataset throws (db::Abort included).
void startEditing(db::DataSet &ds);

class DbControlLink;

// What every data-aware control has (mixed into the Qt widget classes).
class DbControl {
public:
    virtual ~DbControl();

    void bind(db::DataSet *ds, const QString &fieldName);
    void setDataSet(db::DataSet *ds);
    void setDataField(const QString &fieldName);
    db::DataSet *dataSet() const;
    QString dataField() const { return m_fieldName; }
    // The bound field, nullptr when unbound, closed or not in the dataset.
    db::Field *field() const;
    // Given a dataset or a field name: a data control. An unbound control is a
    // plain editor (SetEditable leaves it alone).
    bool isBound() const { return !m_ds.isNull() || !m_fieldName.isEmpty(); }

    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }

    // The control's own read-only state (SetEditable drives it).
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool ro);

    int tag() const { return tagOf(asWidget()); }
    void setTag(int t) { frame::setTag(asWidget(), t); }

    // True when the user may change the value now: bound to a field that is not
    // read-only, the control not read-only, and the dataset editing or AutoEdit on.
    bool canModify() const;

    // Shows the field's current value again.
    void refresh();

    virtual QWidget *asWidget() = 0;
    const QWidget *asWidget() const { return const_cast<DbControl *>(this)->asWidget(); }

protected:
    DbControl();
    // Shows the value (called with showing() true, so the control's own change
    // signals are ignored).
    virtual void showValue(const db::Field *field) = 0;
    virtual void applyReadOnly(bool ro) = 0;
    // Writes a value from the user: starts editing when needed, sets the field.
    // False when it could not be written (then the field's value is shown again).
    bool writeValue(const QVariant &value);
    bool showing() const { return m_showing > 0; }
    // Runs f with the control's own change signals ignored (programmatic changes).
    template <typename F>
    void quietly(F f)
    {
        ++m_showing;
        f();
        --m_showing;
    }
    void connectLink();

private:
    friend class DbControlLink;
    QPointer<db::DataSet> m_ds;
    QString m_fieldName;
    bool m_autoEdit = true;
    bool m_readOnly = false;
    int m_showing = 0;
    int m_writing = 0;
    DbControlLink *m_link = nullptr;
};

// Text box.
class DbEdit : public QLineEdit, public DbControl {
    Q_OBJECT
public:
    explicit DbEdit(QWidget *parent = nullptr);
    QWidget *asWidget() override { return this; }
    // The control's own read-only state (the widget's one also follows the dataset).
    using DbControl::isReadOnly;
    using DbControl::setReadOnly;
protected:
    void showValue(const db::Field *field) override;
    void applyReadOnly(bool ro) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
private:
    void userEdited(const QString &text);
};

// Text box with buttons at its right (the pickers). Buttons are numbered from
// 0 in the order they were added; clicking one emits buttonClicked(index).
// The text's read-only state and the buttons' visibility are separate: a box
// whose value may be set only through its buttons is read-only with visible
// buttons.
class DbButtonEdit : public QWidget, public DbControl {
    Q_OBJECT
public:
    explicit DbButtonEdit(QWidget *parent = nullptr, int buttonCount = 1);
    QWidget *asWidget() override { return this; }

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;
    int buttonCount() const { return int(m_buttons.size()); }
    QToolButton *button(int index) const { return m_buttons.value(index); }
    QToolButton *addButton(const QString &text = QStringLiteral("..."));
    void setButtonsVisible(bool visible);
    bool buttonsVisible() const { return m_buttonsVisible; }
    // Text colour of the box (navy for a box that can never be typed into).
    void setTextColor(const QColor &c);

signals:
    void buttonClicked(int index);

protected:
    void showValue(const db::Field *field) override;
    void applyReadOnly(bool ro) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void userEdited(const QString &text);
    QLineEdit *m_edit;
    QVector<QToolButton *> m_buttons;
    bool m_buttonsVisible = true;
};

// Multi-line text (Enter adds a line).
class DbMemo : public QPlainTextEdit, public DbControl {
    Q_OBJECT
public:
    explicit DbMemo(QWidget *parent = nullptr);
    QWidget *asWidget() override { return this; }
    // The control's own read-only state (the widget's one also follows the dataset).
    using DbControl::isReadOnly;
    using DbControl::setReadOnly;
protected:
    void showValue(const db::Field *field) override;
    void applyReadOnly(bool ro) override;
private:
    void userEdited();
};

// Check box on a boolean field (numbers: non-zero is ticked; written as 1/0
// into a numeric field, true/false into a boolean one).
class DbCheckBox : public QCheckBox, public DbControl {
    Q_OBJECT
public:
    explicit DbCheckBox(const QString &text = {}, QWidget *parent = nullptr);
    QWidget *asWidget() override { return this; }
protected:
    void showValue(const db::Field *field) override;
    void applyReadOnly(bool ro) override;
    void nextCheckState() override;
};

// Date box with a calendar; a null date shows empty (the earliest date of the
// box stands for null; clearing the text or pressing Delete clears the field).
class DbDateEdit : public QDateEdit, public DbControl {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget *parent = nullptr);
    QWidget *asWidget() override { return this; }
    // The control's own read-only state (the widget's one also follows the dataset).
    using DbControl::isReadOnly;
    using DbControl::setReadOnly;
    bool isNull() const;
protected:
    void showValue(const db::Field *field) override;
    void applyReadOnly(bool ro) override;
    void keyPressEvent(QKeyEvent *e) override;
private:
    void userChanged(const QDate &d);
};

// Combo box with a pick list. Editable (the default): any text may be typed,
// the list offers values; not editable: the value is one of the list.
class DbComboBox : public QComboBox, public DbControl {
    Q_OBJECT
public:
    explicit DbComboBox(QWidget *parent = nullptr);
    QWidget *asWidget() override { return this; }
    void setItems(const QStringList &items);
protected:
    void showValue(const db::Field *field) override;
    void applyReadOnly(bool ro) override;
    void showPopup() override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
private:
    void userEdited(const QString &text);
};

// Number box with up/down arrows (0 decimals unless set; no bounds unless set).
class DbSpinEdit : public QDoubleSpinBox, public DbControl {
    Q_OBJECT
public:
    explicit DbSpinEdit(QWidget *parent = nullptr);
    QWidget *asWidget() override { return this; }
    // The control's own read-only state (the widget's one also follows the dataset).
    using DbControl::isReadOnly;
    using DbControl::setReadOnly;
protected:
    void showValue(const db::Field *field) override;
    void applyReadOnly(bool ro) override;
private:
    void userChanged(double v);
};

// Read-only text of a field (its display text).
class DbLabel : public QLabel, public DbControl {
    Q_OBJECT
public:
    explicit DbLabel(QWidget *parent = nullptr);
    QWidget *asWidget() override { return this; }
protected:
    void showValue(const db::Field *field) override;
    void applyReadOnly(bool) override {}
};

// Record navigator: ten buttons in the order first, prior, next, last, insert,
// delete, edit, post, cancel, refresh, each enabled as the dataset allows.
// Delete asks first when ConfirmDelete is on ("确实要删除当前记录吗？",
// caption "询问", OK/Cancel, question icon).
class DbNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost,
                  nbCancel, nbRefresh };
    static constexpr int ButtonCount = 10;

    explicit DbNavigator(QWidget *parent = nullptr);
    void setDataSet(db::DataSet *ds);
    db::DataSet *dataSet() const;

    QToolButton *button(Button b) const { return m_buttons[b]; }
    void setButtonVisible(Button b, bool visible);
    // Hints in button order (missing entries keep theirs).
    void setHints(const QStringList &hints);
    QStringList hints() const;
    bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool on) { m_confirmDelete = on; }
    void setFlat(bool flat);

    int tag() const { return tagOf(this); }
    void setTag(int t) { frame::setTag(this, t); }

    // Does what the button does (also what a click runs). Database failures are
    // shown to the user (a silent db::Abort is not); false when it did not happen.
    bool doAction(Button b);
    // Runs before every action; false cancels it.
    std::function<bool(Button)> beforeAction;

signals:
    void clicked(pellor::frame::DbNavigator::Button button);

private:
    void updateButtons();
    QPointer<db::DataSet> m_ds;
    QToolButton *m_buttons[ButtonCount];
    QVector<QMetaObject::Connection> m_connections;
    bool m_confirmDelete = false;
};

// Grid over a DataSetModel. The grid's current row follows the dataset's
// cursor and moving in the grid moves the cursor; clicking a header sorts by
// that column (again: descending); a column layout (order, widths, hidden
// columns) can be saved to and restored from the user store under a key path
// ("Pellor\ListGrid").
class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget *parent = nullptr);
    void setDataSet(db::DataSet *ds, const QStringList &columns = {});
    db::DataSet *dataSet() const;
    db::DataSetModel *dataModel() const { return m_model; }

    // Row edits accepted (false: the whole grid is read-only). SetEditable drives it.
    void setReadOnly(bool ro);
    bool isReadOnly() const { return m_readOnly; }
    void setSortable(bool on);

    int tag() const { return tagOf(this); }
    void setTag(int t) { frame::setTag(this, t); }

    // Column layout by field name. restoreLayout ignores columns that are no
    // longer there and keeps new ones at the end; false when nothing was stored.
    void saveLayout(const QString &keyPath) const;
    bool restoreLayout(const QString &keyPath);
    // The layout as the text the store keeps ("Field:width:shown,..." in shown order).
    QString layoutText() const;
    bool applyLayoutText(const QString &text);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void followCursor();
    db::DataSetModel *m_model = nullptr;
    QVector<QMetaObject::Connection> m_connections;
    bool m_readOnly = false;
    bool m_syncing = false;
    int m_sortedOnce = -1;
};

} // namespace pellor::frame
