#include "hostlibs/common/Script.h"

#include "platform/ui/DialogService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace pellor::hostlib {

bool scripted()
{
    return !qEnvironmentVariableIsEmpty("PELLOR_HOSTLIB_SCRIPT");
}

QJsonObject scriptFor(const char *function)
{
    QFile f(qEnvironmentVariable("PELLOR_HOSTLIB_SCRIPT"));
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("host library script %s cannot be read", qPrintable(f.fileName()));
        // An unreadable file, like a malformed one below, gives the empty entry, which callers
        // treat as no answer.
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("host library script %s: %s", qPrintable(f.fileName()), qPrintable(error.errorString()));
        return {};
    }
    // A document that is not an object, or a missing or non-object entry, also gives an empty
    // object.
    return doc.object().value(QLatin1String(function)).toObject();
}

bool scriptResult(const QJsonObject &entry)
{
    return entry.value(QLatin1String("result")).toBool(false);
}

QString scriptText(const QJsonObject &entry, int i, const QString &def)
{
    // An index past the array, or no "outs" at all, yields an undefined value and so def; a number
    // 7 comes back as "7".
    const QJsonValue v = entry.value(QLatin1String("outs")).toArray().at(i);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    return def;
}

double scriptNumber(const QJsonObject &entry, int i, double def)
{
    const QJsonValue v = entry.value(QLatin1String("outs")).toArray().at(i);
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        // A string such as "2.5" gives 2.5, while "x" falls back to def.
        const double d = v.toString().toDouble(&ok);
        return ok ? d : def;
    }
    return def;
}

void logCall(const char *function, const QJsonObject &args)
{
    const QString path = qEnvironmentVariable("PELLOR_HOSTLIB_LOG");
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QJsonObject line{{QStringLiteral("function"), QLatin1String(function)}, {QStringLiteral("args"), args}};
    f.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
    f.write("\n");
}

void reportError(const char *function, const QString &text)
{
    // Called from the exports' last line of defence: it must not throw itself.
    try {
        if (scripted()) {
            logCall(function, {{QStringLiteral("error"), text}});
            qWarning("%s: %s", function, qPrintable(text));
            return;
        }
        ui::messageBox(nullptr, text, QStringLiteral("错误"), ui::Style::Ok | ui::Style::IconError);
    } catch (...) {
        qWarning("%s: %s", function, qPrintable(text));
    }
}

} // namespace pellor::hostlib
