// The wagon's installation (wagon_table.h) as the tests of folder changes use it: the store
// read and written by a connection of its own, steps left as a kill leaves them, the names a
// folder of UserData holds, a restart with its start-up repair and a repair, and renames
// that fail as the system refuses them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "daemon/folders/folder_move.h"
#include "daemon/store/table_store.h"
#include "tests/daemon/support/wagon_table.h"

namespace daemon_test {

inline std::string StorePath(const WagonTable& wagon) {
    return wagon.folder.Path(WagonTable::UserData(kTableStoreName));
}

// The store as a connection of its own reads it.
inline TableContents Stored(const WagonTable& wagon) {
    TableStore store;
    TableContents contents;
    std::string error;
    EXPECT_TRUE(store.Open(StorePath(wagon), error)) << error;
    EXPECT_TRUE(store.Read(contents, error)) << error;
    return contents;
}

// Writes the change into the store through a connection of its own, which reads the store
// whole first, as the daemon does.
inline void WriteToStore(const WagonTable& wagon, const TableChange& change) {
    TableStore store;
    TableContents contents;
    std::string error;
    ASSERT_TRUE(store.Open(StorePath(wagon), error)) << error;
    ASSERT_TRUE(store.Read(contents, error)) << error;
    ASSERT_TRUE(store.Write(change, error)) << error;
}

// Writes the change's steps into the store under id 1, as a change just before a kill left
// them: the moves it was about to make, or the steps it owed once saved.
inline void LeaveSteps(const WagonTable& wagon, FolderSteps steps) {
    steps.id = 1;
    TableChange change;
    change.putChanges.push_back(&steps);
    WriteToStore(wagon, change);
}

// The names in the folder of UserData, sorted.
inline std::vector<std::string> Names(const WagonTable& wagon, const std::string& place) {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(wagon.folder.Path(WagonTable::UserData(place))))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A start of the daemon on the same installation, its start-up repair done (what it says
// added to said, when given), then a repair and its trimming of the trash, as
// `repairdatabase` runs them.
inline void RestartAndRepair(const WagonTable& wagon, std::vector<std::string>* said = nullptr) {
    AssetTable table(wagon.folder.Path("inst"));
    std::string error;
    ASSERT_TRUE(table.Open(error)) << error;
    std::vector<std::string> texts = table.FinishSavedChanges();
    for (auto step : {&AssetTable::RecoverLocalFolders, &AssetTable::RecoverEditingFolders,
                      &AssetTable::RecoverTrashFolders, &AssetTable::NoteUnmendedRecords}) {
        const std::vector<std::string> more = (table.*step)();
        texts.insert(texts.end(), more.begin(), more.end());
    }
    if (said) *said = texts;
    // No asset needs mending; the only entries are of steps that still fail, each under the
    // asset it concerns.
    for (const AssetTable::Repair& repair : table.RepairFolders()) {
        EXPECT_TRUE(repair.owed) << repair.text;
        EXPECT_FALSE(repair.kuid.IsNull()) << repair.text;
    }
    table.TidyTrash();
}

// What the daemon's starts and changes wrote to the database's log.
inline std::string StartLog(const WagonTable& wagon) {
    return wagon.folder.ReadFile(WagonTable::UserData("kavdaemon.log"));
}

// Installs the wagon again from a staged folder whose notes file holds notes, under the
// folder name name of "local", replacing the installed one.
inline void InstallAgain(WagonTable& wagon, const std::string& name, const std::string& notes) {
    std::filesystem::remove_all(wagon.folder.Path("staged"));
    wagon.folder.MakeFolder("staged");
    wagon.folder.WriteFile("staged/notes.txt", notes);
    wagon.folder.WriteFile("staged/config.txt", "kuid <kuid:12:1>\n");
    std::string error;
    ASSERT_TRUE(wagon.table.Install(wagon.folder.Path("staged"), name, true, nullptr, error))
        << error;
}

// Renames of folders whose name ends so fail, as when the system refuses them (a folder of
// another user, an immutable one: errno code); while set.
class FailingRenames {
  public:
    explicit FailingRenames(const char* ending, int code = EACCES) {
        ending_ = ending;
        code_ = code;
        SetFolderRenameForTesting(&Rename);
    }
    ~FailingRenames() { SetFolderRenameForTesting(nullptr); }
    FailingRenames(const FailingRenames&) = delete;
    FailingRenames& operator=(const FailingRenames&) = delete;

  private:
    static int Rename(const char* from, const char* to) {
        const std::string source(from);
        if (source.size() >= ending_.size() &&
            source.compare(source.size() - ending_.size(), ending_.size(), ending_) == 0) {
            errno = code_;
            return -1;
        }
        return std::rename(from, to);
    }
    static inline std::string ending_;
    static inline int code_ = EACCES;
};

} // namespace daemon_test
