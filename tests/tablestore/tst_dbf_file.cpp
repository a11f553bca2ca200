// The dBase file as bytes: what creation, appends, Zap and Pack leave in the file, how values are
// encoded, which files are refused, and the locks that stand in for sharing modes.
#include "tst_dbf_util.h"

#include "platform/Cp1250.h"
#include "tablestore/DsCP.h"
#include "tablestore/DsDbfApi.h"
#include "tablestore/DsDbfTable.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#ifdef Q_OS_WIN
#include <QProcess>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace kvor;
using namespace Qt::StringLiterals;
using dbftest::Field;
using dbftest::Layout;

// QTest data columns and QFETCH can only carry types known to the meta-type system. These
// declarations let the data tables below hold field types, code pages and whole definition lists.
Q_DECLARE_METATYPE(kvor::TFieldType)
Q_DECLARE_METATYPE(kvor::CP_TYPE)
Q_DECLARE_METATYPE(kvor::TFieldDefs)

namespace {

// What another process gets opening the table: on Linux a forked copy of this one tries, on
// Windows this program started again with kOpenTableVariable naming the table and the mode.
constexpr char kOpenTableVariable[] = "KVOR_TEST_OPEN_TABLE";

// Returns the code that TDbfFile::Open gives in a separate process, or INT_MIN when that process
// did not end normally. The locking tests use it to check that locks bind other processes and not
// only other objects in this one.
int openInAnotherProcess(const QString& p, bool readOnly, bool exclusive) {
#ifdef Q_OS_WIN
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The value is "<readOnly><exclusive><path>", each flag a single '0' or '1'. main reads it
    // back by position, so the two flags must stay one character each.
    env.insert(QString::fromLatin1(kOpenTableVariable),
               QStringLiteral("%1%2%3").arg(int(readOnly)).arg(int(exclusive)).arg(p));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    // A child that hangs for 60 seconds or crashes yields INT_MIN. No Open code can equal it, so
    // the comparison in locks fails instead of passing by chance.
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit) return INT_MIN;
    // The child's exit code is the value its main returned, which is the Open code itself.
    return child.exitCode();
#else
    // The forked copy holds the same open files as this process. Its own TDbfFile still has to
    // take the lock, so the answer shows whether the parent's lock keeps it out.
    pid_t child = fork();
    if (child == 0) {
        TDbfFile other;
        // _exit rather than return or exit. The copy must not run destructors or exit handlers of
        // the parent's objects; the QTemporaryDir copy, for one, would remove the test folder. The
        // exit status carries the Open code, of which waitpid keeps only the low eight bits.
        _exit(other.Open(p, readOnly, exclusive, 10, ascii_ANSI));
    }
    int status = 0;
    // A child stopped by a signal, or a wait that fails, gives INT_MIN, as on Windows.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return INT_MIN;
    return WEXITSTATUS(status);
#endif
}

} // namespace

// Tests of TDbfFile and its helpers at the byte level. Most tests build or read files through the
// dbftest helpers and compare exact offsets. They share one temporary folder, and several tests
// reuse the same file name, overwriting what an earlier test left there.
class TestDbfFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every table of these tests lives in the one temporary folder made for the test case.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A table with NOMENKLA (C 12) and NC (N 19 4) and the given records of two values.
    QString makeNomenkla(const QString& name, const QList<QList<QByteArray>>& rows,
                         const QList<int>& deleted = {}) {
        // With these two fields each record is 1 + 12 + 19 = 32 bytes, the leading byte being the
        // deletion flag. The header is 32 + 2 * 32 + 1 = 97 bytes. The pack and zap tests rely on
        // both numbers.
        Layout l;
        l.Fields = {{"NOMENKLA", 'C', 12}, {"NC", 'N', 19, 4}};
        // Numbers in deleted count records from 1, hence i + 1. Those records get '*' as their
        // flag, the others a blank.
        for (int i = 0; i < rows.size(); ++i)
            l.Records << dbftest::record(l, {rows[i][0], rows[i][1].rightJustified(19)},
                                         deleted.contains(i + 1) ? '*' : ' ');
        QString p = path(name);
        dbftest::write(p, dbftest::build(l));
        return p;
    }

private slots:
    // An invalid temporary folder would make every path in the other tests point nowhere, so the
    // run stops here first.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Creates a table through the dataset layer and checks each header byte of the result. The
    // header is 32 fixed bytes, then one 32-byte descriptor per field, then the 0x0D terminator,
    // giving 97. With no records the file ends with the 0x1A marker right after it.
    void createdTableLayout() {
        TDsDatabase db;
        db.SetDatabaseName(m_dir.path());
        TDsDbfTable t;
        t.SetName(QStringLiteral("DsDbfTable1"));
        t.SetDatabase(&db);
        t.SetTableName(QStringLiteral("cenik.dbf"));
        t.SetFieldDefs({{QStringLiteral("NOMENKLA"), ftString, 12}, {QStringLiteral("NC"), ftFloat}});
        t.CreateTable();

        QByteArray b = dbftest::read(path(QStringLiteral("cenik.dbf")));
        // 97 header bytes plus one end marker: no record space is written for an empty table.
        QCOMPARE(b.size(), 98);
        QCOMPARE(std::uint8_t(b[0]), std::uint8_t(0x03));
        QDate today = QDate::currentDate();
        // The creation date is kept as year minus 1900, month and day, one byte each. This is why
        // other tests blank those three bytes before comparing files made on different days.
        QCOMPARE(int(std::uint8_t(b[1])), today.year() - 1900);
        QCOMPARE(int(b[2]), today.month());
        QCOMPARE(int(b[3]), today.day());
        QCOMPARE(dbftest::getU32(b, 4), 0u);
        // Header length 97 and record length 32, traced as in makeNomenkla: 1 + 12 + 19 = 32.
        QCOMPARE(dbftest::getU16(b, 8), 97);
        QCOMPARE(dbftest::getU16(b, 10), 32);
        QCOMPARE(int(b[29]), 0);
        // Field names take 11 bytes, padded with NUL bytes after the name.
        QCOMPARE(b.mid(32, 11), QByteArray("NOMENKLA\0\0\0", 11));
        QCOMPARE(b[43], 'C');
        // Each descriptor keeps the field length 16 bytes after its start and the decimal count
        // right after it. For the first descriptor, at 32, that gives 48 and 49; for the second,
        // at 64, it gives 80 and 81.
        QCOMPARE(int(b[48]), 12);
        QCOMPARE(int(b[49]), 0);
        QCOMPARE(b.mid(64, 11), QByteArray("NC\0\0\0\0\0\0\0\0\0", 11));
        QCOMPARE(b[75], 'N');
        QCOMPARE(int(b[80]), 19);
        QCOMPARE(int(b[81]), 4);
        // The header terminator sits at header length minus one, and the end marker follows it
        // directly.
        QCOMPARE(b[96], char(0x0D));
        QCOMPARE(b[97], char(0x1A));
        // Everything not named above is zero.
        for (int i : {12, 13, 14, 15, 16, 28, 30, 31})
            QCOMPARE(int(b[i]), 0);
    }

    // Each row gives a field type with size and precision, and what dbfDescriptorsFor makes of it.
    // A descriptor string has three parts; a short value of at most two characters is the code the
    // call must return instead.
    void descriptorsForTypes_data() {
        QTest::addColumn<TFieldType>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("descriptor"); // letter, length, decimals; or the refusal code
        // A wide string is stored like a plain string as 'C', and lengths 1 to 255 are kept as
        // given. 0 and 256 return the refusal code.
        QTest::newRow("string") << ftString << 28 << 0 << "C 28 0";
        QTest::newRow("wide string") << ftWideString << 5 << 0 << "C 5 0";
        QTest::newRow("string 255") << ftString << 255 << 0 << "C 255 0";
        QTest::newRow("string 256 refused") << ftString << 256 << 0 << "56";
        QTest::newRow("string 0 refused") << ftString << 0 << 0 << "56";
        // Integer types ignore the given size. Small and word types get 6 digits, integer and
        // autoinc 11.
        QTest::newRow("smallint") << ftSmallint << 0 << 0 << "N 6 0";
        QTest::newRow("word") << ftWord << 0 << 0 << "N 6 0";
        QTest::newRow("integer") << ftInteger << 0 << 0 << "N 11 0";
        QTest::newRow("autoinc") << ftAutoInc << 0 << 0 << "N 11 0";
        QTest::newRow("boolean") << ftBoolean << 0 << 0 << "L 1 0";
        // The size and precision of a float are ignored: it always becomes N 19 4, like currency.
        QTest::newRow("float") << ftFloat << 8 << 3 << "N 19 4";
        QTest::newRow("currency") << ftCurrency << 0 << 0 << "N 19 4";
        // For BCD the rows pass the total digit count as precision and the decimal count as size,
        // so precision 10 and size 2 give N 10 2.
        QTest::newRow("bcd 10.2") << ftBCD << 2 << 10 << "N 10 2";
        QTest::newRow("bcd 20.18") << ftBCD << 18 << 20 << "N 20 18";
        QTest::newRow("bcd 1.0") << ftBCD << 0 << 1 << "N 1 0";
        // A precision below the decimals plus room for the point (3 with 2 decimals) or above 20
        // does not refuse the field. It falls back to N 20 4, even for the width 32 that can come
        // from reading a file.
        QTest::newRow("bcd 3.2 too narrow") << ftBCD << 2 << 3 << "N 20 4";
        QTest::newRow("bcd 21.2 too wide") << ftBCD << 2 << 21 << "N 20 4";
        QTest::newRow("bcd 32.4 as read from a file") << ftBCD << 4 << 32 << "N 20 4";
        QTest::newRow("date") << ftDate << 0 << 0 << "D 8 0";
        // Time and datetime have no dBase type here and are kept as text fields of 11 and 30
        // characters.
        QTest::newRow("time") << ftTime << 0 << 0 << "C 11 0";
        QTest::newRow("datetime") << ftDateTime << 0 << 0 << "C 30 0";
        QTest::newRow("memo") << ftMemo << 0 << 0 << "M 10 0";
        QTest::newRow("blob") << ftBlob << 0 << 0 << "M 10 0";
        // These types have no dBase form at all, unlike the wrong sizes above, and return a
        // different refusal code.
        QTest::newRow("largeint refused") << ftLargeint << 0 << 0 << "54";
        QTest::newRow("fixedchar refused") << ftFixedChar << 10 << 0 << "54";
        QTest::newRow("bytes refused") << ftBytes << 10 << 0 << "54";
    }

    // Checks only one field definition per row, so fields must come back with exactly one
    // descriptor.
    void descriptorsForTypes() {
        QFETCH(TFieldType, type);
        QFETCH(int, size);
        QFETCH(int, precision);
        QFETCH(QString, descriptor);
        TFieldDefs defs{{QStringLiteral("X"), type, size, precision}};
        QList<TDbfField> fields;
        int code = dbfDescriptorsFor(defs, fields);
        // The row holds a code, not a descriptor, so the call must fail with that code. The fields
        // list is not looked at then.
        if (descriptor.size() <= 2) {
            QCOMPARE(code, descriptor.toInt());
            return;
        }
        // On success the single descriptor is printed as letter, length and decimals and compared
        // as text. The letter comes from the byte in Type.
        QCOMPARE(code, int(DS_OK));
        QCOMPARE(fields.size(), 1);
        QCOMPARE(QStringLiteral("%1 %2 %3")
                     .arg(QChar(fields[0].Type))
                     .arg(fields[0].Length)
                     .arg(fields[0].Decimals),
                 descriptor);
    }

    // A table with a memo field gets a different version byte from the plain table of
    // createdTableLayout. It also gets a non-zero language driver byte, chosen by the code page
    // passed to Create.
    void memoTableCarriesLanguageDriver() {
        QString p = path(QStringLiteral("memo.dbf"));
        QCOMPARE(TDbfFile::Create(p, ascii_ANSI,
                                  {{QStringLiteral("POZN"), ftMemo}, {QStringLiteral("A"), ftString, 3}}),
                 int(DS_OK));
        QByteArray b = dbftest::read(p);
        QCOMPARE(std::uint8_t(b[0]), std::uint8_t(0x8B));
        QCOMPARE(std::uint8_t(b[29]), std::uint8_t(0x57));
        // Create over the same path replaces the earlier file. Only the driver byte is checked,
        // and it follows the new code page.
        QCOMPARE(TDbfFile::Create(p, FoxPro_Czech_1250, {{QStringLiteral("POZN"), ftMemo}}), int(DS_OK));
        QCOMPARE(std::uint8_t(dbftest::read(p)[29]), std::uint8_t(0x9B));
    }

    // A definition marked Hidden gets no descriptor, and names longer than ten characters are cut.
    void hiddenDefinitionsAndLongNames() {
        QString p = path(QStringLiteral("names.dbf"));
        TFieldDef hidden{QStringLiteral("SKRYTE"), ftString, 4};
        hidden.Hidden = true;
        QCOMPARE(TDbfFile::Create(p, ascii_ANSI,
                                  {{QStringLiteral("PARTIECELAX1"), ftString, 4},
                                   hidden,
                                   {QStringLiteral("id_trivan"), ftString, 2}}),
                 int(DS_OK));
        QByteArray b = dbftest::read(p);
        // 32 + 64 + 1 means two descriptors for three definitions: the hidden one is left out of
        // the file.
        QCOMPARE(dbftest::getU16(b, 8), 32 + 64 + 1);
        // "PARTIECELAX1" keeps its first ten characters, and the eleventh byte is NUL.
        QCOMPARE(b.mid(32, 11), QByteArray("PARTIECELA\0", 11));
        // The second descriptor holds the third definition, and the lower-case name is written as
        // given.
        QCOMPARE(b.mid(64, 10), QByteArray("id_trivan\0", 10));
    }

    // A refused definition must be found before the file is touched.
    void refusedCreationKeepsExistingFile_data() {
        // Each row is a definition that CreateTable must refuse and the exact message it throws.
        // That message begins with the dataset name set in the test.
        QTest::addColumn<TFieldDefs>("defs");
        QTest::addColumn<QString>("message");
        QTest::newRow("largeint") << TFieldDefs{{QStringLiteral("A"), ftString, 3},
                                                {QStringLiteral("B"), ftLargeint}}
                                  << "DsDbfTable1: Invalid field type";
        QTest::newRow("bytes") << TFieldDefs{{QStringLiteral("B"), ftBytes, 4}}
                               << "DsDbfTable1: Invalid field type";
        QTest::newRow("string 300") << TFieldDefs{{QStringLiteral("A"), ftString, 300}}
                                    << "DsDbfTable1: Invalid field size";
    }

    // The table first exists with one record, so a create that truncated or rewrote the file
    // before checking the definitions would change its bytes.
    void refusedCreationKeepsExistingFile() {
        QFETCH(TFieldDefs, defs);
        QFETCH(QString, message);
        QString p = makeNomenkla(QStringLiteral("keep.dbf"), {{"PSENICE", "12.5000"}});
        QByteArray before = dbftest::read(p);
        TDsDatabase db;
        db.SetDatabaseName(m_dir.path());
        TDsDbfTable t;
        t.SetName(QStringLiteral("DsDbfTable1"));
        t.SetDatabase(&db);
        t.SetTableName(QStringLiteral("keep.dbf"));
        t.SetFieldDefs(defs);
        try {
            t.CreateTable();
            // Reaching this point means CreateTable did not throw, which fails the row.
            QFAIL("created");
        } catch (const EDatabaseError& e) {
            QCOMPARE(e.message(), message);
        }
        // Byte for byte the same, the creation date included.
        QCOMPARE(dbftest::read(p), before);
        // and no file appears where there was none
        t.SetTableName(QStringLiteral("never.dbf"));
        // The same refusal must also hold where no file existed. Otherwise the check could pass
        // only because the old file stopped the create.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.CreateTable());
        QVERIFY(!QFile::exists(path(QStringLiteral("never.dbf"))));
    }

    // A shared table writes each record; an exclusive one puts it into a mapping of the file and
    // reserves room after the end marker while it is open, which Close cuts off again.
    void appendWritesRecordHeaderAndEof_data() {
        // Rows for the two ways a table can be open: shared and exclusive.
        QTest::addColumn<bool>("exclusive");
        QTest::newRow("shared") << false;
        QTest::newRow("exclusive") << true;
    }

    // Appends two copies of one record through TDbfFile. After each append the file is read back
    // from disk, so each record must already be there before Close.
    void appendWritesRecordHeaderAndEof() {
        QFETCH(bool, exclusive);
        QString p = path(QStringLiteral("append.dbf"));
        QCOMPARE(
            TDbfFile::Create(p, ascii_ANSI,
                             {{QStringLiteral("NOMENKLA"), ftString, 12}, {QStringLiteral("NC"), ftFloat}}),
            int(DS_OK));
        QByteArray before = dbftest::read(p);
        TDbfFile f;
        // The arguments are path, read-only flag, exclusive flag, 10 and the code page, in the
        // order the locking tests also use.
        QCOMPARE(f.Open(p, false, exclusive, 10, ascii_ANSI), int(DS_OK));
        // A record buffer starts as blanks. Its first byte, the deletion flag, stays a blank, so
        // the record counts as not deleted.
        QByteArray rec(f.RecordLength(), ' ');
        // Fields are named by index in the descriptor list: 0 is NOMENKLA, 1 is NC.
        f.WriteField(rec.data(), 0, QStringLiteral("PSENICE"));
        f.WriteField(rec.data(), 1, 12.5);
        std::uint32_t n = 0;
        QCOMPARE(f.AppendRecord(rec.constData(), n), int(DS_OK));
        // n receives the number of the record just appended, counted from 1.
        QCOMPARE(n, 1u);
        QByteArray b = dbftest::read(p);
        if (exclusive)
            QVERIFY(b.size() >= 130);
        else
            QCOMPARE(b.size(), 130);
        QCOMPARE(dbftest::getU32(b, 4), 1u);
        // The first record starts right after the 97-byte header. It is the blank flag, "PSENICE"
        // padded to 12, then 12.5 right-aligned in 19 as 12 blanks and "12.5000": 32 bytes in all,
        // with the end marker at 97 + 32 = 129.
        QCOMPARE(b.mid(97, 32), QByteArray(" PSENICE     ") + QByteArray(12, ' ') + "12.5000");
        QCOMPARE(b[129], char(0x1A));
        QCOMPARE(b.mid(1, 3), before.mid(1, 3)); // the creation date stays
        QCOMPARE(f.AppendRecord(rec.constData(), n), int(DS_OK));
        b = dbftest::read(p);
        QCOMPARE(dbftest::getU32(b, 4), 2u);
        // The second record starts where the first one's end marker was, and the marker moves to
        // 161.
        QCOMPARE(b.mid(129, 32), b.mid(97, 32));
        QCOMPARE(b[161], char(0x1A));
        f.Close();
        // After Close the file is exactly 97 + 2 * 32 + 1 = 162 bytes, for both rows. Any room
        // reserved past the marker while the table was open is gone.
        QCOMPARE(dbftest::read(p), b.left(162));
    }

    // The descriptor is the field letter, then length '.' decimals, for example "N19.4". A leading
    // '~' marks the field as coming from a FoxPro table. readBack is what decoding the bytes must
    // give, and an invalid value means null.
    void fieldEncoding_data() {
        QTest::addColumn<QByteArray>("descriptor"); // letter, length, decimals
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariant>("readBack");
        // Numbers are right-aligned and padded with blanks to the field length, with exactly the
        // given number of decimals.
        QTest::newRow("N 12.5") << QByteArray("N19.4") << QVariant(12.5) << QByteArray(12, ' ') + "12.5000"
                                << QVariant(12.5);
        // A null number is a field of blanks, and blanks decode back to null.
        QTest::newRow("N null") << QByteArray("N19.4") << QVariant() << QByteArray(19, ' ') << QVariant();
        QTest::newRow("N negative") << QByteArray("N8.2") << QVariant(-3.25) << QByteArray("   -3.25")
                                    << QVariant(-3.25);
        // 2.345678 at two decimals rounds to 2.35, and three blanks fill the width of 6. The value
        // read back is the rounded one.
        QTest::newRow("N rounds") << QByteArray("N6.2") << QVariant(2.345678) << QByteArray("  2.35")
                                  << QVariant(2.35);
        // Rounding to zero drops the sign: the field holds " 0.00", not "-0.00".
        QTest::newRow("N negative rounding to zero")
            << QByteArray("N5.2") << QVariant(-0.001) << QByteArray(" 0.00") << QVariant(0.0);
        QTest::newRow("N no decimals")
            << QByteArray("N11.0") << QVariant(42.0) << QByteArray("         42") << QVariant(42.0);
        // -9999 takes all five places, sign included, and is accepted. The next test shows what
        // happens one place over.
        QTest::newRow("N exactly fits")
            << QByteArray("N5.0") << QVariant(-9999.0) << QByteArray("-9999") << QVariant(-9999.0);
        QTest::newRow("D") << QByteArray("D8.0") << QVariant(QDate(2012, 3, 15)) << QByteArray("20120315")
                           << QVariant(QDate(2012, 3, 15));
        // Dates are written as eight digits, year, month and day, with the year padded with zeros,
        // so year 1 still fits.
        QTest::newRow("D year 1") << QByteArray("D8.0") << QVariant(QDate(1, 2, 3)) << QByteArray("00010203")
                                  << QVariant(QDate(1, 2, 3));
        QTest::newRow("L true") << QByteArray("L1.0") << QVariant(true) << QByteArray("T") << QVariant(true);
        QTest::newRow("L false") << QByteArray("L1.0") << QVariant(false) << QByteArray("F")
                                 << QVariant(false);
        // The same integers are shown in dBase and in FoxPro fields; the '~' rows below give
        // different bytes for the same kind of value.
        QTest::newRow("I 1") << QByteArray("I4.0") << QVariant(1) << QByteArray("\x80\0\0\x01", 4)
                             << QVariant(1);
        QTest::newRow("I -1") << QByteArray("I4.0") << QVariant(-1) << QByteArray("\x7F\xFF\xFF\xFF", 4)
                              << QVariant(-1);
        // A null integer is written as four zero bytes. The fieldDecoding rows show that four zero
        // bytes read as null in a dBase integer field.
        QTest::newRow("I null") << QByteArray("I4.0") << QVariant() << QByteArray(4, '\0') << QVariant();
        // '~': a FoxPro table, whose integers are plain little-endian.
        QTest::newRow("FoxPro I -5") << QByteArray("~I4.0") << QVariant(-5)
                                     << QByteArray("\xFB\xFF\xFF\xFF", 4) << QVariant(-5);
        // In a FoxPro integer field four zero bytes read back as 0, not as null.
        QTest::newRow("FoxPro I 0") << QByteArray("~I4.0") << QVariant(0) << QByteArray(4, '\0')
                                    << QVariant(0);
        QTest::newRow("O 12.25") << QByteArray("O8.0") << QVariant(12.25)
                                 << QByteArray("\0\0\0\0\0\x80\x28\x40", 8) << QVariant(12.25);
        QTest::newRow("Y 12.3456") << QByteArray("Y8.4") << QVariant(12.3456)
                                   << QByteArray("\x40\xE2\x01\0\0\0\0\0", 8) << QVariant(12.3456);
        QTest::newRow("Y -0.0001") << QByteArray("Y8.4") << QVariant(-0.0001) << QByteArray(8, '\xFF')
                                   << QVariant(-0.0001);
        // A field of length 0 gets no bytes, and decoding nothing gives null.
        QTest::newRow("L without bytes")
            << QByteArray("L0.0") << QVariant(true) << QByteArray() << QVariant();
        QTest::newRow("@ day 1") << QByteArray("@8.0") << QVariant(QDateTime(QDate(1, 1, 1), QTime(0, 0)))
                                 << QByteArray("\x41\x94\x99\x70\x00\x00\x00\x00", 8)
                                 << QVariant(QDateTime(QDate(1, 1, 1), QTime(0, 0)));
        QTest::newRow("@ null") << QByteArray("@8.0") << QVariant() << QByteArray(8, '\0') << QVariant();
        // Text is padded with blanks to the field width and cut when longer. Trailing blanks are
        // dropped when read back, leading ones are kept.
        QTest::newRow("C padded") << QByteArray("C6.0") << QVariant(QStringLiteral("ab"))
                                  << QByteArray("ab    ") << QVariant(QStringLiteral("ab"));
        QTest::newRow("C cut at width") << QByteArray("C3.0") << QVariant(QStringLiteral("abcdef"))
                                        << QByteArray("abc") << QVariant(QStringLiteral("abc"));
        QTest::newRow("C keeps leading blanks") << QByteArray("C8.0") << QVariant(QStringLiteral("  ab  "))
                                                << QByteArray("  ab    ") << QVariant(QStringLiteral("  ab"));
        // An empty string is stored as blanks and reads back as null, not as an empty string.
        QTest::newRow("C empty is null")
            << QByteArray("C4.0") << QVariant(QString()) << QByteArray("    ") << QVariant();
    }

    // Builds a TDbfField from the row's descriptor, encodes the value, compares the bytes, then
    // decodes those bytes again.
    void fieldEncoding() {
        QFETCH(QByteArray, descriptor);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, bytes);
        QFETCH(QVariant, readBack);
        TDbfField f;
        // The '~' only sets LittleEndianInteger and is removed before the letter and sizes are
        // read, so "~I4.0" parses like "I4.0".
        f.LittleEndianInteger = descriptor.startsWith('~');
        if (f.LittleEndianInteger) descriptor.remove(0, 1);
        // "N19.4" without its letter splits into "19" and "4". Every row must therefore carry the
        // '.' part, even with 0 decimals.
        QList<QByteArray> parts = descriptor.mid(1).split('.');
        f.Name = QStringLiteral("X"), f.Type = descriptor[0], f.Length = parts[0].toInt();
        // Offset 1 is where a field right after the deletion flag starts in a record. encodeField
        // and decodeField here work on the field's own bytes only.
        f.Decimals = parts[1].toInt(), f.Offset = 1;
        QByteArray encoded = TDbfFile::encodeField(f, value, ascii_ANSI);
        QCOMPARE(encoded, bytes);
        QVariant decoded = TDbfFile::decodeField(f, encoded.constData(), ascii_ANSI);
        // Null and non-null must match first. QVariant would not compare an invalid value in a
        // useful way, so the values are compared only when one is expected.
        QCOMPARE(decoded.isValid(), readBack.isValid());
        if (readBack.isValid()) QCOMPARE(decoded, readBack);
    }

    // Values whose text needs more places than the field has, with sign, point and decimals
    // counted.
    void numberWiderThanFieldIsRefused_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        // 123456 is six characters in a field of five.
        QTest::newRow("six digits in five") << 5 << 0 << 123456.0;
        // 1234.5 at two decimals is "1234.50", seven characters in a field of six.
        QTest::newRow("decimals push it over") << 6 << 2 << 1234.5;
        // N 19 4 leaves 19 - 5 = 14 places before the point. 1.0e15 needs 16 of them.
        QTest::newRow("N 19 4 above 10^14") << 19 << 4 << 1.0e15;
        // -100 needs four places, one of them for the sign, in a field of three.
        QTest::newRow("sign takes a place") << 3 << 0 << -100.0;
        // 99.96 at one decimal rounds to "100.0". That is five characters in four, so the check
        // must come after rounding.
        QTest::newRow("rounding carries over") << 4 << 1 << 99.96;
        QTest::newRow("not a number") << 19 << 4 << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << 19 << 4 << std::numeric_limits<double>::infinity();
    }

    // The refusal is an exception carrying the field name and the invalid-field-size code, not
    // bytes cut to fit.
    void numberWiderThanFieldIsRefused() {
        QFETCH(int, length);
        QFETCH(int, decimals);
        QFETCH(double, value);
        // Name, type letter, length, decimals and offset, in the order the fields are set in
        // fieldEncoding.
        TDbfField f{QStringLiteral("NC"), 'N', length, decimals, 1};
        try {
            (void)TDbfFile::encodeField(f, value, ascii_ANSI);
            QFAIL("the number was stored");
        } catch (const EDatabaseError& e) {
            QVERIFY(e.message().contains(QStringLiteral("NC")));
            QCOMPARE(e.code(), int(DS_INVALID_FIELD_SIZE));
        }
    }

    // The same refusal through a field of an open dataset in edit mode: the error must not reach
    // the file or end the edit.
    void numberRefusalThroughTheDataset() {
        QString p = makeNomenkla(QStringLiteral("wide.dbf"), {{"A", "1.0000"}});
        QByteArray before = dbftest::read(p);
        TDsDatabase db;
        db.SetDatabaseName(m_dir.path());
        TDsDbfTable t;
        t.SetName(QStringLiteral("Dbf5"));
        t.SetDatabase(&db);
        t.SetTableName(QStringLiteral("wide.dbf"));
        // Not made exclusive, so the table is opened in shared mode.
        t.Open();
        t.Edit();
        t.FieldByName(QStringLiteral("NC"))->SetAsFloat(7.25);
        try {
            // The message starts with the dataset name, as the refused-creation messages do.
            t.FieldByName(QStringLiteral("NC"))->SetAsFloat(1.0e15);
            QFAIL("stored");
        } catch (const EDatabaseError& e) {
            QVERIFY(e.message().startsWith(QStringLiteral("Dbf5: ")));
        }
        // The refused value leaves the earlier one in the buffer.
        QCOMPARE(t.FieldByName(QStringLiteral("NC"))->AsFloat(), 7.25);
        // The dataset stays in edit mode after the failed assignment, so the edit can still be
        // posted or cancelled.
        QCOMPARE(t.State(), TDataSetState::dsEdit);
        t.Cancel();
        t.Close();
        // Cancel is taken, so the file keeps its one record as it was, 1.0000.
        QCOMPARE(dbftest::read(p), before);
    }

    // Bytes as other programs may have written them, and the value each must decode to. Malformed
    // text gives null for dates and logicals but 0 for numbers.
    void fieldDecoding_data() {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariant>("value");
        // Blanks, impossible dates, zeros, letters and dates written with separators all decode to
        // null rather than to some other date.
        QTest::newRow("D blank") << QByteArray("D8") << QByteArray(8, ' ') << QVariant();
        QTest::newRow("D 15.3.2012") << QByteArray("D8") << QByteArray("20120315")
                                     << QVariant(QDate(2012, 3, 15));
        QTest::newRow("D month 13") << QByteArray("D8") << QByteArray("20121315") << QVariant();
        QTest::newRow("D 30 February") << QByteArray("D8") << QByteArray("20120230") << QVariant();
        QTest::newRow("D zeros") << QByteArray("D8") << QByteArray("00000000") << QVariant();
        QTest::newRow("D letters") << QByteArray("D8") << QByteArray("2012031x") << QVariant();
        QTest::newRow("D with separators") << QByteArray("D8") << QByteArray("15.03.12") << QVariant();
        // Only T, Y and y (true) and F and N (false) are shown to be recognised. Anything else,
        // '?' included, decodes as null.
        QTest::newRow("L T") << QByteArray("L1") << QByteArray("T") << QVariant(true);
        QTest::newRow("L Y") << QByteArray("L1") << QByteArray("Y") << QVariant(true);
        QTest::newRow("L y") << QByteArray("L1") << QByteArray("y") << QVariant(true);
        QTest::newRow("L F") << QByteArray("L1") << QByteArray("F") << QVariant(false);
        QTest::newRow("L N") << QByteArray("L1") << QByteArray("N") << QVariant(false);
        QTest::newRow("L unknown") << QByteArray("L1") << QByteArray("?") << QVariant();
        QTest::newRow("L garbage") << QByteArray("L1") << QByteArray("X") << QVariant();
        // Numbers are read whether right- or left-aligned, and a sign and an exponent are
        // accepted.
        QTest::newRow("N right-aligned") << QByteArray("N8") << QByteArray("   12.50") << QVariant(12.5);
        QTest::newRow("N left-aligned") << QByteArray("N8") << QByteArray("12.50   ") << QVariant(12.5);
        QTest::newRow("N sign and exponent")
            << QByteArray("N8") << QByteArray("  -1.5e2") << QVariant(-150.0);
        // A comma as decimal point makes the text unreadable, which gives 0, not null.
        QTest::newRow("N garbage is 0") << QByteArray("N8") << QByteArray("  12,50 ") << QVariant(0.0);
        // A field made only of stars, with or without leading blanks, reads as null. A star
        // between digits reads as 0.
        QTest::newRow("N stars are null") << QByteArray("N4") << QByteArray("****") << QVariant();
        QTest::newRow("N right-aligned stars are null")
            << QByteArray("N6") << QByteArray("  ****") << QVariant();
        QTest::newRow("N star among digits is 0") << QByteArray("N4") << QByteArray("1*23") << QVariant(0.0);
        // A lone sign is not a number and gives 0; only blanks give null.
        QTest::newRow("N only a sign is 0") << QByteArray("N4") << QByteArray("   -") << QVariant(0.0);
        QTest::newRow("N blank is null") << QByteArray("N4") << QByteArray("    ") << QVariant();
        // Fields wider than 32 characters are still read in full, whether the text is a number or
        // not.
        QTest::newRow("N wider than 32")
            << QByteArray("N40") << QByteArray("1234567890.12").rightJustified(40) << QVariant(1234567890.12);
        QTest::newRow("N wide text is 0")
            << QByteArray("N40") << QByteArray("abc").rightJustified(40) << QVariant(0.0);
        // Text stops at the first zero byte, even after blanks, and trailing blanks before that
        // stop are dropped.
        QTest::newRow("C cut at zero byte")
            << QByteArray("C6") << QByteArray("ab\0cd ", 6) << QVariant(QStringLiteral("ab"));
        QTest::newRow("C trailing blanks over several words")
            << QByteArray("C21") << QByteArray("a b").leftJustified(21) << QVariant(QStringLiteral("a b"));
        QTest::newRow("C leading blanks kept")
            << QByteArray("C16") << QByteArray("  x").leftJustified(16) << QVariant(QStringLiteral("  x"));
        QTest::newRow("C zero byte after blanks")
            << QByteArray("C20") << QByteArray("ab  \0cd", 8).leftJustified(20)
            << QVariant(QStringLiteral("ab"));
        // A field of zero bytes alone gives an empty string, not null, unlike the blank field in
        // fieldEncoding.
        QTest::newRow("C all zero bytes") << QByteArray("C3") << QByteArray(3, '\0') << QVariant(QString(""));
        // A dBase integer of four zero bytes is null.
        QTest::newRow("I zero is null") << QByteArray("I4") << QByteArray(4, '\0') << QVariant();
        // A '+' field decodes like a dBase integer field: the same bytes as the I 1 row, with the
        // last byte 7, give 7.
        QTest::newRow("+ 7") << QByteArray("+4") << QByteArray("\x80\0\0\x07", 4) << QVariant(7);
        // A memo field holds a block number as text; text that does not read as a whole number
        // gives 0.
        QTest::newRow("M block") << QByteArray("M10") << QByteArray("        42") << QVariant(42);
        QTest::newRow("M garbage") << QByteArray("M10") << QByteArray("      x 42") << QVariant(0);
        // A field letter that is not known comes back as the raw bytes, zero bytes included.
        QTest::newRow("unknown raw") << QByteArray("Q3") << QByteArray("a\0b", 3)
                                     << QVariant(QByteArray("a\0b", 3));
    }

    void fieldDecoding() {
        QFETCH(QByteArray, descriptor);
        QFETCH(QByteArray, bytes);
        QFETCH(QVariant, value);
        // The decimal count is always 0 here and the offset 1; the descriptor only gives the
        // letter and the length.
        TDbfField f{QStringLiteral("X"), descriptor[0], descriptor.mid(1).toInt(), 0, 1};
        QVariant v = TDbfFile::decodeField(f, bytes.constData(), ascii_ANSI);
        QCOMPARE(v.isValid(), value.isValid());
        if (value.isValid()) QCOMPARE(v, value);
    }

    // The two pages whose stored bytes are Windows-1250, checked with the same expected bytes.
    void czechTextRoundTrip_data() {
        QTest::addColumn<CP_TYPE>("codePage");
        QTest::newRow("ascii_ANSI") << ascii_ANSI;
        QTest::newRow("FoxPro_Czech_1250") << FoxPro_Czech_1250;
    }

    // Encodes Czech text for each page, compares with fixed Windows-1250 bytes and decodes back.
    // Both pages must give the same bytes.
    void czechTextRoundTrip() {
        QFETCH(CP_TYPE, codePage);
        const QString text = QStringLiteral("Pšenice ozimá");
        TDbfField f{QStringLiteral("DRUH"), 'C', 28, 0, 1};
        QByteArray bytes = TDbfFile::encodeField(f, text, codePage);
        // Two Czech letters each become one byte, so the 13 characters fill 13 bytes and 15 blanks
        // pad the width of 28.
        QCOMPARE(bytes, QByteArray("P\x9a"
                                   "enice ozim\xe1") +
                            QByteArray(15, ' '));
        QCOMPARE(TDbfFile::decodeField(f, bytes.constData(), codePage).toString(), text);
        // Widths count Windows-1250 bytes: eight Czech letters fill eight bytes exactly.
        TDbfField narrow{QStringLiteral("N"), 'C', 8, 0, 1};
        // Nine letters in a field of eight: the result must equal the first eight encoded on their
        // own, with no blank padding and no split character.
        QString czech = QStringLiteral("ěščřžýáíé");
        QCOMPARE(TDbfFile::encodeField(narrow, czech, codePage), cp1250::encode(czech.left(8)));
        // A character that Windows-1250 cannot hold is stored as '?'.
        QCOMPARE(TDbfFile::encodeField(narrow, QStringLiteral("a€b✓"), codePage), QByteArray("a\x80"
                                                                                             "b?    "));
        // One '?' per such character, a surrogate pair being one; the letters after it stay.
        QCOMPARE(TDbfFile::encodeField(narrow, QStringLiteral("a😀č✓ž"), codePage),
                 QByteArray("a?\xE8?\x9E   "));
    }

    // The pages that convert: bytes as the DOS Czech and Western European tables have them.
    void convertingPages_data() {
        // Each row is a page whose bytes differ from Windows-1250, a text, and the bytes that page
        // must store.
        QTest::addColumn<CP_TYPE>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes"); // empty: the page cannot hold the text
        QTest::newRow("852 Czech") << dBASE_CSY_cp852 << u"Pšenice ozimá ěčřžý"_s
                                   << QByteArray("P\xE7"
                                                 "enice ozim\xA0 \xD8\x9F\xFD\xA7\xEC");
        QTest::newRow("852 capitals")
            << dBASE_CSY_cp852 << u"ŠČŘŽÝÁÍÉŮ"_s << QByteArray("\xE6\xAC\xFC\xA6\xED\xB5\xD6\x90\xDE");
        QTest::newRow("852 no euro") << dBASE_CSY_cp852 << u"a€"_s << QByteArray();
        QTest::newRow("1252 Western") << WEurope_ANSI << u"Šafrán Müller €"_s
                                      << QByteArray("\x8A"
                                                    "afr\xE1n M\xFCller \x80");
        QTest::newRow("1252 no č") << WEurope_ANSI << u"Kočí"_s << QByteArray();
    }

    void convertingPages() {
        QFETCH(CP_TYPE, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        TDbfField f{QStringLiteral("DRUH"), 'C', 24, 0, 1};
        // KeepsBytes is false for every page of these rows, so encodeField must convert the text
        // rather than keep Windows-1250 bytes.
        QVERIFY(!codePageInfo(codePage).KeepsBytes);
        // A text with a character the page lacks must throw. A '?' would read back as a different
        // text.
        if (bytes.isEmpty()) {
            // Stored as '?' it would come back as another text: refused instead.
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, TDbfFile::encodeField(f, text, codePage));
            return;
        }
        const QByteArray stored = TDbfFile::encodeField(f, text, codePage);
        // The converted bytes are padded with blanks to the field width of 24, as in the other
        // pages.
        QCOMPARE(stored, bytes + QByteArray(24 - bytes.size(), ' '));
        QCOMPARE(TDbfFile::decodeField(f, stored.constData(), codePage).toString(), text);
    }

    // A new memo table names its page in the driver byte; the character set that byte stands for
    // must read back what the page wrote.
    void driverByteNamesThePage_data() {
        // Each row names a page, the driver byte a new memo table must carry, the driver name the
        // page lists, and a text the page can hold.
        QTest::addColumn<CP_TYPE>("codePage");
        QTest::addColumn<int>("driver");
        QTest::addColumn<QByteArray>("driverName");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii_ANSI") << ascii_ANSI << 0x57 << QByteArray("DBWINUS0") << u"Pšenice"_s;
        QTest::newRow("dBASE_CSY_cp852")
            << dBASE_CSY_cp852 << 0x1F << QByteArray("DB852CZ0") << u"Pšenice ozimá"_s;
        QTest::newRow("FoxPro_Czech_1250")
            << FoxPro_Czech_1250 << 0x9B << QByteArray("FOXCZWIN") << u"Pšenice ozimá"_s;
        QTest::newRow("WEurope_ANSI") << WEurope_ANSI << 0x58 << QByteArray("DBWINWE0") << u"Müller"_s;
    }

    void driverByteNamesThePage() {
        QFETCH(CP_TYPE, codePage);
        QFETCH(int, driver);
        QFETCH(QByteArray, driverName);
        QFETCH(QString, text);
        // The page info must list the expected driver name. Turning the page into its name and
        // back must give the same page, or a table written with one page would be read with
        // another.
        QCOMPARE(QByteArray(codePageInfo(codePage).LanguageDriverName), driverName);
        CP_TYPE named = ascii_ANSI;
        QVERIFY(codePageFromName(codePageName(codePage), named));
        QCOMPARE(named, codePage);

        const QString p = path(QStringLiteral("page.dbf"));
        // A memo field is included because memoTableCarriesLanguageDriver shows that the driver
        // byte is set on memo tables.
        QCOMPARE(TDbfFile::Create(p, codePage,
                                  {{QStringLiteral("DRUH"), ftString, 20}, {QStringLiteral("POZN"), ftMemo}}),
                 int(DS_OK));
        TDbfFile f;
        // Exclusive and writable, with the page under test as the reading and writing page.
        QCOMPARE(f.Open(p, false, true, 10, codePage), int(DS_OK));
        QByteArray rec(f.RecordLength(), ' ');
        f.WriteField(rec.data(), 0, text);
        std::uint32_t n = 0;
        QCOMPARE(f.AppendRecord(rec.constData(), n), int(DS_OK));
        f.Close();
        const QByteArray b = dbftest::read(p);
        // The language driver byte at offset 29 is what another program would use to choose the
        // character set.
        QCOMPARE(std::uint8_t(b[29]), std::uint8_t(driver));

        // Read as a file of another program would: the character set from the driver byte alone
        // (the program's own Windows-1250 tables excepted: their bytes are kept).
        const QByteArray stored = b.mid(dbftest::getU16(b, 8) + 1, 20);
        QString read;
        // For the pages that keep Windows-1250 bytes the driver byte is not used. The bytes are
        // decoded straight from that page.
        if (codePageInfo(codePage).KeepsBytes) {
            read = cp1250::decode(stored);
        } else {
            // The charset comes only from the file path and the driver byte, through dbfCharsetOf
            // and its name. A page whose byte names no known charset fails the QVERIFY.
            const auto charset = TDbfCharset::byName(dbfCharsetOf(p, std::uint8_t(b[29])).Name);
            QVERIFY(charset);
            read = charset->decode(stored);
        }
        QCOMPARE(read.trimmed(), text);
    }

    // Each row gives the version byte, the language driver byte, the code Open must return, and
    // the family name it must report. An empty family means the file is refused.
    void versions_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("languageDriver");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("family");
        // Several version bytes lead to the same family, as the rows show for FoxPro and for dBase
        // III, IV and 7.
        QTest::newRow("0x02") << 0x02 << 0 << int(DS_OK) << "FoxPro";
        QTest::newRow("0x03") << 0x03 << 0 << int(DS_OK) << "dBase III";
        // Version 0x03 reports a different family once the driver byte is non-zero.
        QTest::newRow("0x03 with driver") << 0x03 << 0x57 << int(DS_OK) << "dBase IV";
        QTest::newRow("0x04") << 0x04 << 0 << int(DS_OK) << "dBase 7";
        QTest::newRow("0x05") << 0x05 << 0 << int(DS_OK) << "dBase 5";
        QTest::newRow("0x30") << 0x30 << 0 << int(DS_OK) << "FoxPro";
        QTest::newRow("0x83") << 0x83 << 0 << int(DS_OK) << "dBase III";
        QTest::newRow("0x8B") << 0x8B << 0 << int(DS_OK) << "dBase IV";
        QTest::newRow("0x8C") << 0x8C << 0 << int(DS_OK) << "dBase 7";
        QTest::newRow("0xF5") << 0xF5 << 0 << int(DS_OK) << "FoxPro";
        // These version bytes are refused as not being a database file.
        QTest::newRow("0x31") << 0x31 << 0 << int(DS_INVALID_DATABASE_FILE) << "";
        QTest::newRow("0x00") << 0x00 << 0 << int(DS_INVALID_DATABASE_FILE) << "";
        QTest::newRow("0xFF") << 0xFF << 0 << int(DS_INVALID_DATABASE_FILE) << "";
    }

    // Writes a two-record table with the row's version and driver bytes and opens it read-only and
    // shared. A refused file must leave the object closed.
    void versions() {
        QFETCH(int, version);
        QFETCH(int, languageDriver);
        QFETCH(int, code);
        QFETCH(QString, family);
        Layout l;
        l.Version = std::uint8_t(version);
        l.LanguageDriver = std::uint8_t(languageDriver);
        l.Fields = {{"NAZEV", 'C', 5}, {"KS", 'N', 3}};
        l.Records = {dbftest::record(l, {"Brno", "  7"}), dbftest::record(l, {"Tábor", " 12"})};
        QString p = path(QStringLiteral("version.dbf"));
        dbftest::write(p, dbftest::build(l));
        TDbfFile f;
        QCOMPARE(f.Open(p, true, false, 10, ascii_ANSI), code);
        if (code != DS_OK) {
            QVERIFY(!f.IsOpen());
            return;
        }
        QCOMPARE(dbfFamilyName(f.Family()), family);
        QCOMPARE(f.Fields().size(), 2);
        QCOMPARE(f.Fields()[1].Name, QStringLiteral("KS"));
        // KS starts at offset 6: one flag byte, then the five bytes of NAZEV.
        QCOMPARE(f.Fields()[1].Offset, 6);
        const char* rec = nullptr;
        // Fetches record 2 and reads its second field, "  12" as text, which must give 12.
        QCOMPARE(f.Fetch(2, true, rec), int(DS_OK));
        QCOMPARE(f.ReadField(rec, 1).toDouble(), 12.0);
    }

    // The header of an empty one-field table, with a non-zero byte 15, must be refused with its
    // own encrypted-table code.
    void encryptedTableIsRefused() {
        Layout l;
        l.Fields = {{"A", 'C', 2}};
        QByteArray b = dbftest::build(l);
        // Byte 15 is the only change to a header that would otherwise open.
        b[15] = 1;
        QString p = path(QStringLiteral("crypted.dbf"));
        dbftest::write(p, b);
        TDbfFile f;
        QCOMPARE(f.Open(p, true, false, 10, ascii_ANSI), int(DS_TABLE_CRYPTED));
    }

    // Damaged files are refused or shown as far as they go; never read past their end.
    void corruptHeaders_data() {
        // Each row is the whole file and the code Open must fail with. DS_OK means the file must
        // open as an empty table.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        Layout good;
        good.Fields = {{"NAZEV", 'C', 5}, {"KS", 'N', 3}};
        good.Records = {dbftest::record(good, {"Brno", "  7"})};
        QByteArray valid = dbftest::build(good);

        // Files too short for the 32-byte fixed header fail as unreadable, not as invalid.
        QTest::newRow("empty file") << QByteArray() << int(DS_CANNOT_READ_FILE);
        QTest::newRow("shorter than 32 bytes") << valid.left(20) << int(DS_CANNOT_READ_FILE);
        Layout cut = good;
        // A header of 72 bytes covers the first descriptor but ends eight bytes into the second.
        cut.HeaderLengthOverride = 32 + 40; // the second descriptor runs past the header length
        QTest::newRow("header length inside a descriptor")
            << dbftest::build(cut) << int(DS_INVALID_DATABASE_FILE);
        Layout tiny = good;
        // A header length of 32 leaves no room for any descriptor or terminator.
        tiny.HeaderLengthOverride = 32;
        QTest::newRow("header length 32") << dbftest::build(tiny) << int(DS_INVALID_DATABASE_FILE);
        QByteArray zero = valid;
        // A header length of 0 is refused too, although the rest of the file is valid.
        dbftest::putU16(zero, 8, 0);
        QTest::newRow("header length 0") << zero << int(DS_INVALID_DATABASE_FILE);
        Layout noFields;
        // A layout with no fields has no descriptors and is refused.
        QTest::newRow("no fields") << dbftest::build(noFields) << int(DS_INVALID_DATABASE_FILE);
        Layout rec0 = good;
        // A record length of 0 cannot hold even the deletion flag.
        rec0.RecordLengthOverride = 0;
        QTest::newRow("record length 0") << dbftest::build(rec0) << int(DS_INVALID_DATABASE_FILE);
        Layout recShort = good;
        // The fields need 1 + 5 + 3 = 9 bytes, and the header claims 8.
        recShort.RecordLengthOverride = 8;
        QTest::newRow("record length below the fields")
            << dbftest::build(recShort) << int(DS_INVALID_DATABASE_FILE);
        QByteArray pastEnd = valid;
        // A header length past the end of the file fails as unreadable rather than being read past
        // the end.
        dbftest::putU16(pastEnd, 8, 60000);
        QTest::newRow("header length past the end") << pastEnd << int(DS_CANNOT_READ_FILE);
        // Only the fixed header and two descriptors, 96 bytes, with no 0x0D terminator. The header
        // length is set to match and the count to 0, so there are no records to reach.
        QByteArray noTerminator = valid.left(32 + 64);
        dbftest::putU16(noTerminator, 8, 32 + 64);
        dbftest::putU32(noTerminator, 4, 0);
        QTest::newRow("no terminator, no records") << noTerminator << int(DS_OK);
        Layout v7 = good;
        v7.Version = 0x04;
        // A dBase 7 header is read differently, and cutting it to 50 bytes must give an
        // unreadable-file code.
        QTest::newRow("dBase 7 header cut short") << dbftest::build(v7).left(50) << int(DS_CANNOT_READ_FILE);
    }

    // Opens each corrupt file through the dataset and checks the error message. On success it
    // checks that the table is empty.
    void corruptHeaders() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QString p = path(QStringLiteral("corrupt.dbf"));
        dbftest::write(p, bytes);
        TDsDatabase db;
        db.SetDatabaseName(m_dir.path());
        TDsDbfTable t;
        t.SetDatabase(&db);
        t.SetTableName(QStringLiteral("corrupt.dbf"));
        // The only DS_OK row has no records, so the table must be at its end right after opening.
        if (code == DS_OK) {
            t.Open();
            QVERIFY(t.Eof());
            return;
        }
        try {
            t.Open();
            QFAIL("opened");
        } catch (const EDatabaseError& e) {
            // No SetName was called here, so the message is compared with dsResultMessage alone,
            // without the name prefix of the creation tests.
            QCOMPARE(e.message(), dsResultMessage(code));
        }
        // A failed Open leaves the dataset inactive.
        QVERIFY(!t.Active());
    }

    // Each row gives the record count the header claims (-1 for the largest 32-bit count), the
    // whole records really present, and the number of loose bytes after them.
    void headerClaimingMoreRecordsThanTheFileHolds_data() {
        QTest::addColumn<int>("claimed");
        QTest::addColumn<int>("whole");
        QTest::addColumn<int>("partialBytes");
        // Seven 'x' bytes are half of a 15-byte record, and one byte stands where an end marker
        // could be. Neither may count as a record.
        QTest::newRow("5 claimed, 3 there, half a record") << 5 << 3 << 7;
        QTest::newRow("5 claimed, 3 there, eof marker") << 5 << 3 << 1;
        QTest::newRow("huge count, no records") << -1 << 0 << 0;
    }

    // Builds a file whose header claims more records than follow. Opening, reading and appending
    // must all go by the records that are really there.
    void headerClaimingMoreRecordsThanTheFileHolds() {
        QFETCH(int, claimed);
        QFETCH(int, whole);
        QFETCH(int, partialBytes);
        Layout l;
        l.Fields = {{"NAZEV", 'C', 10}, {"KS", 'N', 4}};
        for (int i = 0; i < whole; ++i)
            l.Records << dbftest::record(l, {QByteArray("zaznam") + QByteArray::number(i + 1), "   1"});
        // -1 becomes 0xFFFFFFFF, the largest count the four-byte field can hold.
        l.CountOverride = claimed < 0 ? 0xFFFFFFFFLL : claimed;
        // No end marker: the file ends with the records and then the loose bytes.
        l.EofMarker = false;
        QByteArray bytes = dbftest::build(l);
        bytes += QByteArray(partialBytes, 'x');
        QString p = path(QStringLiteral("short.dbf"));
        dbftest::write(p, bytes);

        TDsDatabase db;
        db.SetDatabaseName(m_dir.path());
        TDsDbfTable t;
        t.SetDatabase(&db);
        t.SetTableName(QStringLiteral("short.dbf"));
        // Exclusive, so the append goes through the mapped-file path shown in
        // appendWritesRecordHeaderAndEof.
        t.SetExclusive(true);
        t.Open();
        // The count comes from what the file holds, not from the header's claim: 3 for the first
        // two rows, 0 for the last.
        QCOMPARE(t.RecordCount(), whole);
        int seen = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            ++seen;
            QCOMPARE(t.FieldByName(QStringLiteral("NAZEV"))->AsString(),
                     QStringLiteral("zaznam%1").arg(seen));
        }
        QCOMPARE(seen, whole);
        // Appends one record with only NAZEV set. Its KS stays null and is written as four blanks.
        t.Append();
        t.FieldByName(QStringLiteral("NAZEV"))->SetAsString(QStringLiteral("novy"));
        t.Post();
        t.Close();

        QByteArray after = dbftest::read(p);
        // Header length and record length of the layout: 15 bytes a record, from the flag, NAZEV
        // (10) and KS (4).
        const int header = l.HeaderLength(), rec = l.RecordLength();
        QCOMPARE(dbftest::getU32(after, 4), std::uint32_t(whole + 1));
        // The new record overwrites the loose bytes, right after the last whole record. With 3
        // whole records it starts 45 bytes past the header.
        QCOMPARE(after.mid(header + whole * rec, rec), QByteArray(" novy      ") + QByteArray(4, ' '));
        // The end marker follows the new record. The header count is whole + 1, no longer the
        // claimed count.
        QCOMPARE(after[header + (whole + 1) * rec], char(0x1A));
        t.Open();
        QCOMPARE(t.RecordCount(), whole + 1);
        t.Last();
        QCOMPARE(t.FieldByName(QStringLiteral("NAZEV"))->AsString(), QStringLiteral("novy"));
    }

    // Five records are emptied by Zap, and Pack on the emptied file must also succeed.
    void zapThenPackEmptiesTheFile() {
        QString p = makeNomenkla(QStringLiteral("zap.dbf"),
                                 {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}});
        TDbfFile f;
        QCOMPARE(f.Open(p, false, true, 10, ascii_ANSI), int(DS_OK));
        QCOMPARE(f.Zap(), int(DS_OK));
        QCOMPARE(f.Pack(), int(DS_OK));
        QByteArray b = dbftest::read(p);
        // 97 bytes: the header alone, with neither records nor an end marker.
        QCOMPARE(b.size(), 97);
        QCOMPARE(dbftest::getU32(b, 4), 0u);
        QCOMPARE(b[96], char(0x0D));
        QByteArray rec(f.RecordLength(), ' ');
        std::uint32_t n = 0;
        // The next append works on the emptied file and is numbered 1, since the count went back
        // to 0.
        QCOMPARE(f.AppendRecord(rec.constData(), n), int(DS_OK));
        QCOMPARE(n, 1u);
        b = dbftest::read(p);
        QCOMPARE(b.mid(97, 32), rec);
        QCOMPARE(b[129], char(0x1A));
        f.Close();
        // 97 + 32 + 1 after Close: one record and the end marker, with no room left reserved past
        // it.
        QCOMPARE(dbftest::read(p).size(), 97 + 32 + 1);
    }

    // Each row is a table size, the record numbers marked deleted, and the fourth argument of
    // Open, named cache in the rows.
    void packKeepsLiveRecordsInOrder_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<int>("cache");
        // The same deletions are packed with different cache values, from 1 up to INT_MAX. Pack
        // must keep the same records in the same order whatever the value.
        QTest::newRow("2 and 3 of 4") << 4 << QList<int>{2, 3} << 10;
        QTest::newRow("2 and 3 of 4, cache 1") << 4 << QList<int>{2, 3} << 1;
        QTest::newRow("every second of 25, cache 3")
            << 25 << QList<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24} << 3;
        QTest::newRow("first only, cache 2") << 5 << QList<int>{1} << 2;
        QTest::newRow("all") << 3 << QList<int>{1, 2, 3} << 10;
        QTest::newRow("none") << 3 << QList<int>{} << 2;
        QTest::newRow("cache far larger than the table") << 6 << QList<int>{1, 4} << INT_MAX;
        // The live records of 20,000 fill more than one of the blocks the packed file is written in.
        QList<int> everyThird;
        for (int i = 3; i <= 20000; i += 3)
            everyThird << i;
        // 20,000 records with every third deleted leave 13,334 live ones.
        QTest::newRow("every third of 20000, cache 10") << 20000 << everyThird << 10;
        QTest::newRow("every third of 20000, cache 7000") << 20000 << everyThird << 7000;
    }

    // Builds the table with its deleted records, packs it, then compares the count, the file size
    // and the leading bytes of every live record with the expected list.
    void packKeepsLiveRecordsInOrder() {
        QFETCH(int, records);
        QFETCH(QList<int>, deleted);
        QFETCH(int, cache);
        QList<QList<QByteArray>> rows;
        for (int i = 1; i <= records; ++i)
            rows << QList<QByteArray>{"R" + QByteArray::number(i), QByteArray::number(i)};
        QString p = makeNomenkla(QStringLiteral("pack.dbf"), rows, deleted);
        TDbfFile f;
        QCOMPARE(f.Open(p, false, true, cache, ascii_ANSI), int(DS_OK));
        QCOMPARE(f.Pack(), int(DS_OK));
        QByteArray b = dbftest::read(p);
        QList<int> kept;
        // The numbers marked deleted, as a set, so the expected live numbers are the rest in
        // ascending order.
        const QSet<int> gone(deleted.begin(), deleted.end());
        for (int i = 1; i <= records; ++i)
            if (!gone.contains(i)) kept << i;
        QCOMPARE(dbftest::getU32(b, 4), std::uint32_t(kept.size()));
        QCOMPARE(b.size(), 97 + 32 * kept.size()); // no end-of-file marker after Pack
        // The blank flag and NOMENKLA, 1 + 12 = 13 bytes. "R" and the original number show both
        // that the right records survived and that their order held.
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(b.mid(97 + 32 * i, 13),
                     QByteArray(" R") + QByteArray::number(kept[i]).leftJustified(11, ' '));
    }

    // Zap and Pack need an exclusive writable table, and every write fails on a read-only one. The
    // file must still hold its one record afterwards.
    void fileLevelRefusals() {
        QString p = makeNomenkla(QStringLiteral("refuse.dbf"), {{"A", "1"}});
        QByteArray rec(32, ' ');
        std::uint32_t n = 0;
        {
            TDbfFile shared;
            QCOMPARE(shared.Open(p, false, false, 10, ascii_ANSI), int(DS_OK));
            // Shared and writable: Zap and Pack are refused as busy, not as read-only.
            QCOMPARE(shared.Zap(), int(DS_TABLE_BUSY));
            QCOMPARE(shared.Pack(), int(DS_TABLE_BUSY));
        }
        {
            TDbfFile readOnly;
            // Exclusive but read-only: each writing call returns the read-only code.
            QCOMPARE(readOnly.Open(p, true, true, 10, ascii_ANSI), int(DS_OK));
            QCOMPARE(readOnly.Zap(), int(DS_TABLE_READ_ONLY));
            QCOMPARE(readOnly.Pack(), int(DS_TABLE_READ_ONLY));
            QCOMPARE(readOnly.AppendRecord(rec.constData(), n), int(DS_TABLE_READ_ONLY));
            QCOMPARE(readOnly.RewriteRecord(1, rec.constData()), int(DS_TABLE_READ_ONLY));
            QCOMPARE(readOnly.MarkDeleted(1), int(DS_TABLE_READ_ONLY));
        }
        QCOMPARE(dbftest::getU32(dbftest::read(p), 4), 1u);
    }

    // Opening looks for a memo file beside the table with the .dbt extension. One that is only 512
    // zero bytes is enough for HasMemoFile to be true.
    void memoFileIsOpenedWhenPresent() {
        QString p = makeNomenkla(QStringLiteral("withmemo.dbf"), {{"A", "1"}});
        TDbfFile f;
        QCOMPARE(f.Open(p, true, false, 10, ascii_ANSI), int(DS_OK));
        QVERIFY(!f.HasMemoFile());
        f.Close();
        // The memo file gets the table's name with .dbt in the same folder.
        dbftest::write(path(QStringLiteral("withmemo.dbt")), QByteArray(512, '\0'));
        QCOMPARE(f.Open(p, true, false, 10, ascii_ANSI), int(DS_OK));
        QVERIFY(f.HasMemoFile());
    }

    // Sharing: an exclusive opener keeps everybody out, shared openers keep exclusive ones out.
    void locks_data() {
        // Each row is how the first opener holds the table, how the second tries to open it, and
        // the code the second must get.
        QTest::addColumn<bool>("firstExclusive");
        QTest::addColumn<bool>("secondExclusive");
        QTest::addColumn<bool>("secondReadOnly");
        QTest::addColumn<int>("code");
        // An exclusive first opener refuses every second opener, the read-only one included.
        QTest::newRow("exclusive, exclusive") << true << true << false << int(DS_CANNOT_OPEN_FILE);
        QTest::newRow("exclusive, shared") << true << false << false << int(DS_CANNOT_OPEN_FILE);
        QTest::newRow("exclusive, shared read-only") << true << false << true << int(DS_CANNOT_OPEN_FILE);
        // Two shared writers or readers may open together, but an exclusive one may not join them.
        QTest::newRow("shared, exclusive") << false << true << false << int(DS_CANNOT_OPEN_FILE);
        QTest::newRow("shared, shared") << false << false << false << int(DS_OK);
        QTest::newRow("shared, shared read-only") << false << false << true << int(DS_OK);
    }

    // The first opener stays open while the second tries, in this process and then in another. The
    // second must get the same code both times.
    void locks() {
        QFETCH(bool, firstExclusive);
        QFETCH(bool, secondExclusive);
        QFETCH(bool, secondReadOnly);
        QFETCH(int, code);
        QString p = makeNomenkla(QStringLiteral("lock.dbf"), {{"A", "1"}});
        TDbfFile first, second;
        // The first opener is always writable; only its exclusive flag changes between rows.
        QCOMPARE(first.Open(p, false, firstExclusive, 10, ascii_ANSI), int(DS_OK));
        QCOMPARE(second.Open(p, secondReadOnly, secondExclusive, 10, ascii_ANSI), code);
        // A refused Open leaves the object closed; one that succeeds keeps it open.
        QCOMPARE(second.IsOpen(), code == DS_OK);

        // Another process is kept out the same way.
        QCOMPARE(openInAnotherProcess(p, secondReadOnly, secondExclusive), code);

        // Creating over a file that is open anywhere fails and leaves it alone.
        QByteArray before = dbftest::read(p);
        // The first opener is still open here in every row, so Create fails even where two shared
        // openers are allowed.
        QCOMPARE(TDbfFile::Create(p, ascii_ANSI, {{QStringLiteral("X"), ftString, 1}}),
                 int(DS_CANNOT_OPEN_FILE));
        QCOMPARE(dbftest::read(p), before);

        first.Close();
        second.Close();
        // Once both are closed, the mode that was refused opens, so the locks end with Close.
        QCOMPARE(second.Open(p, secondReadOnly, secondExclusive, 10, ascii_ANSI), int(DS_OK));
    }

    // Each row is a folder, a table name, and the path dbfTablePath must build from them.
    void tablePath_data() {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/opt/kvor/data"
                               << "zadost.dbf"
                               << "/opt/kvor/data/zadost.dbf";
        // A trailing separator is not doubled.
        QTest::newRow("trailing slash") << "/opt/kvor/data/"
                                        << "zadost.dbf"
                                        << "/opt/kvor/data/zadost.dbf";
        // Backslashes become forward slashes, in the folder and in the table name alike.
        QTest::newRow("backslashes") << "/opt/kvor\\data"
                                     << "zadost.dbf"
                                     << "/opt/kvor/data/zadost.dbf";
        // A missing extension is added, and any other extension is replaced by .dbf.
        QTest::newRow("no extension") << "data"
                                      << "cenik"
                                      << "data/cenik.dbf";
        QTest::newRow("other extension") << "data"
                                         << "cenik.txt"
                                         << "data/cenik.dbf";
        // Only the last extension is replaced: "a.b.c" becomes "a.b.dbf".
        QTest::newRow("two dots") << "data"
                                  << "a.b.c"
                                  << "data/a.b.dbf";
        // With an empty folder the table name stands alone, without a leading separator.
        QTest::newRow("empty directory") << ""
                                         << "zadost.dbf"
                                         << "zadost.dbf";
        QTest::newRow("backslash in the table name") << ""
                                                     << "data\\zadost.dbf"
                                                     << "data/zadost.dbf";
        // A dot in the folder name is not taken for the extension of the table.
        QTest::newRow("dot in the directory only") << "./da.ta"
                                                   << "zadost"
                                                   << "./da.ta/zadost.dbf";
    }

    void tablePath() {
        QFETCH(QString, directory);
        QFETCH(QString, table);
        QFETCH(QString, path);
        QCOMPARE(dbfTablePath(directory, table), path);
    }
};

// One program, two roles. Started with the table variable set, it is the other process of the
// locking tests and only opens the table. Otherwise it runs the test class.
int main(int argc, char** argv) {
    // Started again as the other process of the locking tests: opens, answers, ends.
    if (const QString open = qEnvironmentVariable(kOpenTableVariable); open.size() > 2) {
        // The process returns the Open code as its exit code; the object is destroyed on return
        // and gives up its lock.
        TDbfFile other;
        // The two flag characters come first and the path is all after them, so a value must be
        // longer than two characters to hold a path.
        return other.Open(open.mid(2), open[0] == u'1', open[1] == u'1', 10, ascii_ANSI);
    }
    // The application object is made only in the test role; the other process needs no event loop
    // or Qt application.
    QCoreApplication app(argc, argv);
    TestDbfFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dbf_file.moc"
