// The journal's file work with POSIX calls, so every append can be flushed and cut back.
#include "daemon/table_journal.h"
#include "daemon/asset_table_names.h"
#include "daemon/table_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEntryMark = "@change ";

// For generation 3 and a text of 5 bytes this makes "@change 3 5 " followed by 16 hex digits and
// "\n". At most 67 characters, so 96 bytes always hold it.
std::string Header(uint64_t generation, std::string_view text) {
    char header[96];
    std::snprintf(header, sizeof header, "@change %llu %zu %016llx\n",
                  static_cast<unsigned long long>(generation), text.size(),
                  static_cast<unsigned long long>(TableTextHash(text)));
    return header;
}

std::string Cause(const char* step, const fs::path& path, int code) {
    return std::string(step) + " " + path.string() + ": " + std::strerror(code);
}

// Reads an unsigned number in base at text[at], up to a space or line end; false when there
// is none or it overflows.
bool ReadNumber(const std::string& text, size_t& at, int base, uint64_t& value) {
    // A number is at most 20 characters, the digits of the largest uint64. strtoull reports a
    // larger value through errno. A leading '-' is refused because strtoull would negate it rather
    // than fail.
    const size_t end = text.find_first_of(" \n", at);
    if (end == std::string::npos || end == at || end - at > 20) return false;
    const std::string digits = text.substr(at, end - at);
    char* stop = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(digits.c_str(), &stop, base);
    if (errno != 0 || stop != digits.c_str() + digits.size() || digits[0] == '-') return false;
    value = number;
    // at moves past the space or line end, onto the next field.
    at = end + 1;
    return true;
}

} // namespace

TableJournal::~TableJournal() { Close(); }

void TableJournal::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TableJournal::OpenForAppend(std::string& error) {
    // Once open, size_ is the end of the last whole entry, so the file is not measured again.
    if (fd_ >= 0) return true;
    // No O_APPEND: every entry is written at size_ with pwrite, so a failed append can be cut back
    // to exactly size_.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kTableFileMode);
    struct stat status {};
    if (fd_ < 0 || ::fchmod(fd_, kTableFileMode) != 0 || ::fstat(fd_, &status) != 0) {
        error = Cause("cannot open", path_, errno);
        Close();
        return false;
    }
    size_ = static_cast<uint64_t>(status.st_size);
    return true;
}

bool TableJournal::Append(uint64_t generation, std::string_view text, std::string& error) {
    if (!OpenForAppend(error)) return false;
    const std::string entry = Header(generation, text) + std::string(text);
    size_t done = 0;
    int code = 0;
    while (done < entry.size()) {
        const ssize_t written = ::pwrite(fd_, entry.data() + done, entry.size() - done,
                                         static_cast<off_t>(size_ + done));
        // A write interrupted before it wrote anything is tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that takes no bytes would loop forever; it is treated as a full disk.
            code = written < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(written);
    }
    if (code == 0 && ::fdatasync(fd_) != 0) code = errno;
    if (code != 0) {
        error = Cause(done < entry.size() ? "cannot write" : "cannot flush", path_, code);
        // The file keeps only whole entries; a tail that cannot be cut off is a torn entry,
        // which reading ignores.
        if (::ftruncate(fd_, static_cast<off_t>(size_)) == 0) ::fdatasync(fd_);
        return false;
    }
    // size_ grows only after the flush succeeds, so the next entry starts after the last whole
    // one.
    size_ += entry.size();
    return true;
}

bool TableJournal::Clear(std::string& error) {
    // Closing makes the next Append reopen the file, creating it anew and measuring its size.
    Close();
    size_ = 0;
    // A journal already missing counts as cleared.
    if (::unlink(path_.c_str()) == 0 || errno == ENOENT) return true;
    error = Cause("cannot remove", path_, errno);
    return false;
}

bool TableJournal::Read(uint64_t generation, Contents& contents, std::string& error) {
    std::error_code failure;
    if (!fs::exists(path_, failure)) return true;
    std::ifstream in(path_, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Reaching the end of the file sets eof without good, which is not an error.
    if (!in.good() && !in.eof()) {
        error = "cannot read " + path_.string();
        return false;
    }
    size_t at = 0;
    while (at < text.size()) {
        uint64_t entryGeneration = 0;
        uint64_t length = 0;
        uint64_t hash = 0;
        size_t cursor = at + kEntryMark.size();
        const bool headed = text.compare(at, kEntryMark.size(), kEntryMark) == 0 &&
                            ReadNumber(text, cursor, 10, entryGeneration) &&
                            ReadNumber(text, cursor, 10, length) &&
                            ReadNumber(text, cursor, 16, hash);
        // Reading stops at the first header that does not parse or a body that runs past the
        // file's end. Comparing length with what remains avoids overflowing cursor + length.
        if (!headed || length > text.size() - cursor) break;
        const std::string_view body(text.data() + cursor, length);
        // A body that fails its hash also ends reading; nothing after it is taken.
        if (TableTextHash(body) != hash) break;
        // Entries of another generation are kept out of entries but flagged through extra.
        if (entryGeneration == generation) {
            contents.entries.emplace_back(body);
        } else {
            contents.extra = true;
        }
        at = cursor + length;
    }
    // Bytes left unread (a torn or damaged tail) also set extra.
    if (at < text.size()) contents.extra = true;
    return true;
}
