// The return addresses of the calling thread, read by the C++ runtime's own unwinder: the
// addresses glibc's backtrace gives, without the shared unwinder library that backtrace
// opens on its first use (the program carries its unwinder). Signal-safe once the first
// call has set the unwinder up, as backtrace is.
#pragma once

// Fills frames with up to capacity return addresses, the caller's own first; the count.
int UnwindBacktrace(void** frames, int capacity);
