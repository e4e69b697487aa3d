// The texts of the table store's refusals, and the look at who owns its files.
#include "daemon/store/table_store_refusal.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "foundation/text/shell_quoted.h"

namespace fs = std::filesystem;

namespace {

std::string UserName(uid_t user) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(user, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) {
        return {};
    }
    return entry.pw_name;
}

// "the user kim (uid 1000)", or "the user with uid 1000" when no name is known.
std::string DescribeUser(uid_t user) {
    const std::string name = UserName(user);
    const std::string id = std::to_string(user);
    return name.empty() ? "the user with uid " + id : "the user " + name + " (uid " + id + ")";
}

// The path as one word of a shell's command line, quoted when it holds anything but
// letters, digits and "/._-+,:@%=".
std::string ShellWord(const std::string& text) {
    bool plain = !text.empty();
    for (char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        plain =
            plain && (letter || digit || std::string("/._-+,:@%=").find(c) != std::string::npos);
    }
    return plain ? text : ShellQuoted(text);
}

// What a file that is not a plain file is, by its type.
const char* FileType(mode_t type) {
    if (S_ISFIFO(type)) return "a named pipe";
    if (S_ISDIR(type)) return "a folder";
    if (S_ISSOCK(type)) return "a socket";
    if (S_ISCHR(type) || S_ISBLK(type)) return "a device";
    return "a special file";
}

} // namespace

std::string MoveAsideAdvice(const std::vector<fs::path>& files) {
    std::string names;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i > 0) names += i + 1 == files.size() ? " and " : ", ";
        names += files[i].string();
    }
    return "; nothing was changed. Move " + names +
           " aside: the next start rebuilds the database from the asset folders";
}

bool IsDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::vector<ForeignFile> ForeignFiles(const std::vector<fs::path>& files, uid_t user) {
    std::vector<ForeignFile> foreign;
    if (user == 0) return foreign;
    for (const fs::path& file : files) {
        struct stat status {};
        if (::lstat(file.c_str(), &status) == 0 && status.st_uid != user)
            foreign.push_back({file, status.st_uid});
    }
    return foreign;
}

std::string ForeignOwnerRefusal(const std::vector<ForeignFile>& foreign, uid_t user) {
    const std::string name = UserName(user);
    std::string command = "chown " + (name.empty() ? std::to_string(user) : ShellWord(name));
    for (const ForeignFile& file : foreign)
        command += " " + ShellWord(file.path.string());
    return foreign.front().path.string() + " belongs to " + DescribeUser(foreign.front().owner) +
           ", and the daemon runs as " + DescribeUser(user) + "; nothing was changed. Give " +
           (foreign.size() == 1 ? "it" : "them") + " back, as root: " + command +
           "; then start again";
}

std::string InUseRefusal(const fs::path& store, const std::string& cause) {
    return "the asset table " + store.string() + " is in use by another program (" + cause +
           "); nothing was changed. End that program, or let it finish, and try again";
}

std::string NotPlainFileRefusal(const fs::path& file, mode_t type) {
    if (S_ISLNK(type)) {
        std::error_code failure;
        const fs::path target = fs::read_symlink(file, failure);
        return file.string() + " is a link" + (failure ? "" : " to " + target.string()) +
               ", and the daemon changes no file through a link; nothing was changed. Move the "
               "file it leads to in its place and start again";
    }
    return file.string() + " is " + FileType(type) +
           ", not a plain file; nothing was changed. Move it aside and start again";
}

std::string HardLinkRefusal(const fs::path& file, uint64_t links) {
    const std::string name = ShellWord(file.string());
    const std::string own = ShellWord(file.string() + ".own");
    return file.string() + " has another name (a hard link: " + std::to_string(links) +
           " names), and the daemon changes no file through a link; nothing was changed. Put a "
           "copy of its own in its place (cp -p " +
           name + " " + own + " && mv " + own + " " + name + ") and start again";
}

std::string NewerVersionRefusal(int64_t version, int64_t known) {
    return "it was written by a newer daemon (its schema is version " + std::to_string(version) +
           ", and this daemon knows versions up to " + std::to_string(known) +
           "); nothing was changed. Run the newer KodrinUtil that wrote it: it reads the "
           "table, and moving the table aside would lose what only the table holds";
}
