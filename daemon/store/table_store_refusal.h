// The refusals of a table store the daemon may not use (table_store.h), each naming its
// cause and the advice that fits it, after "the asset table <path> cannot be used: " or
// "... is in use": damage (move the store's files aside, so the next start rebuilds the
// table from the asset folders), a file of the store that is not a plain file (a link is
// replaced by the file it leads to, anything else moved aside), a file of the store with
// another name (replaced by a copy of its own), files of another user (give them back:
// moving them aside would lose what only the table holds), another program holding the
// store (end it; the same text refuses a change), and a store a newer daemon wrote (run
// that daemon). Each says that nothing was changed. Any other failure (a permission, an
// I/O error) names its cause alone: only damage is advised to be moved aside, which loses
// what only the table holds.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The end of a damaged store's refusal; declared in table_store.h, for the earlier daemons'
// table files as well.
std::string MoveAsideAdvice(const std::vector<std::filesystem::path>& files);
// Whether SQLite's result code (extended or not) says the store's bytes are damaged:
// SQLITE_CORRUPT or SQLITE_NOTADB.
bool IsDamageCode(int code);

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

// The refusal of the start, or of a change, when another program holds the store locked
// past the busy wait: "the asset table <store> is in use by another program (<cause>);
// nothing was changed. End that program, or let it finish, and try again".
std::string InUseRefusal(const std::filesystem::path& store, const std::string& cause);
// The cause and advice for a file of the store that is not a plain file, of the type given
// (the st_mode of its lstat): "<file> is a named pipe, not a plain file; nothing was
// changed. Move it aside and start again", or for a link "<file> is a link to <target>, and
// the daemon changes no file through a link; nothing was changed. Move the file it leads to
// in its place and start again".
std::string NotPlainFileRefusal(const std::filesystem::path& file, mode_t type);
// The cause and advice for a file of the store that has other names (a hard link, links its
// count of names): made private, it would change under its other names too. "<file> has
// another name (a hard link: 2 names), and the daemon changes no file through a link;
// nothing was changed. Put a copy of its own in its place (cp -p <file> <file>.own && mv
// <file>.own <file>) and start again".
std::string HardLinkRefusal(const std::filesystem::path& file, uint64_t links);
// The cause and advice for a store of a schema version this daemon does not know.
std::string NewerVersionRefusal(int64_t version, int64_t known);
