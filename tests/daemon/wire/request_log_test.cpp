// What the daemon tells the client about one request: nothing at all while the log is empty
// (no note goes before the reply), else one kind-3 note after those already queued, holding
// the transaction id, little-endian, and then the log, which the client's reader takes back
// entry by entry: its kind, its text with the placeholders filled, and the asset concerned.
#include "daemon/wire/request_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/streams/buffer_stream.h"

namespace {

std::vector<std::string> Lines(const ResultsLog& log) {
    std::vector<std::string> lines;
    for (const ResultsLogEntry& entry : log.Entries()) {
        Kiv::String subject("-");
        if (entry.subject.Get()) entry.subject.Get()->GetValueText(subject);
        lines.push_back(std::to_string(entry.kind) + " " + subject.Std() + " " + entry.text.Std());
    }
    return lines;
}

TEST(RequestLogTest, EntriesTravelAsOneNoteBeforeTheReply) {
    RequestLog quiet;
    DaemonResponse untold;
    quiet.MoveTo(untold, 7);
    EXPECT_TRUE(untold.notes.empty());

    RequestLog log;
    const ResultsLogParameters parameters = {{"FILE_NAME", "a.txt"}};
    log.Add(ResultsLogKind::Warning, KUID(12, 1, 0), "Skipped $(FILE_NAME)", &parameters);
    EXPECT_FALSE(log.HasErrors());
    log.Error(KUID::Null(), "No room left");
    EXPECT_TRUE(log.HasErrors());
    DaemonResponse response;
    response.notes.push_back({kNoteStatus, {0x05, 0x00, 0x00, 0x00}, {}});
    log.MoveTo(response, 0x01020304);

    ASSERT_EQ(response.notes.size(), 2u);
    EXPECT_EQ(response.notes[0].kind, kNoteStatus);
    const DaemonNote& note = response.notes[1];
    EXPECT_EQ(note.kind, 3);
    ASSERT_GE(note.payload.size(), 4u);
    EXPECT_EQ(WireBytes(note.payload.begin(), note.payload.begin() + 4),
              (WireBytes{0x04, 0x03, 0x02, 0x01}));
    BufferStream in;
    in.Stream().WriteBytes(note.payload.data() + 4, note.payload.size() - 4);
    in.Stream().Rewind();
    ResultsLog read;
    read.Read(in.Stream());
    EXPECT_EQ(in.Stream().Tell(), static_cast<int64_t>(note.payload.size() - 4));
    const std::vector<std::string> expected = {"2 <kuid:12:1> Skipped a.txt", "3 - No room left"};
    EXPECT_EQ(Lines(read), expected);
}

} // namespace
