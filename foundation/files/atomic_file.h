// WriteFileAtomically: replaces a file so that a reader, a crash or a full disk never finds
// it cut short. The bytes go to a new file beside the target (same folder, so the rename
// cannot cross file systems), are flushed to disk (fsync), and the file is renamed over the
// target; the folder is flushed last so the new name survives a power cut. When any step
// before the rename fails the temporary file is removed and the target keeps its old bytes;
// when the folder's flush fails, the write fails too: the target holds the new bytes, but a
// power cut may still give it back its old ones. The new file keeps the target's
// permissions (a file made private stays private), or takes the mode given.
// The new file is "<name>.tmp-<pid>-<n>"; where that name is longer than the folder allows
// (a name of about 240 bytes or more), it is ".tmp-<pid>-<n>", so every name that fits can
// be written. Errors name the target (the folder, for its flush), never the temporary file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// False with the cause (the step, the path and the system's error text) in error. With a
// mode, the file gets exactly that mode; without one, the old target's mode, or 0644 less
// the umask when there was no target.
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                       std::string& error,
                                       std::optional<mode_t> mode = std::nullopt);

// The same in two steps, for a writer that must know the target can be written before it
// has the bytes: Begin makes the new file beside the target, Commit fills it and renames it
// into place. A replacement never committed is removed when the object ends.
class AtomicReplacement {
  public:
    AtomicReplacement() = default;
    ~AtomicReplacement();
    AtomicReplacement(const AtomicReplacement&) = delete;
    AtomicReplacement& operator=(const AtomicReplacement&) = delete;

    // False with the cause; the modes are those of WriteFileAtomically. With keepOwner, a
    // process run as root gives the new file the old target's owner and group, as cp keeps
    // them when root writes over another user's file; when they cannot be kept, nothing is
    // replaced.
    [[nodiscard]] bool Begin(const std::filesystem::path& target, std::string& error,
                             std::optional<mode_t> mode = std::nullopt, bool keepOwner = false);
    // After a successful Begin, once; false with the cause, the target untouched (but for a
    // folder that cannot be flushed, as WriteFileAtomically).
    [[nodiscard]] bool Commit(std::string_view bytes, std::string& error);

  private:
    void Discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
};
