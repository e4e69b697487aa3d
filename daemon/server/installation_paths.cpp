/*
 * Finds the database from the daemon's working folder: the folder is canonicalised, its last name
 * is removed to reach the installation, and "UserData" and "assets.tdx" are added to that.
 */
#include "daemon/server/installation_paths.h"

#include "foundation/files/file_paths.h"

namespace {

constexpr const char* kUserDataName = "UserData";
constexpr const char* kDatabaseName = "assets.tdx";

} // namespace

Kiv::File::Path DatabasePathOfWorkingFolder(Kiv::File::Path workingFolder) {
    CanonicalisePath(workingFolder);
    Kiv::File::Path installation = workingFolder;
    installation.DelName(false);
    // When removing the name leaves nothing, or changes nothing, there is no parent, so the result
    // is empty.
    if (installation.IsEmpty() || installation == workingFolder) return {};
    installation.AddPath(kUserDataName).AddPath(kDatabaseName);
    return installation;
}
