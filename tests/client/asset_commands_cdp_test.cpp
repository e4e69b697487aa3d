// `createcdp` against the in-process stand-in daemon: an archive of local assets that the
// archive reader opens again, the same KUID given twice, and every way an asset can be
// refused, each stopping the command before any file is written; an archive that cannot be
// written says why and keeps the old one.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "command_test_support.h"
#include "foundation/cdp/cdp_archive.h"
#include "foundation/soup/binary_file.h"
#include "link/kav/kav_client.h"
#include "write_failure.h"

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An archive entry as the daemon hands it over: the config with the asset's KUID.
Bytes ArchivedAsset(const KUID& kuid, const char* name) {
    ACSChunkRef config;
    config.SetNamedTagKUID("kuid", kuid);
    config.SetNamedTagString("kind", "scenery");
    config.SetNamedTagString("username", name);
    config.SetNamedTagString("compression", "LZSS");
    return SoupBytes(config);
}

class CreateCDPTest : public CommandTest {
  protected:
    // Assets 1 and 2 of user 1234 are local; 3 is only on the download service; 4 is
    // unknown. Request 48 hands over the local ones.
    void SetUp() override {
        CommandTest::SetUp();
        AnswerEach(21, [](const DaemonRequest& request, DaemonResponse& response) {
            const KUID kuid = PayloadKUID(request.payload);
            const uint8_t first = kuid.contentId == 3 ? 0x40 : 0x08;
            response.reply = AssetRecordBytes({kuid, "", "", first, 0, 0, kuid.contentId != 4});
        });
        AnswerEach(48, [](const DaemonRequest& request, DaemonResponse& response) {
            const KUID kuid = PayloadKUID(request.payload);
            response.reply = ArchivedAsset(kuid, kuid.contentId == 1 ? "Shed" : "Barn");
        });
    }

    std::string Output() const { return folder_.Path("out.cdp"); }

    TemporaryFolder folder_;
};

TEST_F(CreateCDPTest, ArchiveOfLocalAssetsOpensWithEveryAsset) {
    EXPECT_EQ(Run({"createcdp", Output().c_str(), "<kuid:1234:1>", "1234:2", "<KUID:1234:1>"}), 0);
    EXPECT_TRUE(LogLines().empty());
    EXPECT_EQ(err_, "");
    EXPECT_EQ(Payloads(48), (std::vector<Bytes>{Concat({KuidBytes(1234, 1, 0), Le32(3)}),
                                                Concat({KuidBytes(1234, 2, 0), Le32(3)}),
                                                Concat({KuidBytes(1234, 1, 0), Le32(3)})}));
    CDPArchive archive;
    ASSERT_TRUE(archive.Open(folder_.Path().c_str(), "out.cdp").IsEmpty());
    ASSERT_EQ(archive.CountAssets(), 2);
    EXPECT_EQ(archive.GetAsset(0).GetKUID(), KUID(1234, 1, 0));
    EXPECT_EQ(archive.GetAsset(0).GetConfig().GetNamedTag("username"), "Shed");
    EXPECT_EQ(archive.GetAsset(1).GetKUID(), KUID(1234, 2, 0));
}

TEST_F(CreateCDPTest, NoAssetsGivesAnEmptyArchiveThatOpens) {
    EXPECT_EQ(Run({"createcdp", Output().c_str()}), 0);
    CDPArchive archive;
    ASSERT_TRUE(archive.Open(folder_.Path().c_str(), "out.cdp").IsEmpty());
    EXPECT_EQ(archive.CountAssets(), 0);
}

struct RefusalCase {
    const char* name;
    std::vector<const char*> kuids;
    std::string line;
    size_t archiveRequests;
};

TEST_F(CreateCDPTest, RefusedAssetStopsTheCommandBeforeAnythingIsWritten) {
    const RefusalCase cases[] = {
        {"only on the download service",
         {"<kuid:1234:1>", "<kuid:1234:3>", "<kuid:1234:2>"},
         "- <kuid:1234:3> : Asset is not local.",
         1},
        {"unknown", {"<kuid:1234:4>"}, "- <kuid:1234:4> : Asset is not local.", 0},
        {"no KUID", {"<kuid:1234:1>", "wagon"}, "- <NULL> : Invalid AssetID.", 1},
        {"null KUID", {"<NULL>"}, "- <NULL> : Invalid AssetID.", 0},
    };
    for (const RefusalCase& c : cases) {
        ForgetPayloads();
        std::vector<const char*> words = {"createcdp", nullptr};
        const std::string output = Output();
        words[1] = output.c_str();
        words.insert(words.end(), c.kuids.begin(), c.kuids.end());
        EXPECT_EQ(Run(words), -1) << c.name;
        EXPECT_EQ(LogLines(), std::vector<std::string>{c.line}) << c.name;
        EXPECT_EQ(Payloads(48).size(), c.archiveRequests) << c.name;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.name;
    }
}

// The daemon could not answer for the asset (the link dropped at its record or at its
// archive entry): the command names the asset and the lost link, and nothing else (not
// that the asset is not local, nor the archive's refusal of an empty entry), and writes
// nothing.
TEST_F(CreateCDPTest, AssetTheDaemonCouldNotHandOverStopsTheCommand) {
    for (const int32_t dropped : {21, 48}) {
        // The link the last case's drop left dead goes, so this case starts on a new one.
        KAVClient::Disconnect(true);
        AnswerEach(21, [dropped](const DaemonRequest& request, DaemonResponse& response) {
            const KUID kuid = PayloadKUID(request.payload);
            if (dropped == 21 && kuid.contentId == 2) response.fault = DaemonFault::kDropLink;
            response.reply = AssetRecordBytes({kuid, "", "", 0x08, 0, 0, true});
        });
        AnswerEach(48, [dropped](const DaemonRequest& request, DaemonResponse& response) {
            const KUID kuid = PayloadKUID(request.payload);
            if (dropped == 48 && kuid.contentId == 2) response.fault = DaemonFault::kDropLink;
            response.reply = ArchivedAsset(kuid, "Shed");
        });
        EXPECT_EQ(Run({"createcdp", Output().c_str(), "<kuid:1234:1>", "<kuid:1234:2>"}), -1)
            << dropped;
        EXPECT_EQ(LogLines(),
                  (std::vector<std::string>{
                      "- <kuid:1234:2> : The connection to the asset database was lost before "
                      "the asset was archived; no archive was written."}))
            << dropped;
        EXPECT_FALSE(std::filesystem::exists(Output())) << dropped;
    }
}

// The error is the archive's own line, then the path and the system's reason on the line
// after it, once: in the log.
TEST_F(CreateCDPTest, ArchiveThatCannotBeSavedSaysWhy) {
    const struct {
        std::string output;
        const char* reason;
    } cases[] = {
        {folder_.Path("missing/out.cdp"), "No such file or directory"},
        {folder_.Path(std::string(300, 'n') + ".cdp"), "File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(Run({"createcdp", c.output.c_str(), "<kuid:1234:1>"}), -1);
        EXPECT_EQ(LogLines(),
                  (std::vector<std::string>{
                      "- <NULL> : Unable to write archive file. Needs to be .cdp file extension",
                      "; <NULL> : cannot write " + c.output + ": " + c.reason}));
        EXPECT_EQ(err_, "");
    }
}

// The archive never lands on a file of the folder the daemon read an asset from (request 29
// names it; an edit copy, say), by a link or by its plain name: the write is refused naming
// that folder and the asset's files keep their bytes. Beside the folder it is written.
TEST_F(CreateCDPTest, ArchiveIsNeverAFileOfAFolderTheDaemonRead) {
    namespace fs = std::filesystem;
    const std::string asset = folder_.Path("editing/shed");
    fs::create_directories(asset);
    std::ofstream(asset + "/config.txt") << "CONFIG";
    std::ofstream(asset + "/notes.cdp") << "NOTES";
    fs::create_symlink(asset + "/config.txt", Output());
    AnswerEach(29, [asset](const DaemonRequest&, DaemonResponse& response) {
        response.reply = Concat({PStr("editing"), Str(asset), Le32(1)});
    });
    for (const std::string& output : {Output(), asset + "/notes.cdp"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(Run({"createcdp", output.c_str(), "<kuid:1234:1>"}), -1);
        EXPECT_EQ(
            LogLines(),
            (std::vector<std::string>{
                "- <NULL> : Unable to write archive file. Needs to be .cdp file extension",
                "; <NULL> : '" + output + "' lies in '" + asset + "', a folder read to make it"}));
    }
    EXPECT_EQ(FileBytes(asset + "/config.txt"), "CONFIG");
    EXPECT_EQ(FileBytes(asset + "/notes.cdp"), "NOTES");
    EXPECT_EQ(Payloads(29).back(), Concat({KuidBytes(1234, 1, 0), Le32(0)}));

    const std::string beside = folder_.Path("editing/shed.cdp");
    EXPECT_EQ(Run({"createcdp", beside.c_str(), "<kuid:1234:1>"}), 0);
    CDPArchive archive;
    EXPECT_TRUE(archive.Open("", beside.c_str()).IsEmpty());
}

// A disk that fills midway through the archive: the old archive stays whole.
TEST_F(CreateCDPTest, ArchiveOnAFullDiskKeepsTheOldOne) {
    ASSERT_EQ(Run({"createcdp", Output().c_str(), "<kuid:1234:1>"}), 0);
    const std::string old = FileBytes(Output());
    int result = 0;
    {
        const FileSizeLimit fullDisk(old.size()); // the new archive holds one asset more
        result = Run({"createcdp", Output().c_str(), "<kuid:1234:1>", "<kuid:1234:2>"});
    }
    EXPECT_EQ(result, -1);
    ASSERT_EQ(LogLines().size(), 2u);
    EXPECT_NE(LogLines()[1].find("File too large"), std::string::npos) << LogLines()[1];
    EXPECT_EQ(FileBytes(Output()), old);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
        ++files;
    EXPECT_EQ(files, 1u); // no temporary file left behind
}

} // namespace
