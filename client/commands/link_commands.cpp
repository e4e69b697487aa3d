// `closekavdaemon`: the daemon link's own word. It succeeds once the daemon has let go of
// the database, whatever happened on the link, and fails, naming the process, while that
// still holds it at the end of the close's wait.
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
