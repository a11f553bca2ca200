#include "server/ExportQueue.h"

#include "platform/FileIo.h"
#include "tablestore/DsDbfTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

namespace kvor {

namespace {

void openExclusive(TDsDbfTable& table) {
    table.Close();
    table.SetExclusive(true);
    table.Open();
}

// Closes the table on every path out of a scope.
struct CloseOnExit {
    TDataSet& table;
    ~CloseOnExit() {
        try {
            table.Close();
        } catch (...) {
        }
    }
};

// A queue file of the older layout gains the key field: its rows go into a new file of the new
// layout, each with its key, which then takes the old file's place in one step. Until then the old
// file stays whole, so that a failure on the way loses no copy.
void addKeyField(TDsDbfTable& DbfEx) {
    TFieldDefs defs = DbfEx.FieldDefs();
    defs << exportKeyFieldDef();
    defs.last().FieldNo = int(defs.size());
    const QString path = DbfEx.TablePath();
    const QString newName = QFileInfo(path).completeBaseName() + QStringLiteral("_nove.dbf");
    TDsDbfTable upgraded;
    upgraded.SetName(QStringLiteral("DbfExNova"));
    upgraded.SetDatabase(DbfEx.Database());
    upgraded.SetTableName(newName);
    upgraded.SetCodePage(DbfEx.CodePage());
    upgraded.SetFieldDefs(defs);
    upgraded.SetExclusive(true);
    const QString newPath = upgraded.TablePath();
    try {
        upgraded.CreateTable();
        upgraded.Open();
        TField* key = upgraded.FieldByName(kExportKeyField);
        for (DbfEx.First(); !DbfEx.Eof(); DbfEx.Next()) {
            upgraded.Append();
            CopyCurrentRecord(DbfEx, upgraded, true);
            key->SetAsString(newExportKey());
            upgraded.Post();
        }
        upgraded.Close();
    } catch (...) {
        upgraded.Close();
        QFile::remove(newPath);
        throw;
    }
    DbfEx.Close();
    fileio::Handle none = fileio::kNoFile;
    if (!fileio::replace(newPath, path, none, false, fileio::Share::Shared))
        throw EDatabaseError(QStringLiteral("Soubor %1 nelze nahradit.").arg(path));
}

// The partner offices of the address list (zadostad.dbf beside the queue): office text -> ICO.
// Only offices with an ICO are partners. A missing address list knows no partner.
QHash<QString, QString> partnerOffices(TDsDatabase* database) {
    QHash<QString, QString> partners;
    TDsDbfTable DbfAd;
    DbfAd.SetName(QStringLiteral("DbfAd"));
    DbfAd.SetDatabase(database);
    DbfAd.SetTableName(QStringLiteral("zadostad.dbf"));
    if (!database || !QFile::exists(DbfAd.TablePath())) return partners;
    CloseOnExit closer{DbfAd};
    DbfAd.SetReadOnly(true);
    DbfAd.Open();
    const TField* adresa = DbfAd.FieldByName(QStringLiteral("adresa"));
    const TField* ico = DbfAd.FieldByName(QStringLiteral("ico"));
    for (DbfAd.First(); !DbfAd.Eof(); DbfAd.Next()) {
        const QString partner = ico->AsString();
        if (!partner.isEmpty() && !partners.contains(adresa->AsString()))
            partners.insert(adresa->AsString(), partner);
    }
    return partners;
}

// What the user is told about copies that wait for their office.
const QString kWaitingHead =
    QStringLiteral("Tyto žádosti nebyly odeslány partnerovi, protože jejich úřad není v seznamu adres:");
const QString kWaitingCopy = QStringLiteral("partie %1 (%2), úřad „%3“");
const QString kWaitingTail =
    QStringLiteral("Žádosti zůstávají uloženy a odešlou se, až bude úřad v seznamu adres znovu.");

QString waitingNotice(const QList<TWaitingCopy>& waiting) {
    if (waiting.isEmpty()) return {};
    QStringList lines{kWaitingHead};
    for (const TWaitingCopy& copy : waiting)
        lines << kWaitingCopy.arg(copy.PartieCela, copy.ZadostO, copy.Poot);
    lines << kWaitingTail;
    return lines.join(u'\r');
}

} // namespace

TFieldDef exportKeyFieldDef() {
    return TFieldDef{kExportKeyField, ftString, kExportKeyWidth};
}

QString newExportKey() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

void stampExportKeys(TDsDbfTable& DbfEx) {
    CloseOnExit closer{DbfEx};
    openExclusive(DbfEx);
    if (!DbfEx.FindField(kExportKeyField)) {
        addKeyField(DbfEx);
        openExclusive(DbfEx);
    }
    TField* key = DbfEx.FieldByName(kExportKeyField);
    for (DbfEx.First(); !DbfEx.Eof(); DbfEx.Next()) {
        if (!key->AsString().isEmpty()) continue;
        DbfEx.Edit();
        key->SetAsString(newExportKey());
        DbfEx.Post();
    }
}

TExportOutcome udelejData(TServerLink& link, TDsDbfTable& DbfEx, const TExportParties& parties,
                          const QString& programFolder, const QDateTime& now) {
    TExportOutcome out;
    // The keys are on the disk before any copy leaves, offline too: a copy sent again after an
    // acknowledgement that never came is sent under the key the server has already seen.
    stampExportKeys(DbfEx);
    if (!link.TestSQLjakje()) return out;
    out.Online = true;

    // Each copy goes to the partner its own certifying office names: copies queued offline by
    // earlier prints may be addressed to other partners than the print that sends them. A copy
    // whose office is no partner now waits for it rather than go to a company it was not meant for.
    const QHash<QString, QString> partners = partnerOffices(DbfEx.Database());
    QStringList script = sql::scriptStart();
    QList<int> sent; // record numbers of the rows in the script
    {
        CloseOnExit closer{DbfEx};
        openExclusive(DbfEx);
        const auto text = [&DbfEx](const char* name) {
            return DbfEx.FieldByName(QString::fromLatin1(name))->AsString();
        };
        for (DbfEx.First(); !DbfEx.Eof(); DbfEx.Next()) {
            const QString poot = text("POOT");
            if (!partners.contains(poot)) {
                const TWaitingCopy copy{text("PARTIECELA"), text("ZADOST_O"), poot};
                if (!out.Waiting.contains(copy)) out.Waiting << copy;
                continue;
            }
            TExportParties rowParties = parties;
            rowParties.PartnerIco = partners.value(poot);
            script << sql::exportRow(DbfEx, rowParties, now);
            sent << DbfEx.RecNo();
        }
    }
    out.Notice = waitingNotice(out.Waiting);
    if (sent.isEmpty()) return out;
    script << sql::kCommit;

    const QString scriptPath = QDir(programFolder).filePath(QStringLiteral("a.txt"));
    link.RunScript(script, scriptPath);

    // Only now that the server holds the copies may the queue forget them; the copies that wait
    // stay, in their order.
    {
        CloseOnExit closer{DbfEx};
        openExclusive(DbfEx);
        if (out.Waiting.isEmpty()) {
            DbfEx.Zap();
        } else {
            for (const int recNo : sent) {
                DbfEx.SetRecNo(recNo);
                DbfEx.Delete();
            }
        }
        DbfEx.Pack();
    }
    QFile::remove(scriptPath);
    out.Sent = int(sent.size());
    return out;
}

} // namespace kvor
