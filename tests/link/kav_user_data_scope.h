// KavUserDataScope: the client's user data set to an installation for one test, its folders
// made and its databases opened (KAVUserData::CreateFolders), and taken back when the scope
// ends as the tool's shut-down takes it back: the databases released and purged, so none of
// this installation's locations stays substituted for the tests after it, and the folders
// cleared. A fixture holds one, declared after the installation it names.
#pragma once

#include <string>

#include "content3d/resource_database.h"
#include "link/kav/kav_user_data.h"

class KavUserDataScope {
  public:
    KavUserDataScope() = default;
    KavUserDataScope(const KavUserDataScope&) = delete;
    KavUserDataScope& operator=(const KavUserDataScope&) = delete;
    ~KavUserDataScope() {
        KAVUserData::ReleaseDatabases();
        KodrinResourceDatabase::PurgeAll();
        KAVUserData::Clear();
    }

    // False when the installation folder is refused; nothing is made then.
    bool Set(const std::string& install) {
        if (!KAVUserData::SetInstallPath(Kiv::File::Path(install.c_str()))) return false;
        KAVUserData::CreateFolders();
        return true;
    }
};
