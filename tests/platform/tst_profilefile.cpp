// Settings files must read like the profile files of an existing installation and must never
// lose or reorder what they do not change.
#include "platform/CompanyIdentity.h"
#include "platform/ProfileFile.h"
#ifndef Q_OS_WIN
#include "support/Unprivileged.h"
#endif

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace kvor;
#ifndef Q_OS_WIN
using kvor::testing::UnprivilegedScope;
#endif

namespace {

// Returns an empty array both for a missing file and for an empty one, so tests that must tell the
// two apart check QFile::exists instead.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing QVERIFY or QCOMPARE here returns from this helper only; the running test function is
// already marked failed but goes on with whatever was written.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A hand-kept file: comments, blank lines, odd spacing and a byte that Windows-1250 leaves undefined.
const QByteArray handKept = "; Kvor settings\r\n"
                            "\r\n"
                            "[TFmozno]\r\n"
                            "Editpodnik_Text = 1234 \r\n"
                            "; the ICO as registered\r\n"
                            "EditICO_Text=12345678\r\n"
                            "\r\n"
                            "; label dialog \x81\r\n"
                            "[TFstit]\r\n"
                            "suiSpinEdit1_Value=3\r\n";

} // namespace

// Every test function and every data row starts with a new empty temporary folder from init, so a
// file left by one row never reaches the next; path() names kvor.ini inside it.
class TestProfileFile : public QObject {
    Q_OBJECT
private slots:
    void init();

    void readString_data();
    void readString();
    void readMissingFile();
    void writeString_data();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void writeString();
    void writeThenReadCzech();
    void eraseSection_data();
    void eraseSection();
    void writeSection_data();
    void writeSection();
    void deleteKeyRemovesShadowedDuplicates();
    void dateTime_data();
    void dateTime();
    void integersAndBools_data();
    void integersAndBools();
    void sectionsAndKeys();
    void fileNameAsOnWindows();
    void writeErrors_data();
    void writeErrors();
    void noTemporaryFilesLeft();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void companyIdentity_data();
    void companyIdentity();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("kvor.ini")); }
    // Each init replaces it; destroying the previous QTemporaryDir removes its folder and all
    // files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProfileFile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Each row writes raw bytes and reads one key with the default "<default>", so a row expecting def
// proves the lookup failed, while a row expecting "" proves an empty value was found.
void TestProfileFile::readString_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QString def = QStringLiteral("<default>");
    QTest::newRow("plain") << QByteArray("[S]\r\nk=v\r\n") << "S"
                           << "k"
                           << "v";
    QTest::newRow("names ignore case") << QByteArray("[tfMOZNO]\r\nEDITICO_TEXT=123\r\n") << "TFmozno"
                                       << "EditICO_Text"
                                       << "123";
    // Worked example: "  key  =   two  words   " gives the key "key" and the value "two  words";
    // only the ends are trimmed and the double blank inside stays.
    QTest::newRow("blanks around value removed") << QByteArray("[S]\r\n  key  =   two  words   \r\n") << "S"
                                                 << "key"
                                                 << "two  words";
    QTest::newRow("blanks around header") << QByteArray("  [ TFstit ]  \r\nk=1\r\n") << "tfstit"
                                          << "k"
                                          << "1";
    QTest::newRow("empty value is not the default") << QByteArray("[S]\r\nk=\r\n") << "S"
                                                    << "k"
                                                    << "";
    QTest::newRow("value may hold '='") << QByteArray("[S]\r\nk=a=b\r\n") << "S"
                                        << "k"
                                        << "a=b";
    QTest::newRow("LF line ends") << QByteArray("[A]\na=1\n[S]\nk=v\n") << "S"
                                  << "k"
                                  << "v";
    QTest::newRow("no final line end") << QByteArray("[S]\r\nk=v") << "S"
                                       << "k"
                                       << "v";
    QTest::newRow("Windows-1250 value") << QByteArray("[S]\r\nk=Osiva \xe8\x65sk\xe1\r\n") << "S"
                                        << "k" << QStringLiteral("Osiva česká");
    // Key names match without regard to case for Czech letters too: the stored name in capitals in
    // Windows-1250 matches the lowercase "číslo".
    QTest::newRow("Czech key name, other case")
        << QByteArray("[S]\r\n\xc8\xcdSLO=7\r\n") << "S" << QStringLiteral("číslo") << "7";
    // On duplicate keys the first one wins, the same rule that writing follows for duplicate
    // sections.
    QTest::newRow("first of duplicate keys") << QByteArray("[S]\r\nk=1\r\nk=2\r\n") << "S"
                                             << "k"
                                             << "1";
    // Quotes are removed after the outer blanks are trimmed, and only as a matching pair at both
    // ends, so the blanks inside the quotes survive as " two ".
    QTest::newRow("double quotes removed") << QByteArray("[S]\r\nk= \" two \" \r\n") << "S"
                                           << "k"
                                           << " two ";
    QTest::newRow("single quotes removed") << QByteArray("[S]\r\nk='a'\r\n") << "S"
                                           << "k"
                                           << "a";
    // The value starts with a quote but ends with "s", so there is no pair and it stays as
    // written.
    QTest::newRow("unmatched quotes kept") << QByteArray("[S]\r\nk=\"Osiva\" a.s.\r\n") << "S"
                                           << "k"
                                           << "\"Osiva\" a.s.";
    // A single quote is both the first and the last character but is not a pair, so it is kept.
    QTest::newRow("a lone quote kept") << QByteArray("[S]\r\nk=\"\r\n") << "S"
                                       << "k"
                                       << "\"";
    QTest::newRow("missing section") << QByteArray("[A]\r\nk=v\r\n") << "S"
                                     << "k" << def;
    QTest::newRow("missing key") << QByteArray("[S]\r\nother=v\r\n") << "S"
                                 << "k" << def;
    // A section ends at the next header even when it has no keys, so this k belongs to T.
    QTest::newRow("key of the next section") << QByteArray("[S]\r\n[T]\r\nk=v\r\n") << "S"
                                             << "k" << def;
    QTest::newRow("commented out") << QByteArray("[S]\r\n;k=v\r\n") << "S"
                                   << "k" << def;
    // Lines before the first header belong to no section.
    QTest::newRow("key before any section") << QByteArray("k=v\r\n[S]\r\n") << "S"
                                            << "k" << def;
    QTest::newRow("empty file") << QByteArray() << "S"
                                << "k" << def;
}

void TestProfileFile::readString() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    writeBytes(path(), file);
    QCOMPARE(TIniFile(path()).ReadString(section, key, QStringLiteral("<default>")), expected);
}

// Nothing is written here, so the fresh folder from init has no kvor.ini.
void TestProfileFile::readMissingFile() {
    TIniFile ini(path());
    QCOMPARE(ini.ReadString("TFmozno", "EditICO_Text", "ICO"), QStringLiteral("ICO"));
    QCOMPARE(ini.ReadInteger("TFstit", "suiSpinEdit1_Value", 5), 5);
    QVERIFY(!ini.SectionExists("TFmozno"));
    QVERIFY(ini.ReadSection("TFmozno").isEmpty());
    // Erasing from a file that is not there must not create it.
    ini.EraseSection("TFmozno");
    QVERIFY(!QFile::exists(path()));
}

// exists false means no file at all before the write, not an empty file.
void TestProfileFile::writeString_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("creates the file") << false << QByteArray() << "TFmozno"
                                      << "EditICO_Text"
                                      << "123" << QByteArray("[TFmozno]\r\nEditICO_Text=123\r\n");
    // Section and key match without regard to case, but the rewritten line keeps the key's
    // spelling already on disk and drops the blanks around '='.
    QTest::newRow("replaces in place, keeps the key's spelling")
        << true << QByteArray("[S]\r\nKey = old\r\nb=2\r\n") << "s"
        << "KEY"
        << "new" << QByteArray("[S]\r\nKey=new\r\nb=2\r\n");
    // The new key goes right after the last key line of A, ahead of the blank line and the comment
    // before [B], so that comment stays next to the section it describes.
    QTest::newRow("new key after the last key of its section")
        << true << QByteArray("[A]\r\na=1\r\n\r\n; about B\r\n[B]\r\nb=2\r\n") << "a"
        << "c"
        << "3" << QByteArray("[A]\r\na=1\r\nc=3\r\n\r\n; about B\r\n[B]\r\nb=2\r\n");
    QTest::newRow("new key into a section without keys")
        << true << QByteArray("[A]\r\n\r\n[B]\r\nb=2\r\n") << "A"
        << "a"
        << "1" << QByteArray("[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n");
    // A new section is appended after one blank line.
    QTest::newRow("new section at the end") << true << QByteArray("[A]\r\na=1\r\n") << "N"
                                            << "k"
                                            << "v" << QByteArray("[A]\r\na=1\r\n\r\n[N]\r\nk=v\r\n");
    // The missing final line end is added before the new line, and the new line gets one too.
    QTest::newRow("file without final line end") << true << QByteArray("[A]\r\na=1") << "A"
                                                 << "b"
                                                 << "2" << QByteArray("[A]\r\na=1\r\nb=2\r\n");
    // The line end style follows the file: LF here, CR LF when the file is created.
    QTest::newRow("LF file stays LF") << true << QByteArray("[A]\na=1\n") << "A"
                                      << "b"
                                      << "2" << QByteArray("[A]\na=1\nb=2\n");
    QTest::newRow("Windows-1250 on disk")
        << true << QByteArray("[S]\r\nk=x\r\n") << "S"
        << "k" << QStringLiteral("Žďár") << QByteArray("[S]\r\nk=\x8e\xef\xe1r\r\n");
    QTest::newRow("unmappable becomes ?") << true << QByteArray("[S]\r\n") << "S"
                                          << "k" << QStringLiteral("niño") << QByteArray("[S]\r\nk=ni?o\r\n");
    // The CR LF pair and the lone LF each become one blank, so the value stays on one line and
    // "[X]" cannot become a header.
    QTest::newRow("line break cannot start a section")
        << true << QByteArray("[S]\r\n") << "S"
        << "k"
        << "a\r\n[X]\ny=1" << QByteArray("[S]\r\nk=a [X] y=1\r\n");
    // Only that one line may change; the comment with the undefined byte must come back byte for
    // byte.
    QTest::newRow("comments, blank lines and other sections kept")
        << true << handKept << "TFmozno"
        << "EditICO_Text"
        << "87654321" << QByteArray(handKept).replace("EditICO_Text=12345678", "EditICO_Text=87654321");
    // Writing goes to the first section of that name, the one that reading uses.
    QTest::newRow("first of duplicate sections") << true << QByteArray("[S]\r\nk=1\r\n[S]\r\nk=2\r\n") << "S"
                                                 << "k"
                                                 << "9" << QByteArray("[S]\r\nk=9\r\n[S]\r\nk=2\r\n");
}

// The TIniFile is a temporary, so everything it writes must be on disk by the time WriteString
// returns.
void TestProfileFile::writeString() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    if (exists) writeBytes(path(), before);
    TIniFile(path()).WriteString(section, key, value);
    QCOMPARE(readBytes(path()), after);
}

// line holds the exact bytes stored for value, and reading them back must give value again.
void TestProfileFile::valuesReadBackAsWritten_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << QStringLiteral("Osiva Haná") << QByteArray("k=Osiva Han\xe1");
    // A value that already has a matching pair of quotes at its ends is wrapped in one more pair,
    // so reading strips only the added pair: "Agro" in quotes is stored with doubled quotes.
    QTest::newRow("whole value in double quotes")
        << QStringLiteral("\"Agro\"") << QByteArray("k=\"\"Agro\"\"");
    QTest::newRow("whole value in single quotes") << QStringLiteral("'x'") << QByteArray("k=\"'x'\"");
    QTest::newRow("quotes inside") << QStringLiteral("\"Agro\" a \"Semo\" s.r.o.")
                                   << QByteArray("k=\"Agro\" a \"Semo\" s.r.o.");
    // Blanks at the ends would be trimmed on reading, so the value is wrapped in quotes to keep
    // them.
    QTest::newRow("blanks at the ends") << QStringLiteral("  odsazeno ") << QByteArray("k=\"  odsazeno \"");
    // A lone quote is not a pair, so it is stored bare and reads back unchanged.
    QTest::newRow("a lone quote") << QStringLiteral("\"") << QByteArray("k=\"");
}

void TestProfileFile::valuesReadBackAsWritten() {
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    TIniFile(path()).WriteString("S", "k", value);
    QCOMPARE(readBytes(path()), QByteArray("[S]\r\n") + line + "\r\n");
    QCOMPARE(TIniFile(path()).ReadString("S", "k", "default"), value);
}

void TestProfileFile::writeThenReadCzech() {
    TIniFile ini(path());
    const QString name = QStringLiteral("Zemědělské družstvo Řepín, a. s.");
    ini.WriteString("TFmozno", "Editnazev_Text", name);
    ini.WriteString("TFmozno", "Editsidlo_Text", QStringLiteral("Čáslav"));
    // Another object over the same file sees the writes at once.
    TIniFile other(path());
    QCOMPARE(other.ReadString("tfmozno", "editnazev_text", QString()), name);
    QCOMPARE(other.ReadString("TFmozno", "Editsidlo_Text", QString()), QStringLiteral("Čáslav"));
}

// Erasing removes the header and every line up to the next header, comments and blank lines
// included.
void TestProfileFile::eraseSection_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("middle section with its lines")
        << QByteArray("[A]\r\na=1\r\n[TFmozno]\r\nx=1\r\n; note\r\n\r\n[B]\r\nb=2\r\n") << "tfmozno"
        << QByteArray("[A]\r\na=1\r\n[B]\r\nb=2\r\n");
    QTest::newRow("last section") << QByteArray("[A]\r\na=1\r\n[B]\r\nb=2") << "B"
                                  << QByteArray("[A]\r\na=1\r\n");
    // Every section whose name matches without regard to case is removed, not only the first.
    QTest::newRow("every section of that name")
        << QByteArray("[S]\r\nk=1\r\n[A]\r\na=1\r\n[s]\r\nk=2\r\n") << "S" << QByteArray("[A]\r\na=1\r\n");
    QTest::newRow("missing section changes nothing") << handKept << "Nothing" << handKept;
    // The blank line and the comment before [TFstit] lay inside TFmozno, so they go with it; the
    // comment and blank line at the top stay.
    QTest::newRow("hand-kept file") << handKept << "TFmozno"
                                    << QByteArray(
                                           "; Kvor settings\r\n\r\n[TFstit]\r\nsuiSpinEdit1_Value=3\r\n");
}

// The same object that erased must also report the section gone, so it must not answer from
// content read before the erase.
void TestProfileFile::eraseSection() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QByteArray, after);
    writeBytes(path(), before);
    TIniFile ini(path());
    ini.EraseSection(section);
    QCOMPARE(readBytes(path()), after);
    QVERIFY(!ini.SectionExists(section));
    QCOMPARE(ini.ReadString(section, "k", "gone"), QStringLiteral("gone"));
}

void TestProfileFile::writeSection_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("no file") << QByteArray() << QByteArray("[TFmozno]\r\na=1\r\nb= x \r\n");
    // Everything between the TFmozno header and [B] is replaced: the old key, the comment and the
    // blank line give way to the new keys, followed by one blank line.
    QTest::newRow("keeps its place, drops its old keys and comments")
        << QByteArray("[A]\r\na=1\r\n[TFmozno]\r\nold=0\r\n; note\r\n\r\n[B]\r\nb=2\r\n")
        << QByteArray("[A]\r\na=1\r\n[TFmozno]\r\na=1\r\nb= x \r\n\r\n[B]\r\nb=2\r\n");
    // The first matching section is rewritten in place under the spelling passed in and the later
    // one is erased; the LF line ends stay.
    QTest::newRow("every section of that name becomes one")
        << QByteArray("[tfmozno]\nold=0\n[A]\na=1\n[TFMOZNO]\nb=2")
        << QByteArray("[TFmozno]\na=1\nb= x \n\n[A]\na=1\n");
    QTest::newRow("new section at the end")
        << QByteArray("[A]\r\na=1") << QByteArray("[A]\r\na=1\r\n\r\n[TFmozno]\r\na=1\r\nb= x \r\n");
}

void TestProfileFile::writeSection() {
    QFETCH(QByteArray, before);
    if (!before.isEmpty()) writeBytes(path(), before);
    TIniFile ini(path());
    // " x " needs quotes to come back whole; written as such, it reads back unchanged.
    ini.WriteSection("TFmozno", {{"a", "1"}, {"b", " x "}});
    QFETCH(QByteArray, after);
    // " x " is stored in quotes; the replace removes them so that one expected byte array serves
    // every row.
    QCOMPARE(readBytes(path()).replace("\" x \"", " x "), after);
    QCOMPARE(ini.ReadSection("TFmozno"), (QStringList{"a", "b"}));
    QCOMPARE(ini.ReadString("TFmozno", "b", ""), QStringLiteral(" x "));
}

// DeleteKey removes every line of that key in the section, in any case, so "K=old", hidden behind
// the first k, cannot come up as the value once that first line is gone.
void TestProfileFile::deleteKeyRemovesShadowedDuplicates() {
    writeBytes(path(), "[S]\r\nk=1\r\nb=2\r\nK=old\r\n");
    TIniFile ini(path());
    ini.DeleteKey("S", "k");
    QVERIFY(!ini.ValueExists("S", "k"));
    QCOMPARE(readBytes(path()), QByteArray("[S]\r\nb=2\r\n"));
}

// Each row's text must read as value; rows whose value is def hold texts that must be refused, and
// these are not written back.
void TestProfileFile::dateTime_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QDateTime>("value");
    const QDateTime def(QDate(2000, 1, 1), QTime(12, 0));
    // The format is day.month.year hour:minutes:seconds, without a leading zero on day, month or
    // hour but with two digits for minutes and seconds.
    QTest::newRow("date and time") << QByteArray("15.3.2012 8:05:09")
                                   << QDateTime(QDate(2012, 3, 15), QTime(8, 5, 9));
    // A time of exactly midnight is stored as the date alone and reads back as 0:00.
    QTest::newRow("midnight is the date alone")
        << QByteArray("15.3.2012") << QDateTime(QDate(2012, 3, 15), QTime(0, 0));
    QTest::newRow("day zero") << QByteArray("30.12.1899") << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("bad day") << QByteArray("32.1.2012") << def;
    QTest::newRow("bad hour") << QByteArray("15.3.2012 25:00:00") << def;
    QTest::newRow("other format") << QByteArray("2012-03-15 08:05:09") << def;
    QTest::newRow("words") << QByteArray("včera") << def;
    QTest::newRow("empty") << QByteArray() << def;
}

void TestProfileFile::dateTime() {
    QFETCH(QByteArray, stored);
    QFETCH(QDateTime, value);
    const QDateTime def(QDate(2000, 1, 1), QTime(12, 0));
    // ini exists before the file is written, so ReadDateTime must read the file as it is at the
    // call, not as it was at construction.
    TIniFile ini(path());
    writeBytes(path(), "[UpdateTable]\r\nodruda=" + stored + "\r\n");
    QCOMPARE(ini.ReadDateTime("UpdateTable", "odruda", def), value);
    // The early return relies on no valid row equalling def, noon on 1.1.2000.
    if (value == def) return;
    // Erasing first makes the write build the section anew, so the whole file must equal the
    // stored line byte for byte.
    ini.EraseSection("UpdateTable");
    ini.WriteDateTime("UpdateTable", "odruda", value);
    QCOMPARE(readBytes(path()), "[UpdateTable]\r\nodruda=" + stored + "\r\n");
}

// Integers are read from trimmed text; anything that is not wholly a number within int falls back
// to the default 99, and ReadBool follows the same reading: zero is false, any other number true,
// anything else the default true.
void TestProfileFile::integersAndBools_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("integer"); // with the default 99
    QTest::addColumn<bool>("flag");   // with the default true
    QTest::newRow("one") << QByteArray("1") << 1 << true;
    QTest::newRow("zero") << QByteArray("0") << 0 << false;
    QTest::newRow("negative, blanks") << QByteArray("  -7 ") << -7 << true;
    QTest::newRow("not a number") << QByteArray("12a") << 99 << true;
    // ReadBool does not take words: "False" is no number, so the default true comes back.
    QTest::newRow("word") << QByteArray("False") << 99 << true;
    // 99999999999 is above 2147483647, the largest int, so it counts as unreadable.
    QTest::newRow("too large") << QByteArray("99999999999") << 99 << true;
    QTest::newRow("empty") << QByteArray("") << 99 << true;
}

void TestProfileFile::integersAndBools() {
    QFETCH(QByteArray, stored);
    QFETCH(int, integer);
    QFETCH(bool, flag);
    writeBytes(path(), "[S]\r\nk=" + stored + "\r\n");
    TIniFile ini(path());
    QCOMPARE(ini.ReadInteger("S", "k", 99), integer);
    QCOMPARE(ini.ReadBool("S", "k", true), flag);
}

void TestProfileFile::sectionsAndKeys() {
    writeBytes(path(), handKept + "[Empty]\r\n");
    TIniFile ini(path());
    // Keys come in file order with their stored spelling; comment lines are not keys.
    QCOMPARE(ini.ReadSection("tfmozno"), QStringList({"Editpodnik_Text", "EditICO_Text"}));
    // Sections come in file order with the header's spelling, including the section that holds no
    // keys.
    QCOMPARE(ini.ReadSections(), QStringList({"TFmozno", "TFstit", "Empty"}));
    QVERIFY(ini.SectionExists("Empty"));
    QVERIFY(ini.ValueExists("TFSTIT", "SUISPINEDIT1_VALUE"));
    QVERIFY(!ini.ValueExists("TFstit", "Editpodnik_Text"));
    ini.WriteBool("Empty", "b", false);
    ini.WriteInteger("Empty", "i", -12);
    // Bools are written as 0 and 1, and new keys go into the empty section at the end of the file.
    QVERIFY(readBytes(path()).endsWith("[Empty]\r\nb=0\r\ni=-12\r\n"));
}

// Outside Windows the name differs from the file on disk in case and uses a backslash, yet the
// existing file must be found and rewritten.
void TestProfileFile::fileNameAsOnWindows() {
    // The file was created as KVOR.INI; the program asks for .\kvor.ini from the program folder.
    const QString upper = m_dir->filePath("KVOR.INI");
    writeBytes(upper, "[TFmozno]\r\nEditICO_Text=1\r\n");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    TIniFile ini(QStringLiteral(".\\kvor.ini"));
    QCOMPARE(ini.ReadString("TFmozno", "EditICO_Text", ""), QStringLiteral("1"));
    ini.WriteString("TFmozno", "EditICO_Text", "2");
    QDir::setCurrent(before);
    // The write must go to KVOR.INI itself; a second file named kvor.ini must not appear beside
    // it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"KVOR.INI"});
    QCOMPARE(readBytes(upper), QByteArray("[TFmozno]\r\nEditICO_Text=2\r\n"));
}

// Each row must throw EIniFileError; the first two name a target that cannot be a file, the rest
// give a key or section that cannot be written as a line.
void TestProfileFile::writeErrors_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::newRow("missing folder") << "missing/kvor.ini"
                                    << "S"
                                    << "k";
    // "folder" is the directory that writeErrors makes, so the target path names a directory.
    QTest::newRow("a folder in the way") << "folder"
                                         << "S"
                                         << "k";
    QTest::newRow("key with '='") << "kvor.ini"
                                  << "S"
                                  << "a=b";
    QTest::newRow("key with line break") << "kvor.ini"
                                         << "S"
                                         << "a\r\nb";
    // A key of blanks only counts as empty.
    QTest::newRow("empty key") << "kvor.ini"
                               << "S"
                               << " ";
    QTest::newRow("section with ']'") << "kvor.ini"
                                      << "S]x"
                                      << "k";
}

// kvor.ini holds handKept in every row, whether it is the target or not, and must keep those bytes
// after the refused write.
void TestProfileFile::writeErrors() {
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QVERIFY(QDir(m_dir->path()).mkdir("folder"));
    const QString target = m_dir->filePath(file);
    writeBytes(path(), handKept);
    try {
        TIniFile(target).WriteString(section, key, "v");
        QFAIL("no exception");
    } catch (const EIniFileError& e) {
        // The message is checked as the program shows it, in Czech: a fixed start and then the
        // file's name.
        QVERIFY2(e.message().startsWith(QStringLiteral("Nelze zapsat soubor ")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QFileInfo(file).fileName()), qPrintable(e.message()));
    }
    QCOMPARE(readBytes(path()), handKept);
}

// Twenty writes go over the five keys k0 to k4; listing hidden files too makes sure no temporary
// or backup file survives any of them.
void TestProfileFile::noTemporaryFilesLeft() {
    TIniFile ini(path());
    for (int i = 0; i < 20; ++i)
        ini.WriteInteger("S", QStringLiteral("k%1").arg(i % 5), i);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kvor.ini"});
    QCOMPARE(ini.ReadSection("S").size(), 5);
    // The last write to k4 is i = 19, since 19 % 5 is 4.
    QCOMPARE(ini.ReadInteger("S", "k4", -1), 19);
}

// written tells whether WriteSection must succeed.
void TestProfileFile::readOnlyFolder_data() {
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("written");
    QTest::newRow("a writable file is written in place") << true << true << true;
    QTest::newRow("a read-only file is refused") << true << false << false;
    QTest::newRow("a new file is refused") << false << false << false;
}

// A program folder that refuses new files: the file, where it may be written, is written in place.
void TestProfileFile::readOnlyFolder() {
    QFETCH(bool, fileThere);
    QFETCH(bool, fileWritable);
    QFETCH(bool, written);
#ifdef Q_OS_WIN
    QSKIP("Linux only: a folder that refuses new files is made with mode bits here, with an access "
          "control list on Windows");
#endif
    const QString folder = m_dir->filePath("program");
    QVERIFY(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath("kvor.ini");
    if (fileThere) writeBytes(file, handKept);
    // As Qt permission flags, 0x6666 is read and write for owner, user, group and others, and
    // 0x4444 is read only for all; in the row without a file there is nothing to change.
    QFile(file).setPermissions(fileWritable ? QFile::Permissions(0x6666) : QFile::Permissions(0x4444));
    // 0x5555 is read and execute for all without write, so no file can be added to or removed from
    // the folder, temporary ones included.
    QFile(folder).setPermissions(QFile::Permissions(0x5555));
    // 0x7755 lets group and others enter and list the temporary folder, so a process running as
    // another user can reach the program folder.
    QFile(m_dir->path()).setPermissions(QFile::Permissions(0x7755));
    // 0x7700 gives the owner write permission back when the test function ends, even on failure,
    // so the temporary folder's contents can be removed.
    const auto restore = qScopeGuard([&] { QFile(folder).setPermissions(QFile::Permissions(0x7700)); });
#ifndef Q_OS_WIN
    // The super-user passes every permission check: the writes run as an ordinary user instead.
    UnprivilegedScope unprivileged;
#endif
    TIniFile ini(file);
    bool refused = false;
    try {
        ini.WriteSection("TFmozno", {{"EditICO_Text", "87654321"}});
    } catch (const EIniFileError& e) {
        refused = true;
        QVERIFY2(e.message().contains("kvor.ini"), qPrintable(e.message()));
    }
    // A write that succeeds must not throw, and each refused one must.
    QCOMPARE(!refused, written);
    // Worked cases: written gives the new 87654321; refused with a file there still reads 12345678
    // from handKept; refused without a file gives the default "-".
    QCOMPARE(ini.ReadString("TFmozno", "EditICO_Text", "-"), written     ? QStringLiteral("87654321")
                                                             : fileThere ? QStringLiteral("12345678")
                                                                         : QStringLiteral("-"));
    // Writing in place must keep the other sections of the file.
    if (written) QCOMPARE(ini.ReadString("TFstit", "suiSpinEdit1_Value", ""), QStringLiteral("3"));
    // No temporary file may stay behind, and the refused new file must not exist.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             fileThere ? QStringList{"kvor.ini"} : QStringList{});
}

void TestProfileFile::companyIdentity_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("values"); // applicant, centre, ICO, name
    // A key that is there wins even when empty; only a missing key takes the value given for it.
    QTest::newRow("all there") << QByteArray("[TFmozno]\r\nEditpodnik_Text=0815\r\nEditCSO_Text=101\r\n"
                                             "EditICO_Text=12345678\r\nEditnazev_Text=Osiva Han\xe1\r\n")
                               << QStringList{"0815", "101", "12345678", QString::fromUtf8("Osiva Haná")};
    QTest::newRow("empty values") << QByteArray("[TFmozno]\r\nEditpodnik_Text=\r\nEditICO_Text=\r\n")
                                  << QStringList{"", "", "", "nazev"};
    // A key in another section does not count: ICO comes from the initial values, not "1".
    QTest::newRow("other section") << QByteArray("[Server]\r\nEditICO_Text=1\r\n")
                                   << QStringList{"zada", "", "ICO", "nazev"};
    QTest::newRow("no file") << QByteArray() << QStringList{"zada", "", "ICO", "nazev"};
}

// TCompanyIdentity::initial supplies the values for missing keys; the rows list what read must
// give.
void TestProfileFile::companyIdentity() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, values);
    if (!file.isEmpty()) writeBytes(path(), file);
    TIniFile ini(path());
    const TCompanyIdentity identity = TCompanyIdentity::read(ini, TCompanyIdentity::initial());
    QCOMPARE((QStringList{identity.applicantNumber, identity.centre, identity.ico, identity.name}), values);
    // Stored, the whole section reads back the same, in the order of the settings window's fields.
    identity.store(ini);
    QVERIFY(TCompanyIdentity::read(TIniFile(path())) == identity);
    const QStringList keys = ini.ReadSection(TCompanyIdentity::Section);
    // store writes twelve keys, from Editpodnik_Text first to EditEmail_Text last.
    QCOMPARE(keys.size(), 12);
    QCOMPARE(keys.first(), QStringLiteral("Editpodnik_Text"));
    QCOMPARE(keys.last(), QStringLiteral("EditEmail_Text"));
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
