// Lints the project's template set (data/VAVIrov): every file parses as the data manager
// reads it, every referenced template exists, type words, value sources and rule names are
// known, numbers are numbers (one tag per line), inheritance has no cycle, every kind of the
// program's kind tables has a template, the value lists hold the codes those tables and the
// old-config upgrade use, references to other assets are looked up, and the example assets
// use kinds and codes the set offers; every config the tool itself writes or upgrades is
// matched with no tag or container left undefined.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/categories/category_tables.h"
#include "foundation/soup/chunk.h"
#include "foundation/soup/chunk_ref.h"
#include "foundation/text/category_pattern.h"
#include "matching_test_support.h"
#include "support/test_paths.h"
#include "validation/darodi/tag_types.h"

namespace {

namespace fs = std::filesystem;

const std::string& TemplateFolder() {
    static const std::string folder = test_support::SourceTree().string() + "/data/VAVIrov";
    return folder;
}
const char* const kTemplateFiles[] = {"inheritance.txt", "kind.txt", "container.txt"};
// Comboboxes may also take their values from these lists of the asset itself.
const std::set<std::string> kAssetSources = {"attachment", "mesh-table", "attached-track",
                                             "queues"};
// The names of the rule tables.
const std::set<std::string> kKnownRules = {"uniquenames",        "hasvalidtexturefile",
                                           "meshtablehasshadow", "meshtablehasvisiblemesh",
                                           "istracksidetype",    "needcollatemeshes",
                                           "ispositive",         "isnotzero",
                                           "scriptfileexists",   "range",
                                           "arraysize",          "notownparent",
                                           "mustbeownparent",    "mustbeinlightcontainer",
                                           "mustbepaired"};

ACSChunkRef Load(const std::string& name) {
    ACSChunkRef soup;
    if (!soup.LoadFromFile(TemplateFolder().c_str(), name.c_str(), "txt", false)) return {};
    return soup;
}

std::vector<std::string> ChildNames(const ACSChunkRef& soup) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < soup.CountTags(); ++i)
        names.emplace_back(soup.GetIndexedTagName(i).View());
    return names;
}

std::string Text(const ACSChunkRef& soup, const char* key) {
    return std::string(soup.GetNamedTag(Kiv::PString(key)).View());
}

// The templates as the data manager merges them: the last entry of a name wins.
std::map<std::string, ACSChunkRef> Templates() {
    std::map<std::string, ACSChunkRef> templates;
    for (const char* file : kTemplateFiles) {
        const ACSChunkRef soup = Load(file);
        for (int32_t i = 0; i < soup.CountTags(); ++i)
            templates[std::string(soup.GetIndexedTagName(i).View())] = soup.GetIndexedSoup(i);
    }
    return templates;
}

// The keys of a value list of the set.
std::set<std::string> ListKeys(const std::string& file) {
    std::set<std::string> keys;
    std::ifstream in(TemplateFolder() + "/" + file);
    for (std::string line; std::getline(in, line);)
        keys.insert(line.substr(0, line.find(' ')));
    return keys;
}

// Every definition of the set's subpossibilities, named "template.name".
std::map<std::string, ACSChunkRef> Definitions(const std::map<std::string, ACSChunkRef>& all) {
    std::map<std::string, ACSChunkRef> definitions;
    for (const auto& [name, soup] : all) {
        const ACSChunkRef group = soup.GetNamedSoup(Kiv::PString("subpossibilities"));
        for (int32_t i = 0; i < group.CountTags(); ++i) {
            definitions[name + "." + std::string(group.GetIndexedTagName(i).View())] =
                group.GetIndexedSoup(i);
        }
    }
    return definitions;
}

class TemplateSetLint : public ::testing::Test {
  protected:
    void CheckRules(const std::string& where, const ACSChunkRef& owner) {
        for (const std::string& rule : ChildNames(owner.GetNamedSoup(Kiv::PString("validation"))))
            EXPECT_TRUE(kKnownRules.count(rule)) << where << " names the rule " << rule;
    }
    void CheckNumbers(const std::string& where, const ACSChunkRef& soup) {
        for (const char* key :
             {"compulsory", "top-level", "unique", "disabled", "sequence", "numarray"}) {
            const Kiv::PString name(key);
            if (!soup.HasTag(name)) continue;
            EXPECT_EQ(soup.GetNamedTagType(name), ACSTagType::IntArray) << where << " " << key;
        }
    }
    void CheckDefinition(const std::string& where, const ACSChunkRef& definition) {
        CheckNumbers(where, definition);
        CheckRules(where, definition);
        const std::string kind = Text(definition, "kind");
        EXPECT_TRUE(kind == "value" || kind == "element") << where << " kind " << kind;
        if (kind == "element") {
            EXPECT_TRUE(templates.count(Text(definition, "element-type"))) << where;
            return;
        }
        const std::string type = Text(definition, "type");
        EXPECT_TRUE(DAROdi::IsKnownTagType(Kiv::PString(type.c_str())))
            << where << " type " << type;
        if (type == "combobox" || type == "intcombobox" || type == "listbox") {
            const std::string source = Text(definition, "source");
            const bool asset = type == "combobox" && kAssetSources.count(source);
            EXPECT_TRUE(asset ||
                        (!source.empty() && fs::is_regular_file(TemplateFolder() + "/" + source)))
                << where << " source " << source;
        }
    }

    const std::map<std::string, ACSChunkRef> templates = Templates();
};

TEST_F(TemplateSetLint, EveryFileReadsAndEveryDefinitionIsKnown) {
    ASSERT_TRUE(templates.count("base"));
    for (const auto& entry : fs::directory_iterator(TemplateFolder()))
        EXPECT_TRUE(entry.is_regular_file()) << entry.path(); // every entry is a value list
    for (const auto& [name, soup] : templates) {
        ASSERT_NE(soup.Get(), nullptr) << name;
        CheckNumbers(name, soup);
        CheckRules(name, soup);
        const ACSChunkRef elements = soup.GetNamedSoup(Kiv::PString("array-element"));
        if (elements.HasTag(Kiv::PString("kind")))
            CheckDefinition(name + ".array-element", elements);
        for (const std::string& key : ChildNames(elements)) {
            if (key.rfind("container-type", 0) != 0) continue;
            EXPECT_TRUE(templates.count(Text(elements, key.c_str()))) << name << "." << key;
        }
        for (const char* group : {"subpossibilities", "tagarray"}) {
            const ACSChunkRef definitions = soup.GetNamedSoup(Kiv::PString(group));
            for (int32_t i = 0; i < definitions.CountTags(); ++i) {
                CheckDefinition(name + "." + std::string(definitions.GetIndexedTagName(i).View()),
                                definitions.GetIndexedSoup(i));
            }
        }
    }
}

TEST_F(TemplateSetLint, InheritanceNamesExistingTemplatesWithoutACycle) {
    std::map<std::string, int> state; // 1 on the path, 2 done
    std::function<void(const std::string&)> visit = [&](const std::string& name) {
        state[name] = 1;
        for (const std::string& parent :
             ChildNames(templates.at(name).GetNamedSoup(Kiv::PString("inherit")))) {
            ASSERT_TRUE(templates.count(parent)) << name << " inherits " << parent;
            ASSERT_NE(state[parent], 1) << "cycle through " << parent;
            if (state[parent] == 0) visit(parent);
        }
        state[name] = 2;
    };
    for (const auto& [name, soup] : templates) {
        if (state[name] == 0) visit(name);
    }
}

// Every kind word of the kind tables, the refined kinds of the matcher and the kinds of the
// legacy class codes has a top-level template that inherits base itself (matching consults
// only direct parents).
TEST_F(TemplateSetLint, EveryKindHasATopLevelTemplateInheritingBase) {
    std::set<std::string> kinds = {"tunnel",         "double-track",
                                   "chunky-track",   "mesh-reducing-track",
                                   "obsolete-track", "scenery-trackside"};
    for (const KindCategoryRow& row : KindCategoryTable) {
        if (!row.kind.IsEmpty()) kinds.insert(std::string(row.kind.View()));
    }
    for (const LegacyKindCodeRow& row : LegacyKindCodeTable) {
        if (row.kind != nullptr && *row.kind != '\0') kinds.insert(row.kind);
    }
    EXPECT_GE(kinds.size(), 45u + 6u);
    for (const std::string& kind : kinds) {
        ASSERT_TRUE(templates.count(kind)) << "no template for the kind " << kind;
        const ACSChunkRef& soup = templates.at(kind);
        EXPECT_EQ(soup.GetNamedTagAsInt(Kiv::PString("top-level"), 0), 1) << kind;
        const std::vector<std::string> parents =
            ChildNames(soup.GetNamedSoup(Kiv::PString("inherit")));
        EXPECT_NE(std::find(parents.begin(), parents.end(), "base"), parents.end()) << kind;
    }
}

// The class list holds every legacy class code (which the upgrade keeps for its kind) and
// the code the upgrade gives an unknown one; the region list every region code the region
// table maps older names onto and those older names; the era list every decade from the
// 1800s (the era the upgrade gives a config without one) to the 2020s.
TEST_F(TemplateSetLint, TheValueListsHoldTheCodesOfTheTablesAndTheUpgrade) {
    const std::set<std::string> classes = ListKeys("classes.txt");
    for (const LegacyKindCodeRow& row : LegacyKindCodeTable) {
        if (row.code != nullptr && *row.code != '\0') {
            EXPECT_TRUE(classes.count(row.code)) << row.code;
        }
    }
    EXPECT_TRUE(classes.count("ZX"));
    const std::set<std::string> regions = ListKeys("regions.txt");
    for (const RegionRow& row : RegionTable) {
        const std::string code = {static_cast<char>(row.code >> 8 & 0xFF),
                                  static_cast<char>(row.code & 0xFF)};
        EXPECT_TRUE(regions.count(code)) << code;
    }
    for (const char* code : {"00", "UK", "GB", "FX", "CS", "SU", "YU", "ZR", "TP", "NT", "AN"})
        EXPECT_TRUE(regions.count(code)) << code;
    for (const RegionRow& row : RegionTable)
        EXPECT_TRUE(regions.count(std::string(row.name.View()))) << row.name.View();
    const std::set<std::string> eras = ListKeys("eras.txt");
    for (int decade = 1800; decade <= 2020; decade += 10)
        EXPECT_TRUE(eras.count(std::to_string(decade) + "s")) << decade;
}

// A tag that names another asset is looked up in the asset database (kuidbrowser), so a
// missing dependency is reported: only the asset's own kuid is a plain KUID. A category a
// reference demands is one an asset can have: the daemon files an asset under a category
// code of the kind tables, so some row of them meets the pattern.
TEST_F(TemplateSetLint, ReferencesToOtherAssetsAreLookedUpAndCanBeMet) {
    std::set<std::string> categories;
    for (const KindCategoryRow& row : KindCategoryTable)
        categories.insert(row.category.Std());
    for (const LegacyKindCodeRow& row : LegacyKindCodeTable)
        categories.insert(row.category.Std());
    categories.erase("");
    for (const auto& [where, definition] : Definitions(templates)) {
        const std::string type = Text(definition, "type");
        if (type == "kuid") {
            EXPECT_EQ(where, "base.kuid") << where << " is a plain KUID";
        }
        const std::string category = Text(definition, "category");
        if (category.empty()) continue;
        EXPECT_TRUE(std::any_of(categories.begin(), categories.end(),
                                [&](const std::string& code) {
                                    return MatchCategoryPattern(category.c_str(), code.c_str());
                                }))
            << where << " asks the category " << category << ", which no kind table gives";
    }
}

// The data manager reads every file of the folder as a value list, in lines of at most 256
// bytes: a longer line would be split into two entries. The texts are plain ASCII, so they
// read the same in the tool's code page.
TEST_F(TemplateSetLint, ValueListLinesFitTheReaderAndAreAscii) {
    for (const auto& entry : fs::directory_iterator(TemplateFolder())) {
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            EXPECT_LT(line.size(), 255u) << entry.path() << ":" << number;
            EXPECT_TRUE(std::all_of(line.begin(), line.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                << entry.path() << ":" << number;
        }
    }
}

// Tables whose keys are free (labels, numbers of any size) define their entries by one
// array-element of kind "value": the tables of KUIDs as references to other assets, string
// tables and sound lists as texts.
TEST_F(TemplateSetLint, FreeKeyedTablesDefineEveryEntryByTheirArrayElement) {
    const std::map<std::string, ACSChunkRef> definitions = Definitions(templates);
    const std::pair<const char*, const char*> tables[] = {
        {"base.kuid-table", "kuidbrowser"},           {"base.obsolete-table", "kuidbrowser"},
        {"base.script-include-table", "kuidbrowser"}, {"base.string-table", "string"},
        {"soundscript-element.sound", "string"},      {"base.extensions", "string"},
    };
    for (const auto& [where, type] : tables) {
        ASSERT_TRUE(definitions.count(where)) << where;
        const std::string element = Text(definitions.at(where), "element-type");
        const ACSChunkRef entry = templates.at(element).GetNamedSoup(Kiv::PString("array-element"));
        EXPECT_EQ(Text(entry, "kind"), "value") << where;
        EXPECT_EQ(Text(entry, "type"), type) << where;
    }
}

TEST_F(TemplateSetLint, TheExamplesUseOfferedKindsAndCodes) {
    std::map<std::string, std::set<std::string>> lists;
    for (const char* file : {"classes.txt", "regions.txt", "eras.txt"}) {
        std::ifstream in(TemplateFolder() + "/" + file);
        for (std::string line; std::getline(in, line);)
            lists[file].insert(line.substr(0, line.find(' ')));
    }
    const std::string examples = test_support::SourceTree().string() + "/examples";
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (!entry.is_directory()) continue;
        ACSChunkRef config;
        ASSERT_TRUE(config.LoadFromFile(entry.path().c_str(), "config.txt", "txt", false));
        const std::string kind = Text(config, "kind");
        ASSERT_TRUE(templates.count(kind)) << entry.path();
        EXPECT_EQ(templates.at(kind).GetNamedTagAsInt(Kiv::PString("top-level"), 0), 1);
        EXPECT_TRUE(lists["classes.txt"].count(Text(config, "category-class"))) << entry.path();
        EXPECT_TRUE(lists["regions.txt"].count(Text(config, "category-region"))) << entry.path();
        std::string eras = Text(config, "category-era");
        for (size_t start = 0; start <= eras.size();) {
            const size_t end = std::min(eras.find(';', start), eras.size());
            EXPECT_TRUE(lists["eras.txt"].count(eras.substr(start, end - start))) << eras;
            start = end + 1;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

// A tag or container the templates do not define (or define only as retired).
std::vector<std::string> Undefined(const std::vector<std::string>& findings) {
    std::vector<std::string> undefined;
    for (const std::string& finding : findings) {
        if (finding.find("nodefinition") != std::string::npos ||
            finding.find("obsoletetag") != std::string::npos)
            undefined.push_back(finding);
    }
    return undefined;
}

// The consist importconsists writes: the KUID the daemon gave, then kind, name, build, the
// cars and one kuid-table entry per distinct car (here 40, numbered past 31).
std::string ImportedConsist() {
    std::string text = "kuid <kuid:414100:77>\nkind \"consist\"\nusername \"Coal train\"\n"
                       "kodrin-build 3.1\nconsist-list\n{\n";
    std::string table = "kuid-table\n{\n";
    for (int car = 0; car < 40; ++car) {
        const std::string kuid = "<kuid:12:" + std::to_string(car + 1) + ">";
        text += "  car-" + std::to_string(car) + "\n  {\n    car-kuid " + kuid + "\n    car-num " +
                std::to_string(car) + "\n    car-dir " + std::to_string(car % 2) + "\n  }\n";
        table += "  " + std::to_string(car) + " " + kuid + "\n";
    }
    return text + "}\n" + table + "}\n";
}

// The config of the README's walk "Validating your own asset", after its fix (the tag
// `colour`, the walk's deliberate fault, dropped).
std::string ReadmeWalkConfig() {
    std::ifstream in(test_support::SourceTree().string() + "/README.md");
    std::string text;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("cat >\"$shed/config.txt\" <<'EOF'") != std::string::npos) {
            inside = true;
        } else if (inside && line == "EOF") {
            break;
        } else if (inside && line.rfind("colour", 0) != 0) {
            text += line + "\n";
        }
    }
    return text;
}

// Old configs (no build, so upgraded first) as each builder of the upgrade and each tag it
// keeps leave them.
const char* const kOldConfigs[] = {
    "kind \"bogey\"\nasset-filename \"wheels\"\n",
    "kind \"traincar\"\nasset-filename \"wagon\"\nbogey <kuid:12:1>\nbogey-1 <kuid:12:1>\n"
    "bogey-3 <kuid:12:1>\nbogey-4-r <kuid:12:1>\n",
    "kind \"mojunction\"\nasset-filename \"points\"\nmode0 \"Left\"\nmode1 \"right\"\n",
    "kind \"mojunction\"\nmode0 \"left\"\nmode1 \"right\"\n",
    "kind \"mocrossing\"\nasset-filename \"crossing\"\nmode0 \"gate\"\n",
    "kind \"turntable\"\nasset-filename \"table\"\nmode0 \"pit\"\nmode1 \"deck\"\n",
    "kind \"scenery\"\nasset-filename \"sign\"\nnight \"sign_night\"\n",
    "kind \"buildable\"\nasset-filename \"shed\"\n",
    "kind \"interior\"\nasset-filename \"cab\"\nmesh \"cab/cab.im\"\ncamera 1.0,2.0,3.0\n",
    "kind \"interior\"\nmesh \"cab/cab.im\"\n",
    "kind \"track\"\nasset-filename \"rails\"\ncasts_shadows 1\n",
    "kind \"track\"\nheight 0.2\nmini 1\ncasts_shadows 1\n",
    "kind \"bridge\"\nasset-filename \"span\"\nheight -2.0\ncasts_shadows 1\n",
    "kind \"behavior\"\nicon-texture \"icon.tga\"\n",
    "kind \"scenery\"\nsoundscript\n{\n  bell\n  {\n    sound\n    {\n      bell.wav\n"
    "      distance \"10, 200\"\n    }\n  }\n}\n",
};

TEST(ToolWrittenConfigs, EveryConfigTheToolWritesOrUpgradesIsDefined) {
    std::vector<std::pair<std::string, std::string>> configs = {
        {"importconsists", ImportedConsist()}, {"README walk", ReadmeWalkConfig()}};
    for (const char* old : kOldConfigs)
        configs.emplace_back(old, std::string("kuid <kuid:414100:77>\nname \"Old\"\n") + old);
    const std::string examples = test_support::SourceTree().string() + "/examples";
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (!entry.is_directory()) continue;
        std::ifstream in(entry.path() / "config.txt");
        configs.emplace_back(entry.path().string(), std::string(std::istreambuf_iterator<char>(in),
                                                                std::istreambuf_iterator<char>()));
    }
    ASSERT_NE(configs[1].second.find("kind"), std::string::npos) << "the README's walk moved";
    validation_test::MatchingFixture fixture(TemplateFolder());
    for (const auto& [where, text] : configs) {
        EXPECT_TRUE(fixture.Match(text)) << where;
        EXPECT_EQ(Undefined(fixture.Findings()), std::vector<std::string>{}) << where;
    }
}

} // namespace
