#pragma once

#include "db/SqlParams.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TDatabase;
class TTransaction;

// One reusable statement: set the whole text, fill its named parameters (":NAME"), execute, walk the rows.
// Values come as variants: NULL as a null variant, integers as qlonglong, NUMERIC/DECIMAL with a scale as
// their exact decimal text ("1234.50", never through a double), DATE as QDate, TIME as QTime, TIMESTAMP as
// QDateTime (local, no time-zone shift), floating point as double, BOOLEAN as bool, text and text BLOBs as
// QString (CHAR values without their trailing blanks), other BLOBs as QByteArray.
class TStatement
{
public:
    // The transaction is the one the statement runs in; nullptr takes the database's default transaction.
    explicit TStatement(TDatabase& database, TTransaction* transaction = nullptr);
    ~TStatement();
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TDatabase& Database() const { return m_database; }
    TTransaction& Transaction() const;

    // Replaces the text; closes the statement and forgets the parameter values.
    void SetSQL(const QString& sql);
    void SetSQL(const QStringList& lines) { SetSQL(lines.join(QLatin1Char('\n'))); }
    const QString& SQL() const { return m_sql; }

    bool HasParam(const QString& name) const;
    QStringList ParamNames() const; // each name once, in order of first use
    // Setting a parameter the text does not have raises TDatabaseError. Every use of the name gets the value.
    void SetParamText(const QString& name, const QString& value);
    void SetParamDateTime(const QString& name, const QDateTime& value);
    void SetParamValue(const QString& name, const QVariant& value);

    // SQL from outside (a package's): before anything executes it is prepared and checked, and only a plain
    // select runs (anything else raises TSqlRefused); its calls run on a worker thread while this thread keeps
    // dispatching events, so that windows repaint and Cancel can stop a long query.
    void SetUntrusted(bool untrusted) { m_untrusted = untrusted; }
    bool Untrusted() const { return m_untrusted; }
    // Stops the running call of an untrusted statement (called from an event handler while it waits) or, when
    // none runs, the next one; the stopped call raises TDatabaseError with the code fbCancelled and the
    // connection stays usable. SetSQL forgets the request.
    void Cancel();
    bool CancelRequested() const { return m_cancelRequested; }
    // Called when a call of an untrusted statement is still running after half a second, while events are
    // dispatched: the place to show a window that can stop it. Once per call, so it must bear repeats.
    std::function<void()> OnSlowCall;

    // Starts the transaction when it is not active, runs the statement and, for a select, reads the first row.
    void ExecQuery();
    // True once the rows are used up (also when there are none, and before ExecQuery).
    bool Eof() const { return m_eof; }
    void Next();
    // Closes the result; the transaction stays as it is.
    void Close();
    bool Open() const { return m_open; }

    int FieldCount() const { return int(m_columns.size()); }
    QString FieldName(int index) const;
    // Null reads as "" and as a null variant; after the last row every value is null.
    QString FieldText(int index) const;
    QVariant FieldValue(int index) const;
    // -1 when no column has the name.
    int FieldIndex(const QString& name) const;
    // These raise TDatabaseError when no column has the name or the value does not convert.
    QString FieldByNameText(const QString& name) const;
    qint64 FieldByNameInt(const QString& name) const;
    QDateTime FieldByNameDateTime(const QString& name) const;

    // A value's text as the columns give it: dates "dd.mm.yyyy", times "hh:mm:ss", a timestamp "dd.mm.yyyy
    // hh:mm:ss" (the date alone at midnight), numbers without exponent where they fit.
    static QString ValueText(const QVariant& value);

private:
    friend class TDatabase;
    friend class TTransaction;
    struct TColumn
    {
        QString Name;
        unsigned Type = 0;
        int Scale = 0;
        int SubType = 0;
        unsigned Length = 0;
        unsigned Offset = 0;
        unsigned NullOffset = 0;
    };
    struct THandles;

    int RequiredField(const QString& name) const;
    void Prepare();
    void Fetch();
    // Runs call on a worker thread for an untrusted statement, dispatching events until it ends; directly
    // otherwise.
    void RunCall(const std::function<void()>& call);
    void ReadRow();
    // The connection or the transaction is ending: drop the handles without raising.
    void ReleaseResult();
    void ReleaseAll();

    TDatabase& m_database;
    TTransaction* m_transaction;
    QString m_sql;
    TParsedSql m_parsed;
    std::vector<QVariant> m_params; // per marker
    std::vector<TColumn> m_columns;
    std::vector<QVariant> m_row;
    std::unique_ptr<THandles> m_handles;
    bool m_eof = true;
    bool m_open = false;
    bool m_untrusted = false;
    bool m_cancelRequested = false;
};
