// The undo of a change not saved, when a copy it made cannot be given up: a copy left whole
// keeps its step as it was; a copy given up in part (a folder in it the daemon's user may not
// change) is owed under the name of removal its part bears now, so the next undo, once the
// cause is mended, finishes the removal. Root passes every permission check, so the partial
// removal runs as another user (support/other_user.h).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>

#include "daemon/folders/folder_steps.h"
#include "engine/temp_folder.h"
#include "support/other_user.h"
#include "tests/daemon/support/wagon_steps.h"

namespace {

using daemon_test::FailingRenames;

// The step as text: its action's number, source and target.
std::string StepText(const FolderStep& step) {
    return std::to_string(static_cast<int>(step.action)) + " " + step.source + " " + step.target;
}

TEST(FolderSteps, ACopyThatCannotBeGivenUpIsOwedWhereItIsLeft) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    const struct {
        const char* what;
        FolderStep step;
        std::string made; // the copy the change made, which the undo gives up
    } cases[] = {
        {"the new folder an install over the asset placed",
         {FolderStepAction::kMadeBefore, "local/wagon_2", "", ""},
         "local/wagon_2"},
        {"a copy across file systems, its source whole",
         {FolderStepAction::kCopiedBefore, "local/wagon", "trash/wagon.removed", ""},
         "trash/wagon.removed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string userData = folder.Path("UserData");
        folder.MakeFolder("UserData/local/wagon");
        folder.MakeFolder("UserData/trash");
        folder.WriteFile("UserData/local/wagon/notes.txt", "source");
        folder.MakeFolder("UserData/" + c.made + "/held");
        folder.WriteFile("UserData/" + c.made + "/notes.txt", "copy");
        folder.WriteFile("UserData/" + c.made + "/held/file.txt", "held");
        {
            // Left whole (it cannot even be renamed for its removal): the step stays as it was.
            const FailingRenames failing(c.made.c_str());
            const FolderStepResult whole = UndoFolderStep(userData, {c.step}, 0, {});
            ASSERT_EQ(whole.owed.size(), 1u);
            EXPECT_EQ(StepText(whole.owed.front().step), StepText(c.step));
            EXPECT_EQ(folder.ReadFile("UserData/" + c.made + "/notes.txt"), "copy");
        }

        ASSERT_EQ(chmod(folder.Path("UserData/" + c.made + "/held").c_str(), 0555), 0);
        test_support::GiveToOtherUser(*user, folder.Root());
        std::string why;
        const std::optional<std::string> owed = test_support::RunAsOtherUser(
            *user,
            [&] {
                const FolderStepResult result = UndoFolderStep(userData, {c.step}, 0, {});
                if (result.done || result.owed.size() != 1) return std::string("not owed");
                return StepText(result.owed.front().step);
            },
            why);
        if (!owed) GTEST_SKIP() << why;
        const std::string part = c.made + ".deleting";
        EXPECT_EQ(*owed, "12 " + part + " ");
        EXPECT_FALSE(folder.Exists("UserData/" + c.made));
        EXPECT_EQ(folder.ReadFile("UserData/" + part + "/held/file.txt"), "held");
        EXPECT_EQ(folder.ReadFile("UserData/local/wagon/notes.txt"), "source");

        // Mended, the step owed finishes the removal.
        ASSERT_EQ(chmod(folder.Path("UserData/" + part + "/held").c_str(), 0755), 0);
        const FolderStepResult again =
            UndoFolderStep(userData, {{FolderStepAction::kMadeBefore, part, "", ""}}, 0, {});
        EXPECT_TRUE(again.done);
        EXPECT_FALSE(folder.Exists("UserData/" + part));
    }
}

} // namespace
