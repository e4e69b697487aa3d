// What the download service's content pipeline needs of the tool: taking in one of its
// archives (`fpxparse`), describing assets in result lines (EscapeText, JoinKUIDTags),
// writing an asset's own archive and its thumbnail beside the service's archive, fetching
// what an installed asset still misses, and deleting every local asset (`fpxdeleteall`).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "client/command_context.h"
#include "engine/file_path.h"
#include "engine/pstring.h"
#include "engine/string.h"
#include "foundation/files/user_file.h"
#include "foundation/kuid/kuid.h"
#include "foundation/kuid/kuid_list.h"
#include "foundation/soup/raw_data.h"

class ResultsLog;

namespace KodrinUtil {

// Line breaks become backslash and "n" ("\r\n" and "\n\r" count as one break), backslashes
// are doubled; a null text gives the empty text.
Kiv::String EscapeText(const char* text);
// The KUIDs' tags in list order, separated by ", "; empty for an empty list.
Kiv::PString JoinKUIDTags(const KUIDList& list);
// The asset as the daemon archives it (request 48), in a new archive saved at path, which is
// never the service's archive it came in (delivered) nor a file of the folder the daemon
// read the asset from; a save error adds "Unable to write asset to CDP: %s". Always true.
bool WriteAssetToCDP(const KUID& kuid, const char* path, const char* delivered, ResultsLog& log);
// The whole of the daemon's thumbnail file, read through the engine's file layer; false with
// the cause ("cannot read <path>: <reason>") in error. A file longer than any thumbnail
// (kMaxThumbnailBytes) is refused rather than held in memory.
constexpr int64_t kMaxThumbnailBytes = int64_t{64} << 20;
[[nodiscard]] bool ReadThumbnailFile(const Kiv::File::Path& file, std::string& bytes,
                                     std::string& error);
// The thumbnail bytes as one file at path, written as every file a user names is
// (foundation/files/user_file.h): replaced whole and atomically, through a link, and never
// over one of inputs (the archive delivered, the file the bytes came from) by whatever name.
// The path and the inputs are found as the engine's file layer finds them. False with the
// cause in error.
[[nodiscard]] bool WriteThumbnail(std::string_view bytes, const char* path,
                                  const UserFileInputs& inputs, std::string& error);

// Installs one dependency from the download service; true when it reported success.
using DependencyInstaller = std::function<bool(const KUID& dependency)>;
// With the download service available: installs each dependency the daemon lists for the
// asset (request 42), in order, and runs the list again while the last one installed. Ends
// when a pass installs nothing that had not installed before, or after the first list's
// length + 1 passes, so a daemon that keeps listing an installed dependency cannot hold the
// tool forever. Answers the number of passes made.
int32_t FetchMissingDependencies(const KUID& kuid, const DependencyInstaller& install);

// Installs every asset of the archive at path open for editing. When that adds an error to
// the log, every asset installed is reverted, "Aborted processing" is added, and the
// answer is false. Otherwise fetches what the assets miss, commits them and describes each
// (DescribeFPXAsset) with the archive's folder and its "thumbnail" data; true when every
// commit succeeded. An archive that cannot be read adds "$kav_unreadable_cdp".
bool ParseFPXArchive(const char* path, ResultsLog& log);
// Under the asset's KUID as the log's context: its status line, its validation, the lines
// "Name: ", "Description: ", "Kodrin-build: ", "Dependencies: ", "Obsoletes: ", then its
// own archive and thumbnail written as folder + "kuid 1 2" + ".cdp" and ".jpg", then the
// lines "kind: ", "alias-kuid: ", "category-region: ", "category-era: ", "category-class: ".
// The thumbnail is the daemon's JPEG file of the asset, else archiveThumbnail when not null;
// one that cannot be written is a warning with its cause on the next line. delivered is the
// service's archive, which neither the asset's own archive nor its thumbnail replaces.
void DescribeFPXAsset(const KUID& kuid, const Kiv::File::Path& folder,
                      const ACSRawDataRef& archiveThumbnail, const char* delivered,
                      ResultsLog& log);

// Every asset the daemon lists under "local" is deleted (request 36); true whatever the
// deletions report.
bool DeleteAllFPXAssets(ResultsLog& log);

int CommandFPXParse(CommandContext& context);     // 0, or -1 when ParseFPXArchive failed
int CommandFPXDeleteAll(CommandContext& context); // always 0

} // namespace KodrinUtil
