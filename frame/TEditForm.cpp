/*
 * Gives the module's data windows a shared look and editable state. EditPreferences reads the font
 * and navigator keys from the host ini file. FormCreate, which a descendant calls after building
 * its controls, sets the caption and editable state and then runs every child through applyLookTo.
 * applyLookTo picks a treatment by widget type. SetEditable makes its own walk over the children
 * to set read-only states. Both walks reach only the controls that exist at call time.
 * embedMainWindow adds a QMainWindow child that fills the window.
 */
#include "frame/TEditForm.h"

#include "frame/Colors.h"
#include "frame/Connections.h"
#include "frame/DbControls.h"
#include "platform/settings/Settings.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace pellor {

using frame::DbButtonEdit;
using frame::DbControl;
using frame::DbEdit;
using frame::DbGrid;
using frame::DbLabel;
using frame::DbNavigator;

// Each read passes the struct's current value as the default, so a missing file or key keeps it.
EditPreferences EditPreferences::read(const QString &iniPath)
{
    EditPreferences p;
    const settings::IniFile ini(iniPath);
    p.charSet = ini.readInteger(QStringLiteral("EditFont"), QStringLiteral("EditFontCharSet"), p.charSet);
    p.colorName = ini.readString(QStringLiteral("EditFont"), QStringLiteral("EditFontColor"), p.colorName);
    p.fontName = ini.readString(QStringLiteral("EditFont"), QStringLiteral("EditFontName"), p.fontName);
    p.fontSize = ini.readInteger(QStringLiteral("EditFont"), QStringLiteral("EditFontSize"), p.fontSize);
    p.confirmDelete = ini.readBool(QStringLiteral("DBNavigator"), QStringLiteral("ConfirmDelete"), p.confirmDelete);
    return p;
}

QFont EditPreferences::font() const
{
    QFont f;
    // The preferred face first; Chinese text falls back to the system's CJK face.
    f.setFamilies({fontName, QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    // A size of zero or less falls back to 8 points.
    f.setPointSize(fontSize > 0 ? fontSize : 8);
    return f;
}

QColor EditPreferences::color() const
{
    return frame::colorFromString(colorName, Qt::black);
}

// Built from the defaults so editFont() and editFontColor() hold usable values before FormCreate
// reads the ini file.
TEditForm::TEditForm(QWidget *owner) : TfrmParent(owner)
{
    m_editFont = m_preferences.font();
    m_editFontColor = m_preferences.color();
}

TEditForm::~TEditForm() = default;

// The order must match the navigator's buttons, because setHints pairs them by position.
QStringList TEditForm::navigatorHints()
{
    return {QStringLiteral("首记录"), QStringLiteral("前记录"), QStringLiteral("后记录"),
            QStringLiteral("末记录"), QStringLiteral("插入"),   QStringLiteral("删除"),
            QStringLiteral("编辑"),   QStringLiteral("确认"),   QStringLiteral("取消"),
            QStringLiteral("刷新")};
}

void TEditForm::FormCreate()
{
    // The designed size is the smallest the user may make the window.
    setMinTrack(width(), height());
    // A default only: descendants set their own caption after FormCreate.
    setWindowTitle(QStringLiteral("Halvern"));
    // Runs before the preferences are read. The navy text it gives DbEdits with a negative Tag is
    // given again by applyLookTo through textColourFor.
    SetEditable(true);

    // Replaces the defaults set in the constructor.
    m_preferences = EditPreferences::read(frame::IniFilePath());
    m_editFont = m_preferences.font();
    m_editFontColor = m_preferences.color();

    // findChildren searches recursively, so controls nested in panels are reached. Non-widget
    // objects are skipped in applyLookTo.
    const QList<QObject *> owned = findChildren<QObject *>();
    for (QObject *o : owned)
        applyLookTo(o);
}

void TEditForm::applyLook(QWidget *control)
{
    if (!control)
        return;
    applyLookTo(control);
    const QList<QObject *> inner = control->findChildren<QObject *>();
    for (QObject *o : inner)
        applyLookTo(o);
}

namespace {

// A text that can never be typed into shows in navy; every other data editor
// in the colour of the edit font.
QColor textColourFor(QWidget *w, const QColor &editColour)
{
    // Matches SetEditable's rule that a DbEdit with a negative Tag is always read-only.
    auto *edit = qobject_cast<DbEdit *>(w);
    if (edit && edit->tag() < 0)
        return frame::navyTextColor();
    return editColour;
}

void setTextColour(QWidget *w, const QColor &c)
{
    // Text, WindowText and ButtonText are all set, so the colour shows in text editors, labels and
    // check boxes alike.
    QPalette p = w->palette();
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

bool isPlainDataEditor(QObject *o)
{
    // The plain editors that share the data editors' look. A plain one-line
    // text box keeps the window's font (as designed); grids and trees are not editors.
    return qobject_cast<QAbstractSpinBox *>(o) || qobject_cast<QPlainTextEdit *>(o)
        || qobject_cast<QTextEdit *>(o) || qobject_cast<QComboBox *>(o) || qobject_cast<QCheckBox *>(o)
        || qobject_cast<QListView *>(o);
}

} // namespace

void TEditForm::applyLookTo(QObject *object)
{
    if (!object->isWidgetType())
        return;
    auto *w = static_cast<QWidget *>(object);

    // There is no return here, so a label can still match the checks below.
    if (qobject_cast<QLabel *>(w))
        w->setAutoFillBackground(false);

    // Returns early, so the navigator does not get the edit font.
    if (auto *nav = qobject_cast<DbNavigator *>(w)) {
        nav->setConfirmDelete(m_preferences.confirmDelete);
        nav->setFlat(true);
        nav->setHints(navigatorHints());
        return;
    }
    // Bars get a fixed font list and size and then return. Their child widgets are visited on
    // their own by the caller's loop.
    if (qobject_cast<QToolBar *>(w) || qobject_cast<QMenuBar *>(w)) {
        QFont f;
        f.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                       QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
        f.setPointSize(9);
        w->setFont(f);
        setTextColour(w, Qt::black);
        return;
    }
    // Grids keep the window's font.
    if (qobject_cast<DbGrid *>(w))
        return;
    // DbControl is tested with dynamic_cast, so every Db* widget matches whether it is bound or
    // not. Plain editors match through isPlainDataEditor.
    if (dynamic_cast<DbControl *>(w) || isPlainDataEditor(w)) {
        w->setFont(m_editFont);
        setTextColour(w, textColourFor(w, m_editFontColor));
    }
}

void TEditForm::SetEditable(bool editable)
{
    m_editable = editable;
    const QList<QWidget *> owned = findChildren<QWidget *>();
    for (QWidget *w : owned) {
        // Grids and navigators follow the flag whether or not they are bound.
        if (auto *grid = qobject_cast<DbGrid *>(w)) {
            grid->setReadOnly(!editable);
            continue;
        }
        if (auto *nav = qobject_cast<DbNavigator *>(w)) {
            nav->setEnabled(editable);
            continue;
        }
        auto *dc = dynamic_cast<DbControl *>(w);
        // Unbound controls act as plain editors and are left alone. DbLabel is skipped because it
        // takes no input.
        if (!dc || !dc->isBound() || qobject_cast<DbLabel *>(w))
            continue;
        // Example: a DbEdit with Tag -1 is made read-only even by SetEditable(true).
        const bool neverTyped = dc->tag() < 0
            && (qobject_cast<DbEdit *>(w) || qobject_cast<DbButtonEdit *>(w));
        dc->setReadOnly(neverTyped || !editable);
        // Button visibility follows the flag alone, so a DbButtonEdit with a negative Tag still
        // shows its buttons while the window is editable.
        if (auto *be = qobject_cast<DbButtonEdit *>(w))
            be->setButtonsVisible(editable);
        if (neverTyped && qobject_cast<DbEdit *>(w))
            setTextColour(w, frame::navyTextColor());
    }
    update();
}

QMainWindow *TEditForm::embedMainWindow()
{
    // Made once; later calls return the same widget.
    if (m_mainWindow)
        return m_mainWindow;
    m_mainWindow = new QMainWindow(this, Qt::Widget);
    // QMainWindow's constructor makes it a top-level window whatever flags it is
    // given; inside a window it must be a plain child that fills it.
    m_mainWindow->setWindowFlags(Qt::Widget);
    m_mainWindow->setObjectName(QStringLiteral("mainArea"));
    // A box layout already present is reused. Any other layout is deleted (its widgets stay
    // children of the window) and replaced by a vertical box.
    auto *lay = qobject_cast<QBoxLayout *>(layout());
    if (!lay) {
        delete layout();
        lay = new QVBoxLayout(this);
    }
    // Zero margins let the main window fill the form.
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_mainWindow);
    return m_mainWindow;
}

} // namespace pellor
