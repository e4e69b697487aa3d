// An asset's config: which file of the asset's folder holds it, and how that file is read.
// The asset-database daemon and the tool (validation, specs, installs) both read configs
// only through here, so that one folder has one config for every reader:
// - The config is "config.chump" (the binary form an archive install writes) when the
//   folder holds one, else "config.txt". The file chosen is the config even when it does
//   not read: a damaged config.chump is reported as such, never passed over for a
//   config.txt beside it, which may be a stub written when the asset was made.
// - A config.txt without a byte-order mark is read as UTF-8 when all of its bytes are valid
//   UTF-8, else in the ANSI code page (Windows-1252); see foundation/soup/README.md. One
//   that starts with a UTF-16 mark is not read, and its readers say so.
// Names are looked up as the engine's file layer finds files (ASCII case ignored when the
// exact name is not there).
#pragma once

#include "engine/file_path.h"
#include "engine/pstring.h"
#include "foundation/soup/chunk_ref.h"
#include "foundation/soup/soup_file.h"

inline constexpr const char* kAssetConfigBinary = "config.chump";
inline constexpr const char* kAssetConfigText = "config.txt";

// The config file of the asset folder (a path under base, or base empty and the folder's
// own path): the folder with "config.chump" added when that exists, else with "config.txt"
// added when that exists, else an empty path.
Kiv::File::Path AssetConfigFile(const Kiv::PString& base, const Kiv::File::Path& folder);

// Reads a config file under base, in the form its extension names. False, out null, when
// it does not open or holds no soup; status, when given, takes what the load found (a
// config.txt in UTF-16 is not read: SoupFileStatus::UTF16, whose text is kUTF16ConfigText).
bool LoadAssetConfigFile(const Kiv::PString& base, const Kiv::File::Path& file, ACSChunkRef& out,
                         SoupFileStatus* status = nullptr);

// What a refusal of a UTF-16 config says after naming the config.
inline constexpr const char* kUTF16ConfigText =
    "is in UTF-16, which is not read (only the UTF-8 byte-order mark is read); save it as UTF-8";

// The folder's config (AssetConfigFile, then LoadAssetConfigFile); file, when given, takes
// the path of the file chosen (empty when the folder holds neither).
bool LoadAssetConfig(const Kiv::PString& base, const Kiv::File::Path& folder, ACSChunkRef& out,
                     Kiv::File::Path* file = nullptr);
