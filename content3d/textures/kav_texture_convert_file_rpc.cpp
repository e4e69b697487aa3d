// Preparing one description, the three steps, and the messages they add.
#include "content3d/textures/kav_texture_convert_file_rpc.h"

#include <atomic>
#include <exception>
#include <string_view>

#include "content3d/resource_database.h"
#include "content3d/resource_database_holder.h"
#include "content3d/textures/compress_ascii_resource.h"
#include "engine/file.h"
#include "engine/resource_system.h"
#include "foundation/crash/interrupt_request.h"
#include "foundation/files/file_paths.h"
#include "foundation/results/results_log.h"
#include "foundation/text/interface_text.h"
#include "link/kav/kav_client.h"

namespace {

// Raw option text that LoadTexture processes into the job's options before attaching them to the
// converter; the description's own hint values still win unless it names "forceOptions".
constexpr const char* kJobOptions = "-Automip=none -Compression=auto";
constexpr const char* kConvertingEnding = "convert-tex.txt";
// Texts starting with this prefix are localisation keys: AddError looks them up instead of logging
// them literally.
constexpr std::string_view kInterfaceKeyPrefix = "$kavtexture_";

// Null until start-up installs a splitter; it is atomic so that an install and a read on another
// thread do not race.
std::atomic<TextureAssetPathSplitter> g_splitter{nullptr};

// With no splitter installed, a given location is kept and the path is taken as lying below it. An
// empty location fails and clears the path too, so LoadTexture later finds both empty and does
// nothing.
bool SplitAssetPath(Kiv::PString& location, Kiv::File::Path& path) {
    if (const TextureAssetPathSplitter splitter = g_splitter.load())
        return splitter(location, path);
    if (!location.IsEmpty()) return true;
    path = Kiv::File::Path();
    return false;
}

} // namespace

void SetTextureAssetPathSplitter(TextureAssetPathSplitter splitter) {
    g_splitter.store(splitter);
}

// A cut chain can drop CompressAndWrite or Finish. These two calls redo what was skipped. Each is
// a no-op once its step has run, because the step clears mipsLocked_, texture_ and movedAside_.
KAVTextureConvertFileRPC::~KAVTextureConvertFileRPC() {
    ReleaseHeld();
    MoveBack();
}

void KAVTextureConvertFileRPC::AddError(const char* text, const char* fileName, const char* archive,
                                        const char* reason) {
    ResultsLogParameters parameters;
    if (fileName) parameters.emplace_back("FILE_NAME", fileName);
    if (archive) parameters.emplace_back("ARCHIVE", archive);
    if (reason) parameters.emplace_back("REASON", reason);
    // Only a text with the key prefix is looked up. Plain English texts such as the rename errors
    // are logged as written, with their $(…) parameters.
    const bool localised = std::string_view(text).starts_with(kInterfaceKeyPrefix);
    const Kiv::String message =
        localised ? GetInterfaceText(Kiv::PString(text)) : Kiv::String(text);
    log_->AddEntry(ResultsLogKind::Error, nullptr, message, &parameters);
}

void KAVTextureConvertFileRPC::Start(const Kiv::PString& location, const Kiv::File::Path& path,
                                     ResultsLog& log) {
    location_ = location;
    path_ = path;
    log_ = &log;
    // Prepare runs before any step is queued. The steps are added and started even when it failed;
    // an empty location and path then make LoadTexture return at once.
    Prepare();
    chain_.AddStep(std::make_unique<TCXCallbackCPPVoidPtr<KAVTextureConvertFileRPC>>(
                       this, &KAVTextureConvertFileRPC::LoadTexture),
                   kLoadFlags);
    chain_.AddStep(std::make_unique<TCXCallbackCPPVoidPtr<KAVTextureConvertFileRPC>>(
                       this, &KAVTextureConvertFileRPC::CompressAndWrite),
                   kCompressFlags);
    chain_.AddStep(std::make_unique<TCXCallbackCPPVoidPtr<KAVTextureConvertFileRPC>>(
                       this, &KAVTextureConvertFileRPC::Finish),
                   kFinishFlags);
    chain_.Start();
}

bool KAVTextureConvertFileRPC::Wait() {
    chain_.Wait();
    // Dropped steps never clear succeeded_ themselves, so a cut chain counts as a failure here.
    if (chain_.WasCut()) succeeded_ = false;
    return succeeded_;
}

void KAVTextureConvertFileRPC::Prepare() {
    // Kept so that the error names the path as the caller gave it, before splitting empties it.
    const Kiv::File::Path asPassed = path_;
    if (!SplitAssetPath(location_, path_)) {
        AddError("Unable to determine relative path for '$(FILE_NAME)'", asPassed.c_str(), nullptr);
        succeeded_ = false;
        return;
    }
    outputPath_ = path_;
    // The output is the description's name without its last extension; for example "x.texture.txt"
    // gives "x.texture".
    outputPath_.SetExt("");
    // An old output that cannot be removed is replaced by the conversion's own write, or
    // that write fails and reports.
    static_cast<void>(Kiv::File::Unlink(PathUnder(location_, outputPath_).c_str()));
    // descriptionPath_ keeps the original name so that MoveBack can restore it.
    descriptionPath_ = path_;
    path_.SetExt("").SetExt(kConvertingEnding);
    if (!RenameFileUnder(location_, descriptionPath_, path_)) {
        AddError("Unable to rename file '$(FILE_NAME)' in subst '$(ARCHIVE)'",
                 descriptionPath_.c_str(), location_.c_str());
        succeeded_ = false;
        return;
    }
    // From here on, MoveBack renames the file back, at the end of CompressAndWrite or in the
    // destructor.
    movedAside_ = true;
    // temporaryPath_ is the moved-aside name on disk. path_ then loses its last extension and
    // becomes the name LoadTexture asks the database for.
    temporaryPath_ = path_;
    path_.SetExt("");
}

CompressAsciiResource* KAVTextureConvertFileRPC::GetConverter() const {
    return dynamic_cast<CompressAsciiResource*>(texture_);
}

void KAVTextureConvertFileRPC::AddDescriptionError(const char* key, const char* reason) {
    // An empty reason gets a stated unknown cause, while a null reason leaves REASON out of the
    // entry altogether.
    if (reason && !*reason) reason = "the cause is unknown";
    AddError(key, WithForwardSlashes(descriptionPath_.View()).c_str(), location_.c_str(), reason);
}

void KAVTextureConvertFileRPC::LoadTexture(intptr_t) {
    // Nothing is opened when Prepare could not place the file; its error is already in the log.
    if (location_.IsEmpty() || path_.IsEmpty()) return;
    if (IsInterruptRequested()) {
        succeeded_ = false;
        return;
    }
    database_ =
        KodrinResourceDatabase::Open(location_, ResourceDatabaseHolder::GetInstallFolder().c_str());
    if (!database_) {
        succeeded_ = false;
        AddError("$kavtexture_invalid_subst", nullptr, location_.c_str());
        return;
    }
    Kiv::Resource* resource =
        database_->Get(Kiv::PString(path_.c_str()), Kiv::ResourceDatabase::kGetCreate);
    texture_ = dynamic_cast<Kiv::TextureResource*>(resource);
    if (!texture_) {
        // A resource of another kind is released at once, because the job will not hold it.
        if (resource) resource->Release();
        AddDescriptionError("$kavtexture_open_error", nullptr);
        succeeded_ = false;
        return;
    }
    CompressAsciiResource* converter = GetConverter();
    // Only a CompressAsciiResource can convert; any other texture resource under this name is
    // refused.
    if (!converter) {
        AddDescriptionError("$kavtexture_incorrect_resource", nullptr);
        succeeded_ = false;
        return;
    }
    // The options must be attached before Lock, since the converter's load depends on them.
    options_.ProcessRaw(kJobOptions);
    converter->SetOptions(options_);
    if (!texture_->Lock()) {
        AddDescriptionError("$kavtexture_load_error", texture_->GetLoadError().c_str());
        succeeded_ = false;
        return;
    }
    // The engine's own lock: the images are decoded here, compressed on the worker.
    if (converter->Kiv::AsciiTextureResource::GetMipLock()) {
        mipsLocked_ = true;
        return;
    }
    AddDescriptionError("$kavtexture_lock_error", texture_->GetLoadError().c_str());
    succeeded_ = false;
    // After a failed mip lock the texture lock is undone here. mipsLocked_ stays false, so
    // CompressAndWrite skips the work and ReleaseHeld only releases the resource.
    texture_->Unlock();
}

void KAVTextureConvertFileRPC::CompressAndWrite(intptr_t) {
    // A compression not yet begun when an interrupt comes is abandoned: a long run ends
    // within the time of the compressions already in hand.
    if (mipsLocked_ && IsInterruptRequested()) {
        succeeded_ = false;
    } else if (mipsLocked_) {
        try {
            CompressAsciiResource* converter = GetConverter();
            converter->SetCudaAllowed(!KAVClient::IsCudaDisabled());
            // SaveConverted compresses every image and then writes the file, deleting a file it
            // could not complete.
            if (!converter->SaveConverted(location_, outputPath_)) {
                AddError("Unable to write output file '$(FILE_NAME)'", outputPath_.c_str(),
                         nullptr);
                succeeded_ = false;
                // nvtt's own text, when it gave one, follows the error as an information entry.
                if (!converter->GetCompressError().empty())
                    log_->AddEntry(ResultsLogKind::Information, nullptr,
                                   converter->GetCompressError().c_str());
            }
        } catch (const std::exception& exception) {
            // An exception thrown by compression or writing is logged with its message and fails
            // the job; MoveBack below still runs.
            ResultsLogParameters parameters = {{"ERROR", exception.what()},
                                               {"FILE_NAME", outputPath_.c_str()}};
            log_->AddEntry(ResultsLogKind::Error, nullptr,
                           "Exception '$(ERROR)' thrown while processing '$(FILE_NAME)'",
                           &parameters);
            succeeded_ = false;
        }
    }
    // Runs after every outcome, on the worker, including a failed load or an interrupt, so the
    // description always gets its name back.
    MoveBack();
}

void KAVTextureConvertFileRPC::MoveBack() {
    if (!movedAside_) return;
    // Cleared before renaming, so a failed rename is reported once and the destructor does not
    // retry it.
    movedAside_ = false;
    if (RenameFileUnder(location_, temporaryPath_, descriptionPath_)) return;
    AddError("Unable to rename file '$(FILE_NAME)' in subst '$(ARCHIVE)'", temporaryPath_.c_str(),
             location_.c_str());
    succeeded_ = false;
}

void KAVTextureConvertFileRPC::Finish(intptr_t) {
    ReleaseHeld();
}

void KAVTextureConvertFileRPC::ReleaseHeld() {
    if (mipsLocked_) {
        // The converter's mip unlock, which frees the compressed levels, comes before the
        // texture's own unlock. This is the reverse of LoadTexture's lock order.
        GetConverter()->GetMipUnlock();
        texture_->Unlock();
        mipsLocked_ = false;
    }
    if (texture_) {
        // The converting resource is not left cached: a later conversion of the same name
        // must read the description and its options afresh.
        const Kiv::PString name = texture_->GetName();
        texture_->Release();
        if (Kiv::ResourceSystem* system = Kiv::ResourceSystem::Current())
            system->DumpUnusedResource(database_, name.View());
    }
    texture_ = nullptr;
    KodrinResourceDatabase::Release(database_);
    database_ = nullptr;
}
