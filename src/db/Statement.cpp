/*
 * Runs one Firebird statement on a connection and decodes its rows into QVariants. The usual order
 * is SetSQL, which parses the named parameters and drops any prepared handle, then SetParam*, then
 * ExecQuery, which starts the transaction, prepares, binds the values through an input message
 * built for each call, and opens a cursor or executes; after that comes Next until the end, and
 * Close. Each statement registers with its TDatabase for its lifetime. Untrusted statements are
 * checked after preparing and run the open and the fetches on a worker thread through RunCall,
 * which can fire OnSlowCall and be stopped by Cancel; their rows arrive in batches. THandles holds
 * the engine objects and the batch and cancel state these share.
 */
#include "db/Statement.h"

#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/FbClient.h"
#include "db/Transaction.h"
#include "base/Format.h"
#include "base/Language.h"
#include "db/PackageSql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include <ibase.h>

using namespace Firebird;
using namespace FbClient;

struct TStatement::THandles
{
    IStatement* Statement = nullptr;
    IMessageMetadata* OutMeta = nullptr;
    IResultSet* Cursor = nullptr;
    std::vector<unsigned char> OutBuffer;
    // Set when preparing; decides whether ExecQuery opens a cursor or executes once.
    bool Select = false;

    // Untrusted statements fetch on a worker thread in batches of raw rows, so that a hundred thousand rows
    // cost a few hundred thread rounds, not one each.
    std::vector<unsigned char> Batch;
    // The number of rows in Batch. Each row takes OutBuffer.size() bytes, stored at row index
    // times that size.
    int BatchRows = 0;
    // The index of the next batch row that Fetch hands out.
    int BatchNext = 0;
    // Set once fetchNext reports no more rows or a failure is stored; after that no further batch
    // is fetched.
    bool CursorEnd = false;
    // An error that came after the rows of the batch: raised once they are used up, as a row-by-row fetch would.
    std::exception_ptr BatchFailure;

    // Guards InFlight and CancelSent between the worker, the waiting thread and Cancel.
    std::mutex Mutex;
    // True only while a worker runs a call, so Cancel does nothing between calls.
    bool InFlight = false;
    // Set by Cancel and read and cleared by RunCall after the worker joins.
    bool CancelSent = false;
};

namespace {
// Code 0 marks errors that this code raises itself, as opposed to errors from the engine.
[[noreturn]] void Fail(const QString& text)
{
    throw TDatabaseError(text, 0);
}

// Builds exact decimal text for a negative scale. For example, -12345 at scale -2 gives magnitude
// 12345, and '.' goes before the last two digits: "-123.45". 5 at scale -3 is padded to "0005" and
// gives "0.005".
QString ScaledText(qint64 value, int scale)
{
    const bool negative = value < 0;
    // The magnitude of the smallest value does not fit a signed number.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    const int fraction = -scale;
    if (digits.size() <= fraction)
        digits = QString(fraction - int(digits.size()) + 1, QLatin1Char('0')) + digits;
    digits.insert(digits.size() - fraction, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

QTime DecodeTime(ISC_TIME time)
{
    unsigned h = 0, m = 0, s = 0, fractions = 0;
    Util()->decodeTime(time, &h, &m, &s, &fractions);
    // The engine counts time fractions in tenths of a millisecond, so dividing by 10 gives
    // milliseconds.
    return QTime(int(h), int(m), int(s), int(fractions / 10));
}

QDate DecodeDate(ISC_DATE date)
{
    unsigned y = 0, m = 0, d = 0;
    Util()->decodeDate(date, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

ISC_DATE EncodeDate(const QDate& date)
{
    return Util()->encodeDate(unsigned(date.year()), unsigned(date.month()), unsigned(date.day()));
}

ISC_TIME EncodeTime(const QTime& time)
{
    return Util()->encodeTime(unsigned(time.hour()), unsigned(time.minute()), unsigned(time.second()),
                              unsigned(time.msec()) * 10);
}

// memcpy reads values that may not be aligned in the message buffer without casting the pointer.
template <typename T> T Read(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> void Write(unsigned char* at, const T& value)
{
    std::memcpy(at, &value, sizeof value);
}
} // namespace

TStatement::TStatement(TDatabase& database, TTransaction* transaction)
    : m_database(database), m_transaction(transaction), m_handles(std::make_unique<THandles>())
{
    // The statement stays in the database's list until the destructor removes it.
    m_database.m_statements.push_back(this);
}

TStatement::~TStatement()
{
    ReleaseAll();
    auto& list = m_database.m_statements;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

TTransaction& TStatement::Transaction() const
{
    // Falls back to the database's default transaction and raises when there is neither.
    TTransaction* transaction = m_transaction ? m_transaction : m_database.DefaultTransaction;
    if (!transaction)
        Fail(QStringLiteral("[TStatement] The statement has no transaction."));
    return *transaction;
}

void TStatement::SetSQL(const QString& sql)
{
    // Freeing the prepared handle makes the next ExecQuery prepare the new text; the cancel flag
    // resets, and every marker gets one null slot, so a name used twice has two slots.
    ReleaseAll();
    m_cancelRequested = false;
    m_sql = sql;
    m_parsed = ParseNamedParams(sql);
    m_params.assign(size_t(m_parsed.Names.size()), QVariant());
}

bool TStatement::HasParam(const QString& name) const
{
    const QString upper = name.toUpper();
    // An empty name never matches, so "?" markers cannot be set by name.
    return !upper.isEmpty() && m_parsed.Names.contains(upper);
}

QStringList TStatement::ParamNames() const
{
    QStringList names;
    // Names are listed once each, in the order they first appear.
    for (const QString& name : m_parsed.Names)
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    return names;
}

void TStatement::SetParamValue(const QString& name, const QVariant& value)
{
    const QString upper = name.toUpper();
    bool found = false;
    // Every slot with the name is set: in ":D1 ... :D1" both markers get the value. A name with no
    // slot raises.
    for (int i = 0; i < m_parsed.Names.size(); ++i)
        if (!upper.isEmpty() && m_parsed.Names[i] == upper) {
            m_params[size_t(i)] = value;
            found = true;
        }
    if (!found)
        Fail(Fmt(Translate("Параметр \"%s\" не найден в запросе."), name));
}

void TStatement::SetParamText(const QString& name, const QString& value)
{
    SetParamValue(name, QVariant(value));
}

void TStatement::SetParamDateTime(const QString& name, const QDateTime& value)
{
    // An invalid date-time is bound as NULL.
    SetParamValue(name, value.isValid() ? QVariant(value) : QVariant());
}

void TStatement::Prepare()
{
    // Does nothing once prepared; only SetSQL and ReleaseAll clear the handle.
    if (m_handles->Statement)
        return;
    if (m_sql.trimmed().isEmpty())
        Fail(Translate("Текст запроса пуст."));
    // The engine gets the text with "?" markers, not the one with names.
    const QByteArray text = ToConnection(m_parsed.Sql);
    TTransaction& transaction = Transaction();
    TStatus status;
    THandles& h = *m_handles;
    Call([&] {
        h.Statement = m_database.Attachment()->prepare(&status, transaction.Handle(), unsigned(text.size()),
                                                       text.constData(), Dialect,
                                                       IStatement::PREPARE_PREFETCH_METADATA);
        const unsigned type = h.Statement->getType(&status);
        h.Select = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
        // The checks run after preparing but before the output metadata is read; a refusal leaves
        // h.Statement set, which ExecQuery's catch then frees.
        if (m_untrusted) {
            // Only preparing has happened: nothing of the statement has run yet.
            QString refusal = StatementTypeRefusal(type);
            if (refusal.isEmpty())
                refusal = SqlTextRefusal(m_parsed.Sql);
            if (!refusal.isEmpty())
                throw TSqlRefused(refusal);
        }
        h.OutMeta = h.Statement->getOutputMetadata(&status);
        const unsigned count = h.OutMeta->getCount(&status);
        m_columns.clear();
        for (unsigned i = 0; i < count; ++i) {
            TColumn column;
            const char* alias = h.OutMeta->getAlias(&status, i);
            // The alias is used when there is one; otherwise the field name is.
            column.Name = FromConnection(QByteArray(alias && *alias ? alias : h.OutMeta->getField(&status, i)));
            // Clearing the lowest bit removes the nullable flag, so Type compares directly with
            // the SQL_* constants.
            column.Type = h.OutMeta->getType(&status, i) & ~1u;
            column.Scale = h.OutMeta->getScale(&status, i);
            column.SubType = h.OutMeta->getSubType(&status, i);
            column.Length = h.OutMeta->getLength(&status, i);
            column.Offset = h.OutMeta->getOffset(&status, i);
            column.NullOffset = h.OutMeta->getNullOffset(&status, i);
            m_columns.push_back(column);
        }
        // A single output buffer, sized by the metadata, is reused for every row.
        h.OutBuffer.assign(h.OutMeta->getMessageLength(&status), 0);
        IMessageMetadata* inMeta = h.Statement->getInputMetadata(&status);
        const unsigned inCount = inMeta->getCount(&status);
        inMeta->release();
        // The markers the parser found must match the engine's count of input parameters, or slots
        // and positions would not line up.
        if (inCount != unsigned(m_parsed.Names.size()))
            Fail(Fmt(QStringLiteral("[TStatement.Prepare] %s parameter(s) found, the database expects %s."),
                     QString::number(m_parsed.Names.size()), QString::number(inCount)));
    });
}

void TStatement::ExecQuery()
{
    Close();
    if (!m_database.Connected())
        Fail(Translate("Нет подключения к базе данных."));
    m_database.CheckNotBusy();
    TTransaction& transaction = Transaction();
    if (!transaction.Active())
        transaction.StartTransaction();
    // Prepare returns early once h.Statement is set, so without this release a statement refused
    // after preparing would count as prepared on the next ExecQuery and skip its checks.
    try {
        Prepare();
    } catch (...) {
        ReleaseAll();
        throw;
    }
    THandles& h = *m_handles;
    TStatus status;
    Call([&] {
        // The input message carries each value in its own type; the engine converts it to the parameter's.
        IMessageMetadata* inMeta = nullptr;
        std::vector<unsigned char> inBuffer;
        // With no parameters, inMeta stays null and the buffer stays empty, and null is passed for
        // both.
        if (!m_params.empty()) {
            IMessageMetadata* declared = h.Statement->getInputMetadata(&status);
            IMetadataBuilder* builder = declared->getBuilder(&status);
            declared->release();
            std::vector<QByteArray> texts(m_params.size());
            try {
                for (unsigned i = 0; i < unsigned(m_params.size()); ++i) {
                    const QVariant& v = m_params[i];
                    // A null value keeps VARYING with length 1; text and bytes take their byte
                    // length, at least 1.
                    unsigned type = SQL_VARYING;
                    unsigned length = 1;
                    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
                    case QMetaType::Int:
                    case QMetaType::UInt:
                    case QMetaType::LongLong:
                    case QMetaType::Short:
                    case QMetaType::UShort:
                        type = SQL_INT64;
                        length = 8;
                        break;
                    case QMetaType::Bool:
                        type = SQL_BOOLEAN;
                        length = 1;
                        break;
                    case QMetaType::Double:
                    case QMetaType::Float:
                        type = SQL_DOUBLE;
                        length = 8;
                        break;
                    case QMetaType::QDate:
                        type = SQL_TYPE_DATE;
                        length = 4;
                        break;
                    case QMetaType::QTime:
                        type = SQL_TYPE_TIME;
                        length = 4;
                        break;
                    case QMetaType::QDateTime:
                        type = SQL_TIMESTAMP;
                        length = 8;
                        break;
                    case QMetaType::UnknownType:
                        break;
                    case QMetaType::QByteArray:
                        // The bytes are kept in texts[i] so that the second pass writes exactly
                        // the length declared here.
                        texts[i] = v.toByteArray();
                        length = unsigned(std::max<qsizetype>(texts[i].size(), 1));
                        break;
                    default:
                        texts[i] = ToConnection(v.toString());
                        length = unsigned(std::max<qsizetype>(texts[i].size(), 1));
                        break;
                    }
                    // The nullable flag is set on each slot so that the null indicator written
                    // below is honoured.
                    builder->setType(&status, i, type | 1u);
                    builder->setSubType(&status, i, 0);
                    builder->setScale(&status, i, 0);
                    builder->setLength(&status, i, length);
                    if (type == SQL_VARYING)
                        builder->setCharSet(&status, i, v.typeId() == QMetaType::QByteArray ? 1u : CharsetId);
                }
                inMeta = builder->getMetadata(&status);
                builder->release();
            } catch (...) {
                builder->release();
                throw;
            }
            try {
                inBuffer.assign(inMeta->getMessageLength(&status), 0);
                for (unsigned i = 0; i < unsigned(m_params.size()); ++i) {
                    const QVariant& v = m_params[i];
                    unsigned char* at = inBuffer.data() + inMeta->getOffset(&status, i);
                    // Each slot's null indicator is written: -1 for null, 0 otherwise.
                    Write<short>(inBuffer.data() + inMeta->getNullOffset(&status, i), v.isNull() ? -1 : 0);
                    if (v.isNull())
                        continue;
                    // The type is read back from the built metadata, so the value is written in
                    // the layout the engine will read.
                    switch (inMeta->getType(&status, i) & ~1u) {
                    case SQL_INT64:
                        Write<ISC_INT64>(at, v.toLongLong());
                        break;
                    case SQL_BOOLEAN:
                        Write<FB_BOOLEAN>(at, v.toBool() ? FB_TRUE : FB_FALSE);
                        break;
                    case SQL_DOUBLE:
                        Write<double>(at, v.toDouble());
                        break;
                    case SQL_TYPE_DATE:
                        Write<ISC_DATE>(at, EncodeDate(v.toDate()));
                        break;
                    case SQL_TYPE_TIME:
                        Write<ISC_TIME>(at, EncodeTime(v.toTime()));
                        break;
                    case SQL_TIMESTAMP: {
                        const QDateTime dt = v.toDateTime();
                        ISC_TIMESTAMP ts{EncodeDate(dt.date()), EncodeTime(dt.time())};
                        Write<ISC_TIMESTAMP>(at, ts);
                        break;
                    }
                    default: {
                        const QByteArray& bytes = texts[i];
                        // A VARYING value is a 2-byte length followed by the bytes.
                        Write<ISC_USHORT>(at, ISC_USHORT(bytes.size()));
                        std::memcpy(at + sizeof(ISC_USHORT), bytes.constData(), size_t(bytes.size()));
                        break;
                    }
                    }
                }
            } catch (...) {
                inMeta->release();
                throw;
            }
        }
        try {
            if (h.Select) {
                // Opening a cursor goes through RunCall, so an untrusted select opens on the
                // worker thread with its own status object. Other statements execute here, writing
                // any output values into OutBuffer.
                RunCall([&] {
                    TStatus callStatus;
                    h.Cursor = Call([&] {
                        return h.Statement->openCursor(&callStatus, transaction.Handle(), inMeta,
                                                       inBuffer.empty() ? nullptr : inBuffer.data(), h.OutMeta, 0);
                    });
                });
            } else {
                h.Statement->execute(&status, transaction.Handle(), inMeta,
                                     inBuffer.empty() ? nullptr : inBuffer.data(), h.OutMeta,
                                     h.OutBuffer.empty() ? nullptr : h.OutBuffer.data());
            }
        } catch (...) {
            // inMeta is released whether the call succeeds or throws.
            if (inMeta)
                inMeta->release();
            throw;
        }
        if (inMeta)
            inMeta->release();
    });
    m_open = true;
    if (h.Select) {
        m_eof = false;
        // The first row is fetched straight away; m_eof tells whether there was one.
        Fetch();
    } else {
        // A procedure call hands back one row of output values, if any.
        m_eof = m_columns.empty();
        if (!m_eof)
            ReadRow();
    }
}

void TStatement::Fetch()
{
    THandles& h = *m_handles;
    // Without a cursor there are no more rows.
    if (!h.Cursor) {
        m_eof = true;
        m_row.assign(m_columns.size(), QVariant());
        return;
    }
    // A trusted statement fetches one row directly into OutBuffer on this thread.
    if (!m_untrusted) {
        TStatus status;
        const int result = Call([&] { return h.Cursor->fetchNext(&status, h.OutBuffer.data()); });
        if (result == IStatus::RESULT_OK) {
            ReadRow();
            return;
        }
        m_eof = true;
        m_row.assign(m_columns.size(), QVariant());
        return;
    }
    const size_t length = h.OutBuffer.size();
    if (h.BatchNext >= h.BatchRows) {
        // Before a new batch is fetched, a failure stored with the last batch is raised.
        if (h.BatchFailure) {
            std::exception_ptr failure = h.BatchFailure;
            h.BatchFailure = nullptr;
            std::rethrow_exception(failure);
        }
        h.BatchRows = h.BatchNext = 0;
        if (!h.CursorEnd) {
            constexpr size_t BatchBytes = 4u << 20;
            // Rows per batch are 4 MiB divided by the row length, kept between 1 and 1000:
            // 200-byte rows give 1000, and 10,000-byte rows give 419.
            const int most = int(std::clamp<size_t>(BatchBytes / std::max<size_t>(length, 1), 1, 1000));
            h.Batch.resize(size_t(most) * std::max<size_t>(length, 1));
            int rows = 0;
            RunCall([&] {
                QElapsedTimer timer;
                timer.start();
                TStatus status;
                try {
                    while (rows < most) {
                        const int result = Call([&] { return h.Cursor->fetchNext(&status, h.Batch.data() + size_t(rows) * length); });
                        if (result != IStatus::RESULT_OK) {
                            h.CursorEnd = true;
                            break;
                        }
                        ++rows;
                        // Rows go to the caller while the rest is still on its way.
                        if (timer.elapsed() >= 25)
                            break;
                    }
                } catch (...) {
                    // A failure before any row is raised now; after some rows it is stored and
                    // raised once those rows are used.
                    if (rows == 0)
                        throw;
                    h.BatchFailure = std::current_exception();
                    h.CursorEnd = true;
                }
            });
            h.BatchRows = rows;
        }
    }
    if (h.BatchNext < h.BatchRows) {
        // The row is copied into OutBuffer so that ReadRow decodes batched and direct rows the
        // same way.
        std::memcpy(h.OutBuffer.data(), h.Batch.data() + size_t(h.BatchNext) * length, length);
        ++h.BatchNext;
        ReadRow();
        return;
    }
    if (h.BatchFailure) {
        std::exception_ptr failure = h.BatchFailure;
        h.BatchFailure = nullptr;
        std::rethrow_exception(failure);
    }
    m_eof = true;
    m_row.assign(m_columns.size(), QVariant());
}

void TStatement::RunCall(const std::function<void()>& call)
{
    // A trusted call runs on the calling thread, with no worker and no cancel state.
    if (!m_untrusted) {
        call();
        return;
    }
    // After a Cancel the flag stays set until SetSQL, so every later call of this statement fails
    // at once without starting.
    if (m_cancelRequested)
        throw TDatabaseError(Translate("Запрос прерван пользователем."), fbCancelled);
    THandles& h = *m_handles;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    QEventLoop* loop = nullptr;
    std::unique_ptr<QEventLoop> ownLoop;
    // A local event loop is used only on the application's main thread; other threads just wait
    // for the worker.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        ownLoop = std::make_unique<QEventLoop>();
        loop = ownLoop.get();
    }
    {
        std::lock_guard<std::mutex> lock(h.Mutex);
        // InFlight is set before the worker starts, so a Cancel from the event loop can reach the
        // running call.
        h.InFlight = true;
    }
    ++m_database.m_busy;
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(h.Mutex);
            h.InFlight = false;
            done = true;
        }
        finished.notify_all();
        // The quit is queued to the loop's thread; the loop is still alive then, because it is
        // destroyed only after the join.
        if (loop)
            QMetaObject::invokeMethod(loop, [loop] { loop->quit(); }, Qt::QueuedConnection);
    });
    {
        // Most calls end at once and need no round of events.
        std::unique_lock<std::mutex> lock(h.Mutex);
        // Waits up to 30 ms; a call that ends within that time never enters the event loop.
        finished.wait_for(lock, std::chrono::milliseconds(30), [&] { return done; });
    }
    auto isDone = [&] {
        std::lock_guard<std::mutex> lock(h.Mutex);
        return done;
    };
    // OnSlowCall fires about half a second after the call began (30 ms plus 470 ms); the timer
    // belongs to the loop, so it goes away with the loop if the call ends first.
    if (loop && !isDone()) {
        if (OnSlowCall)
            QTimer::singleShot(470, loop, [this] {
                if (OnSlowCall)
                    OnSlowCall();
            });
        loop->exec();
        // Only the end of the call or of the program ends the loop: an ending program stops the call rather
        // than wait for it.
        if (!isDone())
            Cancel();
    }
    // The worker is joined before the variables it captured by reference leave scope.
    worker.join();
    --m_database.m_busy;
    bool cancelSent = false;
    {
        std::lock_guard<std::mutex> lock(h.Mutex);
        cancelSent = h.CancelSent;
        h.CancelSent = false;
    }
    if (cancelSent && m_database.Attachment()) {
        // A cancel that arrived as the call was ending stays pending on the connection and would stop the next
        // call; a ping takes it.
        try {
            TStatus status;
            m_database.Attachment()->ping(&status);
        } catch (const FbException&) {
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TStatement::Cancel()
{
    // The flag is set even when nothing is running, so the next RunCall refuses to start.
    m_cancelRequested = true;
    THandles& h = *m_handles;
    std::lock_guard<std::mutex> lock(h.Mutex);
    // Checked under the mutex so that the worker cannot clear InFlight in between; at most one
    // cancel is sent per call.
    if (!h.InFlight || h.CancelSent || !m_database.Attachment())
        return;
    try {
        TStatus status;
        m_database.Attachment()->cancelOperation(&status, fb_cancel_raise);
        h.CancelSent = true;
    } catch (const FbException&) {
        // Nothing to stop any more.
    }
}

void TStatement::Next()
{
    if (!m_open)
        Fail(QStringLiteral("[TStatement.Next] The statement is not open."));
    // A non-select has at most one row, so any Next after it ends the rows.
    if (m_handles->Select && !m_eof) {
        Fetch();
        return;
    }
    m_eof = true;
    m_row.assign(m_columns.size(), QVariant());
}

void TStatement::ReadRow()
{
    const unsigned char* buffer = m_handles->OutBuffer.data();
    // Every column starts as null, and a non-zero null indicator leaves it that way.
    m_row.assign(m_columns.size(), QVariant());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const TColumn& c = m_columns[i];
        if (Read<short>(buffer + c.NullOffset) != 0)
            continue;
        const unsigned char* at = buffer + c.Offset;
        QVariant& value = m_row[i];
        // A scaled integer (a NUMERIC or DECIMAL value) becomes exact decimal text: 12345 at scale
        // -2 gives "123.45". Scale 0 gives a qlonglong.
        auto integer = [&](qint64 n) { value = c.Scale < 0 ? QVariant(ScaledText(n, c.Scale)) : QVariant(qlonglong(n)); };
        switch (c.Type) {
        case SQL_TEXT: {
            QByteArray bytes(reinterpret_cast<const char*>(at), int(c.Length));
            // CHAR values come padded with blanks to their length.
            while (bytes.endsWith(' '))
                bytes.chop(1);
            value = FromConnection(bytes);
            break;
        }
        case SQL_VARYING: {
            // The value is a 2-byte length followed by that many bytes.
            const ISC_USHORT length = Read<ISC_USHORT>(at);
            value = FromConnection(QByteArray(reinterpret_cast<const char*>(at + sizeof(ISC_USHORT)), int(length)));
            break;
        }
        case SQL_SHORT:
            integer(Read<ISC_SHORT>(at));
            break;
        case SQL_LONG:
            integer(Read<ISC_LONG>(at));
            break;
        case SQL_INT64:
            integer(Read<ISC_INT64>(at));
            break;
        case SQL_FLOAT:
            value = double(Read<float>(at));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            value = Read<double>(at);
            break;
        case SQL_TYPE_DATE:
            value = DecodeDate(Read<ISC_DATE>(at));
            break;
        case SQL_TYPE_TIME:
            value = DecodeTime(Read<ISC_TIME>(at));
            break;
        case SQL_TIMESTAMP: {
            const ISC_TIMESTAMP ts = Read<ISC_TIMESTAMP>(at);
            value = QDateTime(DecodeDate(ts.timestamp_date), DecodeTime(ts.timestamp_time));
            break;
        }
        case SQL_BOOLEAN:
            value = Read<FB_BOOLEAN>(at) != FB_FALSE;
            break;
        case SQL_BLOB: {
            ISC_QUAD id = Read<ISC_QUAD>(at);
            QByteArray bytes;
            TStatus status;
            Call([&] {
                // The whole blob is read in 16 KiB chunks; RESULT_SEGMENT means a longer segment
                // continues, and any other result ends the loop. Sub-type 1 is decoded as text,
                // and other sub-types stay bytes.
                IBlob* blob = m_database.Attachment()->openBlob(&status, Transaction().Handle(), &id, 0, nullptr);
                try {
                    char chunk[16384];
                    for (;;) {
                        unsigned got = 0;
                        const int result = blob->getSegment(&status, sizeof chunk, chunk, &got);
                        if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
                            break;
                        bytes.append(chunk, int(got));
                    }
                    blob->close(&status);
                } catch (...) {
                    blob->release();
                    throw;
                }
            });
            value = c.SubType == 1 ? QVariant(FromConnection(bytes)) : QVariant(bytes);
            break;
        }
        case SQL_NULL:
            break;
        default:
            // A column type not handled above raises instead of being read.
            Fail(Fmt(Translate("Столбец \"%s\" имеет тип, который программа не читает (%s)."), c.Name,
                     QString::number(c.Type)));
        }
    }
}

void TStatement::Close()
{
    ReleaseResult();
}

// Closes the cursor and resets the batch state so that the next cursor starts fresh, but keeps the
// prepared statement and its columns; a close that fails falls back to release.
void TStatement::ReleaseResult()
{
    THandles& h = *m_handles;
    if (h.Cursor) {
        IResultSet* cursor = h.Cursor;
        h.Cursor = nullptr;
        try {
            TStatus status;
            cursor->close(&status);
        } catch (const FbException&) {
            cursor->release();
        }
    }
    h.BatchRows = h.BatchNext = 0;
    h.CursorEnd = false;
    h.BatchFailure = nullptr;
    m_open = false;
    m_eof = true;
    m_row.assign(m_columns.size(), QVariant());
}

// Also frees the output metadata and the statement, leaving no columns.
void TStatement::ReleaseAll()
{
    ReleaseResult();
    THandles& h = *m_handles;
    if (h.OutMeta) {
        h.OutMeta->release();
        h.OutMeta = nullptr;
    }
    if (h.Statement) {
        IStatement* statement = h.Statement;
        h.Statement = nullptr;
        try {
            TStatus status;
            statement->free(&status);
        } catch (const FbException&) {
            statement->release();
        }
    }
    m_columns.clear();
    m_row.clear();
}

QString TStatement::FieldName(int index) const
{
    if (index < 0 || index >= FieldCount())
        Fail(Fmt(QStringLiteral("[TStatement.FieldName] No column %s."), QString::number(index)));
    return m_columns[size_t(index)].Name;
}

QVariant TStatement::FieldValue(int index) const
{
    if (index < 0 || index >= FieldCount())
        Fail(Fmt(QStringLiteral("[TStatement.FieldValue] No column %s."), QString::number(index)));
    // m_row can be shorter than the column list, so a missing value reads as null.
    return size_t(index) < m_row.size() ? m_row[size_t(index)] : QVariant();
}

QString TStatement::FieldText(int index) const
{
    return ValueText(FieldValue(index));
}

int TStatement::FieldIndex(const QString& name) const
{
    // Names compare case-insensitively, and the first of two columns with the same name wins.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (SameDbName(m_columns[i].Name, name))
            return int(i);
    return -1;
}

int TStatement::RequiredField(const QString& name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        Fail(Fmt(Translate("Поле \"%s\" не найдено в результате запроса."), name));
    return index;
}

QString TStatement::FieldByNameText(const QString& name) const
{
    return FieldText(RequiredField(name));
}

qint64 TStatement::FieldByNameInt(const QString& name) const
{
    const QVariant value = FieldValue(RequiredField(name));
    if (value.isNull())
        return 0;
    bool ok = false;
    // Null gives 0, and a double is truncated toward zero; any other value must parse as a whole
    // integer, so scaled decimal text such as "12.00" raises.
    const qint64 number = value.typeId() == QMetaType::Double ? qint64(value.toDouble()) : ValueText(value).toLongLong(&ok);
    if (value.typeId() != QMetaType::Double && !ok)
        Fail(Fmt(Translate("Значение \"%s\" поля \"%s\" не является целым числом."), ValueText(value), name));
    return number;
}

QDateTime TStatement::FieldByNameDateTime(const QString& name) const
{
    const QVariant value = FieldValue(RequiredField(name));
    // A date becomes midnight of that day; any type other than date or date-time raises.
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::UnknownType:
        return QDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return value.toDateTime();
    default:
        Fail(Fmt(Translate("Значение \"%s\" поля \"%s\" не является датой."), ValueText(value), name));
    }
}

QString TStatement::ValueText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at midnight is shown as its date alone; doubles get 15 significant digits,
        // booleans "1" or "0", and bytes hex.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::LongLong: // the general conversion is slow for a per-row path
        return QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}
