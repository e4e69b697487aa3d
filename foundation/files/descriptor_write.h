// WriteAllToDescriptor: the whole of a byte string through write(2), over short writes and
// interrupted calls, for the writers of foundation/files. A FIFO whose reader went away
// makes the write fail with EPIPE ("Broken pipe") instead of ending the process by SIGPIPE.
#pragma once

#include <string_view>

// False with errno set when a write fails; a write that takes nothing counts as a full disk
// (ENOSPC).
bool WriteAllToDescriptor(int fd, std::string_view bytes);
