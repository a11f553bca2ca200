/*
 * Builds request data for the server tests. sampleRequest gives one full set of field values,
 * keyed by field name, which a test edits before handing it on. appendRequest then writes such a
 * map as one new record of an already open dataset. writeOfficeAddresses creates and fills
 * zadostad.dbf through the given database, one row per office, each tied to the same partner ICO.
 */
#pragma once
// A request record filled the way the editor leaves it, for the server tests.
#include "support/RequestRecord.h"
#include "tablestore/DsDataSet.h"
#include "tablestore/DsDbfTable.h"

#include <QDate>
#include <QMap>
#include <QVariant>

namespace kvor::testing {

// Field values of a typical request; the tests change single values.
inline QMap<QString, QVariant> sampleRequest() {
    // Values are strings, doubles, an int and QDates. Each key must name a field of the table the
    // map is appended to, because appendRequest looks every key up with FieldByName.
    return {
        {QStringLiteral("ZADOST_O"), QStringLiteral("U")},
        {QStringLiteral("STREDISKO"), QStringLiteral("310")},
        {QStringLiteral("ROK"), QStringLiteral("2012")},
        {QStringLiteral("PODNIK"), QStringLiteral("1234")},
        {QStringLiteral("PRIHLASKA"), QStringLiteral("00017")},
        {QStringLiteral("DIL"), QStringLiteral("01")},
        {QStringLiteral("PARTIE"), QStringLiteral("120001701")},
        {QStringLiteral("PARTIECELA"), QStringLiteral("12-1234-00017-01")},
        {QStringLiteral("POOT"), QStringLiteral("ÚKZÚZ Brno, Hroznová 2")},
        {QStringLiteral("ODRUDA"), QStringLiteral("01008")},
        {QStringLiteral("DRUH"), QStringLiteral("1")},
        {QStringLiteral("NAZ_DRU"), QStringLiteral("Pšenice ozimá")},
        {QStringLiteral("NAZ_ODRU"), QStringLiteral("Bohemia")},
        {QStringLiteral("STUPEN"), QStringLiteral("C1")},
        {QStringLiteral("ROZ_P1"), QStringLiteral("R-12/0081")},
        {QStringLiteral("MNOZSTVI"), 12.5},
        {QStringLiteral("BRUTTO"), 12.75},
        {QStringLiteral("MJ"), QStringLiteral("t")},
        {QStringLiteral("OBALY_TXT"), QStringLiteral("vak 1000 kg")},
        {QStringLiteral("POCET"), 13},
        {QStringLiteral("NAV1"), QStringLiteral("CZ 0001 - 0013")},
        {QStringLiteral("TYP_NA"), QStringLiteral("O")},
        {QStringLiteral("OSETRENITX"), QStringLiteral("mořeno")},
        {QStringLiteral("MORIDLOTXT"), QStringLiteral("Celest Trio")},
        {QStringLiteral("MISTOODBER"), QStringLiteral("sklad Kolín")},
        {QStringLiteral("DATUMODBER"), QDate(2012, 3, 5)},
        {QStringLiteral("DATUM"), QDate(2012, 3, 6)},
        {QStringLiteral("POZADAV1"), QStringLiteral("HTS")},
        {QStringLiteral("UZNA_NIZSI"), QStringLiteral("N")},
        {QStringLiteral("VEGET"), QStringLiteral("A")},
        {QStringLiteral("OPAKHH"), QStringLiteral("N")},
        {QStringLiteral("DPODNIK"), QStringLiteral("1234")},
        {QStringLiteral("id"), 4711},
        {QStringLiteral("id_trivan"), QStringLiteral("267891233300004711")},
    };
}

// Appends a record with the given values (every other field stays empty) and posts it.
inline void appendRequest(TDataSet& table, const QMap<QString, QVariant>& values) {
    // The dataset must already be open. Workplace in the company test closes, reopens and zaps its
    // table right before this call.
    table.Append();
    // QMap iterates in sorted key order, so fields are set in that order, not the order written
    // above. For example, uppercase "DATUM" is set before lowercase "id".
    for (auto it = values.begin(); it != values.end(); ++it)
        table.FieldByName(it.key())->SetValue(it.value());
    // Posting stores the new record; an empty map posts a record whose fields are all left empty.
    table.Post();
}

// Makes the offices' address list zadostad.dbf: each office (POOT) belongs to the partner ICO.
inline void writeOfficeAddresses(TDsDatabase& database, const QStringList& offices,
                                 const QString& partnerIco) {
    TDsDbfTable DbfAd;
    DbfAd.SetDatabase(&database);
    DbfAd.SetTableName(QStringLiteral("zadostad.dbf"));
    // Two string columns: adresa, 80 wide, holds the office text as written in POOT; ico, 20 wide,
    // holds the partner.
    DbfAd.SetFieldDefs(
        TFieldDefs{{QStringLiteral("adresa"), ftString, 80}, {QStringLiteral("ico"), ftString, 20}});
    // The table is created before it is opened; CreateTable comes first so that Open has a file to
    // open.
    DbfAd.CreateTable();
    DbfAd.Open();
    // An empty office list leaves the table created but with no rows.
    for (const QString& office : offices) {
        DbfAd.Append();
        DbfAd.FieldByName(QStringLiteral("adresa"))->SetAsString(office);
        DbfAd.FieldByName(QStringLiteral("ico"))->SetAsString(partnerIco);
        DbfAd.Post();
    }
    // The file is closed before return, so the code under test opens it fresh.
    DbfAd.Close();
}

} // namespace kvor::testing
