// Mapping of system error numbers onto file result codes, and their texts.
#include "engine/file_result.h"

#include <cerrno>

namespace Kiv {

// errno 0 maps to success. Any number without its own case becomes kFailed and is kept for
// GetSystemError.
FileResult FileResult::FromErrno(int error) {
    switch (error) {
    case 0:
        return FileResult();
    case ENOENT:
        return FileResult(kNotFound, error);
    case EEXIST:
        return FileResult(kAlreadyExists, error);
    case EACCES:
    // Permission errors and a read-only file system are all reported as access denied.
    case EPERM:
    case EROFS:
        return FileResult(kAccessDenied, error);
    case ENOTDIR:
        return FileResult(kNotAFolder, error);
    case EISDIR:
        return FileResult(kIsAFolder, error);
    case ENOTEMPTY:
        return FileResult(kNotEmpty, error);
    case EINVAL:
    // A name that is too long is reported as an invalid argument.
    case ENAMETOOLONG:
        return FileResult(kInvalidArgument, error);
    case ENOSPC:
    case EDQUOT:
        return FileResult(kNoSpace, error);
    case ELOOP:
        return FileResult(kTooDeep, error);
    default:
        return FileResult(kFailed, error);
    }
}

const char* FileResult::Text() const {
    // Indexed by Code.
    static const char* const kTexts[] = {
        "success",           "not found",        "already exists",
        "access denied",     "not a folder",     "is a folder",
        "folder not empty",  "invalid argument", "no space left",
        "too deeply nested", "failed",           "source and destination are the same file",
    };
    // kTexts is indexed directly by code_, so it must keep one text per Code in declaration order:
    // kNoSpace, for example, gives "no space left".
    return kTexts[code_];
}

} // namespace Kiv
