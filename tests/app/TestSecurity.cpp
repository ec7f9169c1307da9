/*
 * Tests the password encoding. A text is converted to windows-1251 and prefixed with its XOR
 * checksum as a decimal field padded to three characters. The result is encrypted with IDEA in
 * 8-bit cipher feedback, keyed from a SHA-1 of a decimal number, and stored as Base64. A reference
 * encoder built from the same primitives produces expected data for fixed vectors and for
 * hand-made plain texts, and EncodeString and DecodeString are checked against it. Other tests
 * cover the checksum, round-trips of every code page byte, the machine key, and malformed stored
 * passwords reading as empty without any message.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "base/Security.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

#include <gcrypt.h>

namespace {
// An encoder written from the description of the scheme, sharing only the raw IDEA block function with the
// code under test: SHA-1 comes from Qt, the feedback register is stepped here by hand.
QByteArray ReferenceCfb8(const QByteArray& plain, int number)
{
    // The key is the first 16 bytes of the SHA-1 of the number's decimal digits; for 137 the
    // hashed bytes are "137".
    const QByteArray key = QCryptographicHash::hash(QByteArray::number(number), QCryptographicHash::Sha1).left(16);
    gcry_cipher_hd_t h = nullptr;
    // A nonzero result from either call means no vector can be computed, so the whole run stops.
    if (gcry_cipher_open(&h, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_ECB, 0) ||
        gcry_cipher_setkey(h, key.constData(), size_t(key.size())))
        qFatal("IDEA is not available");
    // The block is taken by value, so the copy is encrypted in place and the caller's register
    // stays unchanged.
    auto encryptBlock = [h](QByteArray block) {
        gcry_cipher_encrypt(h, block.data(), 8, nullptr, 0);
        return block;
    };
    // The feedback register starts as the encryption of an all-zero block.
    QByteArray reg = encryptBlock(QByteArray(8, '\0'));
    QByteArray out;
    for (char p : plain) {
        // Each plain byte is XORed with only the first byte of the encrypted register.
        const char c = char(encryptBlock(reg).at(0) ^ p);
        out.append(c);
        // The cipher byte, not the plain byte, is shifted in at the right. A decoder that sees the
        // same cipher bytes therefore rebuilds the same register and keystream.
        reg = reg.mid(1) + c;
    }
    // The lambda holds a copy of the handle, so it must not run after this.
    gcry_cipher_close(h);
    return out;
}

QByteArray Cp1251(const QString& text)
{
    QStringEncoder enc("windows-1251");
    return enc.encode(text);
}

QString FromCp1251(const QByteArray& bytes)
{
    QStringDecoder dec("windows-1251");
    return dec.decode(bytes);
}

// Base64 of a plain text (checksum field included) as the reference encoder gives it.
QString ReferenceData(const QByteArray& plain, int number)
{
    return QString::fromLatin1(ReferenceCfb8(plain, number).toBase64());
}

// A decode that succeeds yields a marker that matches no expected message, so the comparison still
// fails.
QString DecodeError(const QString& data, int number)
{
    try {
        DecodeString(data, number);
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// Compared exactly, including the CR LF between the two lines.
const QString BadChecksum = QStringLiteral("Ошибка декодирования.\r\nНеверная контрольная сумма.");
const QString TooShort = QStringLiteral("Ошибка декодирования.");
} // namespace

class TestSecurity : public QObject
{
    Q_OBJECT

private slots:
    void fixedVectors_data();
    void fixedVectors();
    void xorChecksum_data();
    void xorChecksum();
    void roundTripsEveryWindows1251Character();
    void passwordEncodingIsStable();
    void checksumField_data();
    void checksumField();
    void malformedPasswordsReadEmpty_data();
    void malformedPasswordsReadEmpty();
};

void TestSecurity::fixedVectors_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("data");
    // Computed once and cross-checked with the reference encoder below: a change in the cipher library,
    // the key derivation or the text encoding breaks these.
    QTest::newRow("cyrillic, three-digit key") << 137 << QStringLiteral("Пароль-2024") << "alMuF77OiKF/7uau5rI=";
    QTest::newRow("latin, one-digit key") << 7 << QStringLiteral("secret") << "9oo0vW0vIT9Y";
    QTest::newRow("empty text, key 0") << 0 << QString() << "mnV9";
    QTest::newRow("upper half of the code page")
        << 254 << QStringLiteral("Ёж ёлка №5 «ї»") << "ZscGFpVKAH7HnkNlzunAY/s=";
}

void TestSecurity::fixedVectors()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(QString, data);
    const QByteArray bytes = Cp1251(text);
    // The checksum is written in decimal and padded to three characters, for example a sum of 7
    // gives "7  ".
    const QByteArray plain = QByteArray::number(XorChecksum(text)).leftJustified(3, ' ') + bytes;
    QCOMPARE(ReferenceData(plain, number), data);
    QCOMPARE(EncodeString(text, number), data);
    // Cipher feedback gives one cipher byte per plain byte, so the decoded Base64 is the text
    // bytes plus the three checksum characters.
    QCOMPARE(QByteArray::fromBase64(data.toLatin1()).size(), bytes.size() + 3);
    if (text.isEmpty())
        QCOMPARE(DecodeError(data, number), TooShort); // an empty password's plain text is only its checksum
    else
        QCOMPARE(DecodeString(data, number), text);
}

void TestSecurity::xorChecksum_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sum");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("cancelling pair") << QStringLiteral("AA") << 0;
    QTest::newRow("latin") << QStringLiteral("ABC") << (0x41 ^ 0x42 ^ 0x43);
    // Letters count by their code page byte: 0xDF ^ 0xB8 = 0x67 = 103.
    QTest::newRow("cyrillic as windows-1251") << QStringLiteral("Яё") << (0xDF ^ 0xB8);
    // A character with no windows-1251 byte counts as '?', which is 63.
    QTest::newRow("outside the code page counts as '?'") << QStringLiteral("中") << int('?');
}

void TestSecurity::xorChecksum()
{
    QFETCH(QString, text);
    QFETCH(int, sum);
    QCOMPARE(XorChecksum(text), sum);
}

void TestSecurity::roundTripsEveryWindows1251Character()
{
    QString all;
    for (int b = 0; b < 256; ++b) {
        const QString ch = FromCp1251(QByteArray(1, char(b)));
        // Each of the 256 bytes must map to exactly one character, so every byte has a character
        // that can round-trip.
        QCOMPARE(ch.size(), 1);
        QCOMPARE(DecodePassword(EncodePassword(ch)), ch);
        all += ch;
    }
    QCOMPARE(DecodePassword(EncodePassword(all)), all);
    QCOMPARE(DecodePassword(EncodePassword(QString())), QString());
    // Text the code page cannot hold comes back the way an 8-bit conversion leaves it.
    QCOMPARE(DecodePassword(EncodePassword(QStringLiteral("a中b😀"))), QStringLiteral("a?b?"));
}

void TestSecurity::passwordEncodingIsStable()
{
    const int number = MachineNumber();
    // Besides the range, the number must be the same on each call; otherwise a stored password
    // could not be read back.
    QVERIFY(number >= 0 && number <= 254);
    QCOMPARE(MachineNumber(), number);
    const QString text = QStringLiteral("Пароль");
    // There is no random start value, so the same text always encodes to the same data.
    QCOMPARE(EncodePassword(text), EncodePassword(text));
    QCOMPARE(EncodePassword(text), EncodeString(text, number));
    QCOMPARE(DecodeString(EncodePassword(text), number), text);
    // Another computer's key does not open it (fixed keys: with any key a wrong one fails only by chance).
    QCOMPARE(DecodeError(EncodeString(text, 137), 138), BadChecksum);
}

void TestSecurity::checksumField_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // "x" is 0x78 and "O" 0x4F; their XOR is 0x37 = 55.
    QTest::newRow("digit and two blanks") << QByteArray("7  \x05\x02") << QStringLiteral("\x05\x02") << QString();
    QTest::newRow("blanks before the digits") << QByteArray(" 55xO") << QStringLiteral("xO") << QString();
    // 311 is above a byte; its low eight bits are 311 − 256 = 55.
    QTest::newRow("low eight bits count") << QByteArray("311xO") << QStringLiteral("xO") << QString();
    QTest::newRow("letters count as zero") << QByteArray("abcAA") << QStringLiteral("AA") << QString();
    // A field that is not wholly a number counts as zero, even when it starts with a digit.
    QTest::newRow("digits and letters count as zero") << QByteArray("5x XX") << QStringLiteral("XX") << QString();
    QTest::newRow("cyrillic text") << QByteArray("223\xDF") << QStringLiteral("Я") << QString();
    // 56 differs from the 55 of "xO".
    QTest::newRow("wrong checksum") << QByteArray("56 xO") << QString() << BadChecksum;
    QTest::newRow("letters but text not zero") << QByteArray("abcA") << QString() << BadChecksum;
    // A plain text must be longer than its three-character checksum field.
    QTest::newRow("three characters") << QByteArray("0  ") << QString() << TooShort;
    QTest::newRow("one character") << QByteArray("0") << QString() << TooShort;
}

void TestSecurity::checksumField()
{
    QFETCH(QByteArray, plain);
    QFETCH(QString, text);
    QFETCH(QString, error);
    // The reference encoder builds plain texts that EncodeString never writes, such as leading
    // blanks or sums above 255, to show how DecodeString parses the field.
    const QString data = ReferenceData(plain, 42);
    if (error.isEmpty())
        QCOMPARE(DecodeString(data, 42), text);
    else
        QCOMPARE(DecodeError(data, 42), error);
}

void TestSecurity::malformedPasswordsReadEmpty_data()
{
    QTest::addColumn<QString>("data");
    const QString good = EncodePassword(QStringLiteral("secret"));
    QByteArray flipped = QByteArray::fromBase64(good.toLatin1());
    flipped[flipped.size() - 1] = char(flipped.back() ^ 0x01); // flips the same bit of the last plain byte
    QTest::newRow("empty") << QString();
    // Decoding this throws the too-short error, yet DecodePassword must still return an empty
    // string.
    QTest::newRow("stored empty password") << EncodePassword(QString());
    QTest::newRow("not base64") << QStringLiteral("секрет!");
    QTest::newRow("base64 with a stray character") << good.left(4) + QLatin1Char('*') + good.mid(4);
    // Dropping the last character leaves Base64 whose length is not a multiple of four.
    QTest::newRow("truncated base64") << good.left(good.size() - 1);
    QTest::newRow("tampered byte") << QString::fromLatin1(flipped.toBase64());
}

void TestSecurity::malformedPasswordsReadEmpty()
{
    QFETCH(QString, data);
    // The guard records any message the code tries to show; a failed decode must stay silent.
    TTestGuard messages;
    QCOMPARE(DecodePassword(data), QString());
    QVERIFY(messages->Shown.empty());
}

QTEST_GUILESS_MAIN(TestSecurity)
#include "TestSecurity.moc"
