// The asset being validated (location, folder and the location's resource database) and
// the personal details kept in the template folder.
#include <filesystem>
#include <string>

#include "content3d/resource_database.h"
#include "content3d/resource_database_holder.h"
#include "engine/file.h"
#include "foundation/console/log_message.h"
#include "foundation/files/atomic_file.h"
#include "foundation/soup/acs_text.h"
#include "foundation/streams/buffer_stream.h"
#include "link/kav/kav_user_data.h"
#include "validation/darodi/data_manager.h"

namespace DAROdi {

namespace {

// Only the bare file name; FolderFile joins it to the template folder for the existence check and
// the write, while LoadFromFile takes the folder and the name separately.
constexpr const char* kPersonalDetailsFile = "personalDetails.txt";

// Columns: the key in the file, the field of the details.
struct DetailKey {
    const char* key;
    Kiv::PString PersonalDetails::*field;
};

// The same table drives loading and saving, so a key added here is read and written alike; the
// saved file lists the keys in this order.
constexpr DetailKey kDetailKeys[] = {
    {"author", &PersonalDetails::author},   {"organisation", &PersonalDetails::organisation},
    {"email", &PersonalDetails::email},     {"website", &PersonalDetails::website},
    {"license", &PersonalDetails::license},
};

// Kept apart from the table because it is stored as an integer, not a string.
constexpr const char* kInputBoxKey = "isinputboxon";

// Whether the file at path holds exactly these bytes, so that saving them again can be left
// out (a rewrite flushes the file and its folder to disk).
bool HoldsAlready(const std::string& path, std::string_view bytes) {
    Kiv::File file;
    // A failed open or a size mismatch counts as different, so the caller goes on to write;
    // matching sizes are needed before the bytes are compared.
    if (!file.Open(path.c_str(), Kiv::File::kOpenRead) ||
        file.Size() != static_cast<int64_t>(bytes.size()))
        return false;
    std::string held(bytes.size(), '\0');
    // A short read also counts as different.
    return file.ReadAt(0, held.data(), held.size()) == held.size() && held == bytes;
}

} // namespace

void DataManager::SetAssetLocation(const Kiv::PString& location, const char* folderPath) {
    // Released first, so a change of location never keeps the earlier database open.
    ReleaseResourceDatabase();
    assetLocation_ = location;
    assetPath_ = Kiv::File::Path(folderPath);
    KAVUserData::SplitAssetPath(assetLocation_, assetPath_);
    // Tested after SplitAssetPath, which may rewrite the location; an empty location leaves
    // resourceDatabase_ null.
    if (assetLocation_.IsEmpty()) return;
    const std::string base = ResourceDatabaseHolder::GetInstallFolder();
    resourceDatabase_ = KodrinResourceDatabase::Open(assetLocation_, base.c_str());
}

void DataManager::ReleaseResourceDatabase() {
    KodrinResourceDatabase::Release(resourceDatabase_);
    // Cleared so the member never names a released database.
    resourceDatabase_ = nullptr;
}

void DataManager::LoadPersonalDetails() {
    const std::string path = FolderFile(kPersonalDetailsFile);
    // A missing or unreadable file leaves the details as they were, so isInputBoxOn keeps its
    // default of true.
    if (!Kiv::File::Exists(path.c_str())) return;
    ACSChunkRef soup;
    if (!soup.LoadFromFile(templateFolder_.c_str(), kPersonalDetailsFile, "txt", false)) return;
    for (const DetailKey& detail : kDetailKeys)
        personalDetails.*detail.field = soup.GetNamedTag(Kiv::PString(detail.key)).ToPString();
    // A file without "isinputboxon" reads it as 0, so the box is turned off. This differs from a
    // missing file, which leaves it on.
    personalDetails.isInputBoxOn = soup.GetNamedTagAsInt(Kiv::PString(kInputBoxKey), 0) != 0;
}

bool DataManager::SavePersonalDetails() const {
    if (templateFolder_.empty() || !Kiv::File::Exists(templateFolder_.c_str())) return false;
    ACSChunkRef soup;
    for (const DetailKey& detail : kDetailKeys)
        soup.SetNamedTagString(Kiv::PString(detail.key), (personalDetails.*detail.field).c_str());
    soup.SetNamedTagInt(Kiv::PString(kInputBoxKey), personalDetails.isInputBoxOn ? 1 : 0);
    BufferStream text;
    ACSText::Write(soup, text.Stream());
    const auto* bytes = reinterpret_cast<const char*>(text.Buffer().GetData());
    // The length is the stream's position after ACSText::Write, that is, the bytes written.
    const std::string_view written(bytes, static_cast<size_t>(text.Stream().Tell()));
    const std::string path = FolderFile(kPersonalDetailsFile);
    // Unchanged details return true without a rewrite.
    if (HoldsAlready(path, written)) return true;
    std::string error;
    if (!WriteFileAtomically(path, written, error)) {
        LogMessage("DataManager::SavePersonalDetails> %s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace DAROdi
