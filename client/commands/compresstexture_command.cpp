// `compresstexture`: converts every texture description below a folder. The folder is the
// argument as typed when absolute, else taken below the program's folder (the working
// folder while a command runs); the conversion's resource databases are opened under the
// installation folder. Ctrl+C or a shut-down (SIGINT, SIGTERM) stops the run at its next
// safe point: no new texture is started or compressed, every description gets its own name
// back, and the command fails saying how many textures were converted and how many left.
// A folder that lies in an asset database's own folders (this installation's or another's),
// or holds one, is refused before anything is converted (foundation/files/database_files.h):
// the installed assets are changed by the database alone.
#include <string>

#include "client/commands/install_commands.h"
#include "client/commands/road_commands.h"
#include "content3d/compress_texture_command.h"
#include "content3d/resource_database_holder.h"
#include "engine/path_policy.h"
#include "foundation/crash/interrupt_request.h"
#include "foundation/files/database_files.h"
#include "foundation/results/results_log.h"
#include "link/kav/kav_user_data.h"

namespace KodrinUtil {

namespace {

constexpr int32_t kEveryTextureConverted = 2;

} // namespace

int CommandCompressTexture(CommandContext& context) {
    ResourceDatabaseHolder::SetInstallFolder(KAVUserData::GetInstallFolder().c_str());
    Kiv::File::Path folder = AbsoluteArgumentPath(context.Element(2));
    folder.Normalize();
    std::string refusal;
    if (!IsApartFromTheDatabase(Kiv::PathPolicy::Resolve(folder.View()), refusal)) {
        AddError(context.log, (refusal + ".").c_str());
        return -1;
    }
    const InterruptRequestScope interruptible;
    TextureRunCounts counts;
    const int32_t result =
        CompressTextureCommand(Kiv::PString(), folder.c_str(), context.log, &counts);
    if (IsInterruptRequested()) {
        const ResultsLogParameters parameters = {{"CONVERTED", std::to_string(counts.converted)},
                                                 {"LEFT", std::to_string(counts.left)}};
        context.log.AddEntry(
            ResultsLogKind::Error, nullptr,
            "Interrupted: $(CONVERTED) textures were converted, $(LEFT) were left as "
            "they were, every description under its own name.",
            &parameters);
        return -1;
    }
    return result == kEveryTextureConverted ? 0 : -1;
}

} // namespace KodrinUtil
