// "Tisk" from the request editor against the vendor database of the test fixture: the partner
// look-up, the export on print, the offline path, the layout by species and the preview.
#include "PreviewWatch.h"
#include "PrintFolder.h"
#include "app/AppFixture.h"
#include "support/VendorDb.h"

#include <QPushButton>

using namespace kvor;
using namespace kvor::testing;
using namespace Qt::StringLiterals;

namespace {

// The start-up address list pairs this name with ico 46347801, and only a request whose POOT
// equals it exactly is expected to be exported.
const QString partner = u"Osiva Haná a.s., laboratoř Kroměříž"_s; // ico 46347801 in the address list
const QString notPartner = u"ÚKZÚZ Brno, Hroznová 2"_s;           // empty ico
// Written into the ini as the requesting company, and every cleanup and count below filters EX_ICO
// on it, so rows of other companies in the shared database never count.
const QString companyIco = u"11223344"_s;
const QString offlineMessage =
    u"Není připojení k internetu.\rŽádost uložena pro odeslání při příštím připojení k internetu."_s;

} // namespace

class TestPrintJob : public QObject {
    Q_OBJECT
private slots:
    void tiskExportsToPartnersAndPrints_data();
    void tiskExportsToPartnersAndPrints();
    void copyWaitingForItsOfficeIsToldOnce();
};

// Each row gives the office and species put into the request and what one TiskClick must leave
// behind. For example, "partner, server stopped" gives 0 rows exported, 1 copy left queued, no
// error and a one-page preview. The two invalid-species rows expect the conversion error and no
// preview, yet the partner copy is still exported online or queued offline.
void TestPrintJob::tiskExportsToPartnersAndPrints_data() {
    QTest::addColumn<QString>("office");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("druh");
    QTest::addColumn<int>("exported"); // ex_zadost rows of the request afterwards
    QTest::addColumn<int>("queued");   // rows left in zadostex.dbf
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("pages"); // pages in the preview; 0 no preview

    QTest::newRow("partner") << partner << true << "20" << 1 << 0 << "" << 1;
    QTest::newRow("partner, seed potato") << partner << true << "84" << 1 << 0 << "" << 2;
    QTest::newRow("no partner") << notPartner << true << "20" << 0 << 0 << "" << 1;
    QTest::newRow("not in the address list") << u"ÚKZÚZ Brno"_s << true << "20" << 0 << 0 << "" << 1;
    QTest::newRow("partner, server stopped") << partner << false << "20" << 0 << 1 << "" << 1;
    QTest::newRow("partner, species 8x")
        << partner << true << "8x" << 1 << 0 << "'8x' is not a valid integer value" << 0;
    QTest::newRow("partner, no species, server stopped")
        << partner << false << "" << 0 << 1 << "'' is not a valid integer value" << 0;
}

void TestPrintJob::tiskExportsToPartnersAndPrints() {
    QFETCH(QString, office);
    QFETCH(bool, online);
    QFETCH(QString, druh);
    QFETCH(int, exported);
    QFETCH(int, queued);
    QFETCH(QString, error);
    QFETCH(int, pages);

    // Earlier rows and runs leave ex_zadost and historie rows for the same company, so both tables
    // are cleared before each row and the counts start at zero.
    TVendorDb db;
    db.exec(u"DELETE FROM ex_zadost WHERE EX_ICO = '%1'"_s.arg(companyIco));
    db.exec(u"DELETE FROM historie WHERE EX_ICO = '%1'"_s.arg(companyIco));

    // Offline the server section points at kDeadPort on the local host, so the connection fails
    // and Online() must come out false.
    AppFolder folder;
    folder.writeIni(QStringList{u"[TFmozno]"_s, u"Editpodnik_Text=0815"_s, u"EditCSO_Text=101"_s,
                                u"EditICO_Text="_s + companyIco, u"Editnazev_Text=Osiva Tisk s.r.o."_s,
                                u"[Server]"_s} +
                    (online ? companyIniLines(companyIco)
                            : QStringList{u"Host=127.0.0.1"_s, u"Port=%1"_s.arg(kDeadPort)}));
    QVariantMap request = demoRequest();
    request.insert(u"POOT"_s, office);
    request.insert(u"DRUH"_s, druh);
    folder.writeRequests(u"zadost.dbf"_s, {request});
    // Online the start-up fills the address list from the server; offline it is the one left here.
    folder.writeTable(u"zadostad.dbf"_s, {u"adresa"_s, u"ico"_s},
                      {{partner, u"46347801"_s}, {notPartner, u""_s}});

    Seams seams;
    PreviewWatch preview;
    // Questions asked during start-up are dropped here, so the checks after TiskClick see only
    // what the print produced.
    auto form = startForm();
    QVERIFY(form);
    QCOMPARE(form->Online(), online);
    seams.questions.clear();
    form->TiskClick();

    QCOMPARE(seams.errors, error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(preview.pages, pages ? QList<int>{pages} : QList<int>());
    // The "not in the address list" row uses a shortened name that matches no address row, so it
    // must get an empty partner ico just like the row with an empty ico.
    const bool toPartner = office == partner;
    QCOMPARE(form->PartnerIco(), toPartner ? u"46347801"_s : QString());
    QCOMPARE(seams.texts(), toPartner && !online ? QStringList{offlineMessage} : QStringList());
    // Matching the partner ico, lot and barcode counts only this request's export, not any other
    // row for the company.
    QCOMPARE(
        db.value(u"SELECT COUNT(*) FROM ex_zadost WHERE EX_ICO = '%1' AND PRI_ICO = '46347801' AND "
                 "PARTIECELA = '12-0815-00042-01' AND id_trivan = '123456783300000042'"_s.arg(companyIco))
            .toInt(),
        exported);
    QCOMPARE(
        db.value(
              u"SELECT COUNT(*) FROM historie WHERE EX_ICO = '%1' AND NAZEVPODNI = 'Osiva Haná a.s.'"_s.arg(
                  companyIco))
            .toInt(),
        exported);
    form.reset();
    // Starting at -1 makes the comparison fail if readFirst never reports a row count, even for
    // rows that expect 0.
    int left = -1;
    const QVariantMap copy = folder.readFirst(u"zadostex.dbf"_s, &left);
    QCOMPARE(left, queued);
    // The copy left queued must be this request, identified by its barcode.
    if (queued) QCOMPARE(copy.value(u"id_trivan"_s).toString(), u"123456783300000042"_s);
    // Printing never changes the request.
    QCOMPARE(folder.readFirst(u"zadost.dbf"_s).value(u"POOT"_s).toString(), office);
}

// A copy queued earlier for an office that has since left the address list: the prints that
// follow send their own copies, keep that one queued, send it to no one, and say so once.
void TestPrintJob::copyWaitingForItsOfficeIsToldOnce() {
    TVendorDb db;
    db.exec(u"DELETE FROM ex_zadost WHERE EX_ICO = '%1'"_s.arg(companyIco));
    db.exec(u"DELETE FROM historie WHERE EX_ICO = '%1'"_s.arg(companyIco));
    AppFolder folder;
    // Unlike the first test, the server here is the live test database port, so the form starts
    // online.
    folder.writeIni({u"[TFmozno]"_s, u"Editpodnik_Text=0815"_s, u"EditCSO_Text=101"_s,
                     u"EditICO_Text="_s + companyIco, u"Editnazev_Text=Osiva Tisk s.r.o."_s, u"[Server]"_s,
                     u"Host=127.0.0.1"_s, u"Port=%1"_s.arg(KVOR_TEST_DB_PORT)});
    QVariantMap request = demoRequest();
    request.insert(u"POOT"_s, partner);
    folder.writeRequests(u"zadost.dbf"_s, {request});
    // The waiting copy has its own lot number (00099) and an office missing from the address list,
    // so its fate can be told apart from the print's own copies.
    QVariantMap waiting = demoRequest();
    waiting.insert(u"POOT"_s, u"Zrušená laboratoř Kolín"_s);
    waiting.insert(u"PARTIECELA"_s, u"12-0815-00099-01"_s);
    folder.writeRequests(u"zadostex.dbf"_s, {waiting});

    Seams seams;
    PreviewWatch preview;
    auto form = startForm();
    QVERIFY(form && form->Online());
    QStringList told;
    // Messages from both prints are gathered, so a notice repeated on the second print would make
    // the total two.
    for (int print = 0; print < 2; ++print) {
        seams.questions.clear();
        form->TiskClick();
        QCOMPARE(seams.errors, QStringList());
        told += seams.texts();
    }
    // Each print must still produce its own one-page preview despite the stuck copy.
    QCOMPARE(preview.pages, (QList<int>{1, 1}));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].contains(u"12-0815-00099-01"_s) && told[0].contains(u"Zrušená laboratoř Kolín"_s) &&
                 told[0].contains(u"není v seznamu adres"_s),
             qPrintable(told[0]));
    // The print's own copy went twice; the waiting one went nowhere.
    QCOMPARE(db.value(u"SELECT COUNT(*) FROM historie WHERE EX_ICO = '%1'"_s.arg(companyIco)).toInt(), 2);
    // No historie row may carry the waiting copy's lot, meaning it was sent to no one.
    QCOMPARE(
        db.value(
              u"SELECT COUNT(*) FROM historie WHERE EX_ICO = '%1' AND cislodokla LIKE '12-0815-00099%'"_s.arg(
                  companyIco))
            .toInt(),
        0);
    form.reset();
    int left = -1;
    // After both prints the waiting copy is still the first row, and the only one.
    QCOMPARE(folder.readFirst(u"zadostex.dbf"_s, &left).value(u"PARTIECELA"_s).toString(),
             u"12-0815-00099-01"_s);
    QCOMPARE(left, 1);
}

QTEST_MAIN(TestPrintJob)
#include "tst_print_job.moc"
