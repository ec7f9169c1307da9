/*
 * Turns passwords into Base64 text keyed to a number and back. EncodeString converts the text to
 * windows-1251 bytes and prefixes a three-character XOR checksum. It then encrypts with IDEA in
 * 8-bit cipher feedback, keyed from the number's SHA-1, and Base64-encodes the result.
 * DecodeString reverses these steps and checks the sum. The password functions take their number
 * from the processor through MachineNumber. libgcrypt is initialised once before the first cipher
 * is opened.
 */
#include "base/Security.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/TextEncoding.h"

#include <QByteArray>

#include <gcrypt.h>

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {
const TTextEncoding& Cp1251()
{
    static const TTextEncoding encoding(QStringLiteral("windows-1251"));
    return encoding;
}

int XorBytes(const QByteArray& bytes)
{
    // The XOR of all bytes fits one byte, so the result is 0 to 255; bytes 0x41 and 0x42 give
    // 0x03.
    unsigned char sum = 0;
    for (char b : bytes)
        sum ^= static_cast<unsigned char>(b);
    return sum;
}

[[noreturn]] void RaiseDecodeError()
{
    throw Exception(Translate("Ошибка декодирования."));
}

void CheckGcrypt(gcry_error_t err)
{
    if (err)
        throw Exception(Fmt(Translate("[Security] Ошибка шифрования: %s"), QString::fromUtf8(gcry_strerror(err))));
}

void InitGcrypt()
{
    static const bool initialised = [] {
        // If the application has already finished libgcrypt's initialisation, its settings are
        // left as they are.
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_check_version(GCRYPT_VERSION);
            // Nothing here needs locked memory, and asking for it prints warnings on most systems.
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    (void)initialised;
}

class TCipherHandle
{
public:
    TCipherHandle(int mode, const unsigned char* key)
    {
        CheckGcrypt(gcry_cipher_open(&m_handle, GCRY_CIPHER_IDEA, mode, 0));
        // IDEA takes a 128-bit key, so only the first 16 of the 20 SHA-1 bytes are used.
        CheckGcrypt(gcry_cipher_setkey(m_handle, key, 16));
    }
    ~TCipherHandle() { gcry_cipher_close(m_handle); }
    TCipherHandle(const TCipherHandle&) = delete;
    TCipherHandle& operator=(const TCipherHandle&) = delete;
    gcry_cipher_hd_t Get() const { return m_handle; }

private:
    gcry_cipher_hd_t m_handle = nullptr;
};

// IDEA keyed with the first 16 bytes of SHA-1 of the number's decimal text, 8-bit cipher feedback starting
// from the zero block encrypted once.
QByteArray IdeaCfb8(const QByteArray& input, int number, bool encrypt)
{
    InitGcrypt();
    const QByteArray keyText = QByteArray::number(number);
    unsigned char digest[20];
    // The number 42 hashes the two bytes "42"; a negative number keeps its minus sign in the
    // hashed text.
    gcry_md_hash_buffer(GCRY_MD_SHA1, digest, keyText.constData(), size_t(keyText.size()));

    unsigned char iv[8] = {};
    {
        // The IV depends only on the number, so encoding and decoding with the same number derive
        // the same IV.
        TCipherHandle ecb(GCRY_CIPHER_MODE_ECB, digest);
        CheckGcrypt(gcry_cipher_encrypt(ecb.Get(), iv, sizeof iv, nullptr, 0));
    }
    QByteArray output(input.size(), Qt::Uninitialized);
    // Empty input returns an empty array without opening the feedback cipher.
    if (input.isEmpty())
        return output;
    TCipherHandle cfb(GCRY_CIPHER_MODE_CFB8, digest);
    CheckGcrypt(gcry_cipher_setiv(cfb.Get(), iv, sizeof iv));
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    const auto* in = reinterpret_cast<const unsigned char*>(input.constData());
    if (encrypt)
        CheckGcrypt(gcry_cipher_encrypt(cfb.Get(), out, size_t(output.size()), in, size_t(input.size())));
    else
        CheckGcrypt(gcry_cipher_decrypt(cfb.Get(), out, size_t(output.size()), in, size_t(input.size())));
    return output;
}

// Blanks and control characters around the checksum digits do not count.
QByteArray TrimBlanks(const QByteArray& bytes)
{
    qsizetype begin = 0, end = bytes.size();
    while (begin < end && static_cast<unsigned char>(bytes[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(bytes[end - 1]) <= ' ')
        --end;
    return bytes.mid(begin, end - begin);
}
} // namespace

// An 8-bit ANSI conversion writes '?' for what the code page lacks; a surrogate pair is one character.
QByteArray AnsiBytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // The pair is one character outside windows-1251 and becomes a single '?', so XorChecksum
        // counts it once.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        try {
            // Encoding one character at a time lets a missing character replace only itself;
            // Encode throws for a character the code page lacks.
            out.append(Cp1251().Encode(QString(ch)));
        } catch (const Exception&) {
            out.append('?');
        }
    }
    return out;
}

int MachineNumber()
{
#if defined(__i386__) || defined(__x86_64__)
    // A highest standard leaf of 0 means leaf 1 cannot be asked, so the number falls back to 0.
    if (__get_cpuid_max(0, nullptr) == 0)
        return 0;
    unsigned eax1 = 0, ebx1 = 0, ecx1 = 0, edx1 = 0;
    unsigned eax3 = 0, ebx3 = 0, ecx3 = 0, edx3 = 0;
    __cpuid(1, eax1, ebx1, ecx1, edx1);
    // Leaf 3 is asked even where the processor no longer implements it: it then answers with another
    // leaf's data, which is just as stable on one computer.
    __cpuid(3, eax3, ebx3, ecx3, edx3);
    // Summed in 64 bits, so three 32-bit values cannot overflow; the remainder by 255 gives 0 to
    // 254, a sum of 510 giving 0.
    const std::uint64_t sum = std::uint64_t(eax1) + std::uint64_t(ecx3) + std::uint64_t(edx3);
    return int(sum % 255);
#else
    // No identification instruction: every such computer shares one key.
    return 0;
#endif
}

int XorChecksum(const QString& text)
{
    return XorBytes(AnsiBytes(text));
}

QString EncodeString(const QString& text, int number)
{
    const QByteArray bytes = AnsiBytes(text);
    // The checksum is decimal text padded with blanks to three characters: 7 gives "7  " and 200
    // gives "200", so it always fills exactly three.
    const QByteArray plain = QByteArray::number(XorBytes(bytes)).leftJustified(3, ' ') + bytes;
    return QString::fromLatin1(IdeaCfb8(plain, number, true).toBase64());
}

QString DecodeString(const QString& data, int number)
{
    // With the abort flag, any character outside the Base64 alphabet is an error instead of being
    // skipped.
    const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::Base64Encoding |
                                                                             QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        RaiseDecodeError();
    const QByteArray plain = IdeaCfb8(*decoded, number, false);
    // An encoded empty text is exactly three bytes and is rejected here; DecodePassword turns that
    // into "" again.
    if (plain.size() < 4)
        RaiseDecodeError();
    bool ok = false;
    const int stored = TrimBlanks(plain.left(3)).toInt(&ok, 10);
    // Unreadable checksum digits count as 0, so such data passes only when its text bytes XOR to
    // 0.
    const int checksum = ok ? (stored & 0xFF) : 0;
    const QByteArray text = plain.mid(3);
    if (XorBytes(text) != checksum)
        throw Exception(Translate("Ошибка декодирования.") + QStringLiteral("\r\n") +
                        Translate("Неверная контрольная сумма."));
    return Cp1251().Decode(text);
}

QString EncodePassword(const QString& text)
{
    return EncodeString(text, MachineNumber());
}

QString DecodePassword(const QString& data)
{
    // Base64, length, checksum and cipher errors all read as "", so a caller cannot tell an
    // undecodable password from an empty one.
    try {
        return DecodeString(data, MachineNumber());
    } catch (...) {
        return QString();
    }
}
