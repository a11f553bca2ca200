#include "server/CodeLists.h"

#include "platform/EmptyDate.h"
#include "platform/ProfileFile.h"
#include "server/ResultFile.h"
#include "server/ServerSql.h"
#include "tablestore/DsDbfApi.h"
#include "tablestore/DsDbfTable.h"
#include "tablestore/DsMemTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <filesystem>

namespace kvor {

namespace {

const QString kSection = QStringLiteral("UpdateTable");
const QString kKey = QStringLiteral("odruda");
constexpr int kListReadRecords = 1000;

QDateTime serverChangeTime(TServerLink& link) {
    TZQuery& q = link.ZQuery1;
    q.Close();
    q.SQL() = QStringList{sql::kOdrudaStatus};
    q.Open();
    // No row or no time: day zero, as an empty date-time reads.
    QDateTime t = q.IsEmpty() ? QDateTime(emptyDate(), QTime(0, 0))
                              : q.FieldByName(QStringLiteral("Update_time"))->AsDateTime();
    q.Close();
    return t;
}

// Replaces to by from in one step. The paths go over as UTF-16, so that a program folder with
// Czech letters works on Windows too, where a narrow path would be read in the ANSI code page.
void replaceFile(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    if (ec)
        throw EDatabaseError(
            QStringLiteral("Soubor %1 nelze nahradit: %2").arg(to, QString::fromStdString(ec.message())));
}

// Switches the query to local table types for one list and back on every path.
struct LocalTableTypes {
    TZQuery& query;
    explicit LocalTableTypes(TZQuery& q) : query(q) { query.SetLocalTableTypes(true); }
    ~LocalTableTypes() { query.SetLocalTableTypes(false); }
};

// The query's result through a memory table into a new table at path.
void copyThroughQuery(TServerLink& link, const QString& query, const QString& path) {
    TZQuery& q = link.ZQuery1;
    TDsMemTable rows;
    {
        LocalTableTypes types(q);
        q.SQL() = QStringList{query};
        q.Open();
    }
    rows.LoadRecords(q, 0, false);
    q.Close();
    TDsDatabase database;
    database.SetDatabaseName(QFileInfo(path).absolutePath());
    TDsDbfTable file;
    file.SetName(QStringLiteral("DsDbfTable1"));
    file.SetDatabase(&database);
    file.SetTableName(QFileInfo(path).fileName());
    file.SetFieldDefs(rows.FieldDefs());
    file.SetExclusive(true);
    file.CreateTable();
    rows.SaveRecords(file, 0);
    file.Close();
}

// One list into a new file, which then takes the place of the old one. A list of text and dates
// is written straight from the rows of the binary protocol; any other goes through the query with
// local table types and a memory table, which give every column as a type the file can hold (see
// TZQuery), so that no server column can make the rebuild fail.
void rebuildList(TServerLink& link, const QString& dataFolder, const QString& query, const QString& fileName,
                 const TRecordWritten& recordWritten = {}) {
    TZQuery& q = link.ZQuery1;
    q.Close();
    const QDir folder(dataFolder);
    const QString base = QFileInfo(fileName).completeBaseName();
    const QString newPath = folder.filePath(base + QStringLiteral("_nove.dbf"));
    QFile::remove(newPath);
    try {
        if (!writeResultFile(link.ZConnection1, query, newPath, recordWritten))
            copyThroughQuery(link, query, newPath);
    } catch (...) {
        // The half-written file is of no use: the old list stays as it is.
        QFile::remove(newPath);
        throw;
    }
    replaceFile(newPath, folder.filePath(base + QStringLiteral(".dbf")));
}

// Fills the variety table with the records of the new variety list as they are written, while the
// server is still sending the rest, so that the list need not be read back from its file. The
// table ends as loading the finished file leaves it (see loadVarieties): the file's fields, every
// record, standing on the first. A list that did not come through (a failure, a list copied
// through the query, no rows) is left to be loaded from its file.
class TVarietyFill {
public:
    explicit TVarietyFill(TDsMemTable& varieties) : m_varieties(varieties) { m_varieties.DisableControls(); }
    ~TVarietyFill() { m_varieties.EnableControls(); }
    TVarietyFill(const TVarietyFill&) = delete;
    TVarietyFill& operator=(const TVarietyFill&) = delete;

    TRecordWritten Sink() {
        return [this](const TDbfFile& file, const char* record) { Take(file, record); };
    }
    // Whether the table holds the whole list; called once the list's file is in place.
    bool Finish() {
        if (!m_varieties.Active()) return false;
        m_varieties.First();
        return true;
    }

private:
    void Take(const TDbfFile& file, const char* record) {
        if (!m_varieties.Active()) {
            m_varieties.SetFiltered(false);
            m_varieties.CopyStructureFrom(TDsDbfTable::DefsFromFile(file));
            m_varieties.Open();
        }
        m_varieties.Append();
        for (int i = 0; i < m_varieties.FieldCount(); ++i) {
            TField* field = m_varieties.Fields(i);
            field->SetValue(file.ReadField(record, field->Def().FieldNo - 1));
        }
        m_varieties.Post();
    }

    TDsMemTable& m_varieties;
};

bool loadVarieties(const QString& dataFolder, TDsMemTable& varieties) {
    varieties.Close();
    TDsDatabase database;
    database.SetDatabaseName(dataFolder);
    TDsDbfTable list;
    list.SetName(QStringLiteral("DsDbfTable33"));
    list.SetDatabase(&database);
    list.SetTableName(QStringLiteral("cenik.dbf"));
    if (!QFile::exists(list.TablePath())) return false;
    list.SetExclusive(false);
    // The list is read from start to end: blocks of a thousand records take far fewer reads of the
    // file than the default ten.
    list.SetBufferRecords(kListReadRecords);
    varieties.LoadRecords(list, 0, false);
    list.Close();
    varieties.Open();
    return true;
}

// Whether both local lists are there and open as tables. A list that is missing or damaged (a
// file cut short, a header overwritten) is rebuilt at start-up even when the server's lists did not
// change since the last rebuild: the server holds them whole.
bool localListsReadable(const QString& dataFolder) {
    for (const char* name : {"cenik.dbf", "zadostad.dbf"}) {
        TDbfFile file;
        if (file.Open(dbfTablePath(dataFolder, QString::fromLatin1(name)), true, false, 1, ascii_ANSI) !=
            DS_OK)
            return false;
    }
    return true;
}

struct FinishGuard {
    const TCodeListHooks& hooks;
    ~FinishGuard() {
        if (hooks.RebuildFinished) hooks.RebuildFinished();
    }
};

} // namespace

QDateTime storedCodeListTime(const QString& iniPath) {
    return TIniFile(iniPath).ReadDateTime(kSection, kKey,
                                          QDateTime(QDate::currentDate().addDays(-999), QTime(0, 0)));
}

TCodeListOutcome aDBF(TServerLink& link, const QString& dataFolder, TDsMemTable& varieties, bool startupMode,
                      const QString& iniPath, const TCodeListHooks& hooks) {
    TCodeListOutcome out;
    varieties.Close();

    std::exception_ptr failure;
    bool filled = false; // the variety table took the new list while it was written
    if (link.TestSQLjakje()) {
        out.Online = true;
        try {
            link.SetUpSession();
            const QDateTime serverTime = serverChangeTime(link);
            const QDateTime stored = storedCodeListTime(iniPath);
            if (!startupMode || serverTime != stored || !localListsReadable(dataFolder)) {
                if (hooks.RebuildStarted) hooks.RebuildStarted();
                FinishGuard finish{hooks};
                {
                    TVarietyFill fill(varieties);
                    rebuildList(link, dataFolder, sql::kVarietyQuery, QStringLiteral("cenik.dbf"),
                                fill.Sink());
                    filled = fill.Finish();
                }
                rebuildList(link, dataFolder, sql::kAddressQuery, QStringLiteral("zadostad.dbf"));
                link.ZQuery1.Close();
                // Stored only now: a rebuild that did not finish is tried again at the next start.
                TIniFile(iniPath).WriteDateTime(kSection, kKey, serverTime);
                out.Rebuilt = true;
            }
        } catch (...) {
            failure = std::current_exception();
            link.ZQuery1.Close();
        }
    }

    // The editor always works from the local files, whatever happened above.
    try {
        out.VarietiesLoaded = (filled && !failure) || loadVarieties(dataFolder, varieties);
    } catch (...) {
        if (!failure) throw;
    }
    if (failure) std::rethrow_exception(failure);
    return out;
}

} // namespace kvor
