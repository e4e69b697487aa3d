// How the driver writes template findings into a results log: every entry is about the
// asset the config names by its "kuid" tag, through a new subject of its own; a config
// without one leaves the entry to the log's context, the asset being validated.
#pragma once

#include <cstdint>

#include "engine/pstring.h"
#include "foundation/soup/chunk_ref.h"
#include "validation/darodi/error_handler.h"

class ResultsLog;

namespace DAROdi {

// An entry of kind about the config's asset.
void AddAssetEntry(ResultsLog& log, int32_t kind, const ACSChunkRef& config,
                   const Kiv::PString& text);
// The error handler's findings of at least that severity (warnings and errors, or errors
// alone), in order, as entries about the config's asset; true when one was copied.
bool CopyFindings(ResultsLog& log, const ACSChunkRef& config, int32_t lowest = Severity::kWarning);

} // namespace DAROdi
