#include "suite/ServerLogins.h"

#include "platform/db/Connection.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace pellor::suite {

QString scramSha256Verifier(const QString &password, const QByteArray &salt, int iterations)
{
    if (password.contains(QChar(0)))
        throw db::DbError(QStringLiteral("a login password cannot hold a NUL character"));
    if (salt.isEmpty() || iterations < 1)
        throw db::DbError(QStringLiteral("a login password needs a salt and at least one iteration"));
    // The client prepares the password before it hashes it (SASLprep): other spaces
    // become the plain space, invisible marks go, then the compatibility normal
    // form. A password of plain ASCII is taken as it is.
    QString mapped;
    mapped.reserve(password.size());
    for (const QChar ch : password) {
        const char16_t u = ch.unicode();
        if (u < 0x80)
            mapped += ch;
        else if (u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200B) || u == 0x202F || u == 0x205F
                 || u == 0x3000)
            mapped += QLatin1Char(' ');
        else if (!(u == 0x00AD || u == 0x034F || u == 0x1806 || (u >= 0x180B && u <= 0x180D)
                   || (u >= 0x200B && u <= 0x200D) || u == 0x2060 || (u >= 0xFE00 && u <= 0xFE0F) || u == 0xFEFF))
            mapped += ch;
    }
    const QByteArray prepared = mapped.normalized(QString::NormalizationForm_KC).toUtf8();
    const QByteArray salted = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, prepared, salt,
                                                                 iterations, 32);
    const QByteArray clientKey =
        QMessageAuthenticationCode::hash(QByteArrayLiteral("Client Key"), salted, QCryptographicHash::Sha256);
    const QByteArray serverKey =
        QMessageAuthenticationCode::hash(QByteArrayLiteral("Server Key"), salted, QCryptographicHash::Sha256);
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

QString scramSha256Verifier(const QString &password)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return scramSha256Verifier(password, salt, 4096);
}

namespace {

void ensureRole(db::Connection &c, const QString &role, const QString &password)
{
    // Two set-ups at once on one server both find the role missing: the loser's
    // duplicate is harmless.
    c.execute(QStringLiteral("DO $$ BEGIN CREATE ROLE %1 LOGIN; "
                             "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
                  .arg(role));
    // Role passwords cannot be bound: the statement carries the salted verifier the
    // server stores, so a server that logs statements never records the password.
    // The verifier holds only base64, digits, ':' and '$'.
    c.execute(QStringLiteral("ALTER ROLE %1 LOGIN PASSWORD '%2'").arg(role, scramSha256Verifier(password)));
}

} // namespace

void createServerLogins(db::Connection &trade, db::Connection &master, const QString &adminPassword,
                        const QString &bootstrapPassword)
{
    if (trade.provider() != db::Provider::PostgreSQL)
        return;
    ensureRole(trade, QStringLiteral("sa"), adminPassword);
    ensureRole(trade, QStringLiteral("corvanta"), bootstrapPassword);
    trade.execute(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO sa"));
    trade.execute(QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO sa"));
    master.execute(QStringLiteral("GRANT SELECT ON SYSKEYROOM TO corvanta"));
}

} // namespace pellor::suite
