/*
 * Finds an inquiry sheet from typed text and lets a dialog confirm it. findSheet first tries a
 * case-insensitive match on the sheet number, then an integer key. Both lookups use one shared
 * query and firstSheet, which turns the first row into a SheetMatch. The dialog reruns the lookup
 * on every edit and every completer choice, keeps the latest result in m_found, and shows the
 * sheet, the database error, a prompt or a hint built from the completion list. accept repeats the
 * lookup and closes only when a sheet was found.
 */
#include "host/SheetNumberDialog.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/ui/DialogService.h"

#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace pellor::host {

namespace {

// The shared select ends in a newline, so callers append only their WHERE clause. The LEFT JOIN
// keeps sheets whose supplier row is missing, with Supplier and Cabb then null.
const QString kSheetColumns = QStringLiteral(
    "SELECT p.Pellor, p.QuoteNo, p.QuoteDate, p.Deleted, n.Name AS Supplier, n.Cabb\n"
    "FROM Pellor p LEFT JOIN Nfirm n ON n.Nfirm = p.Nfirm\n");

// Opens the data set and reads only its first row; any further matches are ignored.
std::optional<SheetMatch> firstSheet(db::DataSet &ds)
{
    ds.open();
    if (ds.isEmpty())
        return std::nullopt;
    SheetMatch m;
    m.id = int(ds.fieldByName(QStringLiteral("Pellor"))->asInt());
    m.quoteNo = ds.value(QStringLiteral("QuoteNo")).toString().trimmed();
    m.date = ds.value(QStringLiteral("QuoteDate")).toDate();
    m.deleted = ds.value(QStringLiteral("Deleted")).toBool();
    m.supplier = ds.value(QStringLiteral("Supplier")).toString().trimmed();
    // With no supplier name the Cabb column stands in; when both are empty, supplier stays empty.
    if (m.supplier.isEmpty())
        m.supplier = ds.value(QStringLiteral("Cabb")).toString().trimmed();
    return m;
}

} // namespace

std::optional<SheetMatch> findSheet(db::Connection &connection, const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    // The number first: that is what is written on the sheet and what a clerk types.
    db::DataSet byNumber(&connection);
    // UPPER on both sides lets "xj2026-0012" find "XJ2026-0012". The typed text is bound as a
    // parameter.
    byNumber.setSql(kSheetColumns + QStringLiteral("WHERE UPPER(p.QuoteNo) = UPPER(:QuoteNo)"));
    byNumber.setParam(QStringLiteral("QuoteNo"), typed);
    if (auto m = firstSheet(byNumber))
        return m;
    // The text is read as a key only when no number matches. So a sheet numbered "12" hides the
    // sheet with key 12, and "12a" is no key and finds nothing.
    bool isKey = false;
    const int key = typed.toInt(&isKey);
    return isKey ? sheetByKey(connection, key) : std::nullopt;
}

std::optional<SheetMatch> sheetByKey(db::Connection &connection, int id)
{
    // Keys of zero or below match nothing, and no query is run.
    if (id <= 0)
        return std::nullopt;
    db::DataSet byKey(&connection);
    byKey.setSql(kSheetColumns + QStringLiteral("WHERE p.Pellor = :Pellor"));
    byKey.setParam(QStringLiteral("Pellor"), id);
    return firstSheet(byKey);
}

QString describeSheet(const SheetMatch &sheet)
{
    QString line = QStringLiteral("询价单 %1（流水号 %2）").arg(sheet.quoteNo).arg(sheet.id);
    line += QStringLiteral("，供应商：%1").arg(sheet.supplier.isEmpty() ? QStringLiteral("（未填）") : sheet.supplier);
    // An invalid date leaves out the date part, and a deleted sheet gets a marker at the end.
    if (sheet.date.isValid())
        line += QStringLiteral("，日期：%1").arg(sheet.date.toString(QStringLiteral("yyyy-MM-dd")));
    if (sheet.deleted)
        line += QStringLiteral("（已删除）");
    return line;
}

SheetNumberDialog::SheetNumberDialog(db::Connection *connection, const QString &title, int current,
                                     QWidget *parent)
    : QDialog(parent), m_connection(connection)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("sheetNumberDialog"));

    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("edNumber"));
    m_number->setPlaceholderText(QStringLiteral("如 XJ2026-0012，或流水号"));
    m_number->setClearButtonEnabled(true);

    // Completion over the numbers of the sheets in use; a part of the number is
    // enough ("0012" offers "XJ2026-0012").
    QStringList numbers;
    try {
        db::DataSet all(m_connection);
        // Only sheets that are not deleted are offered, highest number first. Typing a deleted
        // sheet's number still finds it, because findSheet does not filter on Deleted.
        all.setSql(QStringLiteral("SELECT QuoteNo FROM Pellor WHERE Deleted = 0 ORDER BY QuoteNo DESC"));
        all.open();
        numbers.reserve(all.recordCount());
        for (all.first(); !all.eof(); all.next())
            numbers << all.value(QStringLiteral("QuoteNo")).toString().trimmed();
    } catch (const db::DbError &) {
        // The lookup below says what is wrong with the database.
    }
    m_numbers = numbers;
    m_completer = new QCompleter(new QStringListModel(numbers, this), this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // MatchContains with case-insensitivity lets any part of a number match, the same test
    // partialHint applies.
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setMaxVisibleItems(12);
    m_number->setCompleter(m_completer);

    m_foundLabel = new QLabel(this);
    m_foundLabel->setObjectName(QStringLiteral("lbFound"));
    m_foundLabel->setWordWrap(true);
    // Space for two lines keeps the dialog from jumping when a hint wraps.
    m_foundLabel->setMinimumHeight(m_foundLabel->fontMetrics().height() * 2 + 4);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_ok->setText(ui::buttonText(ui::IdOk));
    m_cancel->setText(ui::buttonText(ui::IdCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &SheetNumberDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SheetNumberDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("询价单号或流水号："), m_number);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_foundLabel);
    layout->addWidget(buttons);

    connect(m_number, &QLineEdit::textChanged, this, &SheetNumberDialog::lookUp);
    // The completer fills the edit in steps; the last one names the sheet.
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &) { lookUp(); });

    // A current key of 0 or below leaves the edit empty. A failed read of the last sheet is
    // ignored here, and the lookUp below then shows the error.
    if (current > 0) {
        std::optional<SheetMatch> last;
        try {
            last = sheetByKey(*m_connection, current);
        } catch (const db::DbError &) {
        }
        // The last sheet used, by its number; the key when it is gone.
        m_number->setText(last ? last->quoteNo : QString::number(current));
        // The text is selected so the first keystroke replaces it.
        m_number->selectAll();
    }
    // Run once so the label describes the starting text before any edit.
    lookUp();
    // The width is the larger of 460 pixels and the layout's hint.
    resize(qMax(460, sizeHint().width()), sizeHint().height());
}

int SheetNumberDialog::ask(QWidget *parent, db::Connection *connection, const QString &title, int current)
{
    SheetNumberDialog dialog(connection, title, current, parent);
    // chosenId reads m_found, which accept lets through only when it is set.
    return dialog.exec() == QDialog::Accepted ? dialog.chosenId() : 0;
}

void SheetNumberDialog::lookUp()
{
    const QString typed = m_number->text().trimmed();
    // Each call runs one or two queries. m_found is cleared first, so a thrown error leaves no
    // stale sheet behind.
    m_found.reset();
    QString error;
    try {
        m_found = findSheet(*m_connection, typed);
    } catch (const db::DbError &e) {
        error = e.message();
    }
    m_lookupError = error;
    // The label's cases are checked in order: found sheet, then database error, then empty text,
    // then the partial-number hint.
    if (m_found)
        m_foundLabel->setText(describeSheet(*m_found));
    else if (!error.isEmpty())
        m_foundLabel->setText(QStringLiteral("无法读取询价单：%1").arg(error));
    else if (typed.isEmpty())
        m_foundLabel->setText(QStringLiteral("请输入询价单号（可只输入其中一段再从列表中选择）或流水号。"));
    else
        m_foundLabel->setText(partialHint(typed));
}

QString SheetNumberDialog::partialHint(const QString &typed) const
{
    // Part of a number: name what it could be, as the completion list does.
    const QStringList like = m_numbers.filter(typed, Qt::CaseInsensitive);
    // Example: if five numbers contain "0012", the first three are listed, a marker shows that
    // more follow, and the count 5 is given.
    if (like.isEmpty())
        return QStringLiteral("没有询价单号或流水号为“%1”的询价单。").arg(typed);
    QString shown = QStringList(like.mid(0, 3)).join(QStringLiteral("、"));
    if (like.size() > 3)
        shown += QStringLiteral(" 等");
    return QStringLiteral("“%1”不是完整的询价单号，请从列表中选择（%2 张相符）：%3").arg(typed).arg(like.size()).arg(shown);
}

void SheetNumberDialog::accept()
{
    // The lookup runs again so the result matches the text as it stands when OK is pressed, not an
    // earlier edit.
    lookUp();
    // A database error is shown as an error box and the dialog stays open.
    if (!m_found && !m_lookupError.isEmpty()) {
        ui::messageBox(this, m_lookupError, QStringLiteral("错误"), ui::Style::Ok | ui::Style::IconError);
        return;
    }
    if (!m_found) {
        const QString typed = m_number->text().trimmed();
        const QString text = typed.isEmpty()
            ? QStringLiteral("请输入询价单号或流水号。")
            : QStringLiteral("没有找到询价单号或流水号为“%1”的询价单，请检查后重新输入。").arg(typed);
        ui::messageBox(this, text, QStringLiteral("提示"), ui::Style::Ok | ui::Style::IconInformation);
        // Focus and selection go back to the edit so the user can retype at once.
        m_number->setFocus();
        m_number->selectAll();
        return;
    }
    QDialog::accept();
}

} // namespace pellor::host
