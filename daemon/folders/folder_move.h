// The one folder move of the daemon, and its one removal of a folder. Commits, installs
// and deletions into the trash all go through MoveFolder. A rename is tried first; when it
// cannot cross file systems (EXDEV), the folder is copied beside the target under a
// temporary name ("<target>.moving"), every file and folder flushed to disk, the copy
// renamed into place, and only then is the source given up, so a failure at any step
// leaves the source whole and no part of a copy behind, and a kill leaves one whole copy
// under its name. A rename is followed by a flush of the folders on both sides, so it lasts
// through a power cut before the record naming the new place is saved. Every folder the
// daemon deletes is given up (GiveUpFolder): renamed to a
// name of removal first, so no part of it is ever left under a name that the start-up
// repair, the trash's trimming or a user takes for a copy (daemon/folders/set_aside_endings.h).
// The rename step of a move can be replaced in tests, to make a crossing happen on one
// file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Moves the folder source to target, which must not exist. False with the cause (a
// file-system error text) in error and its errno in code, when given; the source is then as
// it was, unless only the flush after a rename failed: the folder is then at target, and the
// cause says so. A caller that must know where the folder is looks (a change undoes its
// moves from where its folders are).
bool MoveFolder(const std::filesystem::path& source, const std::filesystem::path& target,
                std::string& error, int* code = nullptr);

// The parts of MoveFolder for a change that records a move before it makes it, so it can
// record what a move that falls back to a copy has done at each point. RenameFolder is the
// rename and its flush alone: code EXDEV says the folders lie on two file systems.
// CopyFolderBeside makes "<target>.moving" a whole copy of source, flushed, and returns it;
// CopyFolderIntoPlace also renames that into place, flushed. Both leave source as it is; on
// failure (an empty path, false) nothing of the copy is left. MoveFolderByCopy is the
// fallback itself: the copy into place, then the source given up (GiveUpCopiedSource).
// The kill points of a move across file systems lie on this way (kill_point.h).
bool RenameFolder(const std::filesystem::path& source, const std::filesystem::path& target,
                  std::string& error, int* code = nullptr);
std::filesystem::path CopyFolderBeside(const std::filesystem::path& source,
                                       const std::filesystem::path& target, std::string& error);
bool CopyFolderIntoPlace(const std::filesystem::path& source, const std::filesystem::path& target,
                         std::string& error);
bool MoveFolderByCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                      std::string& error, int* code = nullptr);

// Why a folder given up is not gone: what is left of it (the folder itself, whole, when it
// could not be renamed; its name of removal when part of it is left), the system's cause and
// its errno.
struct GiveUpFailure {
    std::filesystem::path left;
    std::string cause;
    int code = 0;
};

// Gives the folder up: renames it to a free name of removal ("<folder>.deleting", else
// "<folder>.<n>.deleting", so a part left of an earlier removal that cannot be finished
// never stops a later one), then removes that; a folder already named for removal (a copy
// cut short, a part left) is removed where it is. killStep names the kill point passed once
// part of its entries are gone (daemon/folders/kill_point.h). True when nothing of it is left;
// false when it could not be renamed (it is then where it was, whole) or not removed entirely (what
// is left bears a name of removal, which the start-up repair removes), with what is left and why in
// failure when given. Either failure is logged with its cause (daemon_log.h).
bool GiveUpFolder(const std::filesystem::path& folder, std::string_view killStep = {},
                  GiveUpFailure* failure = nullptr);
// GiveUpFolder for the removal a folder step makes: a failure is not logged here, since the
// step stays owed under what is left, and its warning, which the log takes, tells the cause
// and the way out.
bool GiveUpStepFolder(const std::filesystem::path& folder, std::string_view killStep,
                      GiveUpFailure& failure);
// The first half of GiveUpFolder, for a change that records that a folder is given up once
// it bears its name of removal: the folder renamed to a free one, flushed. That name, or an
// empty path, with why in failure, when the folder is still where it was, whole. GiveUpFolder
// of the name then removes it. A flush of the folder's parent that fails after the rename is
// logged, unless unflushed is given: it then takes the cause instead, the folder bearing its
// name of removal, so a caller whose record would rest on that name refuses.
std::filesystem::path SetForRemoval(const std::filesystem::path& folder,
                                    GiveUpFailure* failure = nullptr,
                                    std::string* unflushed = nullptr);
// GiveUpFolder of the source of a move across file systems, its copy whole in place,
// passing the kill points of such a move once the source is renamed for removal and once
// it is removed. A failure is logged when logged: a step that stays owed for it passes false,
// as its warning tells (GiveUpStepFolder).
bool GiveUpCopiedSource(const std::filesystem::path& source, GiveUpFailure* failure = nullptr,
                        bool logged = true);

// Copies the plain file source to the new file target, flushed to disk; false with the
// cause in error (what was made of target is then left to the caller).
bool CopyFileDurably(const std::filesystem::path& source, const std::filesystem::path& target,
                     std::string& error);

// Copies source into the new folder target, flushing every file; on failure nothing of
// target is left. False with the cause in error.
bool CopyFolderDurably(const std::filesystem::path& source, const std::filesystem::path& target,
                       std::string& error);

// The rename the moves and the giving up of folders use: 0 or -1 with errno, as rename(2).
// Tests set one that fails.
using FolderRenameFunction = int (*)(const char* from, const char* to);
void SetFolderRenameForTesting(FolderRenameFunction rename);
