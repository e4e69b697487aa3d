// The mesh-file check on a fake mesh engine: which files load and how, the shown mesh, the
// LOD performance warnings, ".pm" and ".kin" files, and the findings of the load steps,
// the texture checks and the animations, each with its subject.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_mesh_engine.h"
#include "support/test_paths.h"
#include "validation/darodi/checked_mesh.h"
#include "validation/darodi/container.h"
#include "validation/darodi/data_manager.h"
#include "validation/darodi/error_handler.h"
#include "validation/darodi/mesh_check.h"
#include "validation_test_support.h"

namespace {

using Strings = std::vector<std::string>;
using validation_test::FakeMesh;

// Shared set-up for every test: an installation over data/VAVIrov with the mesh finding texts, a
// fake mesh engine, and two containers where child_ has root_ as its parent. DataManager and
// ErrorHandler are singletons, so each test resets the flags and findings it relies on rather than
// counting on a fresh state.
class MeshCheckTest : public ::testing::Test {
  protected:
    MeshCheckTest()
        : install_(test_support::SourceTree().string() + "/data/VAVIrov",
                   validation_test::kMeshTexts) {
        DAROdi::DataManager& manager = DAROdi::DataManager::Instance();
        manager.SetAssetLocation("local", "box");
        // 3.301 is above both build stamps the ".pm" test tries (2.891 warns, 2.901 errs), so the
        // default build takes the stricter side.
        manager.buildStamp = 3.301f;
        // A "scenery" root is a kind whose child LOD meshes get the performance warnings; "bogey"
        // suppresses them.
        SetKind("scenery");
        // Only a container with a parent counts as a child; the LOD cases that check root_ itself
        // expect no findings.
        child_.parent = &root_;
    }
    // Loaded meshes are kept by the singleton DataManager, so they are purged here or the next
    // test would find this test's container meshes and current mesh.
    ~MeshCheckTest() override { DAROdi::DataManager::Instance().PurgeLoaded(); }

    // Replaces root_'s whole config with one holding only the kind tag; the child's checks read
    // the kind from root_.
    void SetKind(const char* kind) {
        ACSChunkRef config;
        config.SetNamedTagString("kind", kind);
        root_.SetConfig(config);
    }
    // Checks the file for owner and keeps a loaded mesh as the tag check does; true when
    // a mesh came back.
    bool Check(const char* file, DAROdi::Container& owner) {
        // A null result is a failed or refused load; ".kin" files always come back null here, even
        // when the animation is taken.
        std::unique_ptr<DAROdi::MeshObject> mesh =
            DAROdi::CheckMeshPerformance(Kiv::File::Path(file), owner);
        if (!mesh) return false;
        // Ownership passes to the DataManager keyed by owner, and a later mesh for the same owner
        // replaces this one.
        DAROdi::DataManager::Instance().AddContainerMesh(&owner, std::move(mesh));
        return true;
    }
    // "E:" or "W:", the text, and "@root", "@child" or "@-" for the subject.
    Strings Findings() const {
        Strings out;
        for (const DAROdi::ErrorEntry& entry : DAROdi::ErrorHandler::Instance()->GetEntries()) {
            // Any severity other than an error is written as "W:", so messages are not told apart
            // from warnings.
            std::string line = entry.severity == DAROdi::Severity::kError ? "E:" : "W:";
            line += entry.text.View();
            // The subject is told by container address; "@-" covers findings with no container or
            // any other one.
            line += entry.container == &root_    ? "@root"
                    : entry.container == &child_ ? "@child"
                                                 : "@-";
            out.push_back(line);
        }
        return out;
    }
    void Clear() { DAROdi::ErrorHandler::Instance()->Clear(); }
    // The map's operator[] creates a default FakeMesh when the name is new, so calling this alone
    // makes the file loadable; keys use "\\" because the check asks for "box\\x" when given
    // "box/x".
    FakeMesh& Mesh(const std::string& name) { return engine_.meshes[name]; }

    validation_test::TestInstallation install_;
    validation_test::FakeMeshEngine engine_;
    DAROdi::Container root_;
    DAROdi::Container child_;
};

TEST_F(MeshCheckTest, WithoutAnEngineNothingLoadsAndNothingIsReported) {
    // With no engine, even a mesh the fake holds is not loaded, and meshFailed is left false.
    DAROdi::SetMeshCheckEngine(nullptr);
    Mesh("box\\body.im");
    EXPECT_FALSE(Check("box/body.im", child_));
    EXPECT_FALSE(Check("box/anim.kin", child_));
    EXPECT_FALSE(Check("box/body.pm", child_));
    EXPECT_EQ(Findings(), Strings{});
    EXPECT_FALSE(DAROdi::DataManager::Instance().meshFailed);
}

TEST_F(MeshCheckTest, TheExtensionChoosesTheLoad) {
    Mesh("box\\body.im");
    // One level of 10 faces would draw every LOD warning if checked, so the empty findings below
    // show that the ".lm.txt" path skips the check.
    Mesh("box\\body.lm").levelFaces = {10};
    // Registers the extensionless name so that its refusal comes from the missing extension, not
    // from a missing file.
    Mesh("box\\body");
    const struct {
        const char* file;
        bool loads;
        bool lod;
        const char* requested; // the resource asked for, or nothing
    } cases[] = {
        {"", false, false, ""},
        {"box/body", false, false, ""},
        {"box/body.im", true, false, "box\\body.im"},
        {"box/BODY.IM", true, false, "box\\body.im"},
        {"box/body.lm.txt", true, true, "box\\body.lm"},
        {"box/body.texture.txt", false, false, ""},
        {"box/body.xyz", false, false, ""},
    };
    for (const auto& c : cases) {
        // Cleared per case, so each case sees only the resource it requested.
        engine_.requested.clear();
        EXPECT_EQ(Check(c.file, child_), c.loads) << c.file;
        // An empty requested text means no request may reach the engine at all.
        EXPECT_EQ(engine_.requested, c.requested[0] ? Strings{c.requested} : Strings{}) << c.file;
        if (c.loads) {
            // FindContainerMesh gives the base type; the cast reaches IsLOD, which only
            // CheckedMesh offers.
            auto* mesh = dynamic_cast<DAROdi::CheckedMesh*>(
                DAROdi::DataManager::Instance().FindContainerMesh(&child_));
            ASSERT_NE(mesh, nullptr) << c.file;
            EXPECT_EQ(mesh->IsLOD(), c.lod) << c.file;
        }
    }
    // A LOD mesh named through its ".txt" form gets no performance check.
    EXPECT_EQ(Findings(), Strings{});
}

// The cases pin the thresholds: one level gives single_lod, no attachment names give
// no_attachments, and a last level under 300 faces gives low_poly (299 warns, 300 does not, and
// {2000, 299} warns because the last level is 299). The kind match is case-sensitive: "bogey"
// suppresses, "Bogey" does not.
TEST_F(MeshCheckTest, LODMeshesOfChildContainersAreCheckedForPerformance) {
    const struct {
        bool child;
        const char* kind;
        std::vector<int> levels;
        bool attachments;
        Strings findings;
    } cases[] = {
        {true,
         "scenery",
         {299},
         false,
         {"W:no_attachments body.lm@child", "W:single_lod body.lm@child",
          "W:low_poly body.lm@child"}},
        {true,
         "scenery",
         {300},
         false,
         {"W:no_attachments body.lm@child", "W:single_lod body.lm@child"}},
        {true, "scenery", {2000, 299}, true, {"W:low_poly body.lm@child"}},
        {true, "scenery", {2000, 300}, true, {}},
        {true, "bogey", {299}, false, {}},
        {true,
         "Bogey",
         {299},
         false,
         {"W:no_attachments body.lm@child", "W:single_lod body.lm@child",
          "W:low_poly body.lm@child"}},
        {false, "scenery", {299}, false, {}},
    };
    for (const auto& c : cases) {
        Clear();
        SetKind(c.kind);
        FakeMesh& mesh = Mesh("box\\body.lm");
        mesh.levelFaces = c.levels;
        mesh.attachments = c.attachments ? Strings{"a.light0"} : Strings{};
        EXPECT_TRUE(Check("box/body.lm", c.child ? child_ : root_));
        EXPECT_EQ(Findings(), c.findings) << c.kind << " " << c.levels.size();
    }
}

TEST_F(MeshCheckTest, ASecondMeshForAContainerReplacesTheFirstAndIsShownAlone) {
    Mesh("box\\a.im");
    Mesh("box\\b.im");
    ASSERT_TRUE(Check("box/a.im", child_));
    ASSERT_TRUE(Check("box/b.im", child_));
    // A single live instance shows that the first mesh was destroyed when the second replaced it.
    EXPECT_EQ(engine_.log.liveInstances, 1);
    // Each entry is file and shown state: a is shown, hidden when replaced, then b is shown.
    EXPECT_EQ(engine_.log.shown, (Strings{"box\\a.im:1", "box\\a.im:0", "box\\b.im:1"}));
    EXPECT_EQ(engine_.log.addedToScene, (Strings{"box\\a.im", "box\\b.im"}));
    const DAROdi::MeshObject* kept = DAROdi::DataManager::Instance().FindContainerMesh(&child_);
    EXPECT_EQ(kept, DAROdi::DataManager::Instance().GetCurrentMesh());
    EXPECT_EQ(std::string(kept->GetFilePath().View()), "box\\b.im");
    // A failed load leaves the kept mesh alone.
    EXPECT_FALSE(Check("box/missing.im", child_));
    EXPECT_EQ(DAROdi::DataManager::Instance().FindContainerMesh(&child_), kept);
}

TEST_F(MeshCheckTest, MissingAndBrokenMeshesAreReportedUnlessTheAssetIsAnAlias) {
    // Mesh set-up for the cases: a lock result of 1 and a mesh that makes no instance both fail at
    // initialising, a progressive resource still loads cleanly, and a resource of another kind
    // fails the load.
    Mesh("box\\locked.im").lockResult = 1;
    Mesh("box\\empty.im").makesInstance = false;
    Mesh("box\\old.im").kind = DAROdi::MeshResourceKind::kProgressive;
    Mesh("box\\sound.im").kind = DAROdi::MeshResourceKind::kOther;
    const struct {
        const char* file;
        bool alias;
        bool loads;
        Strings findings;
    } cases[] = {
        {"box/sub/missing.im", false, false, {"E:load_mesh sub/missing.im@child"}},
        {"box/sub/missing.lm", false, false, {"E:load_mesh sub/missing.lm@child"}},
        {"box/sub/missing.im", true, false, {}},
        {"box/sound.im", true, false, {"E:load_mesh sound.im@child"}},
        {"box/locked.im", false, false, {"E:initialise_mesh locked.im@child"}},
        {"box/empty.im", false, false, {"E:initialise_mesh empty.im@child"}},
        {"box/old.im", false, true, {}},
    };
    DAROdi::DataManager& manager = DAROdi::DataManager::Instance();
    for (const auto& c : cases) {
        Clear();
        // The alias flag only silences a missing file; a resource of the wrong kind is reported
        // even for an alias, and meshFailed is set either way.
        manager.aliasFlag = c.alias;
        manager.meshFailed = false;
        EXPECT_EQ(Check(c.file, child_), c.loads) << c.file;
        EXPECT_EQ(manager.meshFailed, !c.loads) << c.file;
        EXPECT_EQ(Findings(), c.findings) << c.file;
    }
    manager.aliasFlag = false;
    // After the cases, the fake engine reports no resource still held.
    EXPECT_EQ(engine_.log.liveResources, 0);
    // Without a context only a resource of another type is reported.
    Clear();
    // A CheckedMesh loaded with a null context reports nothing for a missing file.
    DAROdi::CheckedMesh lone(false);
    EXPECT_FALSE(lone.Load("box\\missing.im", nullptr));
    EXPECT_FALSE(lone.Load("box\\sound.im", nullptr));
    EXPECT_EQ(Findings(), Strings{"E:load_mesh sound.im@-"});
}

TEST_F(MeshCheckTest, ProgressiveMeshFilesAreAnUnsupportedFormatByBuild) {
    Mesh("box\\body.pm");
    DAROdi::DataManager& manager = DAROdi::DataManager::Instance();
    const struct {
        float stamp;
        const char* finding;
    } cases[] = {{2.891f, "W:unsupportedformat body.pm@child"},
                 {2.901f, "E:unsupportedformat body.pm@child"}};
    for (const auto& c : cases) {
        Clear();
        manager.meshFailed = false;
        manager.buildStamp = c.stamp;
        EXPECT_FALSE(Check("box/body.pm", child_));
        EXPECT_TRUE(manager.meshFailed);
        EXPECT_EQ(Findings(), Strings{c.finding});
    }
    // The file is still loaded for its own findings, then let go.
    Clear();
    // gone.pm is not in the fake engine, so the format error comes first and the failed load
    // follows it.
    EXPECT_FALSE(Check("box/gone.pm", child_));
    EXPECT_EQ(Findings(),
              (Strings{"E:unsupportedformat gone.pm@child", "E:load_mesh gone.pm@child"}));
    // Every instance made for the ".pm" files has been released.
    EXPECT_EQ(engine_.log.liveInstances, 0);
}

TEST_F(MeshCheckTest, AnimationsGoToTheMeshLoadedLast) {
    DAROdi::DataManager& manager = DAROdi::DataManager::Instance();
    // With no mesh loaded, only the first animation is reported; the second adds no finding.
    EXPECT_FALSE(Check("box/walk.kin", child_));
    EXPECT_FALSE(Check("box/run.kin", child_));
    EXPECT_EQ(Findings(), Strings{"E:animationfailed walk.kin@child"});
    EXPECT_TRUE(manager.meshFailed);

    Clear();
    manager.meshFailed = false;
    // For an alias the animation failure is neither reported nor marked in meshFailed.
    manager.aliasFlag = true;
    EXPECT_FALSE(Check("box/walk.kin", child_));
    EXPECT_EQ(Findings(), Strings{});
    EXPECT_FALSE(manager.meshFailed);
    manager.aliasFlag = false;

    Mesh("box\\body.im");
    // Codes 2, 3 and 4 give the skeleton, resource and observer findings expected below; a file
    // not listed, such as Walk.kin, is taken.
    engine_.animationResults = {
        {"box\\noskel.kin", 2}, {"box\\nores.kin", 3}, {"box\\noobs.kin", 4}};
    ASSERT_TRUE(Check("box/body.im", child_));
    for (const char* file : {"box/Walk.kin", "box/noskel.kin", "box/nores.kin", "box/noobs.kin"})
        EXPECT_FALSE(Check(file, root_)) << file;
    EXPECT_EQ(Findings(), (Strings{"E:animationfailedskeleton noskel.kin@child",
                                   "E:animationfailedres nores.kin@child",
                                   "E:animationfailedobserver noobs.kin@child"}));
    auto* mesh = dynamic_cast<DAROdi::CheckedMesh*>(manager.GetCurrentMesh());
    ASSERT_NE(mesh, nullptr);
    // Only the taken animation is kept, with its name lowered and "/" turned to "\\".
    EXPECT_EQ(mesh->GetAnimationNames(), std::vector<Kiv::PString>{"box\\walk.kin"});
    // An unloaded mesh takes no animation.
    DAROdi::CheckedMesh unloaded(false);
    EXPECT_FALSE(unloaded.LoadAnimation("box\\walk.kin"));
}

// Texture and mesh names are shown as the user sees the asset: below the asset folder,
// with "/", whatever separators the mesh and the engine used.
TEST_F(MeshCheckTest, TexturesOfTheMaterialsAreChecked) {
    const validation_test::TempFolder& folder = install_.Folder();
    // Wall.png has no file on disk while roof.png does, so only wall draws a load_texture finding.
    folder.Write("UserData/local/box/tex/wall.texture.txt", "Primary=Wall.png\r\nAlpha=\r\n");
    folder.Write("UserData/local/box/tex/roof.texture.txt", "Primary=roof.png\r\nAlpha=\r\n");
    folder.Write("UserData/local/box/tex/roof.png", "x");
    folder.Write("UserData/local/box/tex/last.texture.txt", "Alpha=\r\nPrimary=none.png\r\n");
    folder.Write("UserData/local/box/tex/door.txt", "Primary=door.png\n\n");
    engine_.textures = {"box/tex/wall.texture.txt", "box/tex/roof.texture.txt",
                        "box/tex/last.texture.txt", "box/tex/door.txt"};
    FakeMesh& mesh = Mesh("box\\sub\\body.im");
    mesh.failedTextures = {"box/tex/broken.tga"};
    // Materials name ".texture" files without ".txt"; the findings name the ".texture.txt" file
    // that is read, and a bare ".tga" is named as both the texture and its source.
    mesh.materials = {{"box/tex/wall.texture", "box/tex/roof.texture"},
                      {"box/tex/last.texture", "box/tex/door.txt", "box/tex/grass.tga"}};
    ASSERT_TRUE(Check("box/sub/body.im", child_));
    // The failed material comes first, then textures in material order; the roof and last textures
    // add nothing.
    EXPECT_EQ(Findings(),
              (Strings{"E:failedmaterial tex/broken.tga sub/body.im@child",
                       "E:load_texture Wall.png tex/wall.texture.txt sub/body.im@child",
                       "E:load_texture door.png tex/door.txt sub/body.im@child",
                       "E:load_texture tex/grass.tga tex/grass.tga sub/body.im@child"}));
    // Without a context the findings have no subject.
    Clear();
    DAROdi::CheckedMesh lone(false);
    // With a null context the load still succeeds and still checks textures, but the findings
    // carry no container.
    EXPECT_TRUE(lone.Load("box\\sub\\body.im", nullptr));
    EXPECT_EQ(Findings().front(), "E:failedmaterial tex/broken.tga sub/body.im@-");
}

} // namespace
