#pragma once
// dbfread, an independent reader of dBase files, run on a table: its live records as JSON (one
// array of values a record, in field order, dates as text), or its error when it cannot read it.
#include "support/HostTool.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace kvor::testing {

struct DbfReadResult {
    bool ok = false;
    QString error;     // what dbfread said when it failed
    QStringList names; // field names in file order
    QJsonArray rows;   // live records only, as dbfread skips deleted ones
};

inline DbfReadResult dbfread(const QString& path) {
    DbfReadResult out;
    const HostRun p = runHost(
        QStringLiteral(KVOR_SYSTEM_PYTHON),
        {QStringLiteral("-c"),
         QStringLiteral("import dbfread, json, sys\n"
                        "t = dbfread.DBF(sys.argv[1], encoding='cp1250', char_decode_errors='replace')\n"
                        "print(json.dumps({'names': t.field_names,"
                        " 'rows': [list(r.values()) for r in t]}, default=str))"),
         path});
    if (!p.ok()) {
        out.error = QString::fromLocal8Bit(p.err).trimmed();
        return out;
    }
    const QJsonObject doc = QJsonDocument::fromJson(p.out).object();
    for (const QJsonValue& n : doc.value(QStringLiteral("names")).toArray())
        out.names << n.toString();
    out.rows = doc.value(QStringLiteral("rows")).toArray();
    out.ok = true;
    return out;
}

} // namespace kvor::testing
