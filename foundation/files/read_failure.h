// WhyUnreadable: why a file that a reader could not take does not open for reading, in the
// system's words, for the reader to name with the path after its own message ("Could not
// read file ...", "Cannot read the archive ..."), which gives no cause. The file is opened as
// the engine's file layer opens it (its path policy, no waiting on a FIFO) and closed again.
// FailureReason gives the same words for any failed operation of the file layer (a folder
// search that did not open, say).
#pragma once

#include <string>

#include "engine/file_result.h"

// The reason the file does not open for reading (it is missing, the user may not read it, it
// is a folder, a FIFO or a socket); empty when it opens, so that what it holds, not the way
// to it, is at fault.
std::string WhyUnreadable(const std::string& path);

// The cause of a failed file operation in the system's words where the system gave one
// ("Permission denied"), else in the file layer's.
std::string FailureReason(const Kiv::FileResult& failed);
