/*
 * Data-aware Qt widgets that show and edit one field of a DataSet's current record, plus a
 * navigator and a grid for the dataset itself. DbControl binds a widget to a dataset and field
 * name and routes the dataset's signals through a child link object to refresh(). refresh() sets
 * read-only state and calls showValue with m_showing raised, so the widget's own change signals
 * are recognised and not written back. User edits are turned into field values and passed to
 * writeValue, which starts an edit or append and sets the field, with m_writing blocking refreshes
 * meanwhile. DbNavigator drives moves and edits on the dataset, and DbGrid keeps its current row
 * and the dataset's record in step both ways. DbGrid also saves its column layout in the per-user
 * store.
 */
#include "frame/DbControls.h"

#include "frame/Connections.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Field.h"
#include "platform/ui/DialogService.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <limits>

namespace pellor::frame {

using db::DataSet;
using db::Field;

// ---------------------------------------------------------------- helpers

int tagOf(const QObject *object)
{
    // Controls keep their number in the dynamic "Tag" property; a null object, or one without the
    // property, reads as 0.
    return object ? object->property("Tag").toInt() : 0;
}

void setTag(QObject *object, int tag)
{
    if (object)
        object->setProperty("Tag", tag);
}

void startEditing(DataSet &ds)
{
    // An edit already under way is kept, so repeated writes during one edit go to the same pending
    // record.
    if (ds.isEditing())
        return;
    // A control on an empty dataset starts its first record.
    if (ds.isEmpty())
        ds.append();
    else
        ds.edit();
}

namespace {

// Fields of these types are parsed, shown and written as whole numbers; Bool is not in the list.
bool isIntegerType(const Field *f)
{
    switch (f->type().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// The value as the user edits it: no display format, numbers plain, dates as
// yyyy-mm-dd.
QString editTextOf(const Field *f)
{
    if (!f || f->isNull())
        return {};
    if (f->isDateTime()) {
        const QDateTime dt = f->asDateTime();
        // A value at exactly midnight edits as the date alone, any other time adds hh:mm:ss, so
        // date-only fields edit as yyyy-MM-dd.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    if (f->isNumeric() && f->type().id() != QMetaType::Bool) {
        if (isIntegerType(f))
            return QString::number(f->asInt());
        // Fifteen significant digits in 'g' form, so 0.1 edits as "0.1" and 1234567.5 as
        // "1234567.5" rather than with a binary tail.
        return QString::number(f->asFloat(), 'g', 15);
    }
    return f->asString();
}

// What the user typed, as a value of the field; false while it does not read
// as one yet (half a number, half a date).
bool valueFromText(const Field *f, const QString &text, QVariant &out)
{
    const QString t = text.trimmed();
    if (f->isNumeric() && f->type().id() != QMetaType::Bool) {
        QString n = t;
        // Thousands separators are dropped, so "1,250.5" reads as 1250.5; text that is empty after
        // this is a null value, not zero.
        n.remove(QLatin1Char(','));
        if (n.isEmpty()) {
            out = QVariant();
            return true;
        }
        bool ok = false;
        if (isIntegerType(f)) {
            // A fraction such as "3.5" fails for an integer field, so nothing is written for it.
            const qlonglong v = n.toLongLong(&ok);
            out = v;
        } else {
            // The C locale always takes '.' as the decimal point whatever the user's locale; a
            // lone "-" fails, so no value is written until the number is complete.
            const double v = QLocale::c().toDouble(n, &ok);
            out = v;
        }
        return ok;
    }
    if (f->isDateTime()) {
        if (t.isEmpty()) {
            out = QVariant();
            return true;
        }
        // Full date-times are tried before plain dates; a plain date becomes that day at midnight,
        // and one-digit month and day with '-', '/' or '.' are accepted too.
        static const char *const dateTimeFormats[] = {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm"};
        for (const char *fmt : dateTimeFormats) {
            const QDateTime dt = QDateTime::fromString(t, QLatin1String(fmt));
            if (dt.isValid()) {
                out = dt;
                return true;
            }
        }
        static const char *const dateFormats[] = {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d"};
        for (const char *fmt : dateFormats) {
            const QDate d = QDate::fromString(t, QLatin1String(fmt));
            if (d.isValid()) {
                out = QDateTime(d, QTime(0, 0));
                return true;
            }
        }
        return false;
    }
    // Other fields take the raw, untrimmed text, so blanks the user typed are kept.
    out = text;
    return true;
}

// A DbError gives its own message; any other exception gives its what() text read as UTF-8.
QString errorText(const std::exception &e)
{
    if (auto *dbe = dynamic_cast<const db::DbError *>(&e))
        return dbe->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// ---------------------------------------------------------------- DbControl

// The receiver of a control's dataset connections: replaced when the control
// is bound to another dataset, so old connections go with it.
class DbControlLink : public QObject {
public:
    // Made a child of the control's widget, so it also goes when the widget is destroyed.
    explicit DbControlLink(QObject *parent) : QObject(parent) {}
};

DbControl::DbControl() = default;

DbControl::~DbControl()
{
    // Deleting the link drops every dataset connection it received.
    delete m_link;
}

void DbControl::bind(DataSet *ds, const QString &fieldName)
{
    // The name is stored before the dataset, so the single refresh done by connectLink already
    // shows the right field.
    m_fieldName = fieldName;
    setDataSet(ds);
}

void DbControl::setDataSet(DataSet *ds)
{
    m_ds = ds;
    connectLink();
}

void DbControl::setDataField(const QString &fieldName)
{
    // Only the field changes; the dataset connections stay as they are.
    m_fieldName = fieldName;
    refresh();
}

DataSet *DbControl::dataSet() const
{
    return m_ds;
}

Field *DbControl::field() const
{
    // Null with no dataset, an inactive one, or no field name; otherwise whatever findField gives
    // for the name.
    if (!m_ds || !m_ds->isActive() || m_fieldName.isEmpty())
        return nullptr;
    return m_ds->findField(m_fieldName);
}

void DbControl::connectLink()
{
    // The old link and all its connections go first, so a control rebound to another dataset stops
    // following the old one; a null dataset leaves it with no link.
    delete m_link;
    m_link = nullptr;
    if (m_ds) {
        m_link = new DbControlLink(asWidget());
        auto again = [this] { refresh(); };
        QObject::connect(m_ds, &DataSet::layoutReset, m_link, again);
        QObject::connect(m_ds, &DataSet::allRowsChanged, m_link, again);
        QObject::connect(m_ds, &DataSet::rowInserted, m_link, again);
        QObject::connect(m_ds, &DataSet::rowRemoved, m_link, again);
        QObject::connect(m_ds, &DataSet::currentChanged, m_link, again);
        QObject::connect(m_ds, &DataSet::stateChanged, m_link, again);
        // Changes to other rows leave the shown value alone; only a change to the current record
        // refreshes.
        QObject::connect(m_ds, &DataSet::rowChanged, m_link, [this](int row) {
            if (m_ds && row == m_ds->recNo())
                refresh();
        });
        QObject::connect(m_ds, &QObject::destroyed, m_link, again);
    }
    refresh();
}

void DbControl::setReadOnly(bool ro)
{
    m_readOnly = ro;
    refresh();
}

bool DbControl::canModify() const
{
    // Writing needs a field that is writable while the control is not read-only, and either an
    // edit already under way or m_autoEdit, in which case writeValue starts the edit.
    const Field *f = field();
    if (!f || m_readOnly || f->isReadOnly())
        return false;
    return m_ds->isEditing() || m_autoEdit;
}

void DbControl::refresh()
{
    // While writeValue sets the field, the dataset's own signals come back here; refreshing then
    // would overwrite the text the user is typing.
    if (m_writing)
        return;
    const bool bound = isBound();
    Field *f = field();
    // showing() is true until the decrement, so setText, setDate and similar calls made by
    // showValue are not taken as user edits.
    ++m_showing;
    // An unbound control keeps its own read-only flag; a bound one is read-only whenever it cannot
    // modify the field.
    applyReadOnly(bound ? !canModify() : m_readOnly);
    // No record (closed, or empty and not inserting): nothing to show.
    const bool hasRecord = f && (!m_ds->isEmpty() || m_ds->isEditing());
    if (bound)
        showValue(hasRecord ? f : nullptr);
    --m_showing;
}

bool DbControl::writeValue(const QVariant &value)
{
    // Refused while a value is being shown, during another write, or with no dataset.
    if (showing() || m_writing || !m_ds)
        return false;
    if (!canModify()) {
        // Puts the field's value back over what the user changed.
        refresh();
        return false;
    }
    bool ok = false;
    QString error;
    ++m_writing;
    try {
        // On an empty dataset this appends the first record.
        startEditing(*m_ds);
        if (Field *f = field()) {
            f->setValue(value);
            ok = true;
        }
    } catch (const db::Abort &) {
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    --m_writing;
    if (!error.isEmpty())
        ui::warning(asWidget(), error);
    if (!ok)
        refresh();
    return ok;
}

// ---------------------------------------------------------------- DbEdit

DbEdit::DbEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &DbEdit::userEdited);
}

void DbEdit::showValue(const Field *f)
{
    // With focus the plain edit text is shown, so the user edits raw numbers and yyyy-MM-dd dates;
    // without focus the field's display text is shown. Setting only a changed text keeps the
    // cursor and selection.
    const QString t = !f ? QString() : hasFocus() ? editTextOf(f) : f->displayText();
    if (t != text())
        setText(t);
}

void DbEdit::applyReadOnly(bool ro)
{
    QLineEdit::setReadOnly(ro);
}

void DbEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    const QString before = text();
    // Entering swaps the display text for the edit text, which clears any selection; for Tab or
    // Backtab everything is selected again so typing replaces it.
    refresh();
    if (text() != before && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason))
        selectAll();
}

void DbEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // Leaving switches back to the display text.
    refresh();
}

void DbEdit::userEdited(const QString &t)
{
    const Field *f = field();
    if (!f)
        return;
    QVariant v;
    // Text that does not yet read as a value is not written; the field keeps its last value until
    // the text does.
    if (valueFromText(f, t, v))
        writeValue(v);
}

// ---------------------------------------------------------------- DbButtonEdit

DbButtonEdit::DbButtonEdit(QWidget *parent, int buttonCount) : QWidget(parent), m_edit(new QLineEdit(this))
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_edit);
    // Focus goes to the inner line edit, whose focus changes reach eventFilter, so the text
    // switches between edit and display forms as in DbEdit.
    setFocusProxy(m_edit);
    setFocusPolicy(m_edit->focusPolicy());
    setSizePolicy(m_edit->sizePolicy());
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, &DbButtonEdit::userEdited);
    for (int i = 0; i < buttonCount; ++i)
        addButton();
}

QString DbButtonEdit::text() const
{
    return m_edit->text();
}

QToolButton *DbButtonEdit::addButton(const QString &text)
{
    auto *b = new QToolButton(this);
    b->setText(text);
    b->setFocusPolicy(Qt::NoFocus);   // the buttons are clicked, never tabbed to
    b->setAutoRaise(false);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // A button added after setButtonsVisible(false) starts hidden too.
    b->setVisible(m_buttonsVisible);
    // buttonClicked reports the button's position in adding order, counting from 0, so the
    // constructor's buttons come first.
    const int index = int(m_buttons.size());
    m_buttons.append(b);
    static_cast<QHBoxLayout *>(layout())->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, index] { emit buttonClicked(index); });
    return b;
}

void DbButtonEdit::setButtonsVisible(bool visible)
{
    m_buttonsVisible = visible;
    for (QToolButton *b : std::as_const(m_buttons))
        b->setVisible(visible);
}

void DbButtonEdit::setTextColor(const QColor &c)
{
    // Only the inner edit's palette changes; the buttons keep theirs.
    QPalette p = m_edit->palette();
    p.setColor(QPalette::Text, c);
    m_edit->setPalette(p);
}

void DbButtonEdit::showValue(const Field *f)
{
    const QString t = !f ? QString() : m_edit->hasFocus() ? editTextOf(f) : f->displayText();
    if (t != m_edit->text())
        m_edit->setText(t);
}

void DbButtonEdit::applyReadOnly(bool ro)
{
    m_edit->setReadOnly(ro);
}

bool DbButtonEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Refreshes and then lets the event go on to the line edit as usual.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refresh();
    return QWidget::eventFilter(watched, event);
}

void DbButtonEdit::userEdited(const QString &t)
{
    const Field *f = field();
    if (!f)
        return;
    QVariant v;
    if (valueFromText(f, t, v))
        writeValue(v);
}

// ---------------------------------------------------------------- DbMemo

DbMemo::DbMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab moves focus instead of typing a tab character.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &DbMemo::userEdited);
}

void DbMemo::showValue(const Field *f)
{
    // A memo always shows the plain string, never the display text.
    const QString t = f ? f->asString() : QString();
    if (t != toPlainText())
        setPlainText(t);
}

void DbMemo::applyReadOnly(bool ro)
{
    QPlainTextEdit::setReadOnly(ro);
}

void DbMemo::userEdited()
{
    // textChanged also fires for setPlainText in showValue; those calls are skipped.
    if (!showing())
        writeValue(toPlainText());
}

// ---------------------------------------------------------------- DbCheckBox

DbCheckBox::DbCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {}

void DbCheckBox::showValue(const Field *f)
{
    // No field or no record shows unchecked.
    setChecked(f && f->asBool());
}

// The box's look does not change for read-only; nextCheckState refuses the click instead.
void DbCheckBox::applyReadOnly(bool) {}

void DbCheckBox::nextCheckState()
{
    const Field *f = field();
    if (!f || !canModify())
        return;   // the box stays as the field says
    const bool ticked = !isChecked();
    // Numeric fields other than Bool get 1 or 0, all others a bool.
    const bool numeric = f->isNumeric() && f->type().id() != QMetaType::Bool;
    if (writeValue(numeric ? QVariant(ticked ? 1 : 0) : QVariant(ticked)))
        setChecked(ticked);
}

// ---------------------------------------------------------------- DbDateEdit

DbDateEdit::DbDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The earliest date stands for "no date".
    setMinimumDate(QDate(1900, 1, 1));
    // The special value text replaces the minimum date on screen, so "no date" shows as a single
    // space.
    setSpecialValueText(QStringLiteral(" "));
    // The edit starts with no date.
    setDate(minimumDate());
    connect(this, &QDateEdit::dateChanged, this, &DbDateEdit::userChanged);
}

bool DbDateEdit::isNull() const
{
    return date() == minimumDate();
}

void DbDateEdit::showValue(const Field *f)
{
    // No field, no record, null or an invalid date all show the blank minimum date; a date-time
    // field shows only its date.
    const QDate d = (f && !f->isNull()) ? f->asDateTime().date() : QDate();
    setDate(d.isValid() ? d : minimumDate());
}

void DbDateEdit::applyReadOnly(bool ro)
{
    QDateEdit::setReadOnly(ro);
}

void DbDateEdit::keyPressEvent(QKeyEvent *e)
{
    // Delete or Backspace with the whole text selected clears to no date rather than editing the
    // date part by part; a read-only edit keeps the usual handling.
    if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && !QDateEdit::isReadOnly()
        && lineEdit()->selectedText() == lineEdit()->text()) {
        setDate(minimumDate());
        e->accept();
        return;
    }
    QDateEdit::keyPressEvent(e);
}

void DbDateEdit::userChanged(const QDate &d)
{
    if (showing())
        return;
    const Field *f = field();
    if (!f)
        return;
    // No date writes null; a QDate field gets the date, any other field that day at midnight.
    if (d == minimumDate() || !d.isValid())
        writeValue(QVariant());
    else if (f->type().id() == QMetaType::QDate)
        writeValue(d);
    else
        writeValue(QDateTime(d, QTime(0, 0)));
}

// ---------------------------------------------------------------- DbComboBox

DbComboBox::DbComboBox(QWidget *parent) : QComboBox(parent)
{
    // Editable with NoInsert: typed text goes to the field but never becomes a list item.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::currentTextChanged, this, &DbComboBox::userEdited);
}

void DbComboBox::setItems(const QStringList &items)
{
    quietly([&] {
        clear();
        addItems(items);
    });
    // clear() also empties the edit text, so the field's value is shown again after refilling.
    refresh();
}

void DbComboBox::showValue(const Field *f)
{
    const QString t = f ? f->asString() : QString();
    if (isEditable()) {
        if (currentText() != t)
            setEditText(t);
    } else {
        // In a non-editable box a value missing from the list gives index -1, which shows no
        // selection.
        setCurrentIndex(findText(t));
    }
}

void DbComboBox::applyReadOnly(bool ro)
{
    // Only the edit text can be made read-only; the list stays reachable, which is why the popup,
    // keys and wheel are blocked below.
    if (lineEdit())
        lineEdit()->setReadOnly(ro);
}

void DbComboBox::showPopup()
{
    // The list opens only when the field can be changed, or when the box is unbound and not
    // read-only.
    if (canModify() || (!dataSet() && !isReadOnly()))
        QComboBox::showPopup();
}

void DbComboBox::keyPressEvent(QKeyEvent *e)
{
    const bool bound = dataSet() != nullptr;
    if ((bound && !canModify()) || (!bound && isReadOnly())) {
        // Moving through the list would change the value.
        switch (e->key()) {
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
        case Qt::Key_Home: case Qt::Key_End: case Qt::Key_F4:
            // Swallowed, so the list cannot be stepped through.
            e->accept();
            return;
        default:
            break;
        }
    }
    QComboBox::keyPressEvent(e);
}

void DbComboBox::wheelEvent(QWheelEvent *e)
{
    const bool bound = dataSet() != nullptr;
    if ((bound && !canModify()) || (!bound && isReadOnly())) {
        // Ignored, so the wheel event goes on to the parent and the form still scrolls.
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

void DbComboBox::userEdited(const QString &text)
{
    // currentTextChanged also fires while showValue sets the text; those calls are skipped.
    if (!showing())
        writeValue(text);
}

// ---------------------------------------------------------------- DbSpinEdit

DbSpinEdit::DbSpinEdit(QWidget *parent) : QDoubleSpinBox(parent)
{
    // Whole numbers only, between -1e12 and 1e12.
    setDecimals(0);
    setRange(-1e12, 1e12);
    connect(this, &QDoubleSpinBox::valueChanged, this, &DbSpinEdit::userChanged);
}

void DbSpinEdit::showValue(const Field *f)
{
    if (!f || f->isNull()) {
        // Null shows as empty text: the value is set to 0 and then the text is cleared; both
        // happen while showing, so nothing is written.
        setValue(0);
        clear();
    } else {
        setValue(f->asFloat());
    }
}

void DbSpinEdit::applyReadOnly(bool ro)
{
    QDoubleSpinBox::setReadOnly(ro);
}

void DbSpinEdit::userChanged(double v)
{
    if (showing())
        return;
    const Field *f = field();
    if (!f)
        return;
    // Integer fields get the rounded value, so 2.5 is written as 3.
    if (isIntegerType(f))
        writeValue(qlonglong(qRound64(v)));
    else
        writeValue(v);
}

// ---------------------------------------------------------------- DbLabel

DbLabel::DbLabel(QWidget *parent) : QLabel(parent) {}

void DbLabel::showValue(const Field *f)
{
    // A label only shows the display text; it never writes.
    setText(f ? f->displayText() : QString());
}

// ---------------------------------------------------------------- DbNavigator

DbNavigator::DbNavigator(QWidget *parent) : QWidget(parent)
{
    // Plain glyphs every font has.
    static const char *const glyphs[ButtonCount] = {"|<", "<", ">", ">|", "+", "-", "^", "\u2713", "\u00D7", "R"};
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // Button i performs Button(i), so the glyph order must follow the order of the Button values.
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QToolButton(this);
        b->setText(QString::fromUtf8(glyphs[i]));
        b->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(b);
        m_buttons[i] = b;
        const auto which = Button(i);
        connect(b, &QToolButton::clicked, this, [this, which] { doAction(which); });
    }
    // The stretch keeps the buttons packed at the left.
    lay->addStretch(1);
    updateButtons();
}

DataSet *DbNavigator::dataSet() const
{
    return m_ds;
}

void DbNavigator::setDataSet(DataSet *ds)
{
    // Connections to the previous dataset are dropped first, so it no longer updates the buttons.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_ds = ds;
    if (ds) {
        auto again = [this] { updateButtons(); };
        m_connections << connect(ds, &DataSet::layoutReset, this, again)
                      << connect(ds, &DataSet::rowInserted, this, again)
                      << connect(ds, &DataSet::rowRemoved, this, again)
                      << connect(ds, &DataSet::currentChanged, this, again)
                      << connect(ds, &DataSet::stateChanged, this, again)
                      << connect(ds, &QObject::destroyed, this, again);
    }
    updateButtons();
}

void DbNavigator::setButtonVisible(Button b, bool visible)
{
    m_buttons[b]->setVisible(visible);
}

void DbNavigator::setHints(const QStringList &hints)
{
    for (int i = 0; i < ButtonCount && i < hints.size(); ++i)
        m_buttons[i]->setToolTip(hints.at(i));
}

QStringList DbNavigator::hints() const
{
    QStringList out;
    for (const QToolButton *b : m_buttons)
        out << b->toolTip();
    return out;
}

void DbNavigator::setFlat(bool flat)
{
    for (QToolButton *b : m_buttons)
        b->setAutoRaise(flat);
}

void DbNavigator::updateButtons()
{
    const bool active = m_ds && m_ds->isActive();
    const bool editing = active && m_ds->isEditing();
    const int count = active ? m_ds->recordCount() : 0;
    const int row = active ? m_ds->recNo() : -1;
    const bool browsing = active && !editing;
    // Moves, edit and refresh need a browsing dataset. First and prior need a record before the
    // current one, next and last one after it: with 3 records at row 2, next is off since 2 < 2
    // fails. Insert stays on while editing, delete needs a record, and post and cancel need an
    // edit.
    m_buttons[nbFirst]->setEnabled(browsing && row > 0);
    m_buttons[nbPrior]->setEnabled(browsing && row > 0);
    m_buttons[nbNext]->setEnabled(browsing && row >= 0 && row < count - 1);
    m_buttons[nbLast]->setEnabled(browsing && row >= 0 && row < count - 1);
    m_buttons[nbInsert]->setEnabled(active);
    m_buttons[nbDelete]->setEnabled(active && count > 0);
    m_buttons[nbEdit]->setEnabled(browsing && count > 0);
    m_buttons[nbPost]->setEnabled(editing);
    m_buttons[nbCancel]->setEnabled(editing);
    m_buttons[nbRefresh]->setEnabled(browsing);
}

bool DbNavigator::doAction(Button b)
{
    if (!m_ds || !m_ds->isActive())
        return false;
    // beforeAction can veto any button, and it is asked before the delete confirmation.
    if (beforeAction && !beforeAction(b))
        return false;
    // Confirmation applies only to delete with m_confirmDelete set; any answer but OK cancels.
    if (b == nbDelete && m_confirmDelete
        && ui::messageBox(this, QStringLiteral("确实要删除当前记录吗？"), QStringLiteral("询问"),
                          ui::Style::OkCancel | ui::Style::IconQuestion) != ui::IdOk)
        return false;
    QString error;
    try {
        switch (b) {
        case nbFirst: m_ds->first(); break;
        case nbPrior: m_ds->prior(); break;
        case nbNext: m_ds->next(); break;
        case nbLast: m_ds->last(); break;
        case nbInsert: m_ds->insert(); break;
        case nbDelete: m_ds->remove(); break;
        case nbEdit: m_ds->edit(); break;
        case nbPost: m_ds->post(); break;
        case nbCancel: m_ds->cancel(); break;
        case nbRefresh: m_ds->refresh(); break;
        }
    } catch (const db::Abort &) {
        // An Abort gives no warning and no clicked signal.
        updateButtons();
        return false;
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    // Buttons are updated whatever happened, since a failed action can still have changed the
    // dataset's state.
    updateButtons();
    if (!error.isEmpty()) {
        ui::warning(this, error);
        return false;
    }
    // clicked is emitted only after a successful action.
    emit clicked(b);
    return true;
}

// ---------------------------------------------------------------- DbGrid

DbGrid::DbGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Each row is the font height plus 6 pixels high.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSortable(true);
}

DataSet *DbGrid::dataSet() const
{
    return m_model ? m_model->dataSet() : nullptr;
}

void DbGrid::setDataSet(DataSet *ds, const QStringList &columns)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    auto *old = m_model;
    m_model = nullptr;
    if (ds) {
        m_model = new db::DataSetModel(ds, this);
        // An empty list keeps the model's own columns.
        if (!columns.isEmpty())
            m_model->setColumns(columns);
        m_model->setReadOnly(m_readOnly);
    }
    // The old model is deleted only after the view has its new model or none, so the view never
    // holds a deleted model.
    setModel(m_model);
    delete old;
    if (ds) {
        auto follow = [this] { followCursor(); };
        // The grid moves its current row whenever the dataset's record or rows change.
        m_connections << connect(ds, &DataSet::currentChanged, this, follow)
                      << connect(ds, &DataSet::layoutReset, this, follow)
                      << connect(ds, &DataSet::rowInserted, this, follow)
                      << connect(ds, &DataSet::rowRemoved, this, follow);
    }
    followCursor();
}

void DbGrid::setReadOnly(bool ro)
{
    m_readOnly = ro;
    if (m_model)
        m_model->setReadOnly(ro);
    // A read-only grid opens no editor; otherwise typing, F2, a double click or a click on the
    // selected cell starts one.
    setEditTriggers(ro ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

void DbGrid::setSortable(bool on)
{
    QHeaderView *h = horizontalHeader();
    h->setSectionsClickable(on);
    h->setSortIndicatorShown(on);
    // Drops the previous sort handler, so calling this twice never connects two.
    disconnect(h, &QHeaderView::sectionClicked, this, nullptr);
    if (!on)
        return;
    connect(h, &QHeaderView::sectionClicked, this, [this](int section) {
        if (!m_model)
            return;
        QHeaderView *hv = horizontalHeader();
        // Clicking the sorted column again turns the order round.
        const Qt::SortOrder order =
            (hv->sortIndicatorSection() == section && m_sortedOnce == section
             && hv->sortIndicatorOrder() == Qt::AscendingOrder)
                ? Qt::DescendingOrder
                : Qt::AscendingOrder;
        m_sortedOnce = section;
        hv->setSortIndicator(section, order);
        m_model->sort(section, order);
        // Sorting moves rows, so the current record is selected again at its new row.
        followCursor();
    });
}

void DbGrid::followCursor()
{
    DataSet *ds = dataSet();
    if (!ds || !m_model)
        return;
    const int row = ds->isActive() ? ds->recNo() : -1;
    const QModelIndex cur = currentIndex();
    // With no current record, or a row past the model's rows, the grid's selection is left as it
    // is.
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    if (cur.isValid() && cur.row() == row)
        return;
    // m_syncing stops currentChanged from moving the dataset in response.
    m_syncing = true;
    // The current column is kept, or the first column when there is none.
    const int col = cur.isValid() ? cur.column() : 0;
    setCurrentIndex(m_model->index(row, qMax(0, col)));
    m_syncing = false;
}

void DbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    DataSet *ds = dataSet();
    // Only moves made by the user reach the dataset: none during followCursor, and none when the
    // row already is the dataset's record.
    if (m_syncing || !ds || !current.isValid() || !ds->isActive() || current.row() == ds->recNo())
        return;
    QString error;
    try {
        ds->setRecNo(current.row());
    } catch (const db::Abort &) {
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    if (!error.isEmpty())
        ui::warning(this, error);
    if (ds->recNo() != current.row())
        followCursor();   // the move was refused: back to the dataset's record
}

QString DbGrid::layoutText() const
{
    if (!m_model)
        return {};
    QStringList parts;
    const QHeaderView *h = horizontalHeader();
    // One "field:width:visible" part per column in the header's visual order, joined by commas,
    // e.g. "GOODSNO:80:1,PELLOR:120:0"; hidden columns keep their width.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        parts << QStringLiteral("%1:%2:%3")
                     .arg(m_model->fieldNameAt(logical))
                     .arg(columnWidth(logical))
                     .arg(isColumnHidden(logical) ? 0 : 1);
    }
    return parts.join(QLatin1Char(','));
}

bool DbGrid::applyLayoutText(const QString &text)
{
    if (!m_model || text.trimmed().isEmpty())
        return false;
    QHeaderView *h = horizontalHeader();
    int position = 0;
    // Each found column moves to the next visual position, so the saved columns come first in the
    // saved order and other columns follow. Parts without three pieces and unknown names take no
    // position.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList bits = part.split(QLatin1Char(':'));
        if (bits.size() != 3)
            continue;
        const int logical = m_model->columnOf(bits.at(0));
        if (logical < 0)
            continue;   // a column the grid no longer has
        h->moveSection(h->visualIndex(logical), position++);
        bool ok = false;
        const int width = bits.at(1).toInt(&ok);
        // A width that is 0 or unreadable leaves the column's width as it is.
        if (ok && width > 0)
            setColumnWidth(logical, width);
        // Only "0" hides a column; any other third piece shows it.
        setColumnHidden(logical, bits.at(2) == QLatin1String("0"));
    }
    // True for any non-blank text, even when no part matched a column.
    return true;
}

namespace {
// "\Software\Halvern\Corvanta\Pellor\ListGrid" or "Pellor\ListGrid" -> "Pellor\ListGrid"
QString sectionOf(const QString &keyPath)
{
    QString s = keyPath;
    // Forward slashes become backslashes, the prefix is matched in any case, and leading
    // backslashes are dropped.
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString prefix = QStringLiteral("\\Software\\Halvern\\Corvanta\\");
    if (s.startsWith(prefix, Qt::CaseInsensitive))
        s = s.mid(prefix.size());
    while (s.startsWith(QLatin1Char('\\')))
        s.remove(0, 1);
    return s;
}
} // namespace

void DbGrid::saveLayout(const QString &keyPath) const
{
    // The layout is the "Columns" value of that per-user section.
    WriteUserSetting(sectionOf(keyPath), QStringLiteral("Columns"), layoutText());
}

bool DbGrid::restoreLayout(const QString &keyPath)
{
    // A missing value reads as "", which applyLayoutText refuses, so the grid keeps its layout and
    // false is returned.
    return applyLayoutText(ReadUserSetting(sectionOf(keyPath), QStringLiteral("Columns")));
}

} // namespace pellor::frame
