// Asset folder configs over std::filesystem paths, and the created asset's stub config.
#include "daemon/assets/folder_config.h"

#include <algorithm>
#include <vector>

#include "engine/file.h"
#include "foundation/soup/acs_text.h"
#include "foundation/soup/asset_config_file.h"
#include "foundation/streams/buffer_stream.h"

namespace fs = std::filesystem;

ACSChunkRef LoadFolderConfig(const fs::path& folder, fs::path* file) {
    Kiv::File::Path chosen;
    ACSChunkRef config;
    if (!LoadAssetConfig(Kiv::PString(), Kiv::File::Path(folder.c_str()), config, &chosen))
        config.Release();
    if (file) *file = fs::path(std::string(chosen.View()));
    return config;
}

std::string FolderConfigRule() {
    return std::string("an asset's config is ") + kAssetConfigBinary +
           " when its folder holds one, else " + kAssetConfigText;
}

ACSChunkRef StubConfig(const KUID& kuid, const std::string& name) {
    ACSChunkRef config;
    config.EnsureContainer();
    config.SetNamedTagKUID(Kiv::PString("kuid"), kuid);
    if (!name.empty()) config.SetNamedTagString(Kiv::PString("username"), name.c_str());
    return config;
}

bool IsStubConfigFile(const fs::path& file, const KUID& kuid, const std::string& name) {
    BufferStream stub;
    ACSText::Write(StubConfig(kuid, name), stub.Stream());
    const Kiv::DynamicBuffer& expected = stub.Buffer();
    // The engine's files refuse what is not a plain file or a device, so a FIFO in the edit
    // copy cannot hold the daemon up.
    Kiv::File held;
    if (!held.Open(file.c_str(), Kiv::File::kOpenRead)) return false;
    // One byte more than the stub tells a longer file apart.
    std::vector<uint8_t> bytes(expected.GetDataLength() + 1);
    bytes.resize(held.Read(bytes.data(), 1, bytes.size()));
    return bytes.size() == expected.GetDataLength() &&
           std::equal(bytes.begin(), bytes.end(), expected.GetData());
}
