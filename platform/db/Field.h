#pragma once
// One column of a DataSet's current record.
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace pellor::db {

class DataSet;

class Field {
public:
    Field(DataSet *owner, int index, const QString &name, QMetaType type);

    QString name() const { return m_name; }   // as the database spelled it
    int index() const { return m_index; }
    QMetaType type() const { return m_type; }
    bool isNumeric() const;
    bool isDateTime() const;

    // The value of the dataset's current record (pending edits included).
    QVariant value() const;
    // Sets the value in the current record; the dataset must be in edit or insert
    // state (else DbError). The value is converted to the field's type (a text that is
    // no number for a numeric field is a DbError; an empty text is null); a text
    // longer than size() is a DbError naming the field.
    // Runs the field-change handler.
    void setValue(const QVariant &v);
    void clear() { setValue(QVariant()); }
    bool isNull() const;
    QVariant oldValue() const;                // value as read from the database

    QString asString() const;                 // null -> ""
    qint64 asInt() const;                     // null or not a number -> 0
    double asFloat() const;
    bool asBool() const;                      // null -> false; numbers: non-zero true
    QDateTime asDateTime() const;

    // Display: numeric masks "#,##0.00" ("#" optional digit, "0" required digit,
    // "." decimal point, a "," anywhere switches thousands grouping on) and date
    // formats such as "yyyy-mm-dd". displayText() applies it to value().
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    QString displayFormat() const { return m_displayFormat; }
    QString displayText() const;
    // The display text of any value of this field (grids format rows not current).
    QString displayTextFor(const QVariant &v) const;
    static QString formatNumber(double value, const QString &mask);
    static QString formatDate(const QDateTime &value, const QString &format);

    // The most characters a text field holds, as its column is declared (-1 when
    // unbounded or not known): a longer text is refused by setValue.
    int size() const { return m_size; }

    // Read-only is for views and data controls: code may still set the value.
    void setReadOnly(bool ro) { m_readOnly = ro; }
    bool isReadOnly() const { return m_readOnly; }
    void setDisplayLabel(const QString &l) { m_label = l; }
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setVisible(bool v) { m_visible = v; }
    bool isVisible() const { return m_visible; }

private:
    friend class DataSet;      // renumbers and retypes fields when the dataset reopens
    DataSet *m_owner;
    int m_index;
    QString m_name;
    QMetaType m_type;
    int m_size = -1;
    QString m_displayFormat;
    QString m_label;
    bool m_readOnly = false;
    bool m_visible = true;
};

} // namespace pellor::db
