// The one rule of an asset's keywords when its record takes a config: an install over the
// asset, a commit, a copy a repair puts back and a folder a start takes for a record whose
// folder is missing all follow it. The record's keywords may have been given to the database
// (importkeywords, request 54) rather than by the config, so they stay unless the config's
// own keywords differ from those the asset's config gave before (AssetRecord's
// configKeywords); when the config's then take the place of keywords the database was given,
// the change says which gave way. A keyword list is tokens separated by ';' or ',', as the
// filters match them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "daemon/store/asset_record.h"

// The tokens of a keyword list as written, each trimmed of spaces and tabs; empty ones left
// out.
std::vector<std::string> KeywordTokens(const std::string& text);

// record has just read its new config (ReadAssetConfig: its configKeywords are that config's
// keywords), where it held the keywords held and its config gave before (none: not known,
// and held stays). Sets record's keywords by the rule; answers the warning that names the
// keywords the database was given that gave way ("The keywords "rkw7702", which the database
// was given (importkeywords), gave way to ..."), empty when none did.
std::string FollowConfigKeywords(const std::string& held, const std::optional<std::string>& before,
                                 AssetRecord& record);
