// `searchbycategory` as a process of the installed tool against its stand-in daemon, over
// local assets filed under the category codes of their kinds and class codes: the category
// syntax the help shows (";" list, "|" alternatives, "-" inverting a term), and the reason
// given when a search fails.
#include <gtest/gtest.h>

#include <string>

#include "tool_process.h"

namespace {

using e2e::Installation;
using e2e::kNoErrors;
using e2e::ToolResult;

// Filed as: 1 "TR;TV" (a class code no table holds), 2 "BD;RRD", 3 "SY;SCEN" (a list is no
// class code), 4 "TR;TV;LOC;STEM", 5 "TO;?WA".
const char kCategorySeed[] = R"(localuser
{
  user 12
  next 100
}
assets
{
  0
  {
    folder "coal_wagon"
    config
    {
      kuid <kuid:12:1>
      kind "traincar"
      username "Coal wagon"
      category-class "XC"
    }
  }
  1
  {
    folder "signal_box"
    config
    {
      kuid <kuid:12:2>
      kind "scenery"
      username "Signal box"
      category-class "BR"
    }
  }
  2
  {
    folder "coal_shed"
    config
    {
      kuid <kuid:12:3>
      kind "scenery"
      username "Coal shed"
      category-class "BD;XC"
    }
  }
  3
  {
    folder "tank_engine"
    config
    {
      kuid <kuid:12:4>
      kind "traincar"
      username "Tank engine"
      category-class "AT"
    }
  }
  4
  {
    folder "home_signal"
    config
    {
      kuid <kuid:12:5>
      kind "mosignal"
      username "Home signal"
    }
  }
}
)";

const std::string kNoMatch =
    "- <NULL> : No assets match the specified criteria.\nOK (1 Errors, 0 Warnings)\n";

std::string Matches(const std::vector<std::string>& tags) {
    std::string out =
        "+ " + std::to_string(tags.size()) + " : assets matching the specified criteria\n";
    for (size_t i = 0; i < tags.size(); ++i)
        out += "+ #" + std::to_string(i) + " : " + tags[i] + "\n";
    return out + kNoErrors;
}

TEST(CategorySearchE2E, PatternsSelectTheAssetsTheHelpDescribes) {
    Installation install;
    install.SetDaemonScript(kCategorySeed);
    const struct {
        std::vector<std::string> args;
        std::string out;
        int exitCode;
    } cases[] = {
        {{"searchbycategory", "TR"}, Matches({"<kuid:12:1>", "<kuid:12:4>"}), 0},
        {{"searchbycategory", "SCEN|BD"}, Matches({"<kuid:12:2>", "<kuid:12:3>"}), 0},
        {{"searchbycategory", "tr;-loc"}, Matches({"<kuid:12:1>"}), 0},
        {{"searchbycategory", "CMP;MESH|BD;-ACTV|VE|SCEN"},
         Matches({"<kuid:12:2>", "<kuid:12:3>"}),
         0},
        {{"searchbycategory", "?WA"}, Matches({"<kuid:12:5>"}), 0},
        {{"searchbycategory", "-a", "TO|STEM"}, Matches({"<kuid:12:4>", "<kuid:12:5>"}), 0},
        {{"searchbycategory", "-TR"}, Matches({"<kuid:12:2>", "<kuid:12:3>", "<kuid:12:5>"}), 0},
        {{"searchbycategory", "TR;-TR"}, kNoMatch, 255},
        {{"searchbycategory", "T"}, kNoMatch, 255},
        {{"searchbycategory", "XC"}, kNoMatch, 255},
        {{"searchbycategory", ""},
         "- <NULL> : Missing category parameter.\nOK (1 Errors, 0 Warnings)\n",
         255},
    };
    for (const auto& c : cases) {
        const std::string shown = c.args.back();
        const ToolResult result = install.Run(c.args);
        EXPECT_FALSE(result.timedOut) << shown;
        EXPECT_EQ(result.out, c.out) << shown;
        EXPECT_EQ(result.exitCode, c.exitCode) << shown;
    }
}

} // namespace
