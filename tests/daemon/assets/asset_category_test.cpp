// The category under which the daemon files an asset: a class code the legacy table holds
// for the asset's kind gives its category code; any other class code falls back to the
// kind's category, chosen by the qualifier that the kind's own tags give. Expected codes
// are the kind tables' rows, written out by hand.
#include "daemon/assets/asset_category.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/soup_text_test_support.h"

namespace {

ACSChunkRef Config(const std::string& text) {
    return soup_text_test::Parse(text, true);
}

struct CategoryCase {
    const char* config;
    const char* category;
};

TEST(AssetCategory, AClassCodeTheLegacyTableHoldsForTheKindGivesItsCategory) {
    const CategoryCase cases[] = {
        {"kind \"traincar\"\ncategory-class \"AT\"\n", "TR;TV;LOC;STEM"},
        {"kind \"traincar\"\ncategory-class \"xgb\"\nengine 1\n", "TR;TV;FRT;HOPP"},
        {"kind \"Scenery\"\ncategory-class \"BR\"\ntrackside 2.5\n", "BD;RRD"},
        {"kind \"scenery\"\ncategory-class \"FT\"\n", "FL;SCEN"},
        {"kind \"bogey\"\ncategory-class \"ZB\"\n", "TR;CMP;BOGY"},
        {"kind \"track\"\ncategory-class \"TR\"\n", "TK;RLS"},
        {"kind \"bridge\"\ncategory-class \"TR\"\n", "TK;RLS"},
        {"kind \"spline\"\ncategory-class \"SP\"\n", "RD;SPLN"},
        {"kind \"texture-group\"\ncategory-class \"JO\"\n", "TX;NEV"},
    };
    for (const CategoryCase& c : cases)
        EXPECT_EQ(AssetCategory(Config(c.config)), c.category) << c.config;
}

TEST(AssetCategory, OtherClassCodesTakeTheKindsCategoryForItsQualifier) {
    const CategoryCase cases[] = {
        // A code of another kind, an unknown code, a list, or none at all.
        {"kind \"scenery\"\ncategory-class \"ZB\"\n", "SY;SCEN"},
        {"kind \"traincar\"\ncategory-class \"XC\"\n", "TR;TV"},
        {"kind \"scenery\"\ncategory-class \"BD;XC\"\n", "SY;SCEN"},
        {"kind \"mosignal\"\n", "TO;?WA"},
        {"kind \"consist\"\n", "CN"},
        {"kind \"bogey\"\n", "TR;CMP;BOGY"},
        {"kind \"texture-group\"\ncategory-class \"ZX\"\n", ""},
        // The qualifiers each kind's tags give.
        {"kind \"scenery\"\ncategory-class \"ZX\"\ntrackside 0\n", "TO"},
        {"kind \"traincar\"\ncategory-class \"XC\"\nengine 1\n", "TR;TV;LOCO"},
        {"kind \"traincar\"\ncategory-class \"XC\"\nengine 0\n", "TR;TV;ROLL"},
        {"kind \"traincar\"\nengine 7\n", "TR;TV"},
        {"kind \"bridge\"\nheight -5.0\n", "TK;BRG"},
        {"kind \"bridge\"\nheight 5.0\n", "TK;TUN"},
        {"kind \"bridge\"\nheight 0.0\n", "TK"},
        {"kind \"bridge\"\n", "SPLN;BRG"},
        {"kind \"track\"\ncategory-class \"ZX\"\n", "SPLN"},
        {"kind \"library\"\n", "SLIB"},
    };
    for (const CategoryCase& c : cases)
        EXPECT_EQ(AssetCategory(Config(c.config)), c.category) << c.config;
}

TEST(AssetCategory, AConfigWithoutAKindOrOfAnUnknownKindHasNoCategory) {
    const CategoryCase cases[] = {
        {"category-class \"AT\"\n", ""},
        {"kind \"\"\ncategory-class \"FT\"\n", ""},
        {"kind \"wagon\"\ncategory-class \"XC\"\n", ""},
        {"kind \"wagon\"\n", ""},
        // A code that the legacy table holds for every kind still answers.
        {"kind \"wagon\"\ncategory-class \"OA\"\n", "FA"},
        {"", ""},
    };
    for (const CategoryCase& c : cases)
        EXPECT_EQ(AssetCategory(Config(c.config)), c.category) << c.config;
}

} // namespace
