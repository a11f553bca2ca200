/*
 * Makes one database over the folder's data folder and unopened dbf tables attached to it. With an
 * owner, the owner parents the database and every table. Without one, this object holds the
 * database and callers keep the tables. Existing checks that the file is there and then hands the
 * caller sole ownership.
 */
#include "tablestore/ProgramTables.h"

#include "platform/KvorError.h"

#include <QFileInfo>

namespace kvor {

TProgramTables::TProgramTables(const TProgramFolder& folder, QObject* owner)
    : m_folder(folder), m_owner(owner) {
    if (owner) {
        m_database = new TDsDatabase(owner);
    } else {
        m_ownDatabase = std::make_unique<TDsDatabase>();
        m_database = m_ownDatabase.get();
    }
    m_database->SetName(QStringLiteral("DsDatabase1"));
    m_database->SetDatabaseName(m_folder.dataFolder());
}

TDsDbfTable* TProgramTables::Table(const char* name, const char* file, bool exclusive) {
    auto* table = new TDsDbfTable(m_owner);
    table->SetName(QString::fromLatin1(name));
    table->SetDatabase(m_database);
    table->SetTableName(QString::fromLatin1(file));
    table->SetExclusive(exclusive);
    return table;
}

std::unique_ptr<TDsDbfTable> TProgramTables::Existing(const char* name, const char* file) {
    const QString path = m_folder.dataFile(QString::fromLatin1(file));
    if (!QFileInfo::exists(path)) throw EKvorError(QStringLiteral("Soubor %1 neexistuje.").arg(path));
    std::unique_ptr<TDsDbfTable> table(Table(name, file));
    // Detached from the owner, so the unique_ptr alone decides when the table is deleted and it
    // does not live on until the owner goes.
    table->setParent(nullptr);
    return table;
}

} // namespace kvor
