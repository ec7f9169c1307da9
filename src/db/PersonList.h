#pragma once

#include "base/XMLDocument.h"
#include "db/DisplayResultSet.h"
#include "db/SoftSupport.h"

#include <QString>
#include <QStringList>

#include <memory>

class TGuide;
class TReport;

// The person-list SQL of the list kind for the product version, from the kind guide's item of that id (letter
// case ignored); fields receives the optional "sqlfields" column settings. "" and no settings when any step
// finds nothing.
QString GetPersonListQuery(TGuide* kindGuide, const QString& kind, TSoftSupport version, TXMLNode& fields);

// The persons behind a report cell, as the person-list window shows them: the request, the parameter panel's
// text and the rows of the list SQL, fetched on a read-only transaction of their own.
class TPersonList
{
public:
    struct TColumnSetting
    {
        QString Title;
        int Width = 30;
    };

    TPersonList(TReport* report, TSoftSupport version, const QString& sql, const QStringList& params,
                const QStringList& display, const QString& kind, TXMLNode fields);
    ~TPersonList();

    // The lines of the parameter panel: the list kind, each parameter, the dates and the SQL.
    QStringList PanelLines() const;
    // Connects when needed (no connection: nothing more, Result stays none), checks the query and the database
    // version (raising), then runs the list. An error of the query itself is shown with the SQL and the
    // parameters, leaving the list empty.
    void Run();
    // The fetched rows; none when no connection was made.
    TDisplayResultSet* Result() const { return m_result.get(); }
    // The settings of a result column: its child in "sqlfields", if any.
    bool HasColumnSetting(const QString& column) const;
    TColumnSetting ColumnSetting(const QString& column) const;
    // Commits the list's transaction and closes the rows.
    void Close();

private:
    TReport* m_report;
    TSoftSupport m_version;
    QString m_sql;
    QStringList m_params;
    QStringList m_display;
    QString m_kind;
    TXMLNode m_fields;
    std::unique_ptr<TDisplayResultSet> m_result;
};
