#pragma once
// The local tables of a program folder: one database over its data folder, and each table a
// component of it under the name the program gives it (error texts and logs name the component).
#include "platform/ProgramFolder.h"
#include "tablestore/DsDbfTable.h"

namespace kvor {

class TProgramTables {
public:
    // owner: the parent of the database and of the tables made here (none: the caller keeps them).
    explicit TProgramTables(const TProgramFolder& folder, QObject* owner = nullptr);

    TDsDatabase& Database() { return *m_database; }
    const TProgramFolder& Folder() const { return m_folder; }

    // A table of the data folder, not yet opened; owned by the owner given above.
    TDsDbfTable* Table(const char* name, const char* file, bool exclusive = false);
    // The same for a table that must be there already: a missing file is an error naming it.
    std::unique_ptr<TDsDbfTable> Existing(const char* name, const char* file);

private:
    TProgramFolder m_folder;
    QObject* m_owner;
    TDsDatabase* m_database;
    std::unique_ptr<TDsDatabase> m_ownDatabase;
};

} // namespace kvor
