/*
 * Builds a synthetic report package for the benchmarks. Description() writes the report
 * description: filter parameters, a database code, two field-group parameters, five text fields,
 * and five groups of six integer fields, each group followed by a calculated field that doubles
 * the group's sum. Packet() fills a data packet with RowCount rows, using a fixed random seed so
 * every call yields the same bytes. PackageXml() joins a saved packet, the description and two
 * guides into one package document. Packet addresses its columns by position, so its AddField
 * order and Description must change together.
 */
#pragma once

// A generated report of 100k rows x 40 columns with 5 calculated fields, for the benchmarks.
#include "model/DataPacket.h"

#include <QByteArray>
#include <QString>

#include <random>

namespace GeneratedReport {
// With 40 columns this gives four million cells, about a tenth of the integer cells left empty.
constexpr int RowCount = 100000;
constexpr int Groups = 5;      // groups of integer fields, one calculated SUM each
constexpr int GroupFields = 6; // integer fields per group
constexpr int TextFields = 5;  // plus dbcode, faculty, course, level, citizenship: 40 columns
// Row faculty ids cycle through 1..Faculties, and PackageXml lists exactly these ids in the
// faculties guide, so every row's faculty is found in the guide.
constexpr int Faculties = 20;

inline QByteArray Description()
{
    // The root groupfield opened here stays open until the closing tags appended at the end; the
    // course lookup offers ids 0 to 6.
    QByteArray d = R"(<description><groupfield name="root" title="Контингент">
<filterparam name="faculty" title="Факультет" datatype="dtInteger" unique="True"><lookup>
<item id="0" value="Усі"/><items sourceguide="faculties" fieldid="id" fieldtitle="val"/></lookup></filterparam>
<filterparam name="course" title="Курс" datatype="dtSmallInt" unique="True"><lookup defkey="0">
<item id="0" value="Усі"/><item id="1" value="1"/><item id="2" value="2"/><item id="3" value="3"/>
<item id="4" value="4"/><item id="5" value="5"/><item id="6" value="6"/></lookup></filterparam>
<dbcode name="dbcode" title="Код" datatype="dtLargeInt" unique="True"/>
<fieldgroupparam name="level" title="Рівень" datatype="dtInteger" unique="True"><lookup>
<items sourceguide="levels" fieldid="id" fieldtitle="val"/></lookup></fieldgroupparam>
<fieldgroupparam name="citizenship" title="Громадянство" datatype="dtString" datasize="2"><lookup>
<item id="UA" value="Україна"/><item id="XX" value="Іноземці"/></lookup></fieldgroupparam>
)";
    // Text fields s0..s4, each 40 characters wide, match the dtString columns that Packet adds at
    // positions 5 to 9.
    for (int t = 0; t < TextFields; ++t)
        d += "<field name=\"s" + QByteArray::number(t) + "\" title=\"Текст\" datatype=\"dtString\" datasize=\"40\"/>\n";
    for (int g = 0; g < Groups; ++g) {
        d += "<groupfield name=\"g" + QByteArray::number(g) + "\" title=\"Група\">";
        for (int f = 0; f < GroupFields; ++f)
            d += "<field name=\"n" + QByteArray::number(g) + "_" + QByteArray::number(f) +
                 "\" title=\"Кількість\" datatype=\"dtInteger\"/>";
        // For g = 2 this writes calcfield "c2" with expression "SUM(g2)*2", which adds n2_0..n2_5
        // and doubles the result.
        d += "</groupfield>\n<calcfield name=\"c" + QByteArray::number(g) +
             "\" title=\"Разом\" datatype=\"dtInteger\" "
             "expression=\"SUM(g" +
             QByteArray::number(g) + ")*2\"/>\n";
    }
    // Closes the root groupfield left open by the literal above, then the description itself.
    d += "</groupfield></description>";
    return d;
}

// The packet in the column order the dataset builds: dbcode, filter parameters, then the grid columns.
inline QByteArray Packet()
{
    // Each column's index is its position in this order: 0 dbcode, 1 faculty, 2 course, 3 level, 4
    // citizenship, 5 to 9 the texts, and 10 to 39 the integers.
    TDataPacket packet;
    packet.AddField(QStringLiteral("dbcode"), dtLargeInt);
    packet.AddField(QStringLiteral("faculty"), dtInteger);
    packet.AddField(QStringLiteral("course"), dtSmallInt);
    packet.AddField(QStringLiteral("level"), dtInteger);
    packet.AddField(QStringLiteral("citizenship"), dtString, 2);
    for (int t = 0; t < TextFields; ++t)
        packet.AddField(QStringLiteral("s%1").arg(t), dtString, 40);
    for (int g = 0; g < Groups; ++g)
        for (int f = 0; f < GroupFields; ++f)
            packet.AddField(QStringLiteral("n%1_%2").arg(g).arg(f), dtInteger);
    // Seed 7 fixes the sequence, and the empty and number draws interleave in row order, so the
    // packet is identical on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> number(0, 999);
    // A draw of 0 out of 0..9 leaves the cell unset, so about one integer cell in ten is empty.
    std::uniform_int_distribution<int> empty(0, 9);
    for (int r = 0; r < RowCount; ++r) {
        const int row = packet.AppendRow();
        // dbcode is the row index, so it is unique across all 100000 rows.
        packet.SetInteger(row, 0, r);
        // Row 45 gets faculty 1 + 45 % 20 = 6.
        packet.SetInteger(row, 1, 1 + r % Faculties);
        // Course changes every Faculties rows and stays in 1..6: row 45 gives 1 + (45 / 20) % 6 =
        // 3.
        packet.SetInteger(row, 2, 1 + (r / Faculties) % 6);
        // Level changes every 120 rows and stays in 1..5, the ids of the levels guide: row 250
        // gives 1 + 2 % 5 = 3.
        packet.SetInteger(row, 3, 1 + (r / 120) % 5);
        // Rows whose index is a multiple of 7, row 0 included, get "XX"; all others get "UA".
        packet.SetString(row, 4, r % 7 ? QStringLiteral("UA") : QStringLiteral("XX"));
        // The text holds an ampersand, which the saved XML has to escape; r % 300 gives 300
        // distinct values per column.
        for (int t = 0; t < TextFields; ++t)
            packet.SetString(row, 5 + t, QStringLiteral("Спеціальність №%1 & «%2»").arg(r % 300).arg(t));
        // Integer columns run from index 10 to FieldCount() - 1, that is 39.
        for (int c = 5 + TextFields; c < packet.FieldCount(); ++c)
            if (empty(random) != 0)
                packet.SetInteger(row, c, number(random));
    }
    return packet.SaveToBytes();
}

// Expects bytes from Packet(), so the "<DATAPACKET" element is present to cut at.
inline QByteArray PackageXml(const QByteArray& packet)
{
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<tallix><info><packagetype>request</packagetype><version>1.4</version><orgcode>1</orgcode><orgname>Bench</orgname>
<localizationversion>1</localizationversion></info><guides>
<guide name="faculties" key="f" title="Факультети" version="1" kind="local"><columns/><items>)";
    // Writes one guide item per faculty id, 1 to Faculties, to match the ids the rows hold.
    for (int f = 1; f <= Faculties; ++f)
        xml += "<item id=\"" + QByteArray::number(f) + "\" val=\"Факультет " + QByteArray::number(f) + "\"/>";
    // Level ids 1 to 5 match the range Packet writes into the level column.
    xml += R"(</items></guide><guide name="levels" key="l" title="Рівні" version="1" kind="static"><columns/><items>
<item id="1" val="Б"/><item id="2" val="М"/><item id="3" val="С"/><item id="4" val="Д"/><item id="5" val="А"/>
</items></guide></guides><reports><report><info><reportid>1</reportid><title>Bench</title>
<begindate>01.01.2023</begindate><enddate>31.12.2023</enddate><publicdate>01.10.2023</publicdate>
<timelimit>30</timelimit><comment/></info>)";
    xml += Description();
    // The packet without its XML declaration becomes the content of "data".
    xml += "<data>" + packet.mid(packet.indexOf("<DATAPACKET")) + "</data></report></reports></tallix>\n";
    return xml;
}

} // namespace GeneratedReport
