// The category text under which the daemon files an asset: the category code that the
// kind tables (foundation/categories) give its kind and class code, the text that status
// prints, the category search matches and the tool's own checks read ("TR;TV" vehicles,
// "?WA" signals, "TO" trackside objects). The rule, written once, is in daemon/README.md.
#pragma once

#include <string>

#include "foundation/soup/chunk_ref.h"

// The rule's version, kept in the table file: a table filed by an older rule is filed anew
// when it is loaded.
inline constexpr int32_t kAssetCategoryRule = 1;

// The legacy category of the config's `category-class` when the legacy table holds that
// code for the config's kind, else the kind's category for the qualifier the config gives
// (AssetCategoryQualifier). Empty for a config without a kind or of a kind the tables do
// not know.
std::string AssetCategory(const ACSChunkRef& config);

// The qualifier list that selects among a kind's rows: "trackside" for a scenery with a
// `trackside` tag; "locomotive" or "rollingstock" for a traincar whose `engine` is 1 or 0;
// "bridges", "tunnels" or "track" for a bridge whose `height` is below, above or at zero.
// Empty for every other config. The kind is the lower-cased `kind` text.
std::string AssetCategoryQualifier(const std::string& kind, const ACSChunkRef& config);
