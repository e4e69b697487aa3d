// CheckKUIDValue against the in-process stand-in daemon: the tag's value resolved (26) and
// its record asked with the categories (21, mask 4), each reply written by hand; findings
// name the resolved KUID and go to the tag.
#include "kav_requests_test_support.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/text/interface_text.h"
#include "support/temp_folder.h"
#include "validation/darodi/check_kuid_value.h"
#include "validation/darodi/container.h"
#include "validation/darodi/error_handler.h"
#include "validation/darodi/tag.h"

namespace {

namespace fs = std::filesystem;

// Each finding's text comes from one of these keys, kept short so a finding reads as the key's
// word plus its arguments, for example "category <kuid2:1:2:3> bogey".
const char* const kTexts = "$tet_val_nullkuidwarn                   \"null %s\"\n"
                           "$tet_val_kuidnotindatabase              \"missing %s\"\n"
                           "$tet_val_asset_not_local                \"foreign %s\"\n"
                           "$tet_val_missmatchcategory              \"category %s %s\"\n";

// A record of request 21: the first flag byte and the category text, the rest at zero.
Bytes Record(uint8_t flags, const std::string& category) {
    Bytes out = Concat({KuidBytes(1, 2, 3), Str("Bogey"), Str(""), Str("")});
    // The first flag byte goes out one byte per bit, lowest bit first, so kLocal (0x08) sets the
    // fourth of the eight bytes.
    for (int bit = 0; bit < 8; ++bit)
        out.push_back((flags >> bit) & 1);
    // Every other field is zero or empty, except the parent KUID (-1, -1, 127) and a valid byte of
    // 1.
    return Concat({out, Bytes(8, 0), Bytes(2, 0), Le32(0), PStr(""), Str(""), Le32(0), PStr(""),
                   Str(category), Bytes(3, 0), Le32(0), Le32(0), Le64(0), Le64(0),
                   KuidBytes(-1, -1, 127), Byte(1)});
}

// A record with this bit passes the local check; the table's record with 0x01 lacks it and draws
// the "foreign" warning.
constexpr uint8_t kLocal = 0x08;

class CheckKUIDValueTest : public KAVRequestsTest {
  protected:
    // The order matters: the texts are written under the temporary folder, the working folder
    // moves there, and the text database is invalidated, so the next lookup reads these texts and
    // not ones read earlier.
    void SetUp() override {
        KAVRequestsTest::SetUp();
        ASSERT_TRUE(temp_.Ok());
        folder_ = temp_.Path();
        fs::create_directories(folder_ + "/data");
        std::ofstream(folder_ + "/data/interfacetext.txt") << kTexts;
        previous_ = fs::current_path();
        fs::current_path(folder_);
        InterfaceTextDB::Invalidate();
        DAROdi::ErrorHandler::CreateInstance();
        // The checks read the tag's parent name; the tables rename this container to
        // "obsolete-table" or "mesh-asset" to change the outcome.
        container_.name = Kiv::PString("traincar");
        tag_.parent = &container_;
    }
    // Undoes SetUp in reverse order; the second Invalidate keeps these texts from reaching later
    // tests.
    void TearDown() override {
        DAROdi::ErrorHandler::DestroyInstance();
        fs::current_path(previous_);
        InterfaceTextDB::Invalidate();
        KAVRequestsTest::TearDown();
    }
    void SetTag(const char* name, const char* value, const char* pattern) {
        tag_.name = Kiv::PString(name);
        tag_.value = Kiv::PString(value);
        tag_.categoryPattern = Kiv::PString(pattern);
    }
    // The findings as "E text" or "W text"; each must be about the tag.
    std::vector<std::string> Findings() {
        std::vector<std::string> found;
        for (const DAROdi::ErrorEntry& entry : DAROdi::ErrorHandler::Instance()->GetEntries()) {
            // Every finding must be attached to tag_ itself, not only to its container.
            EXPECT_EQ(entry.tag, &tag_);
            const char* mark = entry.severity == DAROdi::Severity::kError ? "E " : "W ";
            found.push_back(mark + std::string(entry.text.View()));
        }
        return found;
    }

    test_support::TempFolder temp_{"check_kuid_value_test"};
    std::string folder_;
    fs::path previous_;
    DAROdi::Container container_;
    DAROdi::Tag tag_;
};

// Checks that need no daemon: the obsolete table, and values that name no asset.
TEST_F(CheckKUIDValueTest, ObsoleteTableAndNullValuesAskNothing) {
    struct Case {
        const char* container;
        const char* value;
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {"obsolete-table", "<kuid:1:2>", {}},     {"obsolete-table", "", {}},
        {"traincar", "", {"W null bogey"}},       {"traincar", "not a kuid", {"W null bogey"}},
        {"traincar", "<NULL>", {"W null bogey"}},
    };
    // Every value here returns true. The obsolete table is skipped even with an empty value, while
    // an empty, unparsable or <NULL> value in a traincar only warns, and neither case sends
    // request 26 or 21.
    for (const Case& c : cases) {
        DAROdi::ErrorHandler::Instance()->Clear();
        container_.name = Kiv::PString(c.container);
        SetTag("bogey", c.value, "TR;CMP;BOGY");
        EXPECT_TRUE(DAROdi::CheckKUIDValue(tag_)) << c.value;
        EXPECT_EQ(Findings(), c.findings) << c.container << " " << c.value;
    }
    EXPECT_TRUE(Payloads(26).empty());
    EXPECT_TRUE(Payloads(21).empty());
}

// The daemon resolves <kuid:1:2> to <kuid2:1:2:3>; the record decides the outcome.
TEST_F(CheckKUIDValueTest, RecordOutcomesTable) {
    struct Case {
        const char* name;
        const char* pattern;
        Bytes record;
        bool passed;
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {"bogey", "TR;CMP;BOGY", Record(kLocal, "TR;CMP;BOGY"), true, {}},
        {"bogey",
         "TR;CMP;BOGY",
         Record(kLocal, "TR;CMP;WAGN"),
         false,
         {"E category <kuid2:1:2:3> bogey"}},
        {"bogey", "TR;CMP;BOGY", Record(0x01, "TR;CMP;WAGN"), true, {"W foreign <kuid2:1:2:3>"}},
        {"bogey", "TR;CMP;BOGY", {}, true, {"W missing <kuid2:1:2:3>"}},
        {"bogey", "", Record(kLocal, "TR;CMP;WAGN"), true, {}},
        {"mesh-asset", "TR;CMP;BOGY", Record(kLocal, "SC"), true, {}},
        {"bogey", "TR;CMP;BOGY|SC", Record(kLocal, "SC"), true, {}},
    };
    // The resolve answer stays the same for all cases; only the record reply changes per case, and
    // an empty reply counts as an asset not in the database.
    Answer(26, KuidBytes(1, 2, 3));
    for (const Case& c : cases) {
        DAROdi::ErrorHandler::Instance()->Clear();
        Answer(21, c.record);
        SetTag(c.name, "<kuid:1:2>", c.pattern);
        // Only the category mismatch fails. An empty pattern, the "mesh-asset" tag name, or a
        // match on one side of '|' ("SC" against "TR;CMP;BOGY|SC") all pass without findings.
        EXPECT_EQ(DAROdi::CheckKUIDValue(tag_), c.passed) << c.name << " " << c.pattern;
        EXPECT_EQ(Findings(), c.findings) << c.name << " " << c.pattern;
    }
    const std::vector<Bytes> resolves = Payloads(26);
    const std::vector<Bytes> records = Payloads(21);
    ASSERT_EQ(resolves.size(), std::size(cases));
    ASSERT_EQ(records.size(), std::size(cases));
    // The value has no version, so the resolve request sends version 0. The record request then
    // carries the resolved version 3 and mask 4.
    EXPECT_EQ(resolves[0], KuidBytes(1, 2, 0));
    EXPECT_EQ(records[0], Concat({KuidBytes(1, 2, 3), Le32(4)}));
}

} // namespace
