// Kiv::OS construction and initialisation.
#include "engine/os.h"

namespace Kiv {

// Null names or text become empty strings, and the options are parsed from the stored copy.
OS::OS(const char* applicationName, const char* commandText)
    : applicationName_(applicationName ? applicationName : ""),
      commandText_(commandText ? commandText : "") {
    options_.ProcessRaw(commandText_.c_str());
}

bool OS::Init() {
    // Only records that Init ran.
    initialised_ = true;
    return true;
}

} // namespace Kiv
