// The start-up switches and the engine option text they give.
#include "client/startup_state.h"

#include "engine/pstring.h"

namespace KodrinUtil {

StartupState& GetStartupState() {
    // One process-wide state, default-constructed on first use, so the switches hold their
    // defaults until ReadSwitches runs.
    static StartupState state;
    return state;
}

StartupSwitches ScanStartupSwitches(int argc, char** argv) {
    StartupSwitches switches;
    for (int i = 0; i < argc; ++i) {
        // Null entries are skipped rather than ending the scan.
        if (!argv[i]) continue;
        // Lower-casing makes "-KivLog" count like "-kivlog". argv[0] is scanned as well, and a
        // repeated switch only sets the same field again.
        Kiv::PString word = Kiv::PString(argv[i]).ToLower();
        if (word == Kiv::PString("norender")) switches.nullRender = true;
        if (word == Kiv::PString("-kivlog")) switches.logToStdout = true;
        if (word == Kiv::PString("-nokavclient")) switches.clientHandshake = false;
    }
    return switches;
}

std::string EngineOptionText(const StartupSwitches& switches) {
    // Example: with no switches the text is "-render=OpenGL -hidewindow -LogFile=/dev/null ",
    // where each option ends in a space.
    std::string text = switches.nullRender ? "-NullRender " : "-render=OpenGL -hidewindow ";
    text += switches.logToStdout ? "-LogStdOut " : "-LogFile=/dev/null ";
    return text;
}

} // namespace KodrinUtil
