// ReadPlainFile: reads a small file whole that other processes (or a user) may have replaced
// by anything: it never waits (a FIFO at the path is opened without blocking and refused),
// follows no link at the last step, and reads no more than a limit. For the few-line files
// the daemon and its clients leave each other (the holder and start failure files).
#pragma once

#include <cstddef>
#include <string>

// False with the reason in fault: the system's text, "it is not a plain file" or "it is
// longer than <limit> bytes".
bool ReadPlainFile(const std::string& path, size_t limit, std::string& text, std::string& fault);
// The same on a file already open; the caller closes it.
bool ReadPlainFile(int handle, size_t limit, std::string& text, std::string& fault);
