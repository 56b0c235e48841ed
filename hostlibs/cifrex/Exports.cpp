// libCifrex.so: the suite cipher behind the C interface.
#include "abi/HostLibAbi.h"
#include "hostlibs/cifrex/Cipher.h"
#include "hostlibs/common/Guard.h"
#include "hostlibs/common/Texts.h"

#include <QJsonObject>
#include <cstring>

using namespace pellor;

namespace {
// Copies a secret into the caller's variable and wipes the local copy.
void putSecret(char **slot, QString &text)
{
    hostlib::putText(slot, text);
    text.fill(QLatin1Char('\0'));
}
} // namespace

extern "C" {

uint8_t DecryptRSA(char **plain, uint32_t keyA, uint32_t keyB, const char *cipherText)
{
    return hostlib::guarded("DecryptRSA", [&] {
        if (!plain)
            return false;
        // Neither the key numbers nor the text are logged: they are the secret.
        hostlib::logCall("DecryptRSA", {{QStringLiteral("cipherLength"),
                                         int(cipherText ? std::strlen(cipherText) : 0)}});
        std::free(*plain);
        *plain = nullptr;
        if (hostlib::scripted()) {
            const QJsonObject entry = hostlib::scriptFor("DecryptRSA");
            if (!entry.isEmpty()) {
                if (!hostlib::scriptResult(entry))
                    return false;
                QString text = hostlib::scriptText(entry, 0);
                putSecret(plain, text);
                return true;
            }
        }
        std::optional<QString> text = cifrex::decipher(QString::fromUtf8(cipherText ? cipherText : ""), keyA, keyB);
        if (!text)
            return false;
        putSecret(plain, *text);
        return true;
    });
}

uint8_t EncryptRSA(char **cipherText, uint32_t keyA, uint32_t publicExponent, const char *plain)
{
    return hostlib::guarded("EncryptRSA", [&] {
        if (!cipherText || keyA < cifrex::kMinModulus)
            return false;
        const QString text = cifrex::encipher(QString::fromUtf8(plain ? plain : ""), keyA, publicExponent);
        hostlib::putText(cipherText, text);
        return true;
    });
}

} // extern "C"
