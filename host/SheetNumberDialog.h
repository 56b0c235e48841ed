#pragma once
// The host's question "which inquiry sheet?" of open by number, copy and delete.
// A clerk knows a sheet by its number (QuoteNo, "XJ2026-0012"); the key
// (PellorId) is accepted too. The dialog names the sheet it found before the
// user confirms, and an unknown number keeps it open with a message.
#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pellor::db {
class Connection;
}

namespace pellor::host {

struct SheetMatch {
    int id = 0;
    QString quoteNo;
    QString supplier;   // the supplier's name, empty when the sheet has none
    QDate date;
    bool deleted = false;
};

// The sheet a typed text means: a number in any case and with stray spaces, or
// else a key. Nothing for blank or unknown text. Throws db::DbError.
std::optional<SheetMatch> findSheet(db::Connection &connection, const QString &text);
// The sheet with that key; nothing when there is none. Throws db::DbError.
std::optional<SheetMatch> sheetByKey(db::Connection &connection, int id);
// One line naming a sheet: number, key, supplier and date.
QString describeSheet(const SheetMatch &sheet);

class SheetNumberDialog : public QDialog {
    Q_OBJECT
public:
    // `current`: the key of the sheet last used, offered as the starting text.
    SheetNumberDialog(db::Connection *connection, const QString &title, int current,
                      QWidget *parent = nullptr);

    // Shows the dialog and returns the key of the chosen sheet; 0 when cancelled.
    static int ask(QWidget *parent, db::Connection *connection, const QString &title, int current);

    int chosenId() const { return m_found ? m_found->id : 0; }
    std::optional<SheetMatch> found() const { return m_found; }

    QLineEdit *numberEdit() const { return m_number; }
    QLabel *foundLabel() const { return m_foundLabel; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QCompleter *completer() const { return m_completer; }

    // Confirms only a sheet that exists; otherwise says so and stays open.
    void accept() override;

private:
    void lookUp();
    QString partialHint(const QString &typed) const;

    db::Connection *m_connection = nullptr;
    QLineEdit *m_number = nullptr;
    QLabel *m_foundLabel = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QCompleter *m_completer = nullptr;
    QStringList m_numbers;   // the numbers the completion offers
    std::optional<SheetMatch> m_found;
    QString m_lookupError;
};

} // namespace pellor::host
