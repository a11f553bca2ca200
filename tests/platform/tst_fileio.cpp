// The file layer beneath the table store, as both its implementations must keep it: which openers
// exclude each other, that writers wait for each other but readers are never stopped, that an
// append window over reserved room lands in the file and the file can be cut back after, and that
// a packed file takes the table's name while it is open.
#include "platform/FileIo.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

using namespace kvor::fileio;

// Every slot works on files in m_dir, which is removed together with the test object.
class TestFileIo : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Returns an empty array when the status is not Ok. Otherwise it is cut to the bytes actually
    // read, so a read past the end comes back shorter.
    static QByteArray readAll(Handle f, std::int64_t offset, std::int64_t size) {
        QByteArray b(size, '\0');
        std::int64_t got = 0;
        if (readAt(f, offset, b.data(), size, got) != IoStatus::Ok) return {};
        b.truncate(got);
        return b;
    }

private slots:
    // The first opener always writes. admitted tells whether the second open may succeed:
    // exclusive on either side shuts out the other, while two shared openers both get in, even
    // when both write.
    void sharing_data() {
        QTest::addColumn<bool>("firstExclusive");
        QTest::addColumn<bool>("secondExclusive");
        QTest::addColumn<bool>("secondWrites");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("exclusive, then shared reader") << true << false << false << false;
        QTest::newRow("exclusive, then exclusive") << true << true << true << false;
        QTest::newRow("shared, then exclusive") << false << true << true << false;
        QTest::newRow("shared, then shared writer") << false << false << true << true;
        QTest::newRow("shared, then shared reader") << false << false << false << true;
    }

    void sharing() {
        QFETCH(bool, firstExclusive);
        QFETCH(bool, secondExclusive);
        QFETCH(bool, secondWrites);
        QFETCH(bool, admitted);
        const QString p = path("share.dbf");
        Handle first = open(p, true, true, firstExclusive ? Share::Exclusive : Share::Shared);
        QVERIFY(first != kNoFile);
        Handle second = open(p, secondWrites, false, secondExclusive ? Share::Exclusive : Share::Shared);
        QCOMPARE(second != kNoFile, admitted);
        close(second);
        close(first);
        // Once the first is gone, nothing stands in the way.
        second = open(p, secondWrites, false, secondExclusive ? Share::Exclusive : Share::Shared);
        QVERIFY(second != kNoFile);
        close(second);
        // Opening in a folder that does not exist gives kNoFile.
        QVERIFY(open(path("missing/none.dbf"), false, false, Share::Shared) == kNoFile);
    }

    void writersWaitReadersDoNot() {
        const QString p = path("lock.dbf");
        // Both handles belong to one process, so the lock must separate handles, not only
        // processes.
        Handle a = open(p, true, true, Share::Shared), b = open(p, true, false, Share::Shared);
        QVERIFY(a != kNoFile && b != kNoFile);
        QCOMPARE(writeAt(a, 0, "0123456789abcdefghijklmnopqrstuv", 32), IoStatus::Ok);
        QVERIFY(lockUpdates(a, 32));
        // The update lock held through a does not stop b from reading.
        QCOMPARE(readAll(b, 0, 32).left(4), QByteArray("0123"));
        std::atomic<bool> locked{false};
        std::thread other([&] {
            if (lockUpdates(b, 32)) {
                locked = true;
                unlockUpdates(b, 32);
            }
        });
        // The 200 ms wait shows that the thread is blocked in lockUpdates, because a lock that
        // never waits would set locked at once.
        QTest::qWait(200);
        QVERIFY(!locked);
        unlockUpdates(a, 32);
        // The thread is joined before locked is read. Once a has unlocked, b's lockUpdates must
        // succeed.
        other.join();
        QVERIFY(locked);
        close(a);
        close(b);
    }

    void appendWindowThenCutBack() {
        const QString p = path("map.dbf");
        Handle f = open(p, true, true, Share::Exclusive);
        QVERIFY(f != kNoFile);
        QCOMPARE(writeAt(f, 0, "HEADER..", 8), IoStatus::Ok);
        // This 8-byte view stays mapped while the file grows below. The '!' written through it
        // must reach the file, as the last read checks.
        char* header = map(f, 0, 8, false);
        QVERIFY(header);
        // Windows are sized in multiples of the granularity, so the record at g + 10 lies in the
        // second granule.
        const std::int64_t g = mapGranularity();
        QVERIFY(reserve(f, 0, 2 * g));
        std::int64_t bytes = 0;
        QVERIFY(size(f, bytes) && bytes >= 2 * g);
        char* window = map(f, 0, 2 * g, true);
        QVERIFY(window);
        std::memcpy(window + g + 10, "RECORD", 6);
        header[6] = '!';
        // Growing while mapped is what the next window asks for.
        QVERIFY(reserve(f, 2 * g, g));
        // A plain read sees what was written through the window, even before unmapping.
        QCOMPARE(readAll(f, g + 10, 6), QByteArray("RECORD"));
        unmap(window, 2 * g);
        unmap(header, 8);
        // Cutting back to g + 16 keeps the record whole, since it starts at g + 10 and is 6 bytes
        // long.
        QVERIFY(resize(f, g + 16));
        QVERIFY(size(f, bytes));
        QCOMPARE(bytes, g + 16);
        QCOMPARE(readAll(f, 0, 8), QByteArray("HEADER!."));
        QVERIFY(sync(f));
        close(f);
    }

    void packedFileTakesTheOpenTablesName() {
        const QString table = path("pack.dbf"), packedName = path("pack.dbf.pack");
        Handle t = open(table, true, true, Share::Exclusive);
        QCOMPARE(writeAt(t, 0, "OLD TABLE", 9), IoStatus::Ok);
        // The packed file is created beside the table from the table's open handle.
        Handle packed = createLike(packedName, t);
        QVERIFY(packed != kNoFile);
        QCOMPARE(writeAt(packed, 0, "NEW", 3), IoStatus::Ok);
        QVERIFY(sync(packed));
        // replace gives the packed file the table's name and closes t, setting it to kNoFile. The
        // packed handle stays open with the share given here.
        QVERIFY(replace(packedName, table, t, true, Share::Exclusive));
        QVERIFY(t == kNoFile);
        QVERIFY(!QFileInfo::exists(packedName));
        // The packed file is the table now, still held exclusively.
        QVERIFY(open(table, false, false, Share::Shared) == kNoFile);
        close(packed);
        Handle reader = open(table, false, false, Share::Shared);
        // 16 bytes are asked for but the file holds 3, so the read comes back as just "NEW".
        QCOMPARE(readAll(reader, 0, 16), QByteArray("NEW"));
        close(reader);
    }
};

QTEST_GUILESS_MAIN(TestFileIo)
#include "tst_fileio.moc"
