#pragma once
// Scripted mode of the stand-in libraries, for tests that call them through the
// module's real bindings without showing a window:
//
//   PELLOR_HOSTLIB_SCRIPT=<file.json>   answers, one object per function:
//       { "PickNFirm": {"result": true, "outs": [7]},
//         "PickUnit":  {"result": true, "outs": ["KG", "公斤"]},
//         "GetPellorWhereScript": {"result": true, "fields": {"QuoteNo": "A'B"}} }
//     "outs" are the out values in argument order; "fields" feed the real
//     condition builder of the filter dialogs; a function without an entry
//     answers false (a cancelled window). The file is read at each call.
//   PELLOR_HOSTLIB_LOG=<file>           every call appends one JSON line
//       {"function": "PickUnit", "args": {...}} with the values it received.
#include <QJsonObject>
#include <QString>

namespace pellor::hostlib {

bool scripted();
// The function's entry of the script (empty object when it has none).
QJsonObject scriptFor(const char *function);
// true when the entry says "result": true.
bool scriptResult(const QJsonObject &entry);
// The i-th out value as text / number (def when absent).
QString scriptText(const QJsonObject &entry, int i, const QString &def = QString());
double scriptNumber(const QJsonObject &entry, int i, double def = 0);

// Appends the call to the log (nothing when no log is set).
void logCall(const char *function, const QJsonObject &args);

// Reports a failure inside an export: in scripted mode to the log and stderr,
// else in an error box.
void reportError(const char *function, const QString &text);

} // namespace pellor::hostlib
