/*
 * Holds either the running program's folder or a folder named by a caller.
 */
#include "platform/ProgramFolder.h"

#include "platform/SystemInfo.h"

namespace kvor {

TProgramFolder::TProgramFolder() : m_dir(sys::programFolder()) {}

TProgramFolder::TProgramFolder(const QString& folder) : m_dir(folder) {}

} // namespace kvor
