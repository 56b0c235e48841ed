#pragma once
// The module's entry points as C++ functions. libpellor.so wraps each in its C
// export (module/Exports.cpp), which turns exceptions into an error the host can
// read; inside the module (the editor's new/copy/find/delete commands) they are
// called directly.
//
// Every window is reached through frame/ModuleWindows.h. Failures are thrown:
// EParamError for bad arguments of EditPellor, pellor::db::DbError for database
// failures (after clean-up), std::exception for anything else.
#include <QString>

#include <stdexcept>

namespace pellor::frame {

// Wrong arguments handed to an export.
class EParamError : public std::runtime_error {
public:
    explicit EParamError(const QString &message = defaultMessage());
    QString message() const { return m_message; }
    static QString defaultMessage() { return QStringLiteral("参数传递有误，请联系程序员!"); }

private:
    QString m_message;
};

// Modal list of documents. True when a document was chosen; its key is then
// written to pellorId. Cancelled: false, pellorId left as it was.
bool ListPellor(int userId, int &pellorId);

// Opens the editor on the document, or brings the open editor to the front
// (restored when minimised, not moved) and loads the document there. Returns at
// once. userId 0 or pellorId 0: EParamError, nothing else happens (negative
// values are accepted).
void EditPellor(int userId, int pellorId);

// Modal creation dialogs; a created document (key > 0) opens in the editor.
void NewPellor(int userId);
void CopyPellor(int userId, int sourceId);
void CreateNullPellor(int userId);

// Asks for confirmation and deletes through "sp_Delete_Pellor;1" on a private
// administrator connection. True when the document is gone (or pellorId is 0:
// nothing to do); false when the user declined or the procedure refused (its
// text was shown).
bool DeletePellor(int userId, int pellorId);

// Modal options window: true when it was closed with OK.
bool SetupPellor(int userId);

// Texts and style of the deletion questions.
namespace DeleteTexts {
inline QString caption() { return QStringLiteral("Halvern7.0"); }
inline QString permanentDeleted() { return QStringLiteral("确实要彻底删除这些记录吗？"); }
inline QString permanentSwitch()
{ return QStringLiteral("您确定要要删除该记录吗？单击《确定》将永久删除本记录。不能撤销这一更改。"); }
inline QString recycle() { return QStringLiteral("要将这条记录扔进垃圾桶吗？"); }
inline QString refusalCaption() { return QStringLiteral("提示"); }
constexpr int QuestionStyle = 305;   // OK/Cancel, exclamation, Cancel default
} // namespace DeleteTexts

} // namespace pellor::frame
