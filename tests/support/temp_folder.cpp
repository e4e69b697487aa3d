// The private temporary folder of a test: mkdtemp below $TMPDIR, removal of the whole tree.
#include "support/temp_folder.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace test_support {

TempFolder::TempFolder(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base && *base ? base : "/tmp") + "/" + std::string(prefix) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    char resolved[PATH_MAX];
    path_ = realpath(pattern.c_str(), resolved) ? resolved : pattern;
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace test_support
