// What the daemon's fuzz targets share: a dispatcher over the asset table of a seeded
// installation in the scratch folder of the process (table_fuzz.h, named by the process, so
// a run ended by a crash or a kill leaves nothing the next run does not remove), made afresh
// now and then, as requests delete and add assets. Every input starts with no handle open, so the
// handles its requests are given are numbered from 1 whatever ran before it: an input can open an
// asset and then name it by handle 1.
#pragma once

#include <memory>

#include "daemon/assets/asset_table.h"
#include "daemon/assets/asset_table_seed.h"
#include "daemon/requests/request_dispatcher.h"
#include "daemon/wire/daemon_record.h"
#include "foundation/soup/acs_text.h"
#include "fuzz_support.h"
#include "table_fuzz.h"

namespace fuzz {

inline constexpr char kDaemonSeed[] = R"(localuser { user 12 next 5 }
assets {
  0 { folder "coal_wagon" config { kuid <kuid:12:1> username "Coal wagon" category-class "WC" }
      files { 0 { name "notes.txt" text "old" } } }
  1 { config { kuid <kuid:12:2> username "Log car" category-class "LC;WC" } }
  2 { location "editing" config { kuid <kuid2:12:3:1> username "Bridge" category-class "BR" } }
}
settings { internet { language "en" } }
authors { 0 { id 5 account 7 name "ann" } }
)";

inline constexpr int kDaemonFreshEvery = 256;

inline const ACSChunkRef& DaemonSeed() {
    static const ACSChunkRef seed = [] {
        InputStream text(reinterpret_cast<const uint8_t*>(kDaemonSeed), sizeof kDaemonSeed - 1);
        ACSChunkRef parsed;
        ACSText::Parse(parsed, text.Stream(), false);
        return parsed;
    }();
    return seed;
}

// A new scratch installation holding only the seeded assets. Made afresh every
// kDaemonFreshEvery inputs, so what requests add (assets, edit copies, trash) never piles
// up: the cost and the memory of an input stay what they were in the first minute.
inline std::shared_ptr<AssetTable> FreshTable() {
    const std::filesystem::path installation = TableScratchFolder() / "inst";
    std::error_code ignored;
    std::filesystem::remove_all(installation, ignored);
    std::filesystem::create_directories(installation / "bin");
    auto table = std::make_shared<AssetTable>(installation);
    std::string error;
    Require(table->Open(error), "asset table opens");
    Require(SeedAssetTable(*table, DaemonSeed(), error), "asset table seeds");
    return table;
}

// The dispatcher the next input's requests go to; called once per input. Its request
// books (open handles, URL fetches) are new for each input; the table stays.
inline RequestDispatcher& DispatcherForNextInput() {
    static RequestDispatcher* dispatcher = new RequestDispatcher(*new DaemonRecord);
    static auto* table = new std::shared_ptr<AssetTable>;
    static int inputs = 0;
    if (inputs++ % kDaemonFreshEvery == 0) {
        dispatcher->SetAssetTable(nullptr);
        *table = FreshTable();
    }
    dispatcher->SetAssetTable(*table);
    return *dispatcher;
}

} // namespace fuzz
