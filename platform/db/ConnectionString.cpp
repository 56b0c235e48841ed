/*
 * Parses and rebuilds the suite's "key=value;" connection strings. splitPairs walks the text once
 * into raw key and value pairs, handling quoted values. parse then lower-cases each key, folds its
 * inner spacing, maps the known aliases onto the struct's fields, keeps the rest in extra and
 * insists on a Provider. toString writes the fields back in a fixed order, quoting a value only
 * where its plain form would not read back the same. The remaining methods derive the SQLite file
 * path, the server database name, and the host and port from the parsed fields.
 */
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <QRegularExpression>

namespace pellor::db {

namespace {

// Splits "key=value;..." honouring quoted values ("..." or '...', the quote doubled).
QList<QPair<QString, QString>> splitPairs(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        int eq = text.indexOf(QLatin1Char('='), i);
        // A ';' before the next '=' ends a part that has no key; empty or blank parts such as the
        // middle of "Provider=SQLite;;Data Source=x" are skipped.
        int semi = text.indexOf(QLatin1Char(';'), i);
        if (semi >= 0 && (eq < 0 || semi < eq)) {
            // a part without '=' (or empty): only blanks are allowed
            if (!text.mid(i, semi - i).trimmed().isEmpty())
                throw DbError(QStringLiteral("connection string part \"%1\" has no '='")
                                  .arg(text.mid(i, semi - i).trimmed()));
            i = semi + 1;
            continue;
        }
        // No '=' is left in the text: trailing blanks end the loop, and any other trailing text is
        // an error.
        if (eq < 0) {
            if (!text.mid(i).trimmed().isEmpty())
                throw DbError(QStringLiteral("connection string part \"%1\" has no '='")
                                  .arg(text.mid(i).trimmed()));
            break;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        int j = eq + 1;
        // Blanks after '=' are skipped, so a quote preceded by spaces still opens a quoted value.
        while (j < n && text.at(j).isSpace() && text.at(j) != QLatin1Char(';'))
            ++j;
        QString value;
        if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
            const QChar q = text.at(j++);
            bool closed = false;
            while (j < n) {
                if (text.at(j) == q) {
                    // A doubled quote stands for one quote character: 'it''s' reads as it's.
                    if (j + 1 < n && text.at(j + 1) == q) {
                        value += q;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += text.at(j++);
            }
            if (!closed)
                throw DbError(QStringLiteral("connection string value of \"%1\" lacks its closing quote").arg(key));
            // After the closing quote only blanks may come before the ';'. j stops on that ';' (or
            // at n), so the next part starts just past it.
            while (j < n && text.at(j) != QLatin1Char(';')) {
                if (!text.at(j).isSpace())
                    throw DbError(QStringLiteral("connection string value of \"%1\" goes on after its quote").arg(key));
                ++j;
            }
        } else {
            // An unquoted value runs to the next ';' or the end and is trimmed; a quote inside it
            // stays plain text.
            int end = text.indexOf(QLatin1Char(';'), j);
            if (end < 0)
                end = n;
            value = text.mid(j, end - j).trimmed();
            j = end;
        }
        pairs.append({key, value});
        i = j + 1;
    }
    return pairs;
}

QString quoteValue(const QString &v)
{
    // A value is written as is when reading it back would give the same text. Otherwise it is
    // wrapped in double quotes with inner double quotes doubled: a;b becomes "a;b", and " x" keeps
    // its space only because it is quoted.
    if (!v.contains(QLatin1Char(';')) && !v.startsWith(QLatin1Char('"')) && !v.startsWith(QLatin1Char('\''))
        && v.trimmed() == v)
        return v;
    QString q = v;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString cs;
    bool haveProvider = false;
    QString providerText;
    for (const auto &[rawKey, value] : splitPairs(text)) {
        // simplified folds runs of blanks, so "Data   Source" matches "data source". A repeated
        // key overwrites the earlier one, so the last value wins.
        const QString key = rawKey.toLower().simplified();
        if (key == QLatin1String("provider")) {
            haveProvider = true;
            providerText = value;
        } else if (key == QLatin1String("data source") || key == QLatin1String("server")) {
            cs.dataSource = value;
        } else if (key == QLatin1String("initial catalog") || key == QLatin1String("database")) {
            cs.catalog = value;
        } else if (key == QLatin1String("user id") || key == QLatin1String("uid")) {
            cs.userId = value;
        } else if (key == QLatin1String("password") || key == QLatin1String("pwd")) {
            cs.password = value;
        } else {
            cs.extra.insert(key, value);
        }
    }
    // A Provider key with an empty value counts as no provider.
    if (!haveProvider || providerText.isEmpty())
        throw DbError(QStringLiteral("the connection string names no Provider (SQLite or PostgreSQL)"));
    if (providerText.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        cs.provider = Provider::SQLite;
    else if (providerText.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
        cs.provider = Provider::PostgreSQL;
    else
        throw DbError(QStringLiteral("unknown database provider \"%1\" (SQLite or PostgreSQL)").arg(providerText));
    return cs;
}

QString ConnectionString::toString() const
{
    QStringList parts;
    parts << QStringLiteral("Provider=%1").arg(provider == Provider::SQLite ? QStringLiteral("SQLite")
                                                                             : QStringLiteral("PostgreSQL"));
    if (!dataSource.isEmpty())
        parts << QStringLiteral("Data Source=%1").arg(quoteValue(dataSource));
    if (!catalog.isEmpty())
        parts << QStringLiteral("Initial Catalog=%1").arg(quoteValue(catalog));
    if (!userId.isEmpty())
        parts << QStringLiteral("User ID=%1").arg(quoteValue(userId));
    if (!password.isEmpty())
        parts << QStringLiteral("Password=%1").arg(quoteValue(password));
    // Extra keys come from parse already lower-cased, so they are written back lower-case, in the
    // QMap's sorted order.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        parts << QStringLiteral("%1=%2").arg(it.key(), quoteValue(it.value()));
    return parts.join(QLatin1Char(';'));
}

QString ConnectionString::toDisplayString() const
{
    ConnectionString copy = *this;
    if (!copy.password.isEmpty())
        copy.password = QStringLiteral("***");
    return copy.toString();
}

QString ConnectionString::sqliteFile() const
{
    if (dataSource.isEmpty())
        throw DbError(QStringLiteral("the connection string names no Data Source (the database folder)"));
    if (catalog.isEmpty())
        throw DbError(QStringLiteral("the connection string names no Initial Catalog"));
    // The catalog names a database beside the others in the folder, never a path.
    static const QRegularExpression plain(QStringLiteral("^[^/\\\\:*?\"<>|]+$"));
    // "." and ".." pass the pattern but would name the folder itself or its parent, so they are
    // refused separately.
    if (!plain.match(catalog).hasMatch() || catalog == QLatin1String(".") || catalog == QLatin1String(".."))
        throw DbError(QStringLiteral("the Initial Catalog \"%1\" is not a plain database name").arg(catalog));
    // For example, Data Source=/data with Initial Catalog=trade gives /data/trade.db.
    return QDir(dataSource).filePath(catalog + QStringLiteral(".db"));
}

QString ConnectionString::databaseName() const
{
    // Without a "database prefix" key, value() gives an empty string, so the catalog alone names
    // the database.
    return extra.value(QStringLiteral("database prefix")) + catalog;
}

QString ConnectionString::host() const
{
    // Only a numeric tail after the last colon counts as a port: "db1:5433" gives host db1, while
    // "/run/pg" is the whole host. colon > 0 means a leading colon never splits.
    const int colon = dataSource.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        dataSource.mid(colon + 1).toInt(&ok);
        if (ok)
            return dataSource.left(colon).trimmed();
    }
    return dataSource.trimmed();
}

int ConnectionString::port() const
{
    const int colon = dataSource.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int p = dataSource.mid(colon + 1).toInt(&ok);
        if (ok)
            return p;
    }
    // A Data Source without a numeric port suffix reports port 0.
    return 0;
}

ConnectionString ConnectionString::withCatalog(const QString &c) const
{
    ConnectionString copy = *this;
    copy.catalog = c;
    return copy;
}

} // namespace pellor::db
