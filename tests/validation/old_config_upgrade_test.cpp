// The old-config upgrade: the build threshold and stamp, the rewrite of each kind (with the
// mesh-table builders, whose meshes come from a fake mesh engine), and the general steps:
// category walks and defaults, colours, odd names, template possibilities, user names.
#include <gtest/gtest.h>

#include <string>

#include "fake_mesh_engine.h"
#include "tests/foundation/soup_text_test_support.h"
#include "validation/darodi/build_stamp.h"
#include "validation/darodi/data_manager.h"
#include "validation/darodi/error_handler.h"
#include "validation/darodi/old_config_upgrade.h"
#include "validation_test_support.h"

namespace {

using validation_test::FakeMesh;

// The defaults every upgraded config without categories ends with.
const std::string kTail =
    " category-era=s:1800s category-class=s:ZX category-region=s:00 kodrin-build=f:2.9";

// Each test gets a fresh installation and fake mesh engine. The upgrade builders load meshes
// through the engine, so only paths registered here give them attachments to read.
class OldConfigUpgrade : public ::testing::Test {
  protected:
    // DataManager is a singleton kept across tests, so the constructor resets its asset location
    // every time. Every mesh key the tests register starts with the "box" folder set here.
    OldConfigUpgrade() { DAROdi::DataManager::Instance().SetAssetLocation("local", "box"); }

    // The config of that text after UpgradeOldConfigIfNeeded, with its own build stamp.
    ACSChunkRef Upgrade(const std::string& text) {
        ACSChunkRef config = soup_text_test::Parse(text);
        // The stamp has to be read from the freshly parsed config first. The upgrade reads its
        // threshold from DataManager's buildStamp (UserNames sets it by hand), and it rewrites
        // kodrin-build to 2.9 itself.
        DAROdi::DataManager::Instance().buildStamp = DAROdi::ConfigBuildStamp(config);
        DAROdi::UpgradeOldConfigIfNeeded(config);
        return config;
    }
    // Flattens the result into the name=type:value form of the expectations, where s, i, f and k
    // mark string, integer, float and KUID values and braces hold a soup.
    std::string Described(const std::string& text) {
        return soup_text_test::Describe(Upgrade(text));
    }
    // Attachments and particles get the same names, so the mesh answers whichever list a builder
    // reads. Calling again with the same path replaces the mesh.
    void AddMesh(const std::string& name, std::vector<std::string> points) {
        FakeMesh mesh;
        mesh.attachments = points;
        mesh.particles = points;
        engine_.meshes[name] = mesh;
    }

    // Declared before engine_, so it is built first and destroyed last.
    validation_test::TestInstallation install_;
    // Holds the fake meshes keyed by full path, plus a log of opened animations and of instances
    // and resources still alive, which tests check at the end.
    validation_test::FakeMeshEngine engine_;
};

// Build 2.89 and a missing stamp both upgrade: light is dropped, the category defaults are added
// and kodrin-build 2.9 is written last. A config already at 2.9 comes back exactly as parsed,
// light included.
TEST_F(OldConfigUpgrade, RunsBelowBuild290AndStampsTheLastTag) {
    const struct {
        const char* build;
        bool upgraded;
    } cases[] = {{"kodrin-build 2.89\n", true}, {"kodrin-build 2.9\n", false}, {"", true}};
    for (const auto& c : cases) {
        const std::string text = std::string(c.build) + "kind \"mesh\"\nusername \"M\"\nlight 1\n";
        const std::string after = Described(text);
        if (c.upgraded)
            EXPECT_EQ(after, "kind=s:mesh username=s:M" + kTail) << c.build;
        else
            EXPECT_EQ(after, "kodrin-build=f:2.9 kind=s:mesh username=s:M light=i:1") << c.build;
    }
}

// One config per kind row, before and after.
TEST_F(OldConfigUpgrade, RewritesEachKind) {
    // The builders join the "box" folder with the asset-filename (house.im) or with a mode name
    // twice (outer/outer.im). house.im lists a.name0, a.name1 and a.name3, yet the scenery row
    // gets only effects 0 and 1, so the name points are walked from 0 and stop at the first
    // missing index.
    AddMesh("box/house.im", {"a.name0", "a.name1", "a.name3"});
    // For the turntable, the outer mesh supplies the otrack pair for tracko1 and the inner mesh
    // the itrack pair for tracki1, both pointing at the one track KUID.
    AddMesh("box/outer/outer.im", {"a.otrack0a", "a.otrack0b", "a.otrack1a"});
    AddMesh("box/inner/inner.im", {"a.itrack0a", "a.itrack0b"});
    // The mocrossing row numbers its entries from 1: road1 takes a.road0a and a.road0b, track1
    // takes a.track0a and a.track0b, and a.track1a is not used.
    AddMesh("box/x/x.im", {"a.road0a", "a.road0b", "a.track0a", "a.track0b", "a.track1a"});
    // Rows to note: bogey and traincar get a default and a shadow mesh, and behavior turns
    // icon-texture into a 64 by 64 thumbnail. Mojunction keys its table by the lower-cased mode
    // names. Track drops height and mini while bridge keeps them. Traincar keeps its own
    // category-class, so its tail has no class default. Interior files each attachment in the mesh
    // table with "default" as parent when none is given, and pads the camera to five values.
    const struct {
        const char* before;
        std::string after;
    } cases[] = {
        {"kind \"bogey\"\nasset-filename \"bog\"\nlight 1\nusername \"B\"\n",
         "kind=s:bogey username=s:B mesh-table{default{mesh=s:bog.pm auto-create=i:1} "
         "shadow{mesh=s:bog_shadow/bog_shadow.pm auto-create=i:0}}" +
             kTail},
        {"kind \"behavior\"\nusername \"R\"\nicon-texture \"icon.tga\"\n",
         "kind=s:behavior username=s:R thumbnails{0{image=s:icon.tga width=i:64 height=i:64}}" +
             kTail},
        {"kind \"texture\"\nasset-filename \"grass\"\nusername \"G\"\nrgb 1,2,3\nlight 1\n",
         "kind=s:texture username=s:G texture=s:grass.texture" + kTail},
        {"kind \"mojunction\"\nasset-filename \"j\"\nusername \"J\"\nmode0 \"Left\"\nmode1 "
         "\"right\"\n",
         "kind=s:mojunction username=s:J mesh-table{left{mesh=s:Left/Left.im auto-create=s:1} "
         "right{mesh=s:right/right.im auto-create=s:0}}" +
             kTail},
        {"kind \"mocrossing\"\nasset-filename \"c\"\nusername \"C\"\nmode0 \"x\"\n"
         "track <kuid:1:5>\nroad <kuid:1:6>\n",
         "kind=s:mocrossing username=s:C mesh-table{default{mesh=s:x/x.im anim=s:x/anim.kin "
         "auto-create=i:1}} attached-track{road1{track=k:<kuid:1:6> vertices{0=s:a.road0a "
         "1=s:a.road0b} useadjoiningtracktype=i:1} track1{track=k:<kuid:1:5> "
         "vertices{0=s:a.track0a 1=s:a.track0b} useadjoiningtracktype=i:1}}" +
             kTail},
        {"kind \"turntable\"\nasset-filename \"t\"\nusername \"T\"\nmode0 \"outer\"\n"
         "mode1 \"inner\"\ntrack <kuid:1:9>\n",
         "kind=s:turntable username=s:T mesh-table{default{mesh=s:outer/outer.im auto-create=i:1} "
         "turntable{mesh=s:inner/inner.im}} attached-track{tracko1{track=k:<kuid:1:9> "
         "vertices{0=s:a.otrack0a 1=s:a.otrack0b} useadjoiningtracktype=i:0} "
         "tracki1{track=k:<kuid:1:9> vertices{0=s:a.itrack0a 1=s:a.itrack0b} "
         "useadjoiningtracktype=i:0}}" +
             kTail},
        {"kind \"traincar\"\nasset-filename \"loco\"\nusername \"L\"\nbogey <kuid:1:2>\n"
         "bogey-1-r <kuid:1:3>\nrunning-numbers\n{\n  0 \"1\"\n}\ncategory-class \"AS\"\n",
         "kind=s:traincar username=s:L category-class=s:AS mesh-table{default{mesh=s:"
         "loco_body/loco_body.pm auto-create=i:1} shadow{mesh=s:loco_shadow/loco_shadow.pm "
         "auto-create=i:0}} bogeys{0{bogey=k:<kuid:1:2> reversed=i:0} 1{bogey=k:<kuid:1:3> "
         "reversed=i:1}} category-era=s:1800s category-region=s:00 kodrin-build=f:2.9"},
        {"kind \"track\"\nasset-filename \"rail\"\nusername \"K\"\nheight 1\nmini 2\n",
         "kind=s:track username=s:K" + kTail},
        {"kind \"bridge\"\nusername \"K\"\nheight 1\nmini 2\n",
         "kind=s:bridge username=s:K height=i:1 mini=i:2" + kTail},
        {"kind \"scenery\"\nasset-filename \"house\"\nusername \"H\"\nauto-animation 1\n"
         "fontcolor \"255,0,0\"\nnight \"lit\"\nbendy 1\n",
         "kind=s:scenery username=s:H mesh-table{default{auto-create=i:1 mesh=s:house.im "
         "anim=s:anim.kin animation-loop-speed=f:1 effects{0{kind=s:name att=s:a.name0 "
         "fontcolor=s:255,0,0 name=s:name} 1{kind=s:name att=s:a.name1 fontcolor=s:255,0,0 "
         "name=s:name}}} night{mesh=s:lit/lit.im night-mesh-base=s:default}}" +
             kTail},
        {"kind \"buildable\"\nasset-filename \"shed\"\nusername \"S\"\n",
         "kind=s:buildable username=s:S mesh-table{default{auto-create=i:1 mesh=s:shed.im}}" +
             kTail},
        {"kind \"interior\"\nasset-filename \"cab\"\nusername \"I\"\nmesh \"cab.im\"\n"
         "attachment\n{\n  a\n  {\n    att \"a.seat\"\n  }\n  b\n  {\n    att \"a.x\"\n"
         "    att-parent \"other\"\n  }\n}\ncamera 1.5,2,3\n",
         "kind=s:interior username=s:I mesh-table{a{att=s:a.seat att-parent=s:default} "
         "b{att=s:a.x att-parent=s:other} default{mesh=s:cab.im auto-create=i:1}} "
         "cameralist{camera0=f:1.5,2,3,0,0} cameradefault=i:0" +
             kTail},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Described(c.before), c.after) << c.before;
    // Only the mocrossing row appears in the animation log, written as mesh<animation; the scenery
    // row writes anim.kin without an entry here.
    EXPECT_EQ(engine_.log.animations, std::vector<std::string>{"box/x/x.im<box/x/anim.kin"});
    // Every instance and resource opened to inspect a mesh has been released once all rows are
    // done.
    EXPECT_EQ(engine_.log.liveInstances, 0);
    EXPECT_EQ(engine_.log.liveResources, 0);
}

// Nothing is registered with the engine here, so the builders still write each mesh table but add
// nothing read from a mesh. The turntable keeps its track tag and gets no attached-track, and the
// scenery gets no name effects.
TEST_F(OldConfigUpgrade, MeshesThatDoNotLoadLeaveTheTablesOnly) {
    EXPECT_EQ(Described("kind \"turntable\"\nasset-filename \"t\"\nusername \"T\"\n"
                        "mode0 \"outer\"\nmode1 \"inner\"\ntrack <kuid:1:9>\n"),
              "kind=s:turntable username=s:T track=k:<kuid:1:9> mesh-table{default{mesh=s:"
              "outer/outer.im auto-create=i:1} turntable{mesh=s:inner/inner.im}}" +
                  kTail);
    EXPECT_EQ(Described("kind \"scenery\"\nasset-filename \"house\"\nusername \"H\"\n"),
              "kind=s:scenery username=s:H mesh-table{default{auto-create=i:1 mesh=s:house.im}}" +
                  kTail);
}

// The meshes the builders inspect may fail to load their textures or animation, or be of
// the wrong kind; the findings they raise go, the ones held before stay.
TEST_F(OldConfigUpgrade, InspectedMeshesReportNothing) {
    // The handler is process-wide, so it is cleared before each config and once more at the end,
    // leaving no entries for later tests.
    DAROdi::ErrorHandler& handler = *DAROdi::ErrorHandler::Instance();
    FakeMesh house;
    house.attachments = {"a.name0"};
    // The house's one material uses a texture the fake reports as failing to load.
    house.failedTextures = {"brick.texture"};
    house.materials = {{"brick.texture"}};
    engine_.meshes["box/house.im"] = house;
    AddMesh("box/x/x.im", {"a.track0a", "a.track0b"});
    // The crossing's animation gets load result 2; it is still logged as opened, as the check
    // after the loop shows.
    engine_.animationResults["box/x/anim.kin"] = 2;
    FakeMesh other;
    // The turntable's outer mesh reports a resource kind other than a mesh, and its inner mesh has
    // no points at all.
    other.kind = DAROdi::MeshResourceKind::kOther;
    engine_.meshes["box/outer/outer.im"] = other;
    AddMesh("box/inner/inner.im", {});
    for (const char* config :
         {"kind \"scenery\"\nasset-filename \"house\"\n",
          "kind \"mocrossing\"\nasset-filename \"c\"\nmode0 \"x\"\ntrack <kuid:1:5>\n",
          "kind \"turntable\"\nasset-filename \"t\"\nmode0 \"outer\"\nmode1 \"inner\"\n"}) {
        handler.Clear();
        handler.Error("held before");
        Upgrade(config);
        // Exactly one entry must remain and it must be the earlier one. Whatever the inspected
        // meshes report is dropped rather than added, and the held entry is not replaced.
        EXPECT_EQ(handler.GetEntries().size(), 1u) << config;
        EXPECT_EQ(handler.GetEntries()[0].text, Kiv::PString("held before"));
    }
    EXPECT_EQ(engine_.log.animations, std::vector<std::string>{"box/x/x.im<box/x/anim.kin"});
    handler.Clear();
}

// With no mode tags the turntable meshes fall back to mode0.im and mode1.im beside the asset. With
// no track tag the attached track's KUID is the null KUID.
TEST_F(OldConfigUpgrade, TurntableWithoutModesNamesItsMeshesAfterTheTags) {
    AddMesh("box/mode0.im", {"a.otrack0a", "a.otrack0b"});
    AddMesh("box/mode1.im", {});
    const ACSChunkRef config =
        Upgrade("kind \"turntable\"\nasset-filename \"t\"\nusername \"T\"\n");
    const ACSChunkRef table = config.GetNamedSoup("mesh-table");
    EXPECT_EQ(table.GetNamedSoup("default").GetNamedTag("mesh"), "mode0.im");
    EXPECT_EQ(table.GetNamedSoup("turntable").GetNamedTag("mesh"), "mode1.im");
    EXPECT_EQ(soup_text_test::Describe(config.GetNamedSoup("attached-track")),
              "tracko1{track=k:<NULL> vertices{0=s:a.otrack0a 1=s:a.otrack0b} "
              "useadjoiningtracktype=i:0}");
}

// Each index from 0 gives its plain entry and then its -r entry, numbered on without gaps, and the
// tags consumed are removed; in the first case the bare bogey tag fills index 0. The walk ends at
// an index with neither tag. A lone bogey-1 has no index 0, so no entries are made and the tag
// stays, and bogey-3 after the gap at 2 is left out.
TEST_F(OldConfigUpgrade, BogeysAreNumberedFromTheFirstIndexThatFollows) {
    const struct {
        const char* tags;
        const char* bogeys;
        bool bogey1Stays;
    } cases[] = {
        {"bogey <kuid:1:2>\nbogey-1-r <kuid:1:3>\n",
         "0{bogey=k:<kuid:1:2> reversed=i:0} 1{bogey=k:<kuid:1:3> reversed=i:1}", false},
        {"bogey-1 <kuid:1:4>\n", "", true},
        {"bogey-0 <kuid:1:4>\nbogey-0-r <kuid:1:5>\nbogey-1 <kuid:1:6>\nbogey-3 <kuid:1:7>\n",
         "0{bogey=k:<kuid:1:4> reversed=i:0} 1{bogey=k:<kuid:1:5> reversed=i:1} "
         "2{bogey=k:<kuid:1:6> reversed=i:0}",
         false},
    };
    for (const auto& c : cases) {
        const ACSChunkRef config =
            Upgrade(std::string("kind \"traincar\"\nusername \"L\"\n") + c.tags);
        EXPECT_EQ(soup_text_test::Describe(config.GetNamedSoup("bogeys")), c.bogeys) << c.tags;
        EXPECT_EQ(config.HasTag("bogey-1"), c.bogey1Stays) << c.tags;
    }
}

// Numbered tags are joined with ";" in index order, and the walk may start at 0 or 1. Regions come
// out upper-cased, and era "1800" comes out as "1800s". Values the upgrade does not keep fall back
// to the defaults: region eu and the any-region text give 00, class ZB gives ZX, and BR stays.
TEST_F(OldConfigUpgrade, JoinsNumberedCategoriesAndFillsDefaults) {
    const struct {
        const char* tags;
        const char* region;
        const char* era;
        const char* cls;
        bool gapStays;
    } cases[] = {
        {"category-region-0 \"us\"\ncategory-region-1 \"au\"\n", "US;AU", "1800s", "ZX", false},
        {"category-region-1 \"gb\"\ncategory-era-0 \"1800\"\ncategory-era-1 \"1950s\"\n", "GB",
         "1800s;1950s", "ZX", false},
        // Indices 0 and 1 missing end the walk: index 2 and the earlier tag stay.
        {"category-region \"DE\"\ncategory-region-2 \"us\"\n", "DE", "1800s", "ZX", true},
        {"category-region-0 \"eu\"\n", "00", "1800s", "ZX", false},
        {"category-region \"Any Region In The World\"\ncategory-class \"BR\"\n", "00", "1800s",
         "BR", false},
        {"category-class \"ZB\"\n", "00", "1800s", "ZX", false},
    };
    for (const auto& c : cases) {
        const ACSChunkRef config =
            Upgrade(std::string("kind \"scenery\"\nusername \"S\"\n") + c.tags);
        EXPECT_EQ(config.GetNamedTag("category-region"), c.region) << c.tags;
        EXPECT_EQ(config.GetNamedTag("category-era"), c.era) << c.tags;
        EXPECT_EQ(config.GetNamedTag("category-class"), c.cls) << c.tags;
        EXPECT_EQ(config.HasTag("category-region-2"), c.gapStays) << c.tags;
    }
}

// Tags kept as they are (a_1, trackside) stay first, and the rest follow the order of the steps:
// username from asset-filename, script and class from the library tags, the mesh table, the
// category defaults, author from auteur over the old author, organisation, the description without
// its colon, and the stamp.
TEST_F(OldConfigUpgrade, GeneralStepsInOrder) {
    const std::string before =
        "kind \"scenery\"\nasset-filename \"tree\"\nrgb 1,2\nlicense \"\"\n"
        "scriptlibrary \"s.gs\"\nclasslibrary \"Tree\"\nauteur \"Ann\"\nauthor \"Old\"\n"
        "organization \"Org\"\nuser-name \"Someone\"\ndescription: \"Tall\"\n"
        "region <kuid:1:1>\ncopyright \"x\"\n123 1\n___ 2\na_1 3\nthumbnail \"t.jpg\"\n"
        "type \"x\"\ntrackside 1\nfunction \"f\"\n";
    EXPECT_EQ(Described(before),
              "kind=s:scenery a_1=i:3 trackside=i:1 username=s:tree script=s:s.gs class=s:Tree "
              "mesh-table{default{"
              "auto-create=i:1 mesh=s:tree.im}} category-era=s:1800s category-class=s:ZX "
              "category-region=s:00 author=s:Ann organisation=s:Org description=s:Tall "
              "kodrin-build=f:2.9");
}

TEST_F(OldConfigUpgrade, DropsPlainTagsAfterTheDescriptionUpToAPossibility) {
    // After the description, plain tags go until the first possibility. foo goes, author stops the
    // dropping so trackside and bar stay, and asset-x goes anyway.
    EXPECT_EQ(Described("kind \"scenery\"\nusername \"S\"\ndescription \"D\"\nfoo 1\nauthor \"A\"\n"
                        "trackside 1\nbar 2\nasset-x 1\n"),
              "kind=s:scenery username=s:S description=s:D author=s:A trackside=i:1 bar=i:2" +
                  kTail);
    // A tag the kinds inherit from the base template counts: an old name moved after the
    // description stays (the plain tag before it goes).
    EXPECT_EQ(Described("kind \"scenery\"\nname \"Shed\"\ndescription \"D\"\nfoo 1\n"),
              "kind=s:scenery description=s:D username=s:Shed" + kTail);
    // With no description nothing is dropped, so foo stays.
    EXPECT_EQ(Described("kind \"scenery\"\nusername \"S\"\nfoo 1\n"),
              "kind=s:scenery username=s:S foo=i:1" + kTail);
    // A soup counts as a possibility too: foo before smoke goes, and bar after it stays.
    EXPECT_EQ(Described("kind \"scenery\"\nusername \"S\"\ndescription \"D\"\nfoo 1\nsmoke\n{\n}\n"
                        "bar 2\n"),
              "kind=s:scenery username=s:S description=s:D smoke{} bar=i:2" + kTail);
}

// Only kind "map", compared with its case, limits region to a KUID. "Map" is not that kind and
// keeps even a string region, while scenery loses a KUID region.
TEST_F(OldConfigUpgrade, MapsKeepOnlyARegionThatIsAKUID) {
    const struct {
        const char* config;
        bool regionStays;
    } cases[] = {
        {"kind \"map\"\nregion <kuid:1:1>\n", true},
        {"kind \"map\"\nregion \"north\"\n", false},
        {"kind \"Map\"\nregion \"north\"\n", true},
        {"kind \"scenery\"\nregion <kuid:1:1>\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Upgrade(c.config).HasTag("region"), c.regionStays) << c.config;
}

TEST_F(OldConfigUpgrade, UserNames) {
    // An empty username is replaced by the asset-filename, and an old name tag becomes the
    // username.
    EXPECT_EQ(Upgrade("kind \"scenery\"\nusername \"\"\nasset-filename \"file\"\n")
                  .GetNamedTag("username"),
              "file");
    EXPECT_EQ(Upgrade("kind \"scenery\"\nname \"Old\"\nasset-filename \"file\"\n")
                  .GetNamedTag("username"),
              "Old");
    // Each form is cut at its first CR or LF, so "Ann\nB" also ends as "Ann".
    const char* const names[] = {"Ann\r\n", "Ann\r", "Ann\nB", "Ann"};
    for (const char* name : names) {
        // The tags are set directly rather than parsed, and the stamp is set by hand to 2.0, below
        // the 2.9 threshold, so the upgrade runs.
        ACSChunkRef config = soup_text_test::Parse("kind \"scenery\"\n");
        config.SetNamedTagString("username", name);
        config.SetNamedTagString("author", "A");
        DAROdi::DataManager::Instance().buildStamp = 2.0f;
        DAROdi::UpgradeOldConfigIfNeeded(config);
        EXPECT_EQ(config.GetNamedTag("username"), "Ann") << name;
        // A user name without line ends stays where it stands, before "author".
        if (std::string(name) == "Ann") {
            // Index 0 is kind, so index 1 means username kept its place.
            EXPECT_EQ(config.GetIndexedTagName(1), "username");
        }
    }
}

// The bare ring.wav line becomes entry 0 and volume is kept as a string. The name effect gains a
// name tag copied from its own soup name. With a mesh-table already given, night is removed and no
// night mesh is added.
TEST_F(OldConfigUpgrade, RebuildsSoundListsAndNamesEffects) {
    const ACSChunkRef config = Upgrade(
        "kind \"scenery\"\nusername \"S\"\nsoundscript\n{\n  bell\n  {\n    sound\n    {\n"
        "      ring.wav\n      volume 3\n    }\n  }\n}\nmesh-table\n{\n  default\n  {\n"
        "    effects\n    {\n      plate\n      {\n        kind \"name\"\n      }\n    }\n  }\n}\n"
        "night \"n\"\n");
    EXPECT_EQ(soup_text_test::Describe(config.GetNamedSoup("soundscript")),
              "bell{sound{0=s:ring.wav volume=s:3}}");
    EXPECT_EQ(soup_text_test::Describe(config.GetNamedSoup("mesh-table")),
              "default{effects{plate{kind=s:name name=s:plate}}}");
    EXPECT_FALSE(config.HasTag("night"));
}

} // namespace
