// The records the table store keeps (table_store.h) and the asset table works on
// (daemon/assets/asset_table.h): an asset's record, its flag bits in asset_flags.h; an
// author; an entry of the URL map.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/kuid/kuid.h"
#include "foundation/soup/chunk_ref.h"

struct AssetRecord {
    KUID kuid;
    std::string location; // "local", or empty for an asset that only exists in editing
    std::string folder;   // the folder's name under its location (and under "editing")
    bool editing = false; // an edit copy exists under "editing"
    std::string name;
    std::string category; // the category code of its kind and class (asset_category.h)
    std::string region;
    std::string era;
    std::string keywords; // the asset's, which the database may have been given (importkeywords)
    // The keywords of the config the record last took (its category-keyword), by which the
    // one keyword rule (daemon/assets/keyword_rule.h) tells a config's change of its own
    // keywords; none for a record an earlier table kept without them.
    std::optional<std::string> configKeywords;
    std::string description;
    int32_t author = 0;
    float build = 0.0f;
    uint8_t flags[4] = {0x01, 0, 0, 0};
    std::vector<KUID> dependencies;
    std::vector<KUID> obsoletes;
    KUID parent;
    int32_t rating = 255;
    std::map<std::string, ACSChunkRef> localData; // request 121/122 soups by lower-case key
};

struct AssetAuthor {
    int32_t account = -1;
    std::string name;
};

struct UrlEntry {
    std::string file; // the local file the fetch answers with
    int32_t status = 0;
    std::string text;
};
