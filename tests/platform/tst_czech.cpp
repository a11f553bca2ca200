// The Windows-1250 codec and the Czech regional rules that files, forms and sorting depend on.
#include "platform/Cp1250.h"
#include "platform/CzechLocale.h"
#include "platform/SystemCharset.h"

#include <QTest>
#include <cmath>

using namespace kvor;

// Each _data slot fills a table of rows. Qt Test then calls the matching slot once per row, and
// QFETCH reads that row's columns into locals, so a new case is one more newRow line.
class TestCzech : public QObject {
    Q_OBJECT
private slots:
    void codecRoundTrip_data();
    void codecRoundTrip();
    void codecUnmappable_data();
    void codecUnmappable();
    void codecAgreesWithTheSystemConverter();
    void systemCharsetsByName_data();
    void systemCharsetsByName();
    void codecIntoBuffer_data();
    void codecIntoBuffer();
    void formatFloat_data();
    void formatFloat();
    void parseFloat_data();
    void parseFloat();
    void parseDate_data();
    void parseDate();
    void dateTimeText_data();
    void dateTimeText();
    void parseDateTime_data();
    void parseDateTime();
    void collation_data();
    void collation();
    void caseInsensitiveCollation();
};

// Every row must convert both ways, so only characters the code page can hold belong here.
// Characters it cannot hold go in codecUnmappable_data.
void TestCzech::codecRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("Kvor 05 = [ok];") << QByteArray("Kvor 05 = [ok];");
    // Where a plain letter that is also a hex digit follows a \x escape, it is written as an
    // escape too, because the compiler would otherwise take it into the value of the escape before
    // it.
    QTest::newRow("lower diacritics")
        << QStringLiteral("žluťoučký kůň úpěl ďábelské ódy")
        << QByteArray("\x9elu\x9dou\xe8k\xfd k\xf9\xf2 \xfap\xecl \xef\xe1\x62\x65lsk\xe9 \xf3\x64y");
    QTest::newRow("upper diacritics")
        << QStringLiteral("ŘÍČŠŽĎŤŇÚŮÉĚÁÝÓ")
        << QByteArray("\xd8\xcd\xc8\x8a\x8e\xcf\x8d\xd2\xda\xd9\xc9\xcc\xc1\xdd\xd3");
    QTest::newRow("quotes and euro") << QStringLiteral("„Osiva“ €") << QByteArray("\x84Osiva\x93 \x80");
}

// One row checks both directions: encoding must give exactly the bytes, and decoding those bytes
// must give back the text.
void TestCzech::codecRoundTrip() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(cp1250::encode(text), bytes);
    QCOMPARE(cp1250::decode(bytes), text);
}

// A character with no byte becomes a single '?', and a real '?' passes through unchanged. After
// encoding the two look the same, so these rows have no decode check.
void TestCzech::codecUnmappable_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("spanish n") << QStringLiteral("niño") << QByteArray("ni?o");
    QTest::newRow("greek") << QStringLiteral("Ωmega") << QByteArray("?mega");
    QTest::newRow("cjk") << QStringLiteral("a中b") << QByteArray("a?b");
    // The emoji is two UTF-16 units in the QString but must yield one '?'. So "a😀b", size 4, gives
    // 3 bytes, and encoding works per code point rather than per unit.
    QTest::newRow("surrogate pair is one character") << QStringLiteral("a😀b") << QByteArray("a?b");
    QTest::newRow("question mark itself") << QStringLiteral("co?") << QByteArray("co?");
}

// Only encoding is checked, because the loss makes a round trip impossible.
void TestCzech::codecUnmappable() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(cp1250::encode(text), bytes);
}

// The built-in table against the system's converter (ICU on Linux, the code page of Windows),
// byte by byte in both directions.
void TestCzech::codecAgreesWithTheSystemConverter() {
    // QVERIFY stops the test here if the system offers no converter by this name.
    const auto system = SystemCharset::byName(QStringLiteral("windows-1250"));
    QVERIFY(system);
    // The loop covers every one of the 256 byte values, so a hole or a wrong entry anywhere in the
    // built-in table fails here.
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString expected = system->decode(QByteArrayView(&byte, 1));
        const QString ours = cp1250::decode(QByteArrayView(&byte, 1));
        // The system must turn each byte into exactly one UTF-16 unit, so the table under test
        // needs an entry for every byte as well.
        QCOMPARE(expected.size(), 1);
        QCOMPARE(ours, expected);
        QCOMPARE(cp1250::encode(expected), QByteArray(1, byte));
        // value_or turns a failed system encode into text that can never equal a single byte. The
        // failure then shows in the QCOMPARE message instead of reading an empty optional.
        QCOMPARE(system->encode(ours).value_or("(none)"), QByteArray(1, byte));
    }
}

// The character sets of foreign tables by the names the table store gives them: the same bytes
// whichever converter the system offers.
void TestCzech::systemCharsetsByName_data() {
    // The expected bytes are fixed per row, so each row holds only if the system converter for
    // that name produces exactly them.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("DOS Czech") << "IBM852" << QStringLiteral("Šíř") << QByteArray("\xE6\xA1\xFD");
    QTest::newRow("Western") << "windows-1252" << QStringLiteral("Müller €") << QByteArray("M\xFCller \x80");
    QTest::newRow("Cyrillic DOS") << "IBM866" << QStringLiteral("Мир") << QByteArray("\x8C\xA8\xE0");
    QTest::newRow("ISO Latin 2") << "ISO-8859-2" << QStringLiteral("Ťř") << QByteArray("\xAB\xF8");
    QTest::newRow("Japanese") << "Shift_JIS" << QStringLiteral("日本") << QByteArray("\x93\xFA\x96{");
    QTest::newRow("UTF-8") << "UTF-8" << QStringLiteral("ř") << QByteArray("\xC5\x99");
    // Empty text marks a name that byName must reject.
    QTest::newRow("unknown") << "no-such-charset" << QString() << QByteArray();
}

void TestCzech::systemCharsetsByName() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const auto charset = SystemCharset::byName(name);
    // Rows with empty text are the ones expected to find no converter. The early return keeps such
    // rows from dereferencing an empty result.
    QCOMPARE(bool(charset), !text.isEmpty());
    if (!charset) return;
    QCOMPARE(charset->encode(text).value_or("(none)"), bytes);
    QCOMPARE(charset->decode(bytes), text);
}

// capacity is the most bytes encodeInto may write. The expected bytes show where it stops.
void TestCzech::codecIntoBuffer_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("fits") << QStringLiteral("Žito") << 8 << QByteArray("\x8eito");
    // The literal is split in two because an e written straight after the \x escape would be read
    // as another hex digit of it. Seven characters cut to capacity 3 keep only the first three.
    QTest::newRow("cut at the capacity") << QStringLiteral("Pšenice") << 3
                                         << QByteArray("P\x9a"
                                                       "e");
    // "ab" takes two bytes and the emoji becomes one '?' in the last byte. The pair is never
    // written as two bytes.
    QTest::newRow("surrogate pair at the end") << QStringLiteral("ab😀") << 3 << QByteArray("ab?");
    // Capacity 0 writes nothing and returns 0.
    QTest::newRow("nothing") << QStringLiteral("abc") << 0 << QByteArray();
}

void TestCzech::codecIntoBuffer() {
    QFETCH(QString, text);
    QFETCH(int, capacity);
    QFETCH(QByteArray, bytes);
    // The buffer has two bytes of '#' beyond the capacity. Everything after n must still be '#',
    // which proves nothing was written past the returned count. For "fits", 4 bytes are written
    // and 6 '#' remain.
    QByteArray buffer(capacity + 2, '#');
    const qsizetype n = cp1250::encodeInto(text, buffer.data(), capacity);
    QCOMPARE(buffer.left(n), bytes);
    QCOMPARE(buffer.mid(n), QByteArray(capacity + 2 - n, '#'));
}

// Rows fix the written form: a decimal comma, no trailing zero decimals, the shortest form that
// reads back, and an uppercase E for very large or very small values.
void TestCzech::formatFloat_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("decimal comma") << 12.5 << "12,5";
    QTest::newRow("integer without decimals") << 3.0 << "3";
    QTest::newRow("negative") << -0.25 << "-0,25";
    QTest::newRow("no binary noise") << 0.1 + 0.2 << "0,3";
    QTest::newRow("large uses exponent") << 1e20 << "1E20";
    QTest::newRow("small uses exponent") << 1.5e-7 << "1,5E-7";
}

void TestCzech::formatFloat() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(czech::formatFloat(value), text);
    // What is written must read back as the same number.
    auto back = czech::parseFloat(text);
    QVERIFY(back);
    // The allowed error scales with the value, with a floor of 1. For 1e20 it is 1e8, while for
    // 0.3 it is 1e-12, well above the rounding gap between 0.1 + 0.2 and 0.3.
    QVERIFY(std::abs(*back - value) <= 1e-12 * std::max(1.0, std::abs(value)));
}

// Outer blanks, a lone point and a leading comma are accepted. Grouping, inner blanks, a second
// separator or trailing characters reject the whole text.
void TestCzech::parseFloat_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("comma") << "12,5" << true << 12.5;
    QTest::newRow("blanks and sign") << "  -3  " << true << -3.0;
    QTest::newRow("point without comma") << "1.5" << true << 1.5;
    QTest::newRow("leading comma") << ",5" << true << 0.5;
    QTest::newRow("exponent") << "1,5E3" << true << 1500.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("trailing garbage") << "12a" << false << 0.0;
    QTest::newRow("two commas") << "1,2,3" << false << 0.0;
    // A point counts only as the decimal separator when there is no comma, so grouping with points
    // fails.
    QTest::newRow("comma and point") << "1.200,5" << false << 0.0;
    QTest::newRow("inner blank") << "1 000" << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
}

void TestCzech::parseFloat() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    auto parsed = czech::parseFloat(text);
    // When valid is false the value column is not read.
    QCOMPARE(bool(parsed), valid);
    if (valid) QCOMPARE(*parsed, value);
}

// An invalid QDate in a row means the parse must fail.
void TestCzech::parseDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("short") << "15.3.2012" << QDate(2012, 3, 15);
    QTest::newRow("padded") << "05.03.2012" << QDate(2012, 3, 5);
    QTest::newRow("leap day") << "29.2.2012" << QDate(2012, 2, 29);
    QTest::newRow("day zero") << "30.12.1899" << QDate(1899, 12, 30);
    // Two-digit years go to 1999 for 99 and to 2012 for 12. Years in between are not pinned down
    // by these rows.
    QTest::newRow("two-digit year, last century") << "1.1.99" << QDate(1999, 1, 1);
    QTest::newRow("two-digit year, this century") << "1.1.12" << QDate(2012, 1, 1);
    QTest::newRow("no leap day") << "29.2.2011" << QDate();
    QTest::newRow("day 32") << "32.1.2012" << QDate();
    QTest::newRow("day 0") << "0.1.2012" << QDate();
    QTest::newRow("month 13") << "1.13.2012" << QDate();
    QTest::newRow("slashes") << "15/3/2012" << QDate();
    QTest::newRow("iso") << "2012-03-15" << QDate();
    QTest::newRow("no year") << "15.3." << QDate();
    QTest::newRow("letters") << "aa.bb.cccc" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestCzech::parseDate() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    auto parsed = czech::parseDate(text);
    QCOMPARE(bool(parsed), date.isValid());
    if (parsed) QCOMPARE(*parsed, date);
}

// The time is written without a leading zero on the hour but with two digits for minutes and
// seconds, and midnight drops the time altogether.
void TestCzech::dateTimeText_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("text");
    QTest::newRow("with time") << QDateTime(QDate(2012, 3, 15), QTime(8, 5, 9)) << "15.3.2012 8:05:09";
    QTest::newRow("midnight leaves out the time")
        << QDateTime(QDate(2012, 3, 15), QTime(0, 0)) << "15.3.2012";
    QTest::newRow("one second past midnight")
        << QDateTime(QDate(2012, 3, 15), QTime(0, 0, 1)) << "15.3.2012 0:00:01";
    QTest::newRow("end of day") << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)) << "31.12.2099 23:59:59";
}

void TestCzech::dateTimeText() {
    QFETCH(QDateTime, when);
    QFETCH(QString, text);
    QCOMPARE(czech::formatDateTime(when), text);
    // Each formatted text must parse back to the same moment, so a date written without a time
    // must read back as midnight.
    auto back = czech::parseDateTime(text);
    QVERIFY(back);
    QCOMPARE(*back, when);
}

// Blanks after the date dots are allowed and seconds are optional, but a time without a date
// fails.
void TestCzech::parseDateTime_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("when");
    const QDate day(2012, 3, 15);
    QTest::newRow("date alone") << "15.3.2012" << QDateTime(day, QTime(0, 0));
    QTest::newRow("date with blanks") << "15. 3. 2012" << QDateTime(day, QTime(0, 0));
    QTest::newRow("date with blanks and time") << "15. 3. 2012 10:30" << QDateTime(day, QTime(10, 30));
    QTest::newRow("outer blanks") << "  15.3.2012 8:05:09  " << QDateTime(day, QTime(8, 5, 9));
    QTest::newRow("time without date") << "10:30" << QDateTime();
    // An invalid time rejects the whole text rather than leaving a date alone.
    QTest::newRow("bad time") << "15.3.2012 25:00" << QDateTime();
    QTest::newRow("bad date with blanks") << "32. 3. 2012" << QDateTime();
    QTest::newRow("words") << "dnes v poledne" << QDateTime();
}

void TestCzech::parseDateTime() {
    QFETCH(QString, text);
    QFETCH(QDateTime, when);
    auto parsed = czech::parseDateTime(text);
    QCOMPARE(bool(parsed), when.isValid());
    if (parsed) QCOMPARE(*parsed, when);
}

void TestCzech::collation_data() {
    // Each pair is in Czech dictionary order; a code-point comparison gets most of them wrong.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // "ch" counts as one letter sorted after h. That is why "hz" comes first, although c precedes
    // h in code points.
    QTest::newRow("ch after h") << "hz"
                                << "ch";
    QTest::newRow("ch before i") << "chz"
                                 << "i";
    QTest::newRow("c before ch") << "cz"
                                 << "ch";
    QTest::newRow("á after a") << "a"
                               << "á";
    // The acute accent only breaks ties. Base letters decide first, so c before d puts "ác" ahead
    // of "ad".
    QTest::newRow("á is not a letter of its own") << "ác"
                                                  << "ad";
    // č is a letter of its own after c, so every word starting with č follows every word starting
    // with c.
    QTest::newRow("č after c") << "cz"
                               << "ča";
    QTest::newRow("č before d") << "čz"
                                << "d";
    QTest::newRow("ř after r") << "rz"
                               << "řa";
    QTest::newRow("š after s") << "sz"
                               << "ša";
    QTest::newRow("ž after z") << "zz"
                               << "ža";
    QTest::newRow("words") << "Hrách"
                           << "Chmel";
    // A word that is a prefix of another comes first.
    QTest::newRow("prefix first") << "Oves"
                                  << "Ovesná";
}

void TestCzech::collation() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    // The results must be exactly -1 and 1, not just any negative or positive value. The third
    // argument true is the case-ignoring comparison that caseInsensitiveCollation checks.
    QCOMPARE(czech::compare(before, after), -1);
    QCOMPARE(czech::compare(after, before), 1);
    QCOMPARE(czech::compare(before, after, true), -1);
}

void TestCzech::caseInsensitiveCollation() {
    // Ignoring case, the upper and lower forms with diacritics are equal. Comparing them with case
    // counted must not give 0.
    QCOMPARE(czech::compare(u"ŘEPKA", u"řepka", true), 0);
    QVERIFY(czech::compare(u"ŘEPKA", u"řepka", false) != 0);
    QCOMPARE(czech::upper(QStringLiteral("žluťoučký")), QStringLiteral("ŽLUŤOUČKÝ"));
    QCOMPARE(czech::lower(QStringLiteral("ČESKÁ")), QStringLiteral("česká"));
}

QTEST_GUILESS_MAIN(TestCzech)
#include "tst_czech.moc"
