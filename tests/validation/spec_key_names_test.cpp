// The interned config key names that the spec code compares against exist before use.
#include "validation/darodi/spec_key_names.h"

#include <gtest/gtest.h>

namespace {

using namespace DAROdi;

TEST(SpecKeyNames, KeyNamesAreInternedBeforeUse) {
    EXPECT_EQ(KeyNames::categoryClass, Kiv::PString("category-class"));
    EXPECT_EQ(KeyNames::scriptIncludeTable, Kiv::PString("script-include-table"));
    EXPECT_EQ(KeyNames::defaultName, Kiv::PString("default"));
}

} // namespace
