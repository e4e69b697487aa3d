// Lookups in the table of set-aside endings.
#include "daemon/folders/set_aside_endings.h"

// First row, in table order, whose ending ends name; name must be strictly longer, so "a.moving"
// matches while ".moving" alone gives null.
const SetAsideEnding* SetAsideEndingOf(std::string_view name) {
    for (const SetAsideEnding& row : kSetAsideEndings) {
        const std::string_view ending(row.ending);
        if (name.size() > ending.size() && name.substr(name.size() - ending.size()) == ending)
            return &row;
    }
    return nullptr;
}

bool IsRemovalName(std::string_view name) {
    const SetAsideEnding* row = SetAsideEndingOf(name);
    // A name with no known ending gives false.
    return row && row->repair == SetAsideRepair::kFinishRemoval;
}
