// WriteUserFile: writes a file at a path the user named, as an editor's save does, without
// ever replacing what the path is. A symbolic link is followed to the file it names (a
// dangling link: that file is made, as cp makes it), and that file is replaced atomically
// in its own folder (atomic_file.h), so the link stays a link. A plain file the user may not
// write (access(2) W_OK: its mode, a read-only file system; root may, as cp lets root) is
// refused as cp refuses it, never renamed over. A FIFO or a character device, after links,
// is written to as it stands and never renamed over; a FIFO that no process holds open for
// reading is refused rather than waited on. A folder, a block device, a socket or an endless
// chain of links is refused with the path and the reason. A file that is one of the writer's
// inputs, reached by a link or by another name of the same file (a hard link), is refused as
// cp refuses it ("'<path>' and '<input>' are the same file"), so a writer never turns its own
// input into its output; an input may be a folder, whose every file is one. A file the
// asset database keeps for itself (database_files.h), reached by any of those ways, is
// refused with words that say so. Run as root over another user's file, the new file keeps that
// file's owner and group, as cp keeps them. UserFileWriter applies the same rule in two
// steps, and can append to a plain file in place (a shell's ">>"). The files the program
// keeps for itself are written by WriteFileAtomically alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/atomic_file.h"

// The files a writer read to make what it writes, as it opened them: none of them is ever
// written. A folder stands for every file below it, however deep (an asset's folder that the
// daemon read for an archive). A writer that reads no file the user named passes none.
using UserFileInputs = std::vector<std::filesystem::path>;

// False with the cause (what could not be done, the path and the system's reason) in error.
[[nodiscard]] bool WriteUserFile(const std::filesystem::path& path, std::string_view bytes,
                                 const UserFileInputs& inputs, std::string& error);

// For a writer that must know the file can be written before it has the bytes (a command
// that asks the daemon first, a compile whose log is named before it runs): Open settles
// how the path is written and refuses what WriteUserFile refuses, writing nothing; Finish
// writes the bytes. A FIFO stays open between the two, so its reader waits for the bytes. A
// writer that never finishes leaves the file as it was.
class UserFileWriter {
  public:
    enum class Mode {
        kReplace, // a plain file is replaced whole, atomically (WriteUserFile)
        kAppend,  // a plain file is added to in place; made when missing
    };

    UserFileWriter() = default;
    ~UserFileWriter();
    UserFileWriter(const UserFileWriter&) = delete;
    UserFileWriter& operator=(const UserFileWriter&) = delete;

    // Once; false with the cause in error.
    [[nodiscard]] bool Open(const std::filesystem::path& path, Mode mode,
                            const UserFileInputs& inputs, std::string& error);
    // After a successful Open, for inputs that were read only since (the files a compile
    // went on to read): false, in the words Open would have used, when the file opened is one
    // of them. Writes nothing either way; a writer so refused is left unfinished.
    [[nodiscard]] bool IsNotAnInput(const UserFileInputs& inputs, std::string& error) const;
    // After a successful Open, once; false with the cause in error.
    [[nodiscard]] bool Finish(std::string_view bytes, std::string& error);

  private:
    std::filesystem::path given_; // the path as the user named it
    std::filesystem::path path_;  // the file written, its links followed
    int fd_ = -1;                 // a file written in place
    AtomicReplacement replacement_;
};
