// The kind, category and region tables: their sizes and end rows, the kind lookup with and
// without qualifiers, one probe per legacy group (and the codes that several groups share),
// the shadowed last kind row, and the region code packing.
#include "foundation/categories/category_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/categories/kind_category.h"

namespace {

// Each table except RegionTable ends in a row of null or empty fields. The sizes below count that
// end row, so there are 59 kind rows, 160 legacy rows, 36 display rows and 27 kind-code rows
// before it.
TEST(CategoryTables, RowCountsAndEndRows) {
    ASSERT_EQ(KindCategoryTable.size(), 60u);
    EXPECT_TRUE(KindCategoryTable.back().kind.IsNull());
    EXPECT_TRUE(KindCategoryTable.back().qualifier.IsNull());
    EXPECT_TRUE(KindCategoryTable.back().category.IsEmpty());
    ASSERT_EQ(LegacyKindCodeTable.size(), 161u);
    EXPECT_STREQ(LegacyKindCodeTable.back().kind, "");
    EXPECT_STREQ(LegacyKindCodeTable.back().code, "");
    EXPECT_TRUE(LegacyKindCodeTable.back().category.IsEmpty());
    ASSERT_EQ(CategoryDisplayTable.size(), 37u);
    EXPECT_STREQ(CategoryDisplayTable.back().category, "");
    // The row just before KindCodeTable's end row is a real entry. It is the word "misc" with an
    // empty category and a flag of -1, and only its word sets it apart from the end row at index
    // 27, whose word is null.
    ASSERT_EQ(KindCodeTable.size(), 28u);
    EXPECT_STREQ(KindCodeTable[26].category, "");
    EXPECT_EQ(KindCodeTable[26].kindWord, Kiv::PString("misc"));
    EXPECT_EQ(KindCodeTable[26].flag, -1);
    EXPECT_TRUE(KindCodeTable.back().kindWord.IsNull());
    // RegionTable has no end row: its last row is the real "ESP" region checked at the bottom of
    // this file, so all 20 rows are regions.
    EXPECT_EQ(RegionTable.size(), 20u);
}

// Index 58 is the last real row, because 59 is the end row. The lookup for this row's exact kind
// and qualifier returns "SLIB", not "SLIB;ACHU", because the first row that fits wins and an
// earlier "library" row fits first. The row still counts toward the size of 60 asserted above.
TEST(CategoryTables, TheLastKindRowIsShadowedButKept) {
    const KindCategoryRow& last = KindCategoryTable[58];
    EXPECT_EQ(last.kind, Kiv::PString("library"));
    EXPECT_EQ(last.qualifier, Kiv::PString("achievementvariable"));
    EXPECT_EQ(last.category, "SLIB;ACHU");
    EXPECT_EQ(LookupKindCategory("library", "achievementvariable"), "SLIB");
}

// One expectation for LookupKindCategory. A null qualifier means none was given, and an empty
// category means no row fits.
struct KindCase {
    const char* kind;
    const char* qualifier;
    const char* category;
};

TEST(CategoryTables, KindLookupTakesTheFirstFittingRow) {
    // The words of a ';'-separated qualifier match in either order: "road;tunnels" and
    // "tunnels;road" give the same row. A qualifier that no row names still reaches a row of its
    // kind: "track"/"other" gives the same "SPLN" as "track"/"road". For "bridge", "rails" gives
    // "TK", while no qualifier gives "SPLN;BRG". "fixedtrack" takes any qualifier at all.
    const KindCase cases[] = {
        {"bridge", "road", "SPLN;BRG"},
        {"bridge", "road;tunnels", "SPLN;TUN"},
        {"bridge", "tunnels;road", "SPLN;TUN"},
        {"bridge", nullptr, "SPLN;BRG"},
        {"bridge", "tunnels", "TK;TUN"},
        {"bridge", "rails", "TK"},
        {"track", "road", "SPLN"},
        {"track", "track", "TK"},
        {"track", "other", "SPLN"},
        {"traincar", "tender", "TR;TV;TEND"},
        {"traincar", "locomotive", "TR;TV;LOCO"},
        {"traincar", nullptr, "TR;TV"},
        {"scenery", "trackside", "TO"},
        {"scenery", nullptr, "SY;SCEN"},
        {"mosignal", nullptr, "TO;?WA"},
        {"achievement-category", nullptr, "ACHC"},
        {"fixedtrack", "anything", "FIXD;SWT"},
        // The kind is an exact interned name: callers lower-case it first.
        {"Bridge", nullptr, ""},
        {"locomotive", nullptr, ""},
        {"", "road", ""},
    };
    for (const KindCase& c : cases) {
        // Streaming a null char pointer into the message is undefined behaviour, so a null
        // qualifier prints as "(none)".
        EXPECT_EQ(LookupKindCategory(c.kind, c.qualifier), c.category)
            << c.kind << " / " << (c.qualifier ? c.qualifier : "(none)");
    }
}

// Same shape as KindCase for LookupLegacyCategory, with a code in place of the qualifier.
struct LegacyCase {
    const char* kind;
    const char* code;
    const char* category;
};

// One code of each of the 81 groups, with its own kind.
// clang-format off
const LegacyCase kGroupProbes[] = {
    {"traincar", "AC", "TR;TV;LOC;ELEC"},     {"traincar", "AM", "TR;TV;LOC;OTHR"},
    {"traincar", "AL", "TR;TV;LOC;DIES"},     {"traincar", "AS", "TR;TV;TDR"},
    {"traincar", "AT", "TR;TV;LOC;STEM"},     {"buildable", "BB", "BD;BDB;FIXD"},
    {"scenery", "BC", "BD;COM"},              {"scenery", "BH", "BD;RES"},
    {"scenery", "BI", "BD;IND;NACT"},         {"industry", "BIN", "BD;IND;ACTV"},
    {"scenery", "BPN", "BD;STA;NACT"},        {"industry", "BPF", "BD;STA;ACTV"},
    {"scenery", "BR", "BD;RRD"},              {"scenery", "BS", "BD;SPC"},
    {"scenery", "BU", "BD;UTL"},              {"scenery", "BT", "RD;ACC"},
    {"traincar", "CC", "TR;TV;CAB"},          {"environment", "ES", "TX;ENV;SKYS"},
    {"water2", "EW", "TX;ENV;AQUA"},          {"scenery", "FT", "FL;SCEN"},
    {"groundtexture", "GS", "TX;ENV;GRND"},   {"mesh", "HM", "CMP;MESH"},
    {"product", "IC", "CY;CON"},              {"product", "IP", "CY;PAX"},
    {"product", "IB", "CY;BKL"},              {"product", "IL", "CY;LIQ"},
    {"texture", "JP", "TX;NEV"},              {"texture-group", "JO", "TX;NEV"},
    {"traincar", "LT", "TR;TV;TRM"},          {"traincar", "LS", "TR;TV;LTR"},
    {"traincar", "LM", "TR;TV;MNR"},          {"traincar", "MW", "TR;TV;MNT"},
    {"traincar", "XGT", "TR;TV;FRT;HOPP"},    {"traincar", "OA", "FA"},
    {"scenery", "OH", "PP"},                  {"drivercharacter", "OHD", "DR"},
    {"traincar", "PO", "TR;TV;PAX;SEAT"},     {"traincar", "PM", "TR;TV;PAX;MAIL"},
    {"traincar", "PX", "TR;TV;PAX;OTHR"},     {"traincar", "RC", "TR;TV;RCR;ELEC"},
    {"traincar", "RP", "TR;TV;RCR;DIES"},     {"traincar", "RS", "TR;TV;RCR;STEM"},
    {"track", "SF", "SY;FNC;SPLN"},           {"track", "SP", "SY;SPLN"},
    {"track", "SR", "RD;SPLN"},               {"track", "SS", "SY;PWL;SPLN"},
    {"track", "SV", "FL;SPLN"},               {"bridge", "TB", "TK;BRG"},
    {"bridge", "TT", "TK;TUN"},               {"track", "TR", "TK;RLS"},
    {"spline", "SP", "RD;SPLN"},              {"bridge", "TR", "TK;RLS"},
    {"fixedtrack", "TF", "RLS;FIXD;SWT"},     {"scenery", "VA", "VE;AIR"},
    {"scenery", "VL", "VE;LND"},              {"scenery", "VS", "VE;SEA"},
    {"scenery", "WA", "TO;SIG"},              {"scenery", "WS", "TO;SIN"},
    {"scenery", "WX", "TO"},                  {"traincar", "XTM", "TR;TV;FRT;TANK"},
    {"traincar", "XFM", "TR;TV;FRT;FLAT"},    {"traincar", "XAB", "TR;TV;FRT;RACK"},
    {"traincar", "XVP", "TR;TV;FRT;REEF"},    {"traincar", "XLH", "TR;TV;FRT;ANTX"},
    {"traincar", "XSU", "TR;TV;FRT;OTHR"},    {"drivercommand", "YD", "SQ;GEN"},
    {"htmlasset", "YH", "HT"},                {"map", "YM", "RT"},
    {"profile", "YP", "SS"},                  {"profile", "YT", "SS;TUT"},
    {"region", "YX", "REGN"},                 {"behavior", "YR", "RU;GEN"},
    {"activity", "YS", "SC"},                 {"traincar", "ZE", "TR;CMP;ESPC"},
    {"hornsound", "ZH", "TR;CMP;HORN"},       {"interior", "ZI", "TR;CMP;INTR"},
    {"pantograph", "ZP", "TR;CMP;PANT"},      {"enginesound", "ZS", "TR;CMP;ESND"},
    {"bogey", "ZB", "TR;CMP;BOGY"},           {"huebarn-template", "ZX", "HBT"},
    {"huebarn-skin", "ZY", "HBS"},
};
// clang-format on

TEST(CategoryTables, LegacyLookupProbesEveryGroup) {
    // ASSERT stops the test at once if the probe list is not exactly one entry per group, so no
    // lookup runs against a list of the wrong size.
    ASSERT_EQ(std::size(kGroupProbes), 81u);
    for (const LegacyCase& c : kGroupProbes) {
        // Probes that reuse a code under another kind show the kind choosing between rows. "SP"
        // gives "SY;SPLN" for "track" but "RD;SPLN" for "spline". "TR" appears under both "track"
        // and "bridge".
        EXPECT_EQ(LookupLegacyCategory(c.kind, c.code), c.category) << c.kind << " " << c.code;
    }
}

TEST(CategoryTables, LegacyLookupKindsCodesAndSharedCodes) {
    // Further traced cases. "FS" is found with "traincar" even though its group was probed with
    // "scenery", because its row takes any kind. The "ZB" row belongs to "bogey" and rejects
    // "scenery". "XG", two letters of "XGT", still finds the hopper category, but "X" alone finds
    // nothing.
    const LegacyCase cases[] = {
        // Kind and code are compared ignoring case.
        {"TrainCar", "as", "TR;TV;TDR"},
        {"scenery", "br", "BD;RRD"},
        // An empty kind fits any row; rows of any kind fit any kind argument.
        {"", "AS", "TR;TV;TDR"},
        {nullptr, "FT", "FL;SCEN"},
        {"traincar", "FS", "FL;SCEN"},
        // Shared codes: the kind decides, else the earlier row.
        {"", "SP", "SY;SPLN"},
        {"spline", "sp", "RD;SPLN"},
        {"", "JO", "TX;NEV"},
        {"bridge", "TR", "TK;RLS"},
        // A row of another kind, an unknown code, a code's prefix, no code.
        {"scenery", "ZB", ""},
        {"traincar", "ZZ", ""},
        {"traincar", "XG", "TR;TV;FRT;HOPP"},
        {"traincar", "X", ""},
        {"traincar", "", ""},
        {"traincar", nullptr, ""},
    };
    for (const LegacyCase& c : cases) {
        // Kind and code may both be null here, so each one is guarded before it is streamed.
        EXPECT_EQ(LookupLegacyCategory(c.kind, c.code), c.category)
            << (c.kind ? c.kind : "(null)") << " " << (c.code ? c.code : "(null)");
    }
}

// PackRegionCode puts blanks (0x20) in the two top bytes, the first character in the next byte and
// the second character in the lowest byte. For example, 'U' (0x55) and 'K' (0x4B) give 0x2020554B.
TEST(CategoryTables, RegionCodesPackTwoCharactersOverTwoBlanks) {
    EXPECT_EQ(PackRegionCode('U', 'K'), 0x2020554Bu);
    EXPECT_EQ(PackRegionCode('0', '0'), 0x20203030u);
    // The first row is the generic region, packed from '0','0'.
    EXPECT_EQ(RegionTable.front().code, 0x20203030u);
    EXPECT_EQ(RegionTable.front().name, "Generic");
    // Index 13 holds the 'U','K' code under the name "GB", so a row's name is not spelled from its
    // code characters.
    EXPECT_EQ(RegionTable[13].code, 0x2020554Bu);
    EXPECT_EQ(RegionTable[13].name, "GB");
    EXPECT_EQ(RegionTable.back().code, 0x20204553u);
    EXPECT_EQ(RegionTable.back().name, "ESP");
}

} // namespace
