// The reason of a failed read open, in the system's words where the system gave one.
#include "foundation/files/read_failure.h"

#include <cerrno>
#include <cstring>

#include "engine/file.h"

namespace {

std::string OpenFailureReason(const Kiv::FileResult& opened) {
    // When the file layer gives no system error, its codes for a folder and for other kinds of
    // file get words of their own.
    if (opened.GetSystemError() == 0 && opened.GetCode() == Kiv::FileResult::kIsAFolder)
        return std::strerror(EISDIR);
    if (opened.GetSystemError() == 0 && opened.GetCode() == Kiv::FileResult::kInvalidArgument)
        return "it is neither a plain file nor a device";
    return FailureReason(opened);
}

} // namespace

std::string FailureReason(const Kiv::FileResult& failed) {
    // The system's error is preferred over the file layer's text whenever one was given.
    if (failed.GetSystemError() != 0) return std::strerror(failed.GetSystemError());
    return failed.Text();
}

std::string WhyUnreadable(const std::string& path) {
    Kiv::File file;
    const Kiv::FileResult opened = file.Open(path.c_str(), Kiv::File::kOpenReadShared);
    // An open that succeeds gives an empty string, meaning the way to the file is not at fault.
    return opened.IsOk() ? std::string() : OpenFailureReason(opened);
}
