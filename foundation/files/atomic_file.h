// WriteFileAtomically: replaces a file so that a reader, a crash or a full disk never finds
// it cut short. The bytes go to a new file beside the target (same folder, so the rename
// cannot cross file systems), are flushed to disk (fsync), and the file is renamed over the
// target; the folder is flushed last so the new name survives a power cut. When any step
// fails the temporary file is removed and the target keeps its old bytes. The new file keeps
// the target's permissions (a file made private stays private), or takes the mode given.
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
