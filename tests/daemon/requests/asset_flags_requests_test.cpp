// The computed flags as clients see them, through a raw-socket client: a validation that
// a command host answers sets or clears the faulty flag of the validated asset (request 21
// shows it), and the filters of request 2 find faulty assets, assets with faulty or missing
// dependencies, and leave faulty ones out when negated; an install whose kuid-table holds
// an entry that is not a KUID warns about it and does not count it as a dependency.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/results/results_log.h"
#include "foundation/streams/buffer_stream.h"
#include "tests/daemon/support/asset_test_fixture.h"

namespace {

using namespace asset_test;

// <kuid:12:1>, <kuid:12:2>, <kuid:12:3>: content id, then version << 25 | user id.
const std::string kWagonBytes = Le32(1) + Le32(12);
const std::string kBogeyBytes = Le32(2) + Le32(12);
const std::string kLamp = Le32(3) + Le32(12);

// The wagon needs the bogey; the lamp needs an asset that is not installed.
const char kSeed[] = R"(assets
{
  0
  {
    config
    {
      kuid <kuid:12:1>
      username "Wagon"
      kuid-table
      {
        0 <kuid:12:2>
      }
    }
  }
  1
  {
    config
    {
      kuid <kuid:12:2>
      username "Bogey"
    }
  }
  2
  {
    config
    {
      kuid <kuid:12:3>
      username "Lamp"
      kuid-table
      {
        0 <kuid:12:9>
      }
    }
  }
}
)";

// A command host's answer to a validation: its results log (one error when not clean),
// then the truth value.
std::string HostAnswer(bool clean) {
    ResultsLog log;
    if (!clean) log.AddEntry(ResultsLogKind::Error, nullptr, Kiv::String(std::string("bad")));
    BufferStream stream;
    log.Write(stream.Stream(), 0);
    return std::string(reinterpret_cast<const char*>(stream.Buffer().GetData()),
                       static_cast<size_t>(stream.Stream().Tell())) +
           std::string(1, clean ? '\1' : '\0');
}

class AssetFlagsRequestsTest : public AssetDaemonTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartWith(kSeed));
        host_ = std::make_unique<RawClient>(server_->Port());
        ASSERT_EQ(host_->Handshake(), kHandshakeReply);
        ASSERT_EQ(host_->Transact(140, 1, ""), ReplyFrame(1, ""));
    }

    // Request 38 for the folder, answered by the host with answer; the reply of 38.
    std::string Validate(const std::string& folder, const std::string& answer) {
        std::thread host([this, answer] {
            const std::string header = host_->Read(12);
            if (header.size() == 12) host_->Read(LengthAt(header, 8));
            host_->Transact(141, ++hostTransaction_, answer);
        });
        const std::string reply = Ask(38, PString("local") + StringField(folder));
        host.join();
        return reply;
    }

    // The second flag byte of the asset's record (request 21): after the KUID and three
    // texts come the eight bools of the first byte, then those of the second.
    uint8_t SecondFlags(const std::string& kuid) {
        const std::string reply = Ask(21, kuid + Le32(0xFFFFFFFF));
        size_t at = 8;
        for (int text = 0; text < 3 && at + 4 <= reply.size(); ++text)
            at += 4 + LengthAt(reply, at);
        at += 8;
        uint8_t flags = 0;
        for (int bit = 0; bit < 8 && at + bit < reply.size(); ++bit)
            flags |= static_cast<uint8_t>((reply[at + bit] != 0) << bit);
        return flags;
    }

    std::unique_ptr<RawClient> host_;
    uint32_t hostTransaction_ = 1;
};

TEST_F(AssetFlagsRequestsTest, ValidationsSetTheFaultyFlagThatFiltersFind) {
    const std::string bogeyFolder = UserData("local/kuid_12_2_0");
    EXPECT_EQ(Validate(bogeyFolder, HostAnswer(false)), std::string(1, '\0'));
    EXPECT_EQ(SecondFlags(kBogeyBytes), 0x02);
    EXPECT_EQ(SecondFlags(kWagonBytes), 0x10);
    EXPECT_EQ(SecondFlags(kLamp), 0x08);

    const struct {
        std::string filter;
        std::string reply;
    } cases[] = {
        {Group(true, false, {BoolNode(13)}), List({kBogeyBytes})},
        {Group(true, false, {BoolNode(12)}), List({kWagonBytes})},
        {Group(true, false, {BoolNode(11)}), List({kLamp})},
        // Installed and not faulty, as a script's asset list of a kind asks.
        {Group(true, false, {BoolNode(0), Group(true, true, {BoolNode(13)})}),
         List({kWagonBytes, kLamp})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(2, c.filter), c.reply);

    // An answer that does not read as a validation changes nothing.
    Validate(bogeyFolder, "");
    EXPECT_EQ(SecondFlags(kBogeyBytes), 0x02);

    EXPECT_EQ(Validate(bogeyFolder, HostAnswer(true)), std::string(1, '\1'));
    EXPECT_EQ(SecondFlags(kBogeyBytes), 0x00);
    EXPECT_EQ(SecondFlags(kWagonBytes), 0x00);
    EXPECT_EQ(Ask(2, Group(true, false, {BoolNode(13)})), List({}));
}

// The entries that are no KUIDs are named in a warning; the asset installs and needs only
// what its other entries name.
TEST_F(AssetFlagsRequestsTest, AKuidTableEntryThatIsNoKUIDIsNoDependency) {
    folder_.MakeFolder("src/van");
    folder_.WriteFile("src/van/config.txt", "kuid <kuid:12:4>\n"
                                            "username \"Van\"\n"
                                            "kuid-table\n{\n"
                                            "  0 <kuid:12:2>\n"
                                            "  1 \"the bogey\"\n"
                                            "  2 <kuid:abc>\n"
                                            "}\n");
    const std::string kVan = Le32(4) + Le32(12);
    EXPECT_EQ(Ask(39, StringField(folder_.Path("src/van")) + Le32(0) + Bytes({0})),
              kVan + Bytes({1}));
    EXPECT_TRUE(NoteHolds("The kuid-table entry \"1\" (the bogey) names no asset: it is not "
                          "taken as a dependency."));
    // The text reader keeps a KUID tag that does not parse as the null KUID.
    EXPECT_TRUE(NoteHolds("The kuid-table entry \"2\" (<NULL>) names no asset"));
    EXPECT_EQ(Ask(42, Le32(1) + kVan), List({kBogeyBytes}));
    EXPECT_EQ(SecondFlags(kVan), 0x00);
}

} // namespace
