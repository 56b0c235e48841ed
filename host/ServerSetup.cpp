/*
 * Turns a libpq-style server description into a ServerAddress, builds the workstation's
 * semicolon-separated connection strings from it, and keeps the Login section of the machine store
 * pointing at that server. parseServer picks the URI reader or the keyword reader by the text's
 * prefix. It then applies one set of rules to the keys either reader returns: no password, only
 * known keys, one host and a positive port, with environment and built-in defaults filling any
 * gaps. createDemoOnServer chains these steps: it parses the text, makes trade and master through
 * a maintenance connection, fills them, and then records the server in the store of the given
 * folder.
 */
#include "host/ServerSetup.h"

#include "platform/db/Connection.h"
#include "platform/settings/Settings.h"
#include "suite/DemoData.h"
#include "suite/Schema.h"
#include "suite/ServerLogins.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace pellor::host {

namespace {

// The section shared by the store writer and reader, so ServerName, Provider and UserID are
// written and read in the same place.
const QString kLogin = QStringLiteral("Configuration\\Login");

// libpq's key=value form: values may be single-quoted with \' and \\ inside.
bool parseKeywords(const QString &text, QMap<QString, QString> *out, QString *error)
{
    // One pass with one index: skip spaces, read a key up to '=' or a space, allow spaces around
    // '=', then read a quoted or bare value. Keys are lower-cased, and a repeated key replaces the
    // earlier value. Example: "user='o\'b'  dbname=x" gives user o'b and dbname x.
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        const int keyStart = i;
        while (i < n && text.at(i) != QLatin1Char('=') && !text.at(i).isSpace())
            ++i;
        const QString key = text.mid(keyStart, i - keyStart).toLower();
        while (i < n && text.at(i).isSpace())
            ++i;
        // A key with no '=' after it, or text ending right after a key, fails here instead of
        // being taken as a flag.
        if (key.isEmpty() || i >= n || text.at(i) != QLatin1Char('=')) {
            *error = QStringLiteral("服务器连接串无法解析：“%1”后缺少 =").arg(key);
            return false;
        }
        ++i;
        while (i < n && text.at(i).isSpace())
            ++i;
        QString value;
        // Inside quotes a backslash takes the next character literally and only an unescaped quote
        // ends the value, so spaces stay in it.
        if (i < n && text.at(i) == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text.at(i++);
                if (c == QLatin1Char('\\') && i < n) {
                    value += text.at(i++);
                } else if (c == QLatin1Char('\'')) {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            // Text that ends inside quotes is refused, not cut short.
            if (!closed) {
                *error = QStringLiteral("服务器连接串无法解析：%1 的引号没有结束").arg(key);
                return false;
            }
        } else {
            while (i < n && !text.at(i).isSpace()) {
                const QChar c = text.at(i++);
                if (c == QLatin1Char('\\') && i < n)
                    value += text.at(i++);
                else
                    value += c;
            }
        }
        out->insert(key, value);
    }
    return true;
}

bool parseUri(const QString &text, QMap<QString, QString> *out, QString *error)
{
    // StrictMode turns malformed percent-encoding or stray characters into an error instead of
    // repairing them silently.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        *error = QStringLiteral("服务器地址无法解析：%1").arg(url.errorString());
        return false;
    }
    // The password is copied only so that parseServer can refuse it with its own message.
    if (!url.password().isEmpty())
        out->insert(QStringLiteral("password"), url.password());
    if (!url.userName().isEmpty())
        out->insert(QStringLiteral("user"), url.userName());
    if (!url.host().isEmpty())
        out->insert(QStringLiteral("host"), url.host());
    if (url.port() > 0)
        out->insert(QStringLiteral("port"), QString::number(url.port()));
    // The path after the first slash is the database: "/postgres" gives postgres, while "" or "/"
    // adds none and leaves the default to parseServer.
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.size() > 1)
        out->insert(QStringLiteral("dbname"), path.mid(1));
    const QUrlQuery query(url);
    // Query items are inserted last, so "?user=b" overrides a user from the authority part. Their
    // keys are lower-cased to match the keyword form.
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        out->insert(item.first.toLower(), item.second);
    return true;
}

} // namespace

bool parseServer(const QString &text, ServerAddress *out, QString *error)
{
    // A null error pointer is replaced by a local, so every failure branch can write *error
    // without a check.
    QString dummy;
    if (!error)
        error = &dummy;
    QMap<QString, QString> keys;
    const QString t = text.trimmed();
    const bool uri = t.startsWith(QLatin1String("postgresql://")) || t.startsWith(QLatin1String("postgres://"));
    if (!(uri ? parseUri(t, &keys, error) : parseKeywords(t, &keys, error)))
        return false;
    // Said once, so that nobody learns the habit: a password on a command line is
    // readable by every user of the machine.
    if (keys.contains(QStringLiteral("password"))) {
        *error = QStringLiteral("服务器连接串中不能写密码（其他用户可在进程列表中看到它）。"
                                "请把密码写入 ~/.pgpass（PGPASSFILE）或设置环境变量 PGPASSWORD。");
        return false;
    }
    // Any other key, such as libpq's sslmode, is refused rather than dropped, so no setting is
    // silently ignored.
    for (const QString &key : keys.keys()) {
        static const QStringList known{QStringLiteral("host"), QStringLiteral("hostaddr"), QStringLiteral("port"),
                                       QStringLiteral("user"), QStringLiteral("dbname")};
        if (!known.contains(key)) {
            *error = QStringLiteral("服务器连接串中的 %1 不受支持（可用：host, port, user, dbname）").arg(key);
            return false;
        }
    }
    // host wins over hostaddr. With neither, PGHOST is used, then the default Unix socket folder.
    QString host = keys.value(QStringLiteral("host"), keys.value(QStringLiteral("hostaddr")));
    if (host.isEmpty())
        host = qEnvironmentVariable("PGHOST", QStringLiteral("/var/run/postgresql"));
    // libpq separates several hosts with commas, and only one server is kept. A ';' would also cut
    // the semicolon-separated string that serverConnectionString builds.
    if (host.contains(QLatin1Char(',')) || host.contains(QLatin1Char(';'))) {
        *error = QStringLiteral("服务器连接串只能指定一个服务器：%1").arg(host);
        return false;
    }
    QString port = keys.value(QStringLiteral("port"), qEnvironmentVariable("PGPORT"));
    bool ok = true;
    // An empty port is allowed and leaves libpq's default. "0", "-1" and "abc" are refused, since
    // toInt gives 0 with ok false for "abc".
    if (!port.isEmpty() && (port.toInt(&ok) <= 0 || !ok)) {
        *error = QStringLiteral("服务器端口无效：%1").arg(port);
        return false;
    }
    ServerAddress a;
    // Example: host db1 with port 5432 gives "db1:5432"; a socket folder with no port stays
    // "/var/run/postgresql".
    a.dataSource = port.isEmpty() ? host : host + QLatin1Char(':') + port;
    a.user = keys.value(QStringLiteral("user"), qEnvironmentVariable("PGUSER"));
    // This database serves only the maintenance connection that creates trade and master. postgres
    // exists on a standard server.
    a.database = keys.value(QStringLiteral("dbname"), QStringLiteral("postgres"));
    *out = a;
    return true;
}

QString serverConnectionString(const ServerAddress &server, const QString &catalog)
{
    db::ConnectionString cs;
    cs.provider = db::Provider::PostgreSQL;
    cs.dataSource = server.dataSource;
    cs.catalog = catalog;
    // An empty user becomes the USER environment variable, so the string always names a user.
    cs.userId = server.user.isEmpty() ? qEnvironmentVariable("USER") : server.user;
    return cs.toString();
}

bool writeServerMachineStore(const ServerAddress &server, QString *error)
{
    const QString store = settings::MachineStore::filePath();
    // The store file's folder is created first, so the INI writes can create the file.
    QDir().mkpath(QFileInfo(store).absolutePath());
    settings::IniFile ini(store);
    const QString user = server.user.isEmpty() ? qEnvironmentVariable("USER") : server.user;
    // The writes stop at the first failure, so when false is returned the store may hold only some
    // of the three keys.
    if (!ini.writeString(kLogin, QStringLiteral("ServerName"), server.dataSource)
        || !ini.writeString(kLogin, QStringLiteral("Provider"), QStringLiteral("PostgreSQL"))
        || !ini.writeString(kLogin, QStringLiteral("UserID"), user)) {
        if (error)
            *error = QStringLiteral("无法写入机器配置 %1").arg(store);
        return false;
    }
    return true;
}

QString windowConnectionStringFromMachineStore()
{
    const QString provider = settings::MachineStore::readString(kLogin, QStringLiteral("Provider"));
    // Any other provider, or none at all, means the workstation uses a data folder, and the caller
    // gets an empty string.
    if (provider.compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) != 0)
        return {};
    ServerAddress a;
    a.dataSource = settings::MachineStore::readString(kLogin, QStringLiteral("ServerName"));
    a.user = settings::MachineStore::readString(kLogin, QStringLiteral("UserID"));
    // The default catalog is used, so the window connects to trade.
    return serverConnectionString(a);
}

bool createDemoOnServer(const QString &machineDir, const QString &server, QString *summary, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    ServerAddress a;
    if (!parseServer(server, &a, error))
        return false;
    try {
        {
            // The maintenance connection lives only in this block, which ends before trade and
            // master are opened.
            db::Connection maintenance(serverConnectionString(a, a.database));
            maintenance.open();
            for (const QString &name : {QStringLiteral("trade"), QStringLiteral("master")}) {
                // scalar gives an invalid value when the query returns no row, and that is how a
                // missing database is detected.
                const bool exists = maintenance
                                        .scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"),
                                                {{QStringLiteral("n"), name}})
                                        .isValid();
                // The name is pasted into the statement because CREATE DATABASE takes no
                // parameters; only the two fixed names reach it. template0 lets the UTF8 encoding
                // differ from template1's.
                if (!exists)
                    maintenance.execute(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0")
                                            .arg(name));
            }
        }
        db::Connection trade(serverConnectionString(a, QStringLiteral("trade")));
        trade.open();
        db::Connection master(serverConnectionString(a, QStringLiteral("master")));
        master.open();
        // Both databases are checked before any schema is made, so a refusal leaves both untouched
        // even when only master holds tables.
        for (db::Connection *c : {&trade, &master}) {
            const qint64 tables =
                c->scalar(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()"))
                    .toLongLong();
            if (tables > 0) {
                *error = QStringLiteral("服务器 %1 上的数据库 %2 已有 %3 张表：为免覆盖数据，未作任何修改。")
                             .arg(a.dataSource, c->parsedConnectionString().databaseName())
                             .arg(tables);
                return false;
            }
        }
        suite::createSchema(trade);
        suite::createMasterSchema(master);
        const suite::DemoOptions options;
        const suite::DemoSummary s = suite::fillDemo(trade, &master, options);
        QString note;
        // A failure to make the logins does not undo the demo; it only adds a note to the summary.
        try {
            suite::createServerLogins(trade, master, options.adminPassword);
        } catch (const db::DbError &e) {
            note = QStringLiteral("\n注意：无法建立删除询价单所用的登录 sa 和 corvanta（%1）").arg(e.message());
        }
        if (summary)
            *summary = suite::describe(s) + note;
    } catch (const db::DbError &e) {
        *error = e.message();
        return false;
    }
    // PELLOR_MACHINE_CONFIG_DIR is set to DIR/machine only when it is unset, so a value already in
    // the environment is kept for the write below.
    if (qEnvironmentVariableIsEmpty("PELLOR_MACHINE_CONFIG_DIR"))
        qputenv("PELLOR_MACHINE_CONFIG_DIR",
                QDir(QFileInfo(machineDir).absoluteFilePath()).filePath(QStringLiteral("machine")).toLocal8Bit());
    return writeServerMachineStore(a, error);
}

} // namespace pellor::host
