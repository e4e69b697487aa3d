// Matching configs against templates: kind resolution and refinement, definition lookup
// (prefixes, numbered sequences), repeated and missing tags, child containers of the three
// forms, obsolete and undefined containers, and the faults of broken template sets
// (cyclic inheritance, a smoke definition without a smoke template).
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/results/results_log.h"
#include "matching_test_support.h"
#include "validation/darodi/tag_types.h"
#include "validation/darodi/validate_asset.h"

namespace {

using validation_test::Head;
using validation_test::MatchingFixture;
using Strings = std::vector<std::string>;

// Each test gets a fresh fixture over the "matching" template set.
class TemplateMatchingTest : public ::testing::Test {
  protected:
    MatchingFixture fixture{"matching"};
};

// Kind words are refined into more specific templates. Bridge by height: 0.002 gives tunnel,
// -0.002 stays bridge, and 0.0, 0.001 or no height give double-track. Track by build and tags:
// unit_mesh selects mesh-reducing-track at 2.8 but not at 2.9, chunky_mesh wins over unit_mesh,
// and a plain track below 2.9 is obsolete-track.
TEST_F(TemplateMatchingTest, KindsAreRefinedByHeightBuildAndTags) {
    struct Case {
        const char* kind;
        const char* build;
        const char* extra;
        const char* templateName;
    };
    const Case cases[] = {
        {"bridge", "3.3", "height -0.002\n", "bridge"},
        {"bridge", "3.3", "height 0.002\n", "tunnel"},
        {"bridge", "3.3", "height 0.0\n", "double-track"},
        {"bridge", "3.3", "height 0.001\n", "double-track"},
        {"bridge", "3.3", "", "double-track"},
        {"Bridge", "3.3", "height -0.5\n", "Bridge"}, // not refined, template still found
        {"track", "2.8", "unit_mesh 1\n", "mesh-reducing-track"},
        {"track", "2.9", "unit_mesh 1\n", "track"},
        {"track", "2.8", "chunky_mesh 1\nunit_mesh 1\n", "chunky-track"},
        {"track", "2.89", "", "obsolete-track"},
        {"track", "2.9", "", "track"},
        {"scenery", "3.3", "trackside 1\n", "scenery-trackside"},
        {"scenery", "3.3", "", "scenery"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(fixture.Match(Head(c.kind, c.build) + c.extra)) << c.kind << " " << c.extra;
        EXPECT_EQ(fixture.root->templateName.View(), c.templateName) << c.kind << " " << c.extra;
        // Whichever template is chosen, the matched top container is flagged as the root.
        EXPECT_TRUE(fixture.root->isRoot);
    }
}

// Match fails with exactly one finding: nokindtag when kind is absent or empty,
// nokindspecification when the kind names no top-level template, even where a template of that
// name exists.
TEST_F(TemplateMatchingTest, AConfigWithoutKindOrKindTemplateFails) {
    struct Case {
        std::string config;
        const char* finding;
    };
    const Case cases[] = {
        {"kuid <kuid:414100:77>\n", "E:nokindtag"},
        {"kuid <kuid:414100:77>\nkind \"\"\n", "E:nokindtag"},
        {Head("lighthouse"), "E:nokindspecification"},
        {Head("painted"), "E:nokindspecification"}, // a template, but not a top-level one
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(fixture.Match(c.config)) << c.config;
        EXPECT_EQ(fixture.Findings(), Strings{c.finding}) << c.config;
    }
}

// Tags not defined under their exact name are found by prefix (language suffixes on description
// and username) or as members of a numbered sequence: bogey5 and bogey12 resolve to an int
// definition and bogey123 to a float one, while gear5 and mood find none.
TEST_F(TemplateMatchingTest, TagDefinitionsAreFoundByPrefixAndNumberedSequence) {
    struct Case {
        const char* line;
        const char* name;
        int32_t typeCode;
        Strings findings;
    };
    const Case cases[] = {
        {"description-de \"Kiste\"\n", "description-de", DAROdi::TagType::kString, {}},
        {"username-fr \"Boite\"\n", "username-fr", DAROdi::TagType::kString, {}},
        {"bogey5 7\n", "bogey5", DAROdi::TagType::kInt, {}},
        {"bogey12 7\n", "bogey12", DAROdi::TagType::kInt, {}},
        {"bogey123 7\n", "bogey123", DAROdi::TagType::kFloat, {}},
        {"gear5 7\n", "gear5", DAROdi::TagType::kUnknown, {"E:nodefinition gear5 in scenery"}},
        {"mood \"calm\"\n", "mood", DAROdi::TagType::kUnknown, {"E:nodefinition mood in scenery"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(fixture.Match(Head("scenery") + c.line)) << c.line;
        const DAROdi::Tag* tag = fixture.RootTag(c.name);
        // An undefined tag is still kept in the tree, typed kUnknown, besides being reported.
        ASSERT_NE(tag, nullptr) << c.line;
        EXPECT_EQ(tag->typeCode, c.typeCode) << c.line;
        EXPECT_EQ(fixture.Findings(), c.findings) << c.line;
    }
}

// The tag list puts kuid and username ahead of the rest whatever their place in the config, and
// IdentityTags is empty after matching. AddConfigTag returns nullptr for a name already present,
// identity tag or not, and the first value stays.
TEST_F(TemplateMatchingTest, IdentityTagsLeadTheListAndANameMakesOneTag) {
    ASSERT_TRUE(fixture.Match("description \"first\"\nkind \"scenery\"\nkuid <kuid:414100:77>\n"
                              "username \"Box\"\nkodrin-build 3.3\n"));
    Strings names;
    for (const auto& tag : fixture.root->Tags())
        names.emplace_back(tag->name.View());
    EXPECT_EQ(names, (Strings{"kuid", "username", "description", "kind", "kodrin-build"}));
    EXPECT_TRUE(fixture.root->IdentityTags().empty());
    DAROdi::Container& root = *fixture.root;
    for (const char* name : {"description", "kuid"})
        EXPECT_EQ(root.AddConfigTag(&root, Kiv::PString(name), ACSChunkRef(), root.GetConfig()),
                  nullptr)
            << name;
    EXPECT_EQ(fixture.RootTag("description")->value.View(), "first");
}

// A shed config lacking username and colour draws a warning for each; username is still created
// and filed second, among the identity tags. With Head's lines only colour is missing, and its
// template default grey is set on the tag and exported.
TEST_F(TemplateMatchingTest, AMissingRequiredTagOfTheParentIsReportedAndExportedWithItsDefault) {
    ASSERT_TRUE(fixture.Match("kuid <kuid:414100:77>\nkind \"shed\"\nkodrin-build 3.3\n"));
    EXPECT_EQ(fixture.Findings(), (Strings{"W:missingtag username", "W:missingtag colour"}));
    EXPECT_EQ(fixture.root->Tags()[1]->name.View(), "username"); // filed with the identity tags
    ASSERT_TRUE(fixture.Match(Head("shed")));
    EXPECT_EQ(fixture.Findings(), Strings{"W:missingtag colour"});
    EXPECT_EQ(fixture.RootTag("colour")->value.View(), "grey");
    EXPECT_TRUE(fixture.Export());
    EXPECT_EQ(std::string(fixture.exported.GetNamedTag(Kiv::PString("colour")).View()), "grey");
}

// A smokeN container is matched to the smoke template. With a file tag it needs no rate; with only
// name, name is undefined in smoke1 and the missing rate is warned.
TEST_F(TemplateMatchingTest, ASmokeContainerWithAFileNeedsNoRate) {
    struct Case {
        const char* body;
        Strings findings;
    };
    const Case cases[] = {
        {"smoke1\n{\nfile \"puff.tga\"\n}\n", {}},
        {"smoke1\n{\nname \"puff\"\n}\n", {"E:nodefinition name in smoke1", "W:missingtag rate"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(fixture.Match(Head("scenery") + c.body)) << c.body;
        EXPECT_EQ(fixture.Findings(), c.findings) << c.body;
        ASSERT_EQ(fixture.root->Children().size(), 1u);
        EXPECT_EQ(fixture.root->Children()[0]->templateName.View(), "smoke");
    }
}

// Match still succeeds with undefined containers. .cache draws oldcontainer besides nodefinition;
// crate is a retired warning from build 2.6 and an undefined error before it.
TEST_F(TemplateMatchingTest, UndefinedAndRetiredContainersAreReported) {
    struct Case {
        const char* build;
        const char* body;
        Strings findings;
    };
    const Case cases[] = {
        {"3.3", ".cache\n{\n}\n", {"E:nodefinition .cache in scenery", "E:oldcontainer"}},
        {"3.3", "shelf\n{\n}\n", {"E:nodefinition shelf in scenery"}},
        {"2.6", "crate\n{\n}\n", {"W:obsoletetag crate in scenery"}},   // retired at 2.6
        {"2.59", "crate\n{\n}\n", {"E:nodefinition crate in scenery"}}, // not yet retired
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(fixture.Match(Head("scenery", c.build) + c.body)) << c.body;
        EXPECT_EQ(fixture.Findings(), c.findings) << c.build << " " << c.body;
    }
}

// mesh-table's children are matched through its element template mesh-element and take their
// position as index; the data manager lists two items under mesh-table, one per element.
TEST_F(TemplateMatchingTest, ChildContainersAreMatchedByElementAndArrayElementTemplates) {
    ASSERT_TRUE(fixture.Match(Head("scenery") +
                              "mesh-table\n{\ndefault\n{\nmesh \"box.im\"\nauto-create 1\n}\n"
                              "shadow\n{\nmesh \"box-shadow.im\"\n}\n}\n"));
    EXPECT_EQ(fixture.Findings(), Strings{});
    ASSERT_EQ(fixture.root->Children().size(), 1u);
    const DAROdi::Container& table = *fixture.root->Children()[0];
    EXPECT_EQ(table.templateName.View(), "mesh-table");
    EXPECT_EQ(table.elementTemplateNames, std::vector<Kiv::PString>{Kiv::PString("mesh-element")});
    ASSERT_EQ(table.Children().size(), 2u);
    EXPECT_EQ(table.Children()[1]->templateName.View(), "mesh-element");
    EXPECT_EQ(table.Children()[1]->index, 1);
    EXPECT_EQ(table.Children()[1]->FindTag(Kiv::PString("mesh"))->value.View(), "box-shadow.im");
    const auto& listed = DAROdi::DataManager::Instance().ListItemsA(Kiv::PString("mesh-table"));
    EXPECT_EQ(listed.size(), 2u);
}

// An array-element of kind "value" defines every value tag a named definition does not:
// free labels and numbers of any size. It serves no child container unless it also names a
// container type, so a free table nests only where its template says so.
TEST_F(TemplateMatchingTest, AValueArrayElementDefinesEveryUnnamedValueTag) {
    struct Case {
        const char* body;
        Strings findings;
    };
    // labels accepts labels and numbers but no child container, while extras accepts a container
    // within a container.
    const Case cases[] = {
        {"labels\n{\nshed \"Shed\"\n40 \"Forty\"\ncount 3\n}\n", {}},
        {"labels\n{\nshelf\n{\n}\n}\n", {"E:nodefinition shelf in labels"}},
        {"extras\n{\nmine \"1\"\ndeeper\n{\nmore \"2\"\n}\n}\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(fixture.Match(Head("scenery") + c.body)) << c.body;
        EXPECT_EQ(fixture.Findings(), c.findings) << c.body;
    }
    // Rematched so the labels tree can be inspected: the tag "40" gets the string type of the
    // array-element.
    ASSERT_TRUE(fixture.Match(Head("scenery") + cases[0].body));
    const DAROdi::Container& labels = *fixture.root->Children()[0];
    ASSERT_EQ(labels.Tags().size(), 3u);
    EXPECT_EQ(labels.Tags()[1]->name.View(), "40");
    EXPECT_EQ(labels.Tags()[1]->typeCode, DAROdi::TagTypeOf(Kiv::PString("string")));
    // The named definition wins over the array-element.
    EXPECT_EQ(labels.Tags()[2]->typeCode, DAROdi::TagTypeOf(Kiv::PString("int")));
}

// Even at build 2.5 the retired entry category-region-0 is among base's subpossibilities, and it
// is not among the root's obsoleteNames.
TEST_F(TemplateMatchingTest, RetiredEntriesJoinTheTemplateWhateverTheBuild) {
    ASSERT_TRUE(fixture.Match(Head("scenery", "2.5")));
    const ACSChunkRef base = fixture.root->GetTemplate(Kiv::PString("base"));
    const ACSChunkRef definitions = base.GetNamedSoup(Kiv::PString("subpossibilities"));
    EXPECT_FALSE(definitions.GetNamedSoup(Kiv::PString("category-region-0")).IsNull());
    EXPECT_TRUE(fixture.root->obsoleteNames.empty() ||
                std::find(fixture.root->obsoleteNames.begin(), fixture.root->obsoleteNames.end(),
                          Kiv::PString("category-region-0")) == fixture.root->obsoleteNames.end());
}

// Tests over the "faults" template set, whose templates hold the faults under test.
class BrokenTemplatesTest : public ::testing::Test {
  protected:
    MatchingFixture fixture{"faults"};
};

// Each cycle fails the match with one cyclicinherit finding naming a template of the loop: in the
// inheritance of the kind itself (looped, mirror) or, for engine, in the rules merged when its
// wheels child is matched.
TEST_F(BrokenTemplatesTest, ACyclicInheritanceIsReportedAndFailsTheMatch) {
    struct Case {
        std::string config;
        const char* finding;
    };
    const Case cases[] = {
        {Head("looped"), "E:cyclicinherit loop-a"},
        {Head("mirror"), "E:cyclicinherit mirror"},
        {Head("engine") + "wheels\n{\n}\n", "E:cyclicinherit wheel-set"}, // in the rule merge
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(fixture.Match(c.config)) << c.config;
        EXPECT_EQ(fixture.Findings(), Strings{c.finding}) << c.config;
    }
}

// puff0 needs a smoke template this set lacks, so the match fails with nocontainerdefinition;
// smoke2 still matches, reporting nosmoke and then smoke2 as undefined in engine.
TEST_F(BrokenTemplatesTest, ASmokeContainerWithoutASmokeTemplateIsReported) {
    EXPECT_FALSE(fixture.Match(Head("engine") + "puff0\n{\n}\n"));
    EXPECT_EQ(fixture.Findings(), Strings{"E:nocontainerdefinition smoke"});
    EXPECT_TRUE(fixture.Match(Head("engine") + "smoke2\n{\n}\n"));
    EXPECT_EQ(fixture.Findings(), (Strings{"E:nosmoke", "E:nodefinition smoke2 in engine"}));
}

} // namespace

namespace {

// Validations in one process share the template store and the data manager; each asset
// still gets the findings it gets alone.
Strings ValidateBox(const MatchingFixture& fixture, const std::string& config) {
    // Writes the config as the local asset box and validates that folder through ValidateAsset;
    // the log texts come back without the E:/W: prefixes the fixture's findings carry.
    fixture.Install().WriteLocalConfig("box", config);
    ResultsLog log;
    ValidateAsset(Kiv::PString("local"),
                  Kiv::File::Path(fixture.Install().LocalFolder("box").c_str()), log);
    Strings texts;
    for (const ResultsLogEntry& entry : log.Entries())
        texts.emplace_back(entry.text.View());
    return texts;
}

// Runs plain, aliased, plain, aliased in one process: each repeat must equal its first run, so
// nothing held in the shared store or data manager, such as the alias that leaves only "alias"
// reported, carries into the next asset.
TEST_F(TemplateMatchingTest, AssetsValidatedInSequenceGetTheFindingsTheyGetAlone) {
    const std::string table = "mesh-table\n{\ndefault\n{\nmesh \"a.im\"\nauto-create 1\n"
                              "att-parent \"nothing\"\n}\nshadow\n{\nmesh \"b.im\"\n}\n}\n";
    const std::string plain = Head("scenery", "2.6") + "crate\n{\n}\n" + table;
    const std::string aliased = Head("scenery", "2.6") + "alias <kuid:414100:78>\n" + table;
    const Strings alone = ValidateBox(fixture, plain);
    EXPECT_EQ(alone, (Strings{"obsoletetag crate in scenery",
                              "notavalidpossibility2 att-parent=nothing at mesh-table\\default"}));
    const Strings aliasedAlone = ValidateBox(fixture, aliased);
    EXPECT_EQ(aliasedAlone, Strings{"alias"});
    EXPECT_EQ(ValidateBox(fixture, plain), alone);
    EXPECT_EQ(ValidateBox(fixture, aliased), aliasedAlone);
}

} // namespace

namespace {

// After matching a shed with Head, kuid, kind, username and colour are pending as compulsory
// values. A string tag added with no config takes the personal detail of its name; added with the
// root's config it stays empty.
TEST_F(TemplateMatchingTest, ACompulsoryValueIsPendingAndAPendingStringTakesAPersonalDetail) {
    // Set on the DataManager singleton, which AddConfigTag reads below.
    DAROdi::DataManager::Instance().personalDetails.license = Kiv::PString("CC0");
    ASSERT_TRUE(fixture.Match(Head("shed")));
    Strings pending;
    for (const auto& tag : fixture.root->PendingTags())
        pending.emplace_back(tag->name.View());
    EXPECT_EQ(pending, (Strings{"kuid", "kind", "username", "colour"}));
    ACSChunkRef definition;
    definition.SetNamedTagString(Kiv::PString("type"), "string");
    DAROdi::Container& root = *fixture.root;
    for (const bool withConfig : {false, true}) {
        std::unique_ptr<DAROdi::Tag> tag =
            root.AddConfigTag(&root, Kiv::PString("license"), definition,
                              withConfig ? root.GetConfig() : ACSChunkRef());
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->value.View(), withConfig ? "" : "CC0");
    }
}

// GetContainerType picks among the container-typeN entries those whose name holds the kind word,
// the last if several do and the first type if none does.
TEST_F(TemplateMatchingTest, ATypedChildTakesTheLastTypeNamingItsKind) {
    ACSChunkRef definition;
    definition.SetNamedTagString(Kiv::PString("container-type0"), "effect-attachment");
    definition.SetNamedTagString(Kiv::PString("container-type1"), "effect-corona");
    ASSERT_TRUE(fixture.Match(Head("scenery")));
    const std::pair<const char*, const char*> cases[] = {
        {"corona", "effect-corona"},
        {"attachment", "effect-attachment"},
        {"effect", "effect-corona"},    // both name it: the last wins
        {"smoke", "effect-attachment"}, // none: the first type
    };
    for (const auto& [kind, type] : cases)
        EXPECT_EQ(fixture.root->GetContainerType(definition, Kiv::PString(kind)).View(), type)
            << kind;
}

} // namespace
