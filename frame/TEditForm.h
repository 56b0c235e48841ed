#pragma once
// TEditForm: the edit-window base of the module's data windows (list window,
// editor, options window, copy and empty-document dialogs, add-goods dialog).
//
// How a descendant is built:
//
//   TfrPellor_Option::TfrPellor_Option(QWidget *owner) : TEditForm(owner)
//   {
//       buildControls();          // create every control with this window as ancestor
//       resize(560, 420);         // the designed size
//       FormCreate();             // base set-up: minimum size, caption, editable,
//                                 // preferences, look of the controls
//       setWindowTitle(...);      // then the window's own caption and data
//   }
//
// FormCreate() in this order: the current size becomes the minimum size;
// caption "Halvern"; SetEditable(true); the preferences "EditFont" and
// "DBNavigator" are read from the host ini file (frame/Connections.h
// IniFilePath()); then every control of the window gets its look:
//   - QLabel and DbLabel: transparent background;
//   - data editors (every Db* control, and the plain date/time, spin, memo,
//     list box, combo box and check box controls; NOT a plain QLineEdit):
//     the edit font (name, size, character set, colour of the preference);
//   - tool bars and menu bars: "微软雅黑" 9 pt, black;
//   - DbNavigator: ConfirmDelete from the preference, flat buttons, the ten
//     Chinese hints.
//
// SetEditable(editable) stores the flag and walks every control of the window:
//   - DbGrid: accepts row edits exactly while editable;
//   - every other data-bound control: read-only exactly while not editable,
//     except that
//       a DbEdit with a negative Tag is always read-only, its text in navy;
//       a DbButtonEdit with a negative Tag is always read-only in its text;
//   - every bound DbButtonEdit: its buttons are visible exactly while editable;
//   - an unbound Db* control (no dataset, no field name) is a plain editor and
//     is left alone;
//   - DbNavigator: enabled exactly while editable.
// Controls created after FormCreate are reached by the next SetEditable call;
// a descendant that adds controls later calls SetEditable(Editable()) or
// applyLook(control) itself.
#include "frame/TfrmParent.h"

#include <QColor>
#include <QFont>

class QMainWindow;

namespace pellor {

// The edit-font and navigator preferences of the host ini file.
struct EditPreferences {
    int charSet = 0;                            // "EditFont"/"EditFontCharSet"
    QString colorName = QStringLiteral("clBlack"); // "EditFont"/"EditFontColor"
    QString fontName = QStringLiteral("Tahoma");  // "EditFont"/"EditFontName"
    int fontSize = 8;                           // "EditFont"/"EditFontSize"
    bool confirmDelete = false;                 // "DBNavigator"/"ConfirmDelete"

    // Reads the five keys from an ini file; a missing file or key gives the default.
    static EditPreferences read(const QString &iniPath);
    QFont font() const;        // name, size; falls back to the system fonts for missing glyphs
    QColor color() const;      // the colour name parsed (black when it is not a colour)
};

class TEditForm : public TfrmParent {
    Q_OBJECT
public:
    explicit TEditForm(QWidget *owner = nullptr);
    ~TEditForm() override;

    // The window's editable state (read by descendants' picker buttons, which
    // act only while it is true).
    bool Editable() const { return m_editable; }
    virtual void SetEditable(bool editable);

    // The preferences read by FormCreate and the font data editors get.
    const EditPreferences &preferences() const { return m_preferences; }
    QFont editFont() const { return m_editFont; }
    QColor editFontColor() const { return m_editFontColor; }

    // Gives one control (and everything inside it) the look FormCreate gives
    // the window's controls.
    void applyLook(QWidget *control);

    // A QMainWindow child filling the window, for menu bar, tool bars, status
    // bar and central widget. Made once; later calls return the same one. Call
    // it before giving the window a layout of its own (a box layout already set
    // is reused; any other layout is replaced).
    QMainWindow *embedMainWindow();

    // The ten navigator hints, in button order.
    static QStringList navigatorHints();

protected:
    // The base set-up; descendants call it from their constructor after
    // building their controls and sizing the window (see above).
    void FormCreate();

private:
    void applyLookTo(QObject *object);
    bool m_editable = false;
    EditPreferences m_preferences;
    QFont m_editFont;
    QColor m_editFontColor;
    QMainWindow *m_mainWindow = nullptr;
};

} // namespace pellor
