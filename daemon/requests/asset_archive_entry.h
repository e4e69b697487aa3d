// Request 48: an asset handed over as a CDP archive entry. The answer is the asset's config
// soup with "files" (its folder tree: folders as containers, plain files as blobs), each
// file stored as the archive's file blob (its length, then its LZSS stream; see
// foundation/cdp/cdp_file_blob.h), "compression" "LZSS" and the files' checksum in "dsid".
// Links, fifos and other special entries are skipped with a warning; a file that cannot be
// read fails the entry. A file or folder that an install of the archive leaves out (its
// name or type, daemon/assets/archive_skipped_files.h) is archived with a warning naming
// it. The folder's own config file is left out, since the config soup stands for it and an
// install writes it anew. The asset is held against changes while its folder is read
// (AssetTable::HoldForArchive), so an install, commit or deletion racing the archive is
// refused rather than leave it half read. An asset that cannot be handed over gets a null
// soup and an error entry in the request's log note.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "daemon/requests/asset_requests.h"
#include "daemon/wire/daemon_request.h"

constexpr int32_t kRequestArchivedAsset = 48; // KUID, int32 mode -> soup

// Bounds of one entry, so the reply stays within what a client link takes at once: the
// stored bytes of all files together, and the number of files and folders.
constexpr size_t kMaxArchivedBytes = 96u * 1024 * 1024;
constexpr size_t kMaxArchivedEntries = 65536;

// Answers the request when it is request 48; false for any other. The asset is taken from
// its installed folder, or from its edit copy when it has never been installed: uncommitted
// edits of an installed asset are not handed over. The mode is not interpreted.
bool AnswerArchivedAsset(AssetRequests& assets, const DaemonRequest& request,
                         DaemonResponse& response);

// Called once the asset is held, before its folder is read (tests, and the archive race of
// scripted mode: daemon/server/daemon_script_hooks.h); empty: none.
using ArchiveWalkHook = std::function<void(AssetTable& table, const KUID& kuid)>;
void SetArchiveWalkHook(ArchiveWalkHook hook);
