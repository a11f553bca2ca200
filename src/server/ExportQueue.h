#pragma once
// The export step udelejData: sends every copy in the export queue (zadostex.dbf) to the partner
// table ex_zadost, with one row per copy in the register historie, in one script.
//
// Every queued copy carries an export key (EX_KLIC, made once and kept in its row until the copy
// has left the queue); the server keeps one historie row per key, so that a copy sent again,
// because the acknowledgement of a committed export was lost on the way, adds nothing. A queue file
// of the older layout, without the key field, is opened as it is and given the field and the keys
// at the next export step.
#include "server/ServerLink.h"
#include "server/ServerSql.h"
#include "tablestore/DsDataSet.h"

#include <QDateTime>
#include <QList>

namespace kvor {

class TDsDbfTable;

// The key field of the queue: 32 hexadecimal digits of a random UUID.
inline const QString kExportKeyField = QStringLiteral("EX_KLIC");
inline constexpr int kExportKeyWidth = 32;
TFieldDef exportKeyFieldDef();
QString newExportKey();

// Gives every copy of the queue without a key its key, and a queue file of the older layout the
// key field first. DbfEx is reopened exclusively and left closed.
void stampExportKeys(TDsDbfTable& DbfEx);

// A queued copy held back because its certifying office is no partner in the address list.
struct TWaitingCopy {
    QString PartieCela;
    QString ZadostO;
    QString Poot;
    bool operator==(const TWaitingCopy&) const = default;
};

struct TExportOutcome {
    bool Online = false;         // false: nothing was sent and the queue keeps every row
    int Sent = 0;                // copies sent (and removed from the queue)
    QList<TWaitingCopy> Waiting; // copies kept in the queue for their office, each request once
    QString Notice;              // for the user: which requests wait and why; empty when none waits
};

// DbfEx: the export queue table, with its database and table name set; open or closed (it is
// reopened exclusively and left closed). now: the local time written into historie.
// The copies get their keys first (stampExportKeys), also when the server cannot be reached.
// Each row is sent to the partner whose office in the address list (zadostad.dbf in the queue's
// folder) is the row's POOT. A row whose office is no partner there (it has left the list, or
// lost its ICO) stays in the queue, named in the outcome's Notice, and goes with the first export
// step that finds its office back; it is never sent to another company, such as the partner of
// the print that triggers the export (parties.PartnerIco).
// Sent rows leave the queue only after the script has committed. A failing script is rolled back,
// the queue keeps every row, the script stays in a.txt in programFolder, and the server's error
// is raised (ESqlError).
TExportOutcome udelejData(TServerLink& link, TDsDbfTable& DbfEx, const TExportParties& parties,
                          const QString& programFolder, const QDateTime& now = QDateTime::currentDateTime());

} // namespace kvor
