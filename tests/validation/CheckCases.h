#pragma once

#include "ValidationFixture.h"

#include <QByteArray>

// Packages of the package check's tests, made from the validation fixture: report 2001 fails its rules with one
// failure explained, 2002 passes them and 2003 has none.
namespace CheckCases {
// As the fixture: 2001 invalid, 2002 not validated since its rows came.
inline QByteArray Refused()
{
    return RulesXml();
}

// Every report taken by the upload: the stored results say valid.
inline QByteArray Accepted()
{
    return RulesXml({{"<validresult>0</validresult>", "<validresult>-1</validresult>"},
                     {"<reportid>2002</reportid>", "<reportid>2002</reportid><validresult>-1</validresult>"}});
}

// Report 2003 asks for a phone number on "Доп. инфо." that nobody gave.
inline QByteArray EmptyRequired()
{
    return RulesXml({{"      <description>\n        <groupfield name=\"root\" title=\"Без перевірок\">",
                      "      <addinfo><phone editor=\"text\" title=\"Телефон\"/><hint editor=\"label\" "
                      "title=\"Підпис\"/></addinfo>\n      <description>\n        <groupfield name=\"root\" "
                      "title=\"Без перевірок\">"}});
}

// The last row of 2001 repeats the key of its first row.
inline QByteArray DuplicateKey()
{
    return RulesXml({{"faculty=\"99\" course=\"1\" level=\"1\" specialty=\"Без факультету\"",
                      "faculty=\"11\" course=\"1\" level=\"1\" specialty=\"121 Інженерія ПЗ\""}});
}

// Not a ZIP archive at all.
inline QByteArray Damaged()
{
    return QByteArrayLiteral("PK\x03\x04 this is no archive");
}
} // namespace CheckCases
