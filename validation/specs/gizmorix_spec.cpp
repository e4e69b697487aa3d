// GizmorixSpec: construction, loading, paths and names of an asset spec.
#include "validation/specs/gizmorix_spec.h"

#include "content3d/resource_database.h"
#include "content3d/resource_database_holder.h"
#include "link/kav/kav_client.h"
#include "validation/specs/spec_manager.h"

GizmorixSpec::GizmorixSpec(const KUID& kuid, const Kiv::PString& location,
                           const Kiv::String& basePath, const Kiv::String& folderName,
                           const ACSChunkRef& config)
    : kuid_(kuid), location_(location), basePath_(basePath), folderName_(folderName),
      config_(config) {
    // The database is opened only for a non-empty location, against the install folder; the
    // destructor releases whatever this leaves in resourceDatabase_.
    if (!location_.IsEmpty()) {
        const std::string installFolder = ResourceDatabaseHolder::GetInstallFolder();
        resourceDatabase_ = KodrinResourceDatabase::Open(location_, installFolder.c_str());
    }
    // A null KUID is marked in flags_ at construction; SetValidFlag only touches kFlagValid, so
    // this bit stays.
    if (kuid_.IsNull()) flags_ |= kFlagNullKUID;
}

// Releases the database first, then leaves the spec manager (when there is one), then detaches
// everything.
GizmorixSpec::~GizmorixSpec() {
    KodrinResourceDatabase::Release(resourceDatabase_);
    if (SpecManager* manager = SpecManager::Instance()) manager->UnregisterSpec(this);
    DetachAll();
}

void GizmorixSpec::EnsureLoaded() {
    // loaded_ is set before Load runs, so an EnsureLoaded reached again from inside Load returns
    // at once; the manager hears of the new state only after loading.
    if (loaded_ != 0) return;
    loaded_ = 1;
    Load();
    if (SpecManager* manager = SpecManager::Instance()) manager->UpdateSpecState(this);
}

void GizmorixSpec::ReleaseUse() {
    useCount_.Decrement();
}

// basePath_ joined with folderName_, then with name when given; a null name gives the asset's own
// folder.
Kiv::File::Path GizmorixSpec::GetFolderPath(const char* name) const {
    Kiv::File::Path path(basePath_);
    path.AddPath(folderName_.c_str());
    if (name != nullptr) path.AddPath(name);
    return path;
}

Kiv::PString GizmorixSpec::GetDisplayName() const {
    const Kiv::String name = KAVClient::GetAssetName(kuid_);
    const Kiv::PString tag = kuid_.ToTag();
    // For example, tag T and name N give: T "N".
    return Kiv::PString::Setf("%s \"%s\"", tag.c_str(), name.c_str());
}

void GizmorixSpec::SetValidFlag(bool valid) {
    // Clearing uses the complement cut to 8 bits, so only kFlagValid changes.
    if (valid)
        flags_ |= kFlagValid;
    else
        flags_ &= static_cast<uint8_t>(~kFlagValid);
}
