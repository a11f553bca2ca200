// The two request forms as the printer gets them: kvor-print writes the PDF of a program folder,
// pdftotext -bbox reads back where every caption and value stands, zbarimg decodes the barcode.
// The value rules are checked on the rendered pages of both forms and the label sheet's column.
#include "PrintFolder.h"
#include "print/LayoutRows.h"
#include "print/PrintJob.h"
#include "print/tiskform3.h"
#include "print/tiskformBram2.h"
#include "report/ReportRender.h"
#include "tablestore/DsMemTable.h"

using namespace kvor;
using namespace kvor::testing;
using namespace Qt::StringLiterals;

namespace {

// Where the element tables put each text (band origin and left margin of 10 mm added; the
// bands start at the top of their page). Anchor 'L': the text's left edge at Left; 'R': its
// right edge at Left.
struct Expected {
    // Which form the entry belongs to; row names and the form loops compare it as a one-letter
    // Latin-1 string.
    const char* form; // "3" the request form, "B" the seed potato request form
    // Zero-based page index into the per-page word lists; the data row name adds one, so "B 2
    // QRLabel34" means page index 1.
    int page;
    // The layout element's name; it is used for row names and as the key into the box field map,
    // and only QRLabel36 changes what is expected to print.
    const char* element;
    // The exact text expected on the page; entries whose text contains spaces are matched word by
    // word, because pdftotext splits at spaces.
    QString text;
    // Horizontal position in millimetres, with the 10 mm margin already added; for anchor 'R' this
    // is the right edge, so QRDBText45 at 176.7 ends there.
    double left;
    // Top of the text in millimetres from the top of the page.
    double top;
    // Font size in points, passed on to locateText together with the position.
    double points;
    // 'L' or 'R'; only 'R' is tested, and every other value counts as left-anchored.
    char anchor;
};

// clang-format off
const Expected expectedTexts[] = {
    {"3", 0, "QRLabel1", u"ev.číslo"_s, 20.6, 5.3, 8, 'L'},
    {"3", 0, "QRLabel2", u"Datum přijetí vzorku"_s, 69.5, 5.3, 8, 'L'},
    {"3", 0, "QRLabel4", u"Žádost o uznání osiva"_s, 24.6, 14.6, 18, 'L'},
    {"3", 0, "QRLabel5", u"podle § 6 odst. 1 Zákona č. 219/2003 sb., o oběhu osiva a sadby, ve znění pozdějších předpisů"_s, 24.6, 26.5, 10, 'L'},
    {"3", 0, "QRLabel13", u"uznání po úpravě osiva"_s, 24.6, 35.7, 12, 'L'},
    {"3", 0, "QRLabel27", u"Uznávací řízení provede:"_s, 23.2, 45.0, 10, 'L'},
    {"3", 0, "QRLabelUKZUZ", u"ÚKZÚZ Brno"_s, 69.5, 45.0, 9, 'L'},
    {"3", 0, "QRLabel6", u"Označení a adresa dodavatele:"_s, 23.2, 55.6, 10, 'L'},
    {"3", 0, "QRLabel7", u"IČO:"_s, 123.8, 55.6, 10, 'L'},
    {"3", 0, "laICO", u"12345678"_s, 137.0, 55.6, 10, 'L'},
    {"3", 0, "laNAZEV", u"Osiva Haná s.r.o."_s, 24.6, 60.9, 10, 'L'},
    {"3", 0, "QRLabel14", u"ČSO:"_s, 123.8, 60.9, 10, 'L'},
    {"3", 0, "QRDBText38", u"101"_s, 137.0, 60.9, 10, 'L'},
    {"3", 0, "laSIDLO", u"Kroměříž"_s, 24.6, 66.1, 10, 'L'},
    {"3", 0, "QRLabel8", u"Tel:"_s, 123.8, 66.1, 10, 'L'},
    {"3", 0, "laTELEFON", u"573 123 456"_s, 137.0, 66.1, 10, 'L'},
    {"3", 0, "laULICECISLO", u"Hulínská 12"_s, 24.6, 71.4, 10, 'L'},
    {"3", 0, "QRLabel9", u"FAX:"_s, 123.8, 71.4, 10, 'L'},
    {"3", 0, "laFAX", u"573 123 457"_s, 137.0, 71.4, 10, 'L'},
    {"3", 0, "laPSC", u"767 01"_s, 24.6, 76.7, 10, 'L'},
    {"3", 0, "laPOSTA", u"Kroměříž 1"_s, 40.4, 76.7, 10, 'L'},
    {"3", 0, "QRLabel59", u"e-mail"_s, 123.8, 76.7, 10, 'L'},
    {"3", 0, "laEmail", u"osiva@example.cz"_s, 137.0, 76.7, 10, 'L'},
    {"3", 0, "QRLabel18", u"Druh"_s, 23.2, 83.3, 10, 'L'},
    {"3", 0, "QRDBText39", u"20"_s, 37.8, 83.3, 10, 'L'},
    {"3", 0, "QRDBText41", u"Pšenice ozimá"_s, 53.7, 83.3, 10, 'L'},
    {"3", 0, "QRLabel15", u"odrůda"_s, 23.2, 88.6, 10, 'L'},
    {"3", 0, "QRDBText40", u"4711"_s, 37.8, 88.6, 10, 'L'},
    {"3", 0, "QRDBText42", u"Bohemia"_s, 53.7, 88.6, 10, 'L'},
    {"3", 0, "QRLabel19", u"Kategorie a generace"_s, 23.2, 95.8, 10, 'L'},
    {"3", 0, "QRDBText1", u"SE2"_s, 114.5, 95.8, 10, 'L'},
    {"3", 0, "QRLabel32", u"Rok sklizně"_s, 127.7, 95.8, 10, 'L'},
    {"3", 0, "QRDBText34", u"2012"_s, 150.2, 95.8, 10, 'L'},
    {"3", 0, "QRLabelKat", u"Rozmnožovací materiál předstupňů"_s, 61.6, 96.3, 9, 'L'},
    {"3", 0, "QRLabel20", u"Číslo uznávacího listu"_s, 23.2, 102.9, 10, 'L'},
    {"3", 0, "QRLabel3", u"(množitelského porostu nebo osiva)"_s, 61.6, 102.9, 9, 'L'},
    {"3", 0, "QRLabel30", u"Číslo partie"_s, 123.8, 104.2, 10, 'L'},
    {"3", 0, "QRDBText10", u"P1-0001"_s, 24.6, 108.5, 10, 'L'},
    {"3", 0, "QRDBText16", u"P5-0005"_s, 55.0, 108.5, 10, 'L'},
    {"3", 0, "QRDBText20", u"P9-0009"_s, 85.4, 108.5, 10, 'L'},
    {"3", 0, "QRDBText11", u"P2-0002"_s, 24.6, 113.8, 10, 'L'},
    {"3", 0, "QRDBText17", u"P6-0006"_s, 55.0, 113.8, 10, 'L'},
    {"3", 0, "QRDBText21", u"P10-0010"_s, 85.4, 113.8, 10, 'L'},
    {"3", 0, "QRLabelPartie", u"2-0815-00042/01"_s, 133.0, 113.8, 12, 'L'},
    {"3", 0, "QRDBText12", u"P3-0003"_s, 24.6, 119.1, 10, 'L'},
    {"3", 0, "QRDBText18", u"P7-0007"_s, 55.0, 119.1, 10, 'L'},
    {"3", 0, "QRLabelCZP", u"CZE  123456"_s, 123.8, 123.0, 10, 'L'},
    {"3", 0, "QRDBText15", u"P4-0004"_s, 24.6, 124.4, 10, 'L'},
    {"3", 0, "QRDBText19", u"P8-0008"_s, 55.0, 124.4, 10, 'L'},
    {"3", 0, "QRLabel21", u"Množství"_s, 23.2, 131.0, 10, 'L'},
    {"3", 0, "QRLabel22", u"Druh obalu"_s, 74.8, 131.0, 10, 'L'},
    {"3", 0, "QRLabel23", u"Počet"_s, 138.3, 131.0, 10, 'L'},
    {"3", 0, "QRDBText22", u"1250,5"_s, 40.4, 136.3, 10, 'L'},
    {"3", 0, "QRDBText23", u"kg"_s, 58.9, 136.3, 10, 'L'},
    {"3", 0, "QRDBText24", u"pytle jutové"_s, 94.7, 136.3, 10, 'L'},
    {"3", 0, "QRDBText25", u"50"_s, 154.2, 136.3, 10, 'L'},
    {"3", 0, "QRLabelBrutto", u"Brutto"_s, 27.2, 141.3, 10, 'L'},
    {"3", 0, "QRDBText43", u"1260"_s, 40.4, 141.3, 10, 'L'},
    {"3", 0, "QRDBText44", u"kg"_s, 58.9, 141.3, 10, 'L'},
    {"3", 0, "QRDBText35", u"big-bag"_s, 94.7, 141.3, 10, 'L'},
    {"3", 0, "QRDBText36", u"2"_s, 154.2, 141.3, 10, 'L'},
    {"3", 0, "QRLabel24", u"Způsob chemického nebo jiného ošetření"_s, 23.2, 148.2, 10, 'L'},
    {"3", 0, "QRLabel28", u"Přípravek"_s, 123.8, 148.2, 10, 'L'},
    {"3", 0, "QRDBText26", u"Celest Trio"_s, 129.1, 153.5, 10, 'L'},
    {"3", 0, "QRDBText14", u"mořeno"_s, 36.5, 154.8, 10, 'L'},
    {"3", 0, "QRDBText37", u"Vitavax 200"_s, 129.1, 158.5, 10, 'L'},
    {"3", 0, "QRLabel25", u"Typ návěsky"_s, 23.2, 165.4, 10, 'L'},
    {"3", 0, "QRLabel33", u"ISTA"_s, 52.3, 165.4, 10, 'L'},
    {"3", 0, "QRLabel29", u"Číslo návěsky od - do"_s, 123.8, 165.4, 10, 'L'},
    {"3", 0, "QRDBText45", u"CZ 123 od 1 do 50"_s, 176.7, 170.7, 10, 'R'},
    {"3", 0, "QRDBText46", u"CZ 124 od 51 do 60"_s, 176.7, 175.4, 10, 'R'},
    {"3", 0, "QRLabel26", u"Místo odběru vzorku"_s, 23.2, 181.0, 10, 'L'},
    {"3", 0, "QRDBText27", u"Sklad Kroměříž"_s, 31.2, 186.5, 10, 'L'},
    {"3", 0, "QRLabel17", u"Další požadavky (zkoušky, které nejsou součástí uznávání)"_s, 23.2, 195.5, 10, 'L'},
    {"3", 0, "QRDBText32", u"zkouška zdravotního stavu"_s, 31.2, 200.3, 10, 'L'},
    {"3", 0, "QRDBText33", u"hmotnost tisíce semen"_s, 31.2, 205.6, 10, 'L'},
    {"3", 0, "QRLabel38", u"Souhlasíme s opakováním zkoušek v případě hraničních hodnot -"_s, 23.2, 211.7, 10, 'L'},
    {"3", 0, "QRLabelHH", u"ano"_s, 126.4, 211.7, 10, 'L'},
    {"3", 0, "QRLabel35", u"Souhlasíme s případným uznáním v nižší kategorii -  "_s, 23.2, 216.2, 10, 'L'},
    {"3", 0, "QRLabelNizsi", u"ne"_s, 106.6, 216.2, 10, 'L'},
    {"3", 0, "QRLabel16", u"Úřední záznamy:"_s, 23.2, 224.6, 10, 'L'},
    {"3", 0, "QRDBText2", u"záznam první"_s, 52.3, 229.4, 10, 'L'},
    {"3", 0, "QRDBText3", u"záznam druhý"_s, 52.3, 233.9, 10, 'L'},
    {"3", 0, "QRLabel31", u"Odebrán vzorek na VZ -"_s, 23.2, 244.7, 10, 'L'},
    {"3", 0, "QRLabelVZ", u"ano"_s, 62.9, 244.7, 10, 'L'},
    {"3", 0, "QRDBText29", u"15.3.2012"_s, 178.3, 245.3, 8, 'R'},
    {"3", 0, "QRLabel36", u"Kvor Pro"_s, 111.9, 251.4, 7, 'L'},
    {"3", 0, "QRLabel10", u"Datum vzorkování:"_s, 24.6, 255.9, 10, 'L'},
    {"3", 0, "QRLabel11", u"Razítko a podpis vzorkovatele"_s, 24.6, 275.2, 9, 'L'},
    {"3", 0, "QRLabel12", u"Razítko a podpis žadatele"_s, 131.7, 275.2, 9, 'L'},
    {"B", 0, "QRLabel1", u"ev.číslo"_s, 20.6, 4.0, 7, 'L'},
    {"B", 0, "QRLabel2", u"Datum přijetí vzorku"_s, 69.5, 4.0, 7, 'L'},
    {"B", 0, "QRLabel4", u"Žádost o uznání sadby brambor"_s, 24.6, 11.9, 14, 'L'},
    {"B", 0, "QRLabel5", u"podle § 6 odst. 1 Zákona č. 219/2003 sb., o oběhu osiva a sadby, ve znění pozdějších předpisů"_s, 24.6, 18.5, 10, 'L'},
    {"B", 0, "QRLabel13", u"uznání po úpravě osiva"_s, 24.6, 26.5, 12, 'L'},
    {"B", 0, "QRLabel27", u"Uznávací řízení provede:"_s, 23.2, 34.4, 10, 'L'},
    {"B", 0, "QRLabelUKZUZ", u"ÚKZÚZ Brno"_s, 68.2, 34.4, 9, 'L'},
    {"B", 0, "QRLabel6", u"Označení a adresa dodavatele:"_s, 23.2, 45.0, 10, 'L'},
    {"B", 0, "QRLabel7", u"IČO:"_s, 123.8, 45.0, 10, 'L'},
    {"B", 0, "laICO", u"12345678"_s, 137.0, 45.0, 10, 'L'},
    {"B", 0, "laNAZEV", u"Osiva Haná s.r.o."_s, 24.6, 50.3, 10, 'L'},
    {"B", 0, "QRLabel14", u"ČSO:"_s, 123.8, 50.3, 10, 'L'},
    {"B", 0, "QRDBText38", u"101"_s, 137.0, 50.3, 10, 'L'},
    {"B", 0, "laSIDLO", u"Kroměříž"_s, 24.6, 54.8, 10, 'L'},
    {"B", 0, "QRLabel8", u"Tel:"_s, 123.8, 55.6, 10, 'L'},
    {"B", 0, "laTELEFON", u"573 123 456"_s, 137.0, 55.6, 10, 'L'},
    {"B", 0, "laULICECISLO", u"Hulínská 12"_s, 24.6, 59.3, 10, 'L'},
    {"B", 0, "QRLabel9", u"FAX:"_s, 123.8, 60.9, 10, 'L'},
    {"B", 0, "laFAX", u"573 123 457"_s, 137.0, 60.9, 10, 'L'},
    {"B", 0, "laPSC", u"767 01"_s, 24.6, 63.8, 10, 'L'},
    {"B", 0, "laPOSTA", u"Kroměříž 1"_s, 40.4, 63.8, 10, 'L'},
    {"B", 0, "QRLabel18", u"Druh"_s, 23.2, 70.1, 10, 'L'},
    {"B", 0, "QRDBText39", u"84"_s, 37.8, 70.1, 10, 'L'},
    {"B", 0, "QRDBText41", u"Pšenice ozimá"_s, 53.7, 70.1, 10, 'L'},
    {"B", 0, "QRLabel15", u"odrůda"_s, 23.2, 75.4, 10, 'L'},
    {"B", 0, "QRDBText40", u"4711"_s, 37.8, 75.4, 10, 'L'},
    {"B", 0, "QRDBText42", u"Bohemia"_s, 53.7, 75.4, 10, 'L'},
    {"B", 0, "QRLabel19", u"Kategorie a generace"_s, 23.2, 82.5, 10, 'L'},
    {"B", 0, "QRDBText1", u"SE2"_s, 114.5, 82.5, 10, 'L'},
    {"B", 0, "QRLabel32", u"Rok sklizně"_s, 127.7, 82.5, 10, 'L'},
    {"B", 0, "QRDBText34", u"2012"_s, 150.2, 82.5, 10, 'L'},
    {"B", 0, "QRLabelKat", u"Základní rozmnožovací materiál"_s, 61.6, 83.1, 9, 'L'},
    {"B", 0, "QRLabel20", u"Číslo uznávacího listu"_s, 23.2, 89.7, 10, 'L'},
    {"B", 0, "QRLabel3", u"(množitelského porostu nebo osiva)"_s, 61.6, 90.0, 9, 'L'},
    {"B", 0, "QRLabel30", u"Číslo partie"_s, 123.8, 91.0, 10, 'L'},
    {"B", 0, "QRDBText10", u"P1-0001"_s, 24.6, 95.2, 10, 'L'},
    {"B", 0, "QRDBText16", u"P5-0005"_s, 55.0, 95.2, 10, 'L'},
    {"B", 0, "QRDBText20", u"P9-0009"_s, 85.4, 95.2, 10, 'L'},
    {"B", 0, "QRDBText11", u"P2-0002"_s, 24.6, 99.7, 10, 'L'},
    {"B", 0, "QRDBText17", u"P6-0006"_s, 55.0, 99.7, 10, 'L'},
    {"B", 0, "QRDBText21", u"P10-0010"_s, 85.4, 99.7, 10, 'L'},
    {"B", 0, "QRLabelPartie", u"2-0815-00042/01"_s, 133.0, 100.5, 12, 'L'},
    {"B", 0, "QRDBText12", u"P3-0003"_s, 24.6, 104.2, 10, 'L'},
    {"B", 0, "QRDBText18", u"P7-0007"_s, 55.0, 104.2, 10, 'L'},
    {"B", 0, "QRLabelCZP", u"CZE  123456"_s, 123.8, 108.5, 10, 'L'},
    {"B", 0, "QRDBText15", u"P4-0004"_s, 24.6, 108.7, 10, 'L'},
    {"B", 0, "QRDBText19", u"P8-0008"_s, 55.0, 108.7, 10, 'L'},
    {"B", 0, "QRLabel21", u"Množství"_s, 23.2, 115.1, 10, 'L'},
    {"B", 0, "QRLabel22", u"Druh obalu"_s, 74.8, 115.1, 10, 'L'},
    {"B", 0, "QRLabel23", u"Počet"_s, 144.9, 115.1, 10, 'L'},
    {"B", 0, "QRDBText22", u"1250,5"_s, 44.4, 115.6, 10, 'L'},
    {"B", 0, "QRDBText23", u"kg"_s, 62.9, 115.6, 10, 'L'},
    {"B", 0, "QRDBText24", u"pytle jutové"_s, 96.0, 115.6, 10, 'L'},
    {"B", 0, "QRDBText25", u"50"_s, 158.2, 115.6, 10, 'L'},
    {"B", 0, "QRLabelBrutto", u"Brutto"_s, 27.2, 120.1, 10, 'L'},
    {"B", 0, "QRDBText43", u"1260"_s, 44.4, 120.7, 10, 'L'},
    {"B", 0, "QRDBText44", u"kg"_s, 62.9, 120.7, 10, 'L'},
    {"B", 0, "QRDBText35", u"big-bag"_s, 96.0, 120.7, 10, 'L'},
    {"B", 0, "QRDBText36", u"2"_s, 158.2, 120.7, 10, 'L'},
    {"B", 0, "QRLabel25", u"Typ návěsky"_s, 23.2, 127.0, 10, 'L'},
    {"B", 0, "QRLabel29", u"Číslo návěsky od - do"_s, 123.8, 127.0, 10, 'L'},
    {"B", 0, "QRLabel33", u"ISTA"_s, 52.3, 127.5, 10, 'L'},
    {"B", 0, "QRDBText45", u"CZ 123 od 1 do 50"_s, 176.7, 132.3, 10, 'R'},
    {"B", 0, "QRDBText46", u"CZ 124 od 51 do 60"_s, 176.7, 137.1, 10, 'R'},
    {"B", 0, "QRLabel26", u"Místo odběru vzorku"_s, 23.2, 143.9, 10, 'L'},
    {"B", 0, "QRDBText27", u"Sklad Kroměříž"_s, 58.9, 143.9, 10, 'L'},
    {"B", 0, "QRDBText29", u"15.3.2012"_s, 178.3, 143.9, 8, 'R'},
    {"B", 0, "QRLabel36", u"Kvor Pro"_s, 111.9, 150.8, 7, 'L'},
    {"B", 0, "QRLabel10", u"Datum vzorkování:"_s, 24.6, 151.3, 10, 'L'},
    {"B", 0, "QRLabel11", u"Razítko a podpis vzorkovatele"_s, 24.6, 166.7, 9, 'L'},
    {"B", 0, "QRLabel12", u"Razítko a podpis žadatele"_s, 131.7, 166.7, 9, 'L'},
    {"B", 1, "QRLabel34", u"Výsledek mechanického rozboru sadby brambor"_s, 53.4, 13.2, 12, 'L'},
    {"B", 1, "QRLabel71", u"Odrůda"_s, 21.9, 24.3, 10, 'L'},
    {"B", 1, "QRLabel72", u"Kategorie a generace"_s, 105.2, 24.3, 10, 'L'},
    {"B", 1, "QRDBText13", u"Bohemia"_s, 49.7, 25.7, 10, 'L'},
    {"B", 1, "QRDBText49", u"SE2"_s, 176.7, 28.3, 10, 'L'},
    {"B", 1, "QRLabelKat2", u"Základní rozmnožovací materiál"_s, 174.8, 28.8, 9, 'R'},
    {"B", 1, "QRLabel74", u"Číslo partie"_s, 21.9, 35.7, 10, 'L'},
    {"B", 1, "QRLabel76", u"Hmotnost partie v t"_s, 105.2, 35.7, 10, 'L'},
    {"B", 1, "QRLabelPartie2", u"2-0815-00042/01"_s, 49.7, 36.8, 12, 'L'},
    {"B", 1, "QRDBText50", u"1250,5"_s, 146.3, 37.6, 10, 'L'},
    {"B", 1, "QRDBText30", u"0,11"_s, 176.7, 97.4, 8, 'L'},
    {"B", 1, "QRDBText28", u"0,22"_s, 176.7, 101.3, 8, 'L'},
    {"B", 1, "QRDBText26", u"0,33"_s, 176.7, 110.1, 8, 'L'},
    {"B", 1, "QRDBText14", u"0,44"_s, 176.7, 120.9, 8, 'L'},
    {"B", 1, "QRDBText9", u"0,55"_s, 176.7, 128.9, 8, 'L'},
    {"B", 1, "QRDBText8", u"0,66"_s, 176.7, 146.1, 8, 'L'},
    {"B", 1, "QRDBText7", u"0,77"_s, 176.7, 165.9, 8, 'L'},
    {"B", 1, "QRDBText6", u"0,88"_s, 176.7, 179.1, 8, 'L'},
    {"B", 1, "QRDBText5", u"0,99"_s, 176.7, 187.1, 8, 'L'},
    {"B", 1, "QRDBText4", u"1,01"_s, 176.7, 191.0, 8, 'L'},
    {"B", 1, "QRDBText3", u"1,02"_s, 176.7, 197.6, 8, 'L'},
    {"B", 1, "QRDBText2", u"1,03"_s, 176.7, 206.9, 8, 'L'},
    {"B", 1, "QRLabel66", u"Velikostní třídění"_s, 20.8, 219.6, 10, 'L'},
    {"B", 1, "QRDBText32", u"35-55"_s, 73.8, 219.6, 10, 'R'},
    {"B", 1, "QRLabel67", u"mm"_s, 76.4, 219.6, 10, 'L'},
    {"B", 1, "QRLabel69", u"Rozbor proveden v"_s, 20.8, 226.7, 10, 'L'},
    {"B", 1, "QRDBText33", u"Sklad Kroměříž"_s, 53.7, 226.7, 10, 'L'},
    {"B", 1, "QRLabel68", u"dne"_s, 109.0, 226.7, 10, 'L'},
    {"B", 1, "QRDBText37", u"10.11.2000"_s, 117.2, 226.7, 10, 'L'},
    {"B", 1, "QRLabel70", u"Rozbor provedl:"_s, 20.8, 234.4, 10, 'L'},
    {"B", 1, "QRDBText47", u"Ing. Novák"_s, 53.7, 234.4, 10, 'L'},
    {"B", 1, "QRLabel16", u"razítko a podpis "_s, 147.6, 234.9, 9, 'L'},
    {"B", 1, "QRLabel17", u"[_]  pracovník ÚKZÚZ"_s, 20.8, 247.7, 10, 'L'},
    {"B", 1, "QRLabel24", u"[_]  pověřená osoba"_s, 59.2, 247.7, 10, 'L'},
};
// clang-format on

// The text an expected element prints: the credit line carries the program's version.
QString printedText(const Expected& e) {
    // QRLabel36 is expected to print whatever makersCreditLine returns, not its table text; every
    // other element is expected to print its table text unchanged.
    return QLatin1String(e.element) == u"QRLabel36" ? makersCreditLine() : e.text;
}

// Every run of the printer in this file goes through this path, so each of the three places that
// start the tool uses the same built binary.
QString toolPath() {
    return buildTool("kvor-print");
}

// A request form made of the rows a test gives, bound the way the real forms bind theirs.
class RowsLayout : public TRequestLayout {
public:
    // identityNotPrinted names identity elements that the form declares it does not print; it is
    // handed straight to bindElements. The ini path is a file under the temporary directory, so no
    // real settings are read.
    RowsLayout(TDataSet& request, TLayoutColumn column, std::span<const TLayoutRow> rows,
               std::initializer_list<const char*> identityNotPrinted)
        : TRequestLayout(request, QDir::temp().filePath(u"bez-nastaveni/kvor.ini"_s), column) {
        // The rows are added to the detail band QRBand1 before binding, so that binding sees
        // exactly the elements the test supplied, minus any that were removed or retyped.
        addLayoutRows(QuickRep1.detail(u"QRBand1"_s, 100), rows, {});
        // Binding runs in the constructor. A name that the rows lack or give the wrong kind makes
        // one of these steps throw EReportError, which the last test catches around the
        // construction.
        bindElements(identityNotPrinted);
        // Called last, after elements exist and are bound, the same order the test relies on for
        // the error to appear when the layout is made.
        FormCreate();
    }
};

// Every element the shared steps of the request forms change, each of its kind.
QList<TLayoutRow> requestFormRows() {
    // Builds one row for each element the shared request-form steps touch: twenty plain values,
    // two database fields and one picture.
    QList<TLayoutRow> rows;
    // Each of the twenty names appears once; the yes/no texts (QRLabelVZ, QRLabelNizsi, QRLabelHH)
    // and laEmail are among them, so the data rows can remove them one at a time.
    for (const char* name : {"QRLabelPartie", "QRLabel13", "QRLabelKat", "QRLabelUKZUZ", "QRLabel33",
                             "QRLabelCZP",    "QRLabel36", "QRLabelVZ",  "QRLabelNizsi", "QRLabelHH",
                             "QRLabelBrutto", "laNAZEV",   "laSIDLO",    "laULICECISLO", "laPSC",
                             "laPOSTA",       "laICO",     "laTELEFON",  "laFAX",        "laEmail"})
        rows << TLayoutRow{name, TRowContent::Value, {}, 10, 10, 0, 0, {}, {}};
    // QRDBText43 and QRDBText44 are bound to the BRUTTO and MJ columns. QRImageCK is the only
    // Picture row, and retyping it as a rotated caption must be refused.
    rows << TLayoutRow{"QRDBText43", TRowContent::Field, u"BRUTTO"_s, 10, 20, 0, 0, {}, {}}
         << TLayoutRow{"QRDBText44", TRowContent::Field, u"MJ"_s, 10, 20, 0, 0, {}, {}}
         << TLayoutRow{"QRImageCK", TRowContent::Picture, {}, 10, 30, 10, 10, {}, {}};
    // The list is rebuilt on each call, so every data row starts from the same full set.
    return rows;
}

} // namespace

// Most checks read back the PDFs produced once in initTestCase; valueRules, potatoFormAsks and the
// layout-error test build layouts in-process instead of running the tool.
class TestRequestForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textsStandWhereTheElementTablesPutThem_data();
    void textsStandWhereTheElementTablesPutThem();
    void nothingPrintsBelowOrBesideItsPlace();
    void barcodeOfEveryPageDecodesToTheRequestNumber();
    void valueRules_data();
    void valueRules();
    void speciesCodeThatIsNoWholeNumberStopsBeforeAnyLayout_data();
    void speciesCodeThatIsNoWholeNumberStopsBeforeAnyLayout();
    void potatoFormAsksForTwoSidedPrintingOfOneCopy();
    void numbersKeepEveryDigitInTheirBox_data();
    void numbersKeepEveryDigitInTheirBox();
    void elementMissingFromTheTablesStopsTheLayoutWhenMade_data();
    void elementMissingFromTheTablesStopsTheLayoutWhenMade();

private:
    // Holds form3.pdf, formB.pdf and chyba.pdf for the whole run; they are deleted when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // m_request uses the default folder values, which the tables show print species 20; m_potato
    // overrides DRUH to 84, which selects the seed potato layout.
    std::unique_ptr<PrintFolder> m_request, m_potato;
    // Keyed "3" and "B"; the outer list has one entry per page, in page order.
    QHash<QString, QList<QList<PdfWord>>> m_words; // per form, per page
    // PDF paths under the same keys, kept so the barcode check can reread the files.
    QHash<QString, QString> m_pdf;
};

// Renders both forms once through the real command-line tool, the same path the printer uses, and
// caches their words so later slots do not rerun it.
void TestRequestForms::initTestCase() {
    m_request = std::make_unique<PrintFolder>();
    m_potato = std::make_unique<PrintFolder>(QVariantMap{{"DRUH", "84"}});
    // Each pair maps a form key to its folder, so the PDF name, the word cache and the path cache
    // all share the key, for example "3" gives form3.pdf.
    for (const auto& [form, folder] : {std::pair{"3", m_request.get()}, std::pair{"B", m_potato.get()}}) {
        const QString pdf = m_dir.filePath(QStringLiteral("form%1.pdf").arg(QLatin1String(form)));
        // Arguments are the subcommand, the folder and the output file; on failure stderr becomes
        // the failure message.
        const ToolRun r = runTool(toolPath(), {QStringLiteral("request"), folder->path(), pdf});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        m_pdf[QLatin1String(form)] = pdf;
        // pdfWords returns a list of pages, each a list of positioned words, from pdftotext -bbox.
        m_words[QLatin1String(form)] = pdfWords(pdf);
    }
    // The request form fits on one page; the potato form adds its analysis sheet as a second page,
    // which the B page-1 entries in the table depend on.
    QCOMPARE(m_words["3"_L1].size(), 1);
    QCOMPARE(m_words["B"_L1].size(), 2);
}

// One data row per table entry, 202 rows in all, each named by form, one-based page and element,
// so a failure points straight at the element.
void TestRequestForms::textsStandWhereTheElementTablesPutThem_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("rightAnchored");
    // printedText swaps in the credit line here, so the expected text matches what the tool really
    // printed.
    for (const Expected& e : expectedTexts)
        QTest::addRow("%s %d %s", e.form, e.page + 1, e.element)
            << QString::fromLatin1(e.form) << e.page << printedText(e) << e.left << e.top << e.points
            << (e.anchor == 'R');
}

// Checks one element's text against the cached words of the right form and page.
void TestRequestForms::textsStandWhereTheElementTablesPutThem() {
    QFETCH(QString, form);
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, points);
    QFETCH(bool, rightAnchored);
    // locateText reports a mismatch by returning a non-empty message and success by returning an
    // empty one; position, size and anchor all go into the comparison.
    const QString error = locateText(m_words[form].at(page), text, left, top, points, rightAnchored);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestRequestForms::nothingPrintsBelowOrBesideItsPlace() {
    // Page 1 of both forms holds the words of the expected texts and nothing else: nothing cut at
    // a box stays in the file, nothing prints twice.
    for (const QString& form : {u"3"_s, u"B"_s}) {
        // Collects the expected words of page index 0 of this form, splitting multi-word texts the
        // same way pdftotext does, on spaces, with empty parts dropped.
        QStringList expected;
        for (const Expected& e : expectedTexts)
            if (QLatin1String(e.form) == form && e.page == 0)
                expected += printedText(e).split(u' ', Qt::SkipEmptyParts);
        // The words actually printed on page index 0.
        QStringList printed;
        for (const PdfWord& w : m_words[form][0])
            printed << w.text;
        // A multiset difference: removeOne drops one occurrence per match, so a word printed twice
        // but expected once stays in extra, and a repeated expected word must also print twice.
        QStringList extra = printed, missing = expected;
        // extra ends up holding printed words that no table entry accounts for.
        for (const QString& w : expected)
            extra.removeOne(w);
        // missing ends up holding expected words that did not reach the page, for example text cut
        // off at its box.
        for (const QString& w : printed)
            missing.removeOne(w);
        // Both lists must be empty; the message joins them with '|' so that words containing
        // spaces stay readable.
        QVERIFY2(extra.isEmpty() && missing.isEmpty(),
                 qPrintable(form + u": extra "_s + extra.join(u'|') + u", missing "_s + missing.join(u'|')));
    }
}

// pdfBarcodes decodes the barcodes of each page into a list of strings, one list per page, using
// the scratch directory for its images.
void TestRequestForms::barcodeOfEveryPageDecodesToTheRequestNumber() {
    QTemporaryDir work;
    // The request form has one page with one barcode, and both forms carry the same decoded
    // number.
    QCOMPARE(pdfBarcodes(m_pdf["3"_L1], work.path()), (QList<QStringList>{{u"123456783300000042"_s}}));
    // The analysis sheet of the seed potato form carries no barcode.
    QCOMPARE(pdfBarcodes(m_pdf["B"_L1], work.path()), (QList<QStringList>{{u"123456783300000042"_s}, {}}));
}

// Each row gives a request override, one element and a page, with the expected text on each of the
// two forms; "-" means the element must print nothing.
void TestRequestForms::valueRules_data() {
    QTest::addColumn<QVariantMap>("request");
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("form3");  // the request form; "-" nothing printed
    QTest::addColumn<QString>("potato"); // the seed potato request form

    // The lambda keeps each row on one line; request is taken by value and streamed as a
    // QVariantMap column.
    const auto row = [](const char* name, QVariantMap request, const char* element, int page,
                        const QString& form3, const QString& potato) {
        QTest::newRow(name) << request << QString::fromLatin1(element) << page << form3 << potato;
    };
    // The single marker that valueRules compares against for "nothing printed" and "element
    // absent".
    const QString none = u"-"_s;
    // Purpose code ZADOST_O picks the QRLabel13 wording, and the two forms word it differently;
    // unknown codes such as "X" fall back to the general wording on both forms.
    row("purpose U", {{"ZADOST_O", "U"}}, "QRLabel13", 0, u"první uznání osiva"_s, u"první uznání sadby"_s);
    row("purpose O", {{"ZADOST_O", "O"}}, "QRLabel13", 0, u"opakované vzorkování"_s,
        u"první uznání osiva a sadby"_s);
    row("purpose E", {{"ZADOST_O", "E"}}, "QRLabel13", 0, u"uznání osiva ze země ES"_s,
        u"první uznání osiva a sadby"_s);
    row("purpose unknown", {{"ZADOST_O", "X"}}, "QRLabel13", 0, u"první uznání osiva a sadby"_s,
        u"první uznání osiva a sadby"_s);
    // A category starting with S or A picks a caption that carries a trailing space. SE3 gets a
    // different caption on each form, and the potato form repeats it as QRLabelKat2 on page index
    // 1.
    row("category S", {{"STUPEN", "SE3"}}, "QRLabelKat", 0, u"Rozmnožovací materiál předstupňů "_s,
        u"Základní rozmnožovací materiál "_s);
    row("category S page 2", {{"STUPEN", "SE3"}}, "QRLabelKat2", 1, none,
        u"Základní rozmnožovací materiál "_s);
    row("category A", {{"STUPEN", "A1"}}, "QRLabelKat", 0, u"Certifikovaný rozmnožovací materiál "_s,
        u"Certifikovaný rozmnožovací materiál "_s);
    // OO gets no category caption on either form.
    row("category OO", {{"STUPEN", "OO"}}, "QRLabelKat", 0, none, none);
    row("label type I", {{"TYP_NA", "I"}}, "QRLabel33", 0, u"ISTA"_s, u"ISTA"_s);
    row("label type O", {{"TYP_NA", "O"}}, "QRLabel33", 0, u"OECD"_s, u"OECD"_s);
    row("label type t", {{"TYP_NA", "t"}}, "QRLabel33", 0, u"tuzemská"_s, u"tuzemská"_s);
    // The yes/no texts print only on the request form. OPAKHH "a" shows that only an exact "A"
    // counts as yes and a lower-case "a" prints "ne".
    row("yes", {{"VEGET", "A"}}, "QRLabelVZ", 0, u"ano"_s, none);
    row("no", {{"UZNA_NIZSI", "N"}}, "QRLabelNizsi", 0, u"ne"_s, none);
    row("not A is no", {{"OPAKHH", "a"}}, "QRLabelHH", 0, u"ne"_s, none);
    // CZP takes precedence over ZAHRPARTIE with the prefix "CZE" and two spaces. Only when CZP is
    // empty does the foreign lot print behind "Zahr.partie"; if both are empty, nothing prints.
    row("origin CZP first", {{"CZP", "654321"}, {"ZAHRPARTIE", "NL-1"}}, "QRLabelCZP", 0, u"CZE  654321"_s,
        u"CZE  654321"_s);
    row("origin abroad", {{"CZP", ""}, {"ZAHRPARTIE", "NL-1"}}, "QRLabelCZP", 0, u"Zahr.partie  NL-1"_s,
        u"Zahr.partie  NL-1"_s);
    row("origin none", {{"CZP", ""}, {"ZAHRPARTIE", ""}}, "QRLabelCZP", 0, none, none);
    // The row names state rounding to the nearest whole number with ties to even: 0.4 and 0.5 both
    // give 0, which hides the value, its unit QRDBText44 and the Brutto caption.
    row("gross 0.4 hidden", {{"BRUTTO", 0.4}}, "QRLabelBrutto", 0, none, none);
    row("gross 0.4 value hidden", {{"BRUTTO", 0.4}}, "QRDBText44", 0, none, none);
    row("gross 0.5 to even 0", {{"BRUTTO", 0.5}}, "QRDBText43", 0, none, none);
    // A gross weight of 0.6 rounds to 1, so it prints, but the unrounded value is shown with a
    // decimal comma.
    row("gross 0.6 shown", {{"BRUTTO", 0.6}}, "QRDBText43", 0, u"0,6"_s, u"0,6"_s);
    row("gross 0.6 caption", {{"BRUTTO", 0.6}}, "QRLabelBrutto", 0, u"Brutto"_s, u"Brutto"_s);
    row("second count 0.4", {{"POCET2", 0.4}}, "QRDBText36", 0, none, none);
    // POCET2 1.5 rounds to 2 and therefore shows as "1,5", while 0.4 rounds to 0 and hides.
    row("second count 1.5 to even 2", {{"POCET2", 1.5}}, "QRDBText36", 0, u"1,5"_s, u"1,5"_s);
    // The sampling date 10.11.2000 is hidden on page index 0 of both forms but printed on the
    // potato analysis sheet. A day later it prints on the request form, while 1999, 1900 and an
    // unset date print nowhere.
    row("sampling 10.11.2000 page 1", {{"DATUMODBER", QDate(2000, 11, 10)}}, "QRDBText4", 0, none, none);
    row("sampling 10.11.2000 potato page 1", {{"DATUMODBER", QDate(2000, 11, 10)}}, "QRDBText48", 0, none,
        none);
    row("sampling 10.11.2000 potato page 2", {{"DATUMODBER", QDate(2000, 11, 10)}}, "QRDBText37", 1, none,
        u"10.11.2000"_s);
    row("sampling 11.11.2000", {{"DATUMODBER", QDate(2000, 11, 11)}}, "QRDBText4", 0, u"11.11.2000"_s, none);
    row("sampling 10.11.1999 page 2", {{"DATUMODBER", QDate(1999, 11, 10)}}, "QRDBText37", 1, none, none);
    row("sampling 1.1.1900", {{"DATUMODBER", QDate(1900, 1, 1)}}, "QRDBText4", 0, none, none);
    row("sampling unset", {{"DATUMODBER", QVariant()}}, "QRDBText37", 1, none, none);
    // The lot number "12-0815-00042-01" prints with its first character dropped and the last
    // hyphen turned into a slash, giving "2-0815-00042/01"; page index 1 of the potato form
    // repeats it.
    row("lot number", {{"PARTIECELA", "12-0815-00042-01"}}, "QRLabelPartie", 0, u"2-0815-00042/01"_s,
        u"2-0815-00042/01"_s);
    row("lot number page 2", {{"PARTIECELA", "12-0815-00042-01"}}, "QRLabelPartie2", 1, none,
        u"2-0815-00042/01"_s);
    row("office", {{"POOT", u"ÚKZÚZ Praha"_s}}, "QRLabelUKZUZ", 0, u"ÚKZÚZ Praha"_s, u"ÚKZÚZ Praha"_s);
}

// Applies one value rule to both forms by building a fresh folder per species and rendering
// in-process rather than through the tool.
void TestRequestForms::valueRules() {
    QFETCH(QVariantMap, request);
    QFETCH(QString, element);
    QFETCH(int, page);
    QFETCH(QString, form3);
    QFETCH(QString, potato);
    // DRUH 20 yields the request form and 84 the potato form, so each expected column is checked
    // against the layout chosen for it.
    for (const auto& [druh, expected] : {std::pair{"20", form3}, std::pair{"84", potato}}) {
        QVariantMap changes = request;
        // The species is inserted last, so it overrides any DRUH that the row's request might
        // carry.
        changes.insert(u"DRUH"_s, QString::fromLatin1(druh));
        PrintFolder folder(changes);
        TDsDatabase db;
        db.SetDatabaseName(folder.path(u"data"_s));
        TDsDbfTable table;
        table.SetDatabase(&db);
        table.SetTableName(u"zadost.dbf"_s);
        table.Open();
        // The ini comes from the same folder, so its settings go with the data table.
        auto layout = createRequestLayout(table, folder.ini());
        const TRenderedReport r = renderReport(layout->QuickRep1);
        // An element the chosen layout lacks can only satisfy a "-" expectation; otherwise the
        // comparison fails.
        if (!layout->QuickRep1.find(element)) {
            QCOMPARE(expected, u"-"_s); // the form has no such element
            continue;
        }
        // Only primitives of this element on this page count, so the same element on the other
        // page does not interfere.
        const QList<TPrimitive> printed = r.find(page, element);
        // For a hidden value the failure message shows the first primitive's text, or an empty
        // text when none exists.
        if (expected == u"-") {
            QVERIFY2(printed.isEmpty(), qPrintable(druh + u": "_s + printed.value(0).Text));
        } else {
            // Exactly one primitive is required, which catches an element that prints twice as
            // well as one that prints wrongly.
            QCOMPARE(printed.size(), 1);
            QCOMPARE(printed[0].Text, expected);
        }
    }
}

// An empty species code, digits followed by a letter, and a decimal with a comma must all be
// rejected.
void TestRequestForms::speciesCodeThatIsNoWholeNumberStopsBeforeAnyLayout_data() {
    QTest::addColumn<QString>("druh");
    QTest::newRow("empty") << QString();
    QTest::newRow("8x") << u"8x"_s;
    QTest::newRow("decimal") << u"8,4"_s;
}

// Runs the full tool, so the check covers its exit code, its message and its output file, not just
// the parsing.
void TestRequestForms::speciesCodeThatIsNoWholeNumberStopsBeforeAnyLayout() {
    QFETCH(QString, druh);
    PrintFolder folder({{"DRUH", druh}});
    const QString pdf = m_dir.filePath(u"chyba.pdf"_s);
    // The output is named in m_dir; no earlier slot creates chyba.pdf, so the absence check below
    // only passes if the tool wrote nothing.
    const ToolRun r = runTool(toolPath(), {u"request"_s, folder.path(), pdf});
    QCOMPARE(r.exitCode, 1);
    // Only the last line of trimmed stderr is compared, and it quotes the rejected value, so the
    // empty row expects ''.
    QCOMPARE(QString::fromUtf8(r.err).trimmed().section(u'\n', -1),
             u"kvor-print: '%1' is not a valid integer value"_s.arg(druh));
    // The tool must stop before writing any PDF.
    QVERIFY(!QFile::exists(pdf));
}

// Opens the same table the tool reads, then inspects the layout object and its render result
// directly.
void TestRequestForms::potatoFormAsksForTwoSidedPrintingOfOneCopy() {
    TDsDatabase db;
    db.SetDatabaseName(m_potato->path(u"data"_s));
    TDsDbfTable table;
    table.SetDatabase(&db);
    table.SetTableName(u"zadost.dbf"_s);
    table.Open();
    auto potato = createRequestLayout(table, m_potato->ini());
    // The factory must return the seed potato layout type for DRUH 84.
    QVERIFY(dynamic_cast<TTiskForBram2*>(potato.get()));
    const TRenderedReport r = renderReport(potato->QuickRep1);
    // The render result asks for two-sided printing and a single copy, so both pages land on one
    // sheet.
    QVERIFY(r.Duplex);
    QCOMPARE(r.Copies, 1);
    // Page 2 is the summary band, on a page of its own.
    QCOMPARE(r.Bands.size(), 2);
    QCOMPARE(r.Bands[1].Band, u"QRBand2"_s);
    QCOMPARE(r.Bands[1].Page, 1);
}

// Two forms times two character sets gives four rows; the wide set uses W and M to test the worst
// case for width.
void TestRequestForms::numbersKeepEveryDigitInTheirBox_data() {
    QTest::addColumn<QString>("druh");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("certificationNumbers"); // ROZ_P1 to ROZ_P10, 16 characters each
    QTest::addColumn<QStringList>("labelNumbers");         // NAV1 and NAV2, 72 characters each
    // Each entry is fourteen characters plus a two-digit suffix, for example i=1 gives
    // "9876543210123401", sixteen characters in all.
    QStringList digits, wide;
    for (int i = 1; i <= 10; ++i) {
        digits << u"98765432101234%1"_s.arg(i, 2, 10, QChar(u'0'));
        wide << u"WMWMWMWMWMWMWM%1"_s.arg(i, 2, 10, QChar(u'0'));
    }
    // These contain spaces so that pdftotext yields several words, and the slot rejoins them with
    // single spaces.
    const QStringList digitLabels{
        u"CZ 1234567890123 od 1234567890 do 1234567899, CZ 1234567890124 od 123456"_s,
        u"CZ 2234567890123 od 2234567890 do 2234567899, CZ 2234567890124 od 223456"_s};
    const QStringList wideLabels{
        u"CZ-WMWM 0815/2012 od 0000000001 do 0000009999, CZ-WMWM 0816/2012 od 0001"_s,
        u"CZ-MWMW 0817/2012 od 0000000001 do 0000009999, CZ-MWMW 0818/2012 od 0002"_s};
    // The species/form pairs match those used in valueRules: 20 with "3" and 84 with "B".
    for (const auto& [druh, form] : {std::pair{"20", "3"}, std::pair{"84", "B"}}) {
        QTest::addRow("form %s, sixteen digits", form)
            << QString::fromLatin1(druh) << QString::fromLatin1(form) << digits << digitLabels;
        QTest::addRow("form %s, sixteen wide characters", form)
            << QString::fromLatin1(druh) << QString::fromLatin1(form) << wide << wideLabels;
    }
}

// Renders long values through the tool and checks that every word lands inside its element's box
// on a single line and that no characters are lost.
void TestRequestForms::numbersKeepEveryDigitInTheirBox() {
    QFETCH(QString, druh);
    QFETCH(QString, form);
    QFETCH(QStringList, certificationNumbers);
    QFETCH(QStringList, labelNumbers);
    // Guards the test data: the box check relies on each label value being exactly 72 characters.
    for (const QString& n : labelNumbers)
        QCOMPARE(n.size(), 72);
    // Certification numbers are added by the loop below as ROZ_P1..ROZ_P10, in the same order as
    // the list.
    QVariantMap request{{u"DRUH"_s, druh}, {u"NAV1"_s, labelNumbers[0]}, {u"NAV2"_s, labelNumbers[1]}};
    for (int i = 0; i < 10; ++i)
        request.insert(u"ROZ_P%1"_s.arg(i + 1), certificationNumbers[i]);
    PrintFolder folder(request);
    // The PDF is written inside the temporary folder, so it goes away with the folder.
    const QString pdf = folder.path(u"form.pdf"_s);
    const ToolRun r = runTool(toolPath(), {u"request"_s, folder.path(), pdf});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Only page index 0 holds these fields on either form; value(0) yields an empty list if the
    // PDF has no pages.
    const QList<PdfWord> words = pdfWords(pdf).value(0);

    // The boxes where the element tables put them: the certification numbers 30.2 mm wide, the
    // label numbers 153.5 mm with their right edge where the table anchors them.
    struct Box {
        QString value;
        QRectF rect;
    };
    // One box per field element on page index 0 of this form, carrying the value that was put into
    // the request.
    QList<Box> boxes;
    // Maps each field element to its request column; a table entry whose element is not here
    // yields an empty field and is skipped.
    static const QHash<QString, QString> fields{
        {u"QRDBText10"_s, u"ROZ_P1"_s},  {u"QRDBText11"_s, u"ROZ_P2"_s}, {u"QRDBText12"_s, u"ROZ_P3"_s},
        {u"QRDBText15"_s, u"ROZ_P4"_s},  {u"QRDBText16"_s, u"ROZ_P5"_s}, {u"QRDBText17"_s, u"ROZ_P6"_s},
        {u"QRDBText18"_s, u"ROZ_P7"_s},  {u"QRDBText19"_s, u"ROZ_P8"_s}, {u"QRDBText20"_s, u"ROZ_P9"_s},
        {u"QRDBText21"_s, u"ROZ_P10"_s}, {u"QRDBText45"_s, u"NAV1"_s},   {u"QRDBText46"_s, u"NAV2"_s}};
    for (const Expected& e : expectedTexts) {
        const QString field = fields.value(QLatin1String(e.element));
        if (QLatin1String(e.form) != form || e.page != 0 || field.isEmpty()) continue;
        // Label boxes are 153.5 mm wide and certification boxes 30.2 mm, matching the box comment
        // above.
        const double width = field.startsWith(u"NAV") ? 153.5 : 30.2;
        // A right-anchored entry gives the right edge, so QRDBText45 at 176.7 yields a box from
        // 23.2 to 176.7 mm, while QRDBText10 at 24.6 spans 24.6 to 54.8.
        const double left = e.anchor == 'R' ? e.left - width : e.left;
        // Every box is given a height of 4.5 mm from the element's top.
        boxes.append({request.value(field).toString(), QRectF(left, e.top, width, 4.5)});
    }
    // Each form has ten certification fields and two label fields on page index 0, so 12 boxes
    // must be found.
    QCOMPARE(boxes.size(), 12);
    for (const Box& box : boxes) {
        // Every word inside the box, on one line, and together the whole value.
        QList<PdfWord> inside;
        // Membership uses the word's centre, so a word that spills over the edge is still gathered
        // here and then fails the containment check.
        for (const PdfWord& w : words)
            if (box.rect.contains(QPointF((w.left + w.right) / 2, (w.top + w.bottom) / 2))) inside << w;
        // Sorting by left edge restores reading order before the words are joined.
        std::sort(inside.begin(), inside.end(),
                  [](const PdfWord& a, const PdfWord& b) { return a.left < b.left; });
        QStringList printed;
        for (const PdfWord& w : inside) {
            printed << w.text;
            // The whole word must lie within the box, with 0.1 mm of slack for rounding in the
            // reported coordinates.
            QVERIFY2(box.rect.adjusted(-0.1, -0.1, 0.1, 0.1)
                         .contains(QRectF(QPointF(w.left, w.top), QPointF(w.right, w.bottom))),
                     qPrintable(u"\"%1\" leaves its box: %2..%3"_s.arg(w.text).arg(w.left).arg(w.right)));
            // Every word must share the first word's top within 0.1 mm, which rules out wrapping
            // onto a second line.
            QVERIFY(qAbs(w.top - inside[0].top) < 0.1);
        }
        // Joining with single spaces must give back the exact value, so a clipped or dropped
        // character fails here.
        QCOMPARE(printed.join(u' '), box.value);
    }
}

// A name that the tables and the hooks spell differently fails when the layout is made, in every
// test that makes it, not first when a request with the right values is printed.
void TestRequestForms::elementMissingFromTheTablesStopsTheLayoutWhenMade_data() {
    // Each row pairs a change to the rows or to the form's settings with the element name the
    // error must mention, or with none.
    QTest::addColumn<bool>("potato");
    QTest::addColumn<QStringList>("removed"); // left out of the rows
    QTest::addColumn<QString>("retyped");     // made a caption turned upwards instead
    QTest::addColumn<bool>("noEmail");        // the form says it prints no e-mail
    QTest::addColumn<QString>("refused");     // the element the error names; empty: the layout is made
    const QStringList yesNo{u"QRLabelVZ"_s, u"QRLabelNizsi"_s, u"QRLabelHH"_s};
    const auto row = [](const char* name, bool potato, const QStringList& removed, const QString& retyped,
                        bool noEmail, const QString& refused) {
        QTest::newRow(name) << potato << removed << retyped << noEmail << refused;
    };
    // Nothing removed and nothing retyped: the request form must bind every row without error.
    row("all there", false, {}, {}, false, {});
    // The potato form does not require the yes/no texts, but the request form does, and its error
    // names QRLabelVZ, the first of the three.
    row("potato form without yes/no texts", true, yesNo, {}, false, {});
    row("request form without yes/no texts", false, yesNo, {}, false, u"QRLabelVZ"_s);
    row("identity text missing", false, {u"laFAX"_s}, {}, false, u"laFAX"_s);
    // Leaving out laEmail is accepted only when the form declares that e-mail is not printed;
    // keeping it under that declaration is refused.
    row("e-mail left out as the form says", true, {u"laEmail"_s}, {}, true, {});
    row("e-mail there though the form says none", true, {}, {}, true, u"laEmail"_s);
    row("gross weight value missing", false, {u"QRDBText43"_s}, {}, false, u"QRDBText43"_s);
    // A Picture element turned into a rotated caption must be refused under its own name.
    row("barcode as a text", false, {}, u"QRImageCK"_s, false, u"QRImageCK"_s);
}

// Builds a reduced layout in-process and expects either a clean construction or an EReportError
// naming the refused element.
void TestRequestForms::elementMissingFromTheTablesStopsTheLayoutWhenMade() {
    QFETCH(bool, potato);
    QFETCH(QStringList, removed);
    QFETCH(QString, retyped);
    QFETCH(bool, noEmail);
    QFETCH(QString, refused);
    QList<TLayoutRow> rows;
    // A copy of each row is taken by value, so retyping it leaves the source list untouched.
    for (TLayoutRow row : requestFormRows()) {
        const QString name = QLatin1String(row.Name);
        if (removed.contains(name)) continue;
        // The name is kept while the content kind changes, so the binding finds the element but of
        // the wrong kind.
        if (name == retyped) row = TLayoutRow{row.Name, TRowContent::Rotated, {}, 10, 10, 5, 20, {}, {}};
        rows << row;
    }
    // An empty in-memory table is enough here, because only making the layout is checked, not
    // printing it.
    TDsMemTable request;
    // The flag selects which form's element column the rows are checked against.
    const TLayoutColumn column = potato ? TLayoutColumn::PotatoForm : TLayoutColumn::RequestForm;
    // Any exception other than EReportError escapes and fails the test.
    try {
        RowsLayout layout(request, column, rows,
                          noEmail ? std::initializer_list<const char*>{"laEmail"}
                                  : std::initializer_list<const char*>{});
        // Reaching this line means construction succeeded, which is correct only for rows that
        // expect no refusal.
        QVERIFY2(refused.isEmpty(), qPrintable(u"made without "_s + refused));
    } catch (const EReportError& e) {
        // A thrown error is correct only when a refusal was expected, and its message must name
        // that element.
        QVERIFY2(!refused.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(refused), qPrintable(e.message()));
    }
}

// Generates main and runs every private slot in declaration order, with initTestCase first.
QTEST_MAIN(TestRequestForms)
#include "tst_request_forms.moc"
