// WriteUserFile: writes a file at a path the user named, as an editor's save does, without
// ever replacing what the path is. A symbolic link is followed to the file it names (a
// dangling link: that file is made, as cp makes it), and that file is replaced atomically
// in its own folder (atomic_file.h), so the link stays a link. A FIFO or a character
// device, after links, is written to as it stands and never renamed over; a FIFO that no
// process holds open for reading is refused rather than waited on. A folder, a block
// device, a socket or an endless chain of links is refused with the path and the reason.
// The files the program keeps for itself are written by WriteFileAtomically alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// False with the cause (what could not be done, the path and the system's reason) in error.
[[nodiscard]] bool WriteUserFile(const std::filesystem::path& path, std::string_view bytes,
                                 std::string& error);
