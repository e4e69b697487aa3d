// The refusals of a table store the daemon may not use (table_store.h), each naming its
// cause and the advice that fits it, after "the asset table <path> cannot be used: " or
// "... is in use": damage (move the store's files aside, so the next start rebuilds the
// table from the asset folders), files of another user (give them back: moving them aside
// would lose what only the table holds), another program holding the store (end it), and a
// store a newer daemon wrote (run that daemon). Each says that nothing was changed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The end of a damaged store's refusal; declared in table_store.h, for the earlier daemons'
// table files as well.
std::string MoveAsideAdvice(const std::vector<std::filesystem::path>& files);

// A file of the store that belongs to another user than the one the daemon runs as.
struct ForeignFile {
    std::filesystem::path path;
    uid_t owner = 0;
};

// The files among files that exist and belong to another user than user; none when user is
// root, who may use every file (SQLite gives the files it makes the store's owner then).
std::vector<ForeignFile> ForeignFiles(const std::vector<std::filesystem::path>& files, uid_t user);
// The cause and the advice for such files: "<file> belongs to the user root (uid 0), and
// the daemon runs as the user kim (uid 1000); nothing was changed. Give it back to kim, as
// root: chown kim <files>; then start again".
std::string ForeignOwnerRefusal(const std::vector<ForeignFile>& foreign, uid_t user);

// The end of the refusal of a store another program holds locked.
std::string InUseAdvice();
// The cause and advice for a store of a schema version this daemon does not know.
std::string NewerVersionRefusal(int64_t version, int64_t known);
