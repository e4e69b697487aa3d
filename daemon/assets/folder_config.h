// The config of an asset folder as the daemon reads it: the one rule and reader the tool
// shares (foundation/soup/asset_config_file.h: "config.chump" when the folder holds one, else
// "config.txt"; a text config without a byte-order mark as UTF-8 when it is valid UTF-8,
// else Windows-1252), over the daemon's paths. And the stub config.txt the daemon writes
// into the edit copy of an asset it creates, which a commit recognises by its bytes.
#pragma once

#include <filesystem>
#include <string>

#include "foundation/kuid/kuid.h"
#include "foundation/soup/chunk_ref.h"

// The folder's config; a null handle when the folder holds neither file or the one it holds
// reads as no soup. file, when given, takes the path of the file chosen (empty: neither).
ACSChunkRef LoadFolderConfig(const std::filesystem::path& folder,
                             std::filesystem::path* file = nullptr);

// The text of the rule, for the messages that name the files: "config.chump when ..., else
// config.txt".
std::string FolderConfigRule();

// The config a created asset's edit copy starts with: its KUID, and its name when it has one.
ACSChunkRef StubConfig(const KUID& kuid, const std::string& name);
// Whether the file holds exactly the bytes the daemon writes for StubConfig(kuid, name):
// a file that holds nothing a creator wrote.
bool IsStubConfigFile(const std::filesystem::path& file, const KUID& kuid, const std::string& name);
