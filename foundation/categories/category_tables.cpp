// The rows of the kind, category and region tables. Each table's rows are made the first
// time it is read (most commands read none of them, and interning their texts before main
// cost every process); a row that fails to build releases those built before it.
#include "foundation/categories/category_tables.h"

#include <initializer_list>

namespace {

// One group of the legacy table as it is written below: a kind, its codes in table order
// and their shared category code. The table holds one row per code.
struct LegacyGroup {
    // Copied into every row the group makes. Three groups below use an empty kind.
    const char* kind;
    // The codes become rows in this order, after the rows of all earlier groups.
    std::initializer_list<const char*> codes;
    // Shared by every row the group makes.
    const char* category;
};

// Flattens the groups in order, one row {kind, code, category} per code. For example, {"traincar",
// {"AA", "AC", "AD"}, c} yields three traincar rows that all carry c, and a group with no codes
// yields none.
std::vector<LegacyKindCodeRow> LegacyRows(std::initializer_list<LegacyGroup> groups) {
    std::vector<LegacyKindCodeRow> rows;
    for (const LegacyGroup& group : groups) {
        for (const char* code : group.codes)
            rows.push_back({group.kind, code, group.category});
    }
    // Appends the end row: empty kind and code and a default Kiv::String category. It is always
    // last, whatever the groups.
    rows.push_back({"", "", Kiv::String()});
    return rows;
}

} // namespace

namespace {

// The older region names that map onto a code; the country rows before them are not held.
const std::vector<RegionRow>& RegionRows() {
    // The vector is a function-local static, so it is built on the first call, thread-safely by
    // C++ rules, and the same vector is returned afterwards. Several names share one code: three
    // rows pack 'U','K', three pack 'A','U', and two each pack 'U','S' and 'C','A'. Unlike the
    // other tables here, it has no end row.
    static const std::vector<RegionRow> rows = {
        {PackRegionCode('0', '0'), "Generic"},
        {PackRegionCode('U', 'S'), "USA"},
        {PackRegionCode('U', 'S'), "THIRD_PARTY_USA"},
        {PackRegionCode('S', 'E'), "SWE"},
        {PackRegionCode('A', 'U'), "AUS"},
        {PackRegionCode('U', 'K'), "Britain"},
        {PackRegionCode('C', 'H'), "Swiss_Alps"},
        {PackRegionCode('D', 'E'), "DEU"},
        {PackRegionCode('C', 'A'), "CAN"},
        {PackRegionCode('C', 'A'), "THIRD_PARTY_CAN"},
        {PackRegionCode('A', 'U'), "THIRD_PARTY_AU"},
        {PackRegionCode('A', 'U'), "AU_3RD_PARTY"},
        {PackRegionCode('U', 'K'), "THIRD_PARTY_UK"},
        {PackRegionCode('U', 'K'), "GB"},
        {PackRegionCode('A', 'T'), "AUT"},
        {PackRegionCode('F', 'R'), "FRA"},
        {PackRegionCode('N', 'L'), "NLD"},
        {PackRegionCode('R', 'U'), "RSA"},
        {PackRegionCode('J', 'P'), "JPN"},
        {PackRegionCode('E', 'S'), "ESP"},
    };
    // Each call returns the same vector, so a reference held by a reader stays valid to the end of
    // the process.
    return rows;
}

} // namespace

// constinit makes the compiler set up the table object itself, holding only the builder's address,
// so nothing runs for it before main.
constinit const LazyTable<RegionRow> RegionTable{RegionRows};

namespace {

// Columns: category code, display name, flag.
const std::vector<CategoryDisplayRow>& CategoryDisplayRows() {
    // Codes are joined with ';', and some stand both alone and extended: "SS" and "SS;TUT", "TX"
    // and "TX;ENV", "TK" and "TK;BRG". The flag is 1 on exactly four rows: "TX;ENV", "TK;BRG",
    // "TK;SPL" and "TK;TUN". The end row has an empty code and a null name.
    static const std::vector<CategoryDisplayRow> rows = {
        {"HBT", "Huebarn Template", 0},
        {"IND;ACTV", "Industry", 0},
        {"SWT;FIXD", "Fixed Track", 0},
        {"BD", "Building", 0},
        {"HT", "HTML", 0},
        {"PP", "People", 0},
        {"CMP;MESH", "Mesh", 0},
        {"CY", "Commodity", 0},
        {"RD", "Road", 0},
        {"RT", "Route", 0},
        {"RU", "Rule", 0},
        {"SC", "Scenario", 0},
        {"SQ", "Script", 0},
        {"SS", "Session", 0},
        {"SS;TUT", "Tutorial", 0},
        {"TP", "Topology", 0},
        {"TX;ENV", "TextureEnv", 1},
        {"TX", "TextureNonEnv", 0},
        {"FA", "Fauna", 0},
        {"FL", "Flora", 0},
        {"TK", "Track", 0},
        {"TK;BRG", "Bridge", 1},
        {"TK;SPL", "Spline", 1},
        {"TK;TUN", "Tunnel", 1},
        {"TO", "Track Object", 0},
        {"VE", "Vehicle", 0},
        {"SD", "Sound", 0},
        {"DR", "Driver", 0},
        {"REGN", "Region", 0},
        {"SPLN", "Spline", 0},
        {"SY", "Scenery", 0},
        {"TR;CMP", "Train Component", 0},
        {"TR;CMP;ESPC", "Train Engine", 0},
        {"TR", "Train", 0},
        {"MS", "Miscellaneous", 0},
        {"FIXD", "Fixed Track", 0},
        {"", nullptr, 0},
    };
    // The same vector on every call, built once.
    return rows;
}

} // namespace

// Constant-initialized like RegionTable, so these rows are only built when the table is first
// read.
constinit const LazyTable<CategoryDisplayRow> CategoryDisplayTable{CategoryDisplayRows};

namespace {

// Columns: kind, qualifier pattern (null for none), category code. A kind's qualified rows
// stand before its unqualified default; the last row is shadowed by the plain "library" row.
const std::vector<KindCategoryRow>& KindCategoryRows() {
    // Qualifier patterns may themselves hold ';'. For "bridge", "road;tunnels" stands before
    // "road", and the kind has seven rows ending in its default. The end row has a null kind and
    // null qualifier, unlike the legacy table's empty strings.
    static const std::vector<KindCategoryRow> rows = {
        {"fixedtrack", nullptr, "FIXD;SWT"},
        {"bridge", "road;tunnels", "SPLN;TUN"},
        {"bridge", "road", "SPLN;BRG"},
        {"bridge", "bridges", "TK;BRG"},
        {"bridge", "tunnels", "TK;TUN"},
        {"bridge", "track", "TK"},
        {"bridge", "rails", "TK"},
        {"bridge", nullptr, "SPLN;BRG"},
        {"spline", nullptr, "SPLN;BRG"},
        {"track", "road", "SPLN"},
        {"track", "rails", "TK"},
        {"track", "track", "TK"},
        {"track", nullptr, "SPLN"},
        {"groundbrush", nullptr, "BRSH"},
        {"groundtexture", nullptr, "TX;ENV;GRND"},
        {"map", nullptr, "RT"},
        {"industry", nullptr, "BD;IND;ACTV;FIXD"},
        {"profile", nullptr, "SS"},
        {"tutorial", nullptr, "SS;TUT"},
        {"scenery", "trackside", "TO"},
        {"scenery", nullptr, "SY;SCEN"},
        {"mospeedboard", nullptr, "TO;?WS"},
        {"mosignal", nullptr, "TO;?WA"},
        {"mojunction", nullptr, "TO;?WX"},
        {"mocrossing", nullptr, "FIXD;CROS"},
        {"buildable", nullptr, "BD;BDB;FIXD"},
        {"turntable", nullptr, "FIXD;TURN"},
        {"traincar", "tender", "TR;TV;TEND"},
        {"traincar", "locomotive", "TR;TV;LOCO"},
        {"traincar", "rollingstock", "TR;TV;ROLL"},
        {"traincar", nullptr, "TR;TV"},
        {"consist", nullptr, "CN"},
        {"water2", nullptr, "?EW"},
        {"environment", nullptr, "?ENV"},
        {"engine", nullptr, "TR;CMP;ESPC"},
        {"steam-engine", nullptr, "TR;CMP;ESPC"},
        {"bogey", nullptr, "TR;CMP;BOGY"},
        {"interior", nullptr, "TR;CMP;INTR"},
        {"pantograph", nullptr, "TR;CMP;PANT"},
        {"hornsound", nullptr, "TR;CMP;HORN;SD"},
        {"enginesound", nullptr, "TR;CMP;ESND;SD"},
        {"region", nullptr, "REGN"},
        {"activity", nullptr, "SC"},
        {"behavior", nullptr, "RU;GEN"},
        {"drivercharacter", nullptr, "DR"},
        {"drivercommand", nullptr, "SQ;GEN"},
        {"library", nullptr, "SLIB"},
        {"zri-render-plugin", nullptr, "SLIB"},
        {"servlet", nullptr, "SVLT"},
        {"gameplaymenu", nullptr, "GMNU"},
        {"product", nullptr, "PROD"},
        {"product-category", nullptr, "PRDC"},
        {"html-asset", nullptr, "HT"},
        {"mesh", nullptr, "CMP;MESH"},
        {"texture", nullptr, "CMP;TX"},
        {"tracksound", nullptr, "CMP;TSND;SD"},
        {"achievement-group", nullptr, "ACHG"},
        {"achievement-category", nullptr, "ACHC"},
        {"library", "achievementvariable", "SLIB;ACHU"},
        {nullptr, nullptr, ""},
    };
    // The same vector on every call, built once.
    return rows;
}

} // namespace

// Constant-initialized, so no row exists until the first read.
constinit const LazyTable<KindCategoryRow> KindCategoryTable{KindCategoryRows};

namespace {

// Groups of kind, codes and category code, in table order. A code held by several groups
// answers for the first whose kind fits: "JO" texture before texture-group, "SP" track
// before spline, "TR" track before bridge.
const std::vector<LegacyKindCodeRow>& LegacyKindCodeRows() {
    // Built through LegacyRows, so each group expands into one row per code and the marker row
    // ends the table. The largest groups are the traincar codes from "MB" to "XGT", fourteen rows
    // sharing one category, and "MA" to "MW", eleven rows.
    static const std::vector<LegacyKindCodeRow> rows = LegacyRows({
        {"traincar", {"AA", "AC", "AD"}, "TR;TV;LOC;ELEC"},
        {"traincar", {"AE", "AG", "AM"}, "TR;TV;LOC;OTHR"},
        {"traincar", {"AH", "AL"}, "TR;TV;LOC;DIES"},
        {"traincar", {"AS"}, "TR;TV;TDR"},
        {"traincar", {"AT"}, "TR;TV;LOC;STEM"},
        {"buildable", {"BB"}, "BD;BDB;FIXD"},
        {"scenery", {"BC"}, "BD;COM"},
        {"scenery", {"BH"}, "BD;RES"},
        {"scenery", {"BI"}, "BD;IND;NACT"},
        {"industry", {"BIN"}, "BD;IND;ACTV"},
        {"scenery", {"BPN"}, "BD;STA;NACT"},
        {"industry", {"BPF"}, "BD;STA;ACTV"},
        {"scenery", {"BR"}, "BD;RRD"},
        {"scenery", {"BS"}, "BD;SPC"},
        {"scenery", {"BU"}, "BD;UTL"},
        {"scenery", {"BT"}, "RD;ACC"},
        {"traincar", {"CB", "CC"}, "TR;TV;CAB"},
        {"environment", {"ES"}, "TX;ENV;SKYS"},
        {"water2", {"EW"}, "TX;ENV;AQUA"},
        {"", {"FT", "FC", "FF", "FO", "FS"}, "FL;SCEN"},
        {"groundtexture", {"GA", "GL", "GS"}, "TX;ENV;GRND"},
        {"mesh", {"HM"}, "CMP;MESH"},
        {"product", {"IC"}, "CY;CON"},
        {"product", {"IP"}, "CY;PAX"},
        {"product", {"IB"}, "CY;BKL"},
        {"product", {"IL"}, "CY;LIQ"},
        {"texture", {"JC", "JI", "JO", "JP"}, "TX;NEV"},
        {"texture-group", {"JO"}, "TX;NEV"},
        {"traincar", {"LT"}, "TR;TV;TRM"},
        {"traincar", {"LS"}, "TR;TV;LTR"},
        {"traincar", {"LM"}, "TR;TV;MNR"},
        {"traincar",
         {"MA", "MC", "MD", "ME", "MF", "MI", "MT", "MP", "MS", "MX", "MW"},
         "TR;TV;MNT"},
        {"traincar",
         {"MB", "XG", "XGB", "XGC", "XGE", "XGR", "XGS", "XHC", "XHB", "XHE", "XHR", "XHS", "XHT",
          "XGT"},
         "TR;TV;FRT;HOPP"},
        {"", {"OA"}, "FA"},
        {"", {"OH"}, "PP"},
        {"drivercharacter", {"OHD"}, "DR"},
        {"traincar", {"PA", "PC", "PD", "PO"}, "TR;TV;PAX;SEAT"},
        {"traincar", {"PB", "PM"}, "TR;TV;PAX;MAIL"},
        {"traincar", {"PS", "PP", "PL", "PH", "PR", "PU", "PV", "PX"}, "TR;TV;PAX;OTHR"},
        {"traincar", {"RA", "RC"}, "TR;TV;RCR;ELEC"},
        {"traincar", {"RD", "RH", "RP"}, "TR;TV;RCR;DIES"},
        {"traincar", {"RS"}, "TR;TV;RCR;STEM"},
        {"track", {"SF"}, "SY;FNC;SPLN"},
        {"track", {"SP"}, "SY;SPLN"},
        {"track", {"SR"}, "RD;SPLN"},
        {"track", {"SS"}, "SY;PWL;SPLN"},
        {"track", {"SV"}, "FL;SPLN"},
        {"bridge", {"TB"}, "TK;BRG"},
        {"bridge", {"TT"}, "TK;TUN"},
        {"track", {"TR"}, "TK;RLS"},
        {"spline", {"SP"}, "RD;SPLN"},
        {"bridge", {"TR"}, "TK;RLS"},
        {"fixedtrack", {"TF"}, "RLS;FIXD;SWT"},
        {"scenery", {"VA"}, "VE;AIR"},
        {"scenery", {"VL"}, "VE;LND"},
        {"scenery", {"VS"}, "VE;SEA"},
        {"scenery", {"WA"}, "TO;SIG"},
        {"scenery", {"WS"}, "TO;SIN"},
        {"scenery", {"WX"}, "TO"},
        {"traincar", {"XT", "XTA", "XTS", "XTM"}, "TR;TV;FRT;TANK"},
        {"traincar", {"XF", "XFA", "XFC", "XFD", "XFH", "XFM"}, "TR;TV;FRT;FLAT"},
        {"traincar", {"XA", "XAA", "XAB"}, "TR;TV;FRT;RACK"},
        {"traincar",
         {"XB", "XBD", "XBG", "XBI", "XR", "XRI", "XRM", "XV", "XVG", "XVP"},
         "TR;TV;FRT;REEF"},
        {"traincar", {"XL", "XLA", "XLC", "XLH"}, "TR;TV;FRT;ANTX"},
        {"traincar", {"XI", "XIB", "XIT", "XS", "XSN", "XSU"}, "TR;TV;FRT;OTHR"},
        {"drivercommand", {"YD"}, "SQ;GEN"},
        {"htmlasset", {"YH"}, "HT"},
        {"map", {"YM"}, "RT"},
        {"profile", {"YP"}, "SS"},
        {"profile", {"YT"}, "SS;TUT"},
        {"region", {"YX"}, "REGN"},
        {"behavior", {"YR"}, "RU;GEN"},
        {"activity", {"YS"}, "SC"},
        {"traincar", {"ZE"}, "TR;CMP;ESPC"},
        {"hornsound", {"ZH"}, "TR;CMP;HORN"},
        {"interior", {"ZI"}, "TR;CMP;INTR"},
        {"pantograph", {"ZP"}, "TR;CMP;PANT"},
        {"enginesound", {"ZS"}, "TR;CMP;ESND"},
        {"bogey", {"ZB"}, "TR;CMP;BOGY"},
        {"huebarn-template", {"ZX"}, "HBT"},
        {"huebarn-skin", {"ZY"}, "HBS"},
    });
    // The expanded vector, built on the first call only.
    return rows;
}

} // namespace

// Constant-initialized, so LegacyRows runs only when the table is first read, not at start-up.
constinit const LazyTable<LegacyKindCodeRow> LegacyKindCodeTable{LegacyKindCodeRows};

namespace {

// Columns: category code, kind word, flag. The last real row has no code.
const std::vector<KindCodeRow>& KindCodeRows() {
    // Both "SS" and "SS;TUT" give "session", and both "MS" and the codeless row give "misc". The
    // flag is -1 only on that codeless row and 1 only on "TX;ENV". The end row has a null kind
    // word.
    static const std::vector<KindCodeRow> rows = {
        {"HBT", "huebarntemplate", 0},
        {"BD", "building", 0},
        {"SQ", "script", 0},
        {"HT", "html", 0},
        {"PP", "people", 0},
        {"CMP;MESH", "mesh", 0},
        {"CY", "commodity", 0},
        {"RD", "road", 0},
        {"RT", "route", 0},
        {"RU", "rule", 0},
        {"SC", "scenario", 0},
        {"SS", "session", 0},
        {"SS;TUT", "session", 0},
        {"TP", "topology", 0},
        {"TX;ENV", "textureenv", 1},
        {"TX", "texturenonenv", 0},
        {"TK", "track", 0},
        {"TO", "trackobjects", 0},
        {"VE", "vehicle", 0},
        {"SD", "sound", 0},
        {"FA", "fauna", 0},
        {"FL", "flora", 0},
        {"DR", "driver", 0},
        {"TR", "train", 0},
        {"SY", "scenery", 0},
        {"MS", "misc", 0},
        {"", "misc", -1},
        {"", nullptr, 0},
    };
    // The same vector on every call, built once.
    return rows;
}

} // namespace

// Constant-initialized like the other tables, so these rows are made on the first read.
constinit const LazyTable<KindCodeRow> KindCodeTable{KindCodeRows};
