// `closekavdaemon`: the daemon link's own word. It succeeds only once the daemon it asked to
// end has let go of the database, its log folded into the store, and no other daemon holds
// the database or is taking it (KAVClient::CloseDaemon), and otherwise fails with the line
// that names the process and what to do.
#include <string>

#include "client/commands/road_commands.h"
#include "link/kav/kav_client.h"

namespace KodrinUtil {

int CommandCloseKAVDaemon(CommandContext& context) {
    const std::string stillHeld = KAVClient::CloseDaemon();
    if (stillHeld.empty()) return 0;
    AddError(context.log, stillHeld.c_str());
    return -1;
}

} // namespace KodrinUtil
