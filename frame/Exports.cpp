#include "frame/Exports.h"

#include "frame/Connections.h"
#include "frame/ModuleWindows.h"
#include "frame/SheetNotices.h"
#include "platform/db/Connection.h"
#include "platform/db/StoredProc.h"
#include "platform/os/Os.h"
#include "platform/ui/DialogService.h"

#include <QPointer>
#include <QWidget>

namespace pellor::frame {

EParamError::EParamError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// Who deleted, as other workstations are told (the deletion runs as administrator).
QString userNameOf(db::Connection &connection, int user)
{
    return connection.scalar(QStringLiteral("SELECT UserName FROM Users WHERE Users = :Users"),
                             {{QStringLiteral("Users"), user}})
        .toString()
        .trimmed();
}

// Freezes the painting of a window for the lifetime of the guard and gives it
// back as it was, also when the guarded steps throw.
class PaintingFrozen {
public:
    explicit PaintingFrozen(QWidget *w) : m_widget(w)
    {
        if (m_widget) {
            m_wasEnabled = m_widget->updatesEnabled();
            m_widget->setUpdatesEnabled(false);
        }
    }
    ~PaintingFrozen()
    {
        if (m_widget && m_wasEnabled)
            m_widget->setUpdatesEnabled(true);
    }
    PaintingFrozen(const PaintingFrozen &) = delete;
    PaintingFrozen &operator=(const PaintingFrozen &) = delete;

private:
    QPointer<QWidget> m_widget;   // the editor may close itself while loading
    bool m_wasEnabled = true;
};

// The creating exports: start the dialog, show it, read the new key, free the
// dialog (also when showing fails), then open the new document in the editor.
void createThenEdit(CreationKind kind, int userId, const int *sourceId)
{
    int key = 0;
    {
        std::unique_ptr<CreationDialog> dialog = ModuleWindows::createCreation(kind);
        dialog->startUp(userId);
        if (sourceId)
            dialog->setSource(*sourceId);
        dialog->showModal();
        key = dialog->resultKey();
    }
    if (key > 0)
        EditPellor(userId, key);
}

} // namespace

bool ListPellor(int userId, int &pellorId)
{
    std::unique_ptr<ListWindow> list = ModuleWindows::createList();
    list->setUser(userId);
    if (list->showModal() != 1)
        return false;
    pellorId = list->currentPellor();
    return true;
}

void EditPellor(int userId, int pellorId)
{
    if (userId == 0 || pellorId == 0)
        throw EParamError();

    if (EditorWindow *editor = editorInstance()) {
        QWidget *w = editor->widget();
        PaintingFrozen frozen(w);
        if (w->isMinimized())
            w->setWindowState(Qt::WindowNoState);
        // To the front without moving or resizing it.
        w->show();
        w->raise();
        w->activateWindow();
        editor->setUser(userId);
        editor->loadQuotation(pellorId);
        return;
    }

    EditorWindow *editor = ModuleWindows::createEditor();
    setEditorReference(editor);
    editor->setUser(userId);
    editor->loadQuotation(pellorId);
    editor->widget()->show();
}

void NewPellor(int userId)
{
    createThenEdit(CreationKind::Wizard, userId, nullptr);
}

void CopyPellor(int userId, int sourceId)
{
    createThenEdit(CreationKind::Copy, userId, &sourceId);
}

void CreateNullPellor(int userId)
{
    createThenEdit(CreationKind::Empty, userId, nullptr);
}

bool SetupPellor(int userId)
{
    std::unique_ptr<OptionsWindow> options = ModuleWindows::createOptions();
    options->startUp(userId);
    return options->showModal() == 1;
}

bool DeletePellor(int userId, int pellorId)
{
    bool result = true;
    if (pellorId == 0)
        return result;

    // A private connection, not a window's: the deletion runs as administrator.
    // Connection and procedure are freed by scope on every path; a database
    // failure goes on to the caller after that.
    db::Connection connection;
    connection.setConnectionString(AdministratorConnectionString());
    connection.setLockTimeout(LockTimeoutSetting());
    connection.open();

    const bool permanentSwitch =
        connection.scalar(QStringLiteral("select Alert from Alert where Code = 101")).toBool();
    const bool alreadyDeleted =
        connection.scalar(QStringLiteral("select deleted from Pellor where Pellor = :Pellor"),
                          {{QStringLiteral("Pellor"), pellorId}})
            .toBool();

    QString question;
    if (alreadyDeleted)
        question = DeleteTexts::permanentDeleted();
    else if (permanentSwitch)
        question = DeleteTexts::permanentSwitch();
    else
        question = DeleteTexts::recycle();

    if (ui::messageBox(nullptr, question, DeleteTexts::caption(), DeleteTexts::QuestionStyle)
        != ui::IdOk)
        return false;

    db::StoredProc proc(&connection);
    proc.setProcName(QStringLiteral("sp_Delete_Pellor;1"));
    proc.refreshParams();
    proc.setParam(QStringLiteral("@Users"), userId);
    proc.setParam(QStringLiteral("@Pellor"), pellorId);
    QString client = os::computerName();
    if (client.isEmpty())
        client = QStringLiteral("Unknowed");
    proc.setParam(QStringLiteral("@ClientName"), client);
    proc.setDirection(QStringLiteral("@ErrorMsg"), db::ParamDirection::Output);
    // The deletion and its notice to other workstations commit together.
    connection.beginTrans();
    try {
        proc.execProc();
        if (proc.paramValue(QStringLiteral("@ErrorMsg")).toString().trimmed().isEmpty())
            AnnounceSheetChange(connection, pellorId, SheetNotice::Deleted, userNameOf(connection, userId));
        connection.commitTrans();
    } catch (...) {
        if (connection.inTransaction())
            connection.rollbackTrans();
        throw;
    }

    const QString refusal = proc.paramValue(QStringLiteral("@ErrorMsg")).toString().trimmed();
    if (!refusal.isEmpty()) {
        ui::messageBox(nullptr, refusal, DeleteTexts::refusalCaption(), ui::Style::Ok);
        result = false;
    }
    return result;
}

} // namespace pellor::frame
