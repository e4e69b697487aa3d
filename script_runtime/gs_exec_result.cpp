// The names of the run results, as the thread-exception line prints them.
#include "script_runtime/gs_exec_result.h"

#include <array>
#include <cstddef>

namespace {

// Each entry keeps its result beside its name so that the check below can prove the table's order
// at compile time.
struct ResultName {
    GSExecResult result;
    const char* name;
};

// The name is the enumerator's own spelling, so the two cannot drift apart.
#define GS_RESULT(result)                                                                          \
    ResultName {                                                                                   \
        result, #result                                                                            \
    }

// Indexed by GSExecResult.
constexpr std::array<ResultName, ER_Timeout + 1> kNames = {{
    GS_RESULT(ER_Done),
    GS_RESULT(ER_Blocked),
    GS_RESULT(ER_IllegalInstruction),
    GS_RESULT(ER_DivideByZero),
    GS_RESULT(ER_NullArrayReference),
    GS_RESULT(ER_ArrayOutOfBounds),
    GS_RESULT(ER_ArrayRangeError),
    GS_RESULT(ER_NullStringReference),
    GS_RESULT(ER_StringOutOfBounds),
    GS_RESULT(ER_NullReference),
    GS_RESULT(ER_ClassCreateError),
    GS_RESULT(ER_NativeCallError),
    GS_RESULT(ER_StackOverflow),
    GS_RESULT(ER_NoStackFrame),
    GS_RESULT(ER_ThreadError),
    GS_RESULT(ER_StackReturnError),
    GS_RESULT(ER_Exception),
    GS_RESULT(ER_LinkError),
    GS_RESULT(ER_Timeout),
}};

#undef GS_RESULT

// This runs at compile time. If an entry is missing or misplaced, for example ER_Blocked listed
// after ER_IllegalInstruction, then kNames[1].result is 2 and the build fails. A list shorter than
// ER_Timeout + 1 leaves its trailing entries value-initialised with result 0, which this loop also
// rejects at their index.
constexpr bool NamesInResultOrder() {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i].result != static_cast<int>(i)) return false;
    return true;
}
static_assert(NamesInResultOrder(), "the names must list the run results in order");

} // namespace

const char* GSExecResultName(int result) {
    // Any value outside 0 to ER_Timeout gives "ER_Unknown" instead of reading past the table. That
    // covers negatives such as -1 and values such as ER_Timeout + 1.
    if (result < 0 || result >= static_cast<int>(kNames.size())) return "ER_Unknown";
    return kNames[static_cast<size_t>(result)].name;
}
