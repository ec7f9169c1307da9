#include "db/FbClient.h"

#include "db/DatabaseError.h"
#include "base/Language.h"
#include "base/TextEncoding.h"

#include <QStringList>

#include <ibase.h>

using namespace Firebird;

namespace FbClient {

IMaster* Master()
{
    static IMaster* master = fb_get_master_interface();
    return master;
}

IUtil* Util()
{
    return Master()->getUtilInterface();
}

IProvider* Dispatcher()
{
    // One dispatcher for the whole run; the library releases it when the process ends.
    static IProvider* dispatcher = Master()->getDispatcher();
    return dispatcher;
}

namespace {
const TTextEncoding& Encoding()
{
    static const TTextEncoding encoding(QStringLiteral("windows-1251"));
    return encoding;
}
} // namespace

QByteArray ToConnection(const QString& text)
{
    try {
        return Encoding().Encode(text);
    } catch (const Exception&) {
        throw TDatabaseError(Translate("Текст содержит символы, которых нет в кодировке WIN1251: ") + text, 0);
    }
}

QString FromConnection(const QByteArray& bytes)
{
    return Encoding().Decode(bytes);
}

void Raise(const IStatus* status)
{
    long code = 0;
    const ISC_STATUS* vector = status->getErrors();
    for (const ISC_STATUS* p = vector; p[0] != isc_arg_end;) {
        if (p[0] == isc_arg_gds && p[1] != 0) {
            code = long(p[1]);
            break;
        }
        // Every other item is a kind and one value, except the strings that carry their length first.
        p += p[0] == isc_arg_cstring ? 3 : 2;
    }
    char buffer[2048];
    const unsigned length = Util()->formatStatus(buffer, sizeof buffer, const_cast<IStatus*>(status));
    const QString details = FromConnection(QByteArray(buffer, int(qMin<unsigned>(length, sizeof buffer)))).trimmed();
    char state[6] = {};
    fb_sqlstate(state, vector);
    // The library writes one item a line, each after the first starting with "-": the user gets them on one line.
    QStringList parts;
    for (QString line : details.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('-')))
            line.remove(0, 1);
        if (!line.isEmpty())
            parts << line;
    }
    QString text = parts.join(QStringLiteral("; "));
    if (text.isEmpty())
        text = Translate("Ошибка базы данных") + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')');
    throw TDatabaseError(text, code, QString::fromLatin1(state, int(qstrnlen(state, sizeof state))), details);
}

TStatus::TStatus() : m_status(Master()->getStatus()), m_wrapper(m_status)
{
}

TStatus::~TStatus()
{
    m_status->dispose();
}

} // namespace FbClient
