// Text quoted for a shell is one word that the shell reads back as the text itself, whatever
// it holds: spaces, single and double quotes, the shell's own signs.
#include "foundation/text/shell_quoted.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What /bin/sh prints for the word.
std::string ShellReadsBack(const std::string& word) {
    const std::string command = "printf %s " + word;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "(no shell)";
    std::string out;
    char buffer[256];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, read);
    pclose(pipe);
    return out;
}

TEST(ShellQuoted, TheShellReadsTheTextBackAsOneWord) {
    EXPECT_EQ(ShellQuoted("/srv/my kodrin/it's"), "'/srv/my kodrin/it'\\''s'");
    for (const std::string text : {"/srv/kodrin/UserData", "/srv/my kodrin/UserData", "it's", "''",
                                   "a'b'c", "\"$HOME\" `id` $(id) \\ * ? ; & | > < # ~ !", ""}) {
        EXPECT_EQ(ShellReadsBack(ShellQuoted(text)), text) << text;
    }
}

} // namespace
