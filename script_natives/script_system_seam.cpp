// The set-up behind validation's seam.
#include "script_natives/script_system_seam.h"

#include "script_natives/script_system_setup.h"

namespace {

class ScriptSystemSeam : public ValidationScriptSystemSeam {
  public:
    bool InitScriptSystem() override { return ::InitScriptSystem(); }
};

} // namespace

// A single function-local static seam is built on the first call and shared by every caller; it
// forwards to the process-wide InitScriptSystem().
ValidationScriptSystemSeam& GetScriptSystemSeam() {
    static ScriptSystemSeam seam;
    return seam;
}
