// The machine: registration of library files (one file or a folder), lazy loading of a
// library and its dependencies (itself, mutual), linking against other libraries and
// against registered natives, and the messages and results of every failure, including a
// failed load inside a dependency cycle, which must leave nothing pointing into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gs_runtime_test_support.h"
#include "gsl_image_builder.h"
#include "script_runtime/gs_class.h"
#include "script_runtime/gs_context.h"
#include "script_runtime/gs_game_object.h"
#include "script_runtime/gs_library.h"
#include "script_runtime/gs_native_function.h"

namespace {

using gstest::Logged;
using gstest::LogLines;

// Builds a library image with exactly one class and no dependencies, class references or function
// references. The source name is the class name plus ".gs", and that is the text GetSourceName and
// the load-error lines report back.
gsl::Image OneClass(uint32_t id1, uint32_t id2, const std::string& className) {
    gsl::Image image;
    image.id1 = id1;
    image.id2 = id2;
    image.sourceName = className + ".gs";
    gsl::Class c;
    c.name = className;
    image.classes = {c};
    return image;
}

// Write serialises an image into the fixture's folder and returns whatever folder_.Write returns.
// Add registers a file of that folder, passing an empty first PString as every test here does, and
// reports AddLibrary's result.
class GSMachineTest : public gstest::MachineTest {
  protected:
    std::string Write(const std::string& name, gsl::Image image) {
        return folder_.Write(name, image.Build());
    }
    bool Add(const std::string& name) {
        return machine_.AddLibrary(Kiv::PString(), folder_.Path().c_str(), name.c_str());
    }
};

TEST_F(GSMachineTest, RegistrationReadsOnlyTheHeaderAndLoadsOnFirstUse) {
    Write("Base.gsl", OneClass(1, 2, "Base"));
    // The optional out-parameter receives the id pair read from the file. Nothing is loaded yet:
    // the library count stays zero until the first GetLibrary.
    GSLibraryId id;
    ASSERT_TRUE(machine_.AddLibrary(Kiv::PString(), folder_.Path().c_str(), "Base.gsl", &id));
    EXPECT_EQ(id.id1, 1u);
    EXPECT_EQ(id.id2, 2u);
    // Registering the same path a second time still returns true and keeps a single name entry, so
    // NameCount stays at one.
    EXPECT_TRUE(Add("Base.gsl"));
    EXPECT_EQ(machine_.Libraries().Count(), 0u);
    EXPECT_EQ(machine_.NameCount(), 1u);

    // The first lookup by id pair loads the file. The repeated lookup returns the same pointer
    // without a second load, so the count stays at one.
    GSLibrary* library = machine_.GetLibrary(1, 2);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->GetSourceName(), "Base.gs");
    EXPECT_NE(library->FindClass("Base"), nullptr);
    EXPECT_EQ(machine_.GetLibrary(1, 2), library);
    EXPECT_EQ(machine_.Libraries().Count(), 1u);
    // Names are the joined path, lower-cased on both sides.
    std::string upper = folder_.Path() + "/BASE.GSL";
    EXPECT_EQ(machine_.GetLibraryByName(upper.c_str()), library);
    // A bare file name finds nothing here because single-file registration stored the
    // folder-joined path as the name.
    EXPECT_EQ(machine_.GetLibraryByName("base.gsl"), nullptr);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(GSMachineTest, TheVersionWordIsKeptNotCompared) {
    gsl::Image image = OneClass(1, 2, "Lib");
    // Every bit of the version word is set and the library still loads, so this value is not
    // checked against anything.
    image.versionBits = 0xFFFFFFFF;
    Write("lib.gsl", image);
    ASSERT_TRUE(Add("lib.gsl"));
    EXPECT_NE(machine_.GetLibrary(1, 2), nullptr);
}

TEST_F(GSMachineTest, FilesThatAreNoLibrariesAreSkippedSilently) {
    // Two unreadable files: one of three bytes, one of twenty zero bytes. Each Add below returns
    // false and logs nothing, as does a file that is absent.
    folder_.Write("short.gsl", {1, 2, 3});
    folder_.Write("magic.gsl", std::vector<uint8_t>(20, 0));
    EXPECT_FALSE(Add("missing.gsl"));
    EXPECT_FALSE(Add("short.gsl"));
    EXPECT_FALSE(Add("magic.gsl"));
    // A folder scan returns true for an existing folder even when it registers nothing. It returns
    // false only when the folder itself is absent.
    EXPECT_TRUE(machine_.AddLibraryFolder(Kiv::PString(folder_.Path().c_str())));
    EXPECT_FALSE(machine_.AddLibraryFolder(Kiv::PString((folder_.Path() + "/none").c_str())));
    EXPECT_EQ(machine_.NameCount(), 0u);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(GSMachineTest, FolderRegistrationUsesBareNamesAndRefusesKnownPairs) {
    Write("Base.gsl", OneClass(1, 2, "Base"));
    Write("Other.gsl", OneClass(3, 4, "Other"));
    const Kiv::PString folder(folder_.Path().c_str());
    ASSERT_TRUE(machine_.AddLibraryFolder(folder));
    // Folder registration keys names by the bare file name, and lookups compare lower-cased, so
    // "OTHER.gsl" finds Other.gsl.
    EXPECT_NE(machine_.GetLibraryByName("OTHER.gsl"), nullptr);
    // Scanning the same folder again still returns true. Each file whose id pair is already known
    // is refused with one log line per file, and no name is added, so NameCount stays at two.
    ASSERT_TRUE(machine_.AddLibraryFolder(folder));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "Could not add game script library Base.gsl to GSMachine",
                              "Could not add game script library Other.gsl to GSMachine"}));
    EXPECT_EQ(machine_.NameCount(), 2u);
}

TEST_F(GSMachineTest, TheFirstRegistrationOfAPairWinsAndLaterPathsBecomeNames) {
    Write("first/Lib.gsl", OneClass(1, 2, "First"));
    Write("second/Lib.gsl", OneClass(1, 2, "Second"));
    // Both files carry the pair 1 2. The second registration succeeds and stores its path as a
    // name, but that name resolves to the library of the first file, whose class is First.
    ASSERT_TRUE(
        machine_.AddLibrary(Kiv::PString(), (folder_.Path() + "/first").c_str(), "Lib.gsl"));
    ASSERT_TRUE(
        machine_.AddLibrary(Kiv::PString(), (folder_.Path() + "/second").c_str(), "Lib.gsl"));
    GSLibrary* library = machine_.GetLibraryByName((folder_.Path() + "/second/Lib.gsl").c_str());
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->FindClass("First"), nullptr);
}

TEST_F(GSMachineTest, NamesTooLongForTheMapAreSkippedWithALine) {
    // Appends 31-character segments to "d" until the relative path reaches 300 characters: 1 plus
    // 10 times 31 gives 311.
    std::string deep = "d";
    while (deep.size() < 300)
        deep += "/dddddddddddddddddddddddddddddd";
    Write(deep + "/Lib.gsl", OneClass(1, 2, "Lib"));
    // Registration still succeeds and the pair loads by ids. Only the name is dropped: NameCount
    // stays zero and exactly one line with the quoted prefix is logged.
    ASSERT_TRUE(
        machine_.AddLibrary(Kiv::PString(), (folder_.Path() + "/" + deep).c_str(), "Lib.gsl"));
    EXPECT_EQ(machine_.NameCount(), 0u);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0].rfind("GSMachine::AddLibrary> name too long for the name map: ", 0),
              0u);
    EXPECT_NE(machine_.GetLibrary(1, 2), nullptr);
}

// Two libraries that use each other's classes: A's class derives from B's, B's refers to A's.
void MutualPair(gsl::Image& a, gsl::Image& b) {
    // Each library lists the other as its only dependency. As the link test below shows,
    // Dependencies()[0] is the library itself and [1] the listed one, so the leading 1 of a class
    // reference such as {1, "B"} finds the class in the other library.
    a = OneClass(0xA1, 0xA2, "A");
    a.dependencies = {{0xB1, 0xB2}};
    a.classRefs = {{1, "B"}, {0, "A"}};
    a.functionRefs = {{0, "$void@B::Run()", 2}};
    a.classes[0].ancestors = {{0, 2, 1}};
    a.classes[0].instanceSlots = 2 + 3 + 3; // its header, B's view with one member, spares
    a.classes[0].triples = {{0, 2, -2}, {1, 3, 0}, {1, 1, 0}};
    a.classes[0].methods = {{0, 2}};
    b = OneClass(0xB1, 0xB2, "B");
    b.dependencies = {{0xA1, 0xA2}};
    b.classRefs = {{1, "A"}, {0, "B"}};
    b.functionRefs = {{1, "$void@B::Run()", 2}};
    gsl::Function run;
    run.name = "$void@B::Run()";
    run.slot = 2;
    b.classes[0].functions = {run};
    b.classes[0].methods = {{0, 0}};
    b.classes[0].members = {{"a", 5, 0, 0, 2}};
    b.classes[0].objectSlots = {2};
    b.classes[0].instanceSlots = 2 + 1 + 3;
}

// A single folder scan registers both files; loading happens only at the name lookup below.
TEST_F(GSMachineTest, MutuallyDependentLibrariesLoadAndLink) {
    gsl::Image a, b;
    MutualPair(a, b);
    Write("a.gsl", a);
    Write("b.gsl", b);
    ASSERT_TRUE(machine_.AddLibraryFolder(Kiv::PString(folder_.Path().c_str())));
    // Looking A up by name loads B as its dependency. B's reference back to A resolves to the A
    // that is still loading, so both end up loaded with no log lines.
    GSLibrary* libraryA = machine_.GetLibraryByName("a.gsl");
    ASSERT_NE(libraryA, nullptr) << ::testing::PrintToString(LogLines());
    GSLibrary* libraryB = machine_.GetLibrary(0xB1, 0xB2);
    ASSERT_NE(libraryB, nullptr);
    EXPECT_EQ(libraryA->Dependencies()[0].library, libraryA);
    EXPECT_EQ(libraryA->Dependencies()[1].library, libraryB);
    EXPECT_EQ(libraryB->Dependencies()[1].library, libraryA);
    EXPECT_EQ(libraryB->ClassRefs()[0].gsClass, libraryA->FindClass("A"));
    GSClass* classA = libraryA->FindClass("A");
    // A's class is a B through its ancestor entry. Entry 0 of A's method table reaches B's Run,
    // the first function of class B, through a function reference.
    EXPECT_TRUE(classA->IsA("B"));
    EXPECT_EQ(classA->MethodTable()[0].functionRef->function,
              &libraryB->FindClass("B")->Functions()[0]);
    EXPECT_EQ(machine_.Libraries().Count(), 2u);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(GSMachineTest, ALayoutThatDoesNotHoldItsAncestorsIsALinkError) {
    struct Case {
        const char* what;
        int32_t instanceSlots;
        int32_t ancestorTableStart;
        size_t methods;
    };
    // A holds B's view (two header slots and one member) at slot 2, and B's one-entry part
    // of the method table.
    const Case cases[] = {
        {"sound", 8, 0, 1},
        {"instance too small for B's view", 7, 0, 1},
        {"B's table part past the end", 8, 1, 1},
        {"no room for B's table part", 8, 0, 0},
    };
    // Each case builds a fresh machine, so no library cached by an earlier case can hide a
    // failure. Only the "sound" case loads; every other layout must fail with the link error for
    // class A.
    for (const Case& c : cases) {
        gsl::Image a, b;
        MutualPair(a, b);
        a.classes[0].instanceSlots = c.instanceSlots;
        // Sets the third number of A's second triple to the case's ancestorTableStart.
        a.classes[0].triples[1][2] = c.ancestorTableStart;
        a.classes[0].methods.resize(c.methods);
        Write("a.gsl", a);
        Write("b.gsl", b);
        GSMachine machine;
        machine.Init();
        ASSERT_TRUE(machine.AddLibraryFolder(Kiv::PString(folder_.Path().c_str())));
        // Clears what registration logged, so the link-error check below sees only this case's
        // load.
        LogLines().clear();
        const bool sound = std::string(c.what) == "sound";
        EXPECT_EQ(machine.GetLibrary(0xA1, 0xA2) != nullptr, sound) << c.what;
        EXPECT_EQ(Logged("GS Link error: Unable to link 'A'"), !sound) << c.what;
    }
}

TEST_F(GSMachineTest, AFailedLoadInACycleUnloadsWhatResolvedIntoIt) {
    gsl::Image a, b;
    MutualPair(a, b);
    // A gains a reference, through dependency 1, to a class B does not have. Linking A therefore
    // fails only after B has loaded and resolved into A.
    a.classRefs.push_back({1, "Missing"});
    Write("a.gsl", a);
    Write("b.gsl", b);
    ASSERT_TRUE(machine_.AddLibraryFolder(Kiv::PString(folder_.Path().c_str())));
    EXPECT_EQ(machine_.GetLibrary(0xA1, 0xA2), nullptr);
    // B loaded while A was loading and resolved into A; with A gone, B goes too.
    EXPECT_EQ(machine_.Libraries().Count(), 0u);
    // Both link entries survive the failure with no library attached, which leaves the pairs open
    // to another load.
    EXPECT_EQ(machine_.FindLinkEntry(0xB1, 0xB2)->library, nullptr);
    EXPECT_EQ(machine_.FindLinkEntry(0xA1, 0xA2)->library, nullptr);
    // A retry starts clean and fails the same way.
    LogLines().clear();
    // Asking for B loads B, which pulls in A; A fails on the same missing class, and the library
    // count returns to zero.
    EXPECT_EQ(machine_.GetLibrary(0xB1, 0xB2), nullptr);
    EXPECT_TRUE(Logged("GS Link error: Unable to find class 'Missing'"));
    EXPECT_EQ(machine_.Libraries().Count(), 0u);
}

TEST_F(GSMachineTest, LinkErrorsNameEveryMissingClassThenEveryMissingFunction) {
    gsl::Image image = OneClass(1, 2, "Lib");
    image.classRefs = {{0, "Gone"}, {0, "Lib"}, {0, "AlsoGone"}};
    Write("lib.gsl", image);
    ASSERT_TRUE(Add("lib.gsl"));
    const std::string path = folder_.Path() + "/lib.gsl";
    // Every missing class is logged in reference order, skipping the one found, before the single
    // load line. That line carries -3, the code these link failures report, and the folder-joined
    // path with the source name.
    EXPECT_EQ(machine_.GetLibrary(1, 2), nullptr);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "GS Link error: Unable to find class 'Gone'",
                              "GS Link error: Unable to find class 'AlsoGone'",
                              "GSMachine: Error -3 loading library " + path + " (Lib.gs)"}));

    image.classRefs = {{0, "Lib"}};
    image.functionRefs = {{0, "$void@Lib::A()", 2}, {0, "$void@Lib::B()", 3}};
    // The file is rewritten in place and the same entry is asked again, so a failed load is
    // retried from the file. With every class now found, each missing function is logged instead.
    Write("lib.gsl", image);
    LogLines().clear();
    EXPECT_EQ(machine_.GetLibrary(1, 2), nullptr);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "GS Link error: Unable to link function '$void@Lib::A()'",
                              "GS Link error: Unable to link function '$void@Lib::B()'",
                              "GSMachine: Error -3 loading library " + path + " (Lib.gs)"}));
}

TEST_F(GSMachineTest, RecompilingOnlyTheBaseLibraryGivesTheDependencyChainOfMessages) {
    gsl::Image base = OneClass(0x100, 0x200, "Base");
    gsl::Image derived = OneClass(0x300, 0x400, "Derived");
    derived.dependencies = {{0x100, 0x200}};
    derived.classRefs = {{1, "Base"}};
    Write("derived.gsl", derived);
    // Derived still depends on 0x100 0x200, which no file carries. The base now has 0x101 0x200,
    // the same second id.
    base.id1 = 0x101; // the base's source changed: a new first id, the same file-name id
    Write("base.gsl", base);
    ASSERT_TRUE(machine_.AddLibraryFolder(Kiv::PString(folder_.Path().c_str())));
    ASSERT_NE(machine_.GetLibraryByName("base.gsl"), nullptr);
    // The chain is: the not-found line for the missing pair, the line naming the near match by its
    // source, then error -2 for derived under its bare name, since folder registration stored bare
    // names.
    EXPECT_EQ(machine_.GetLibraryByName("derived.gsl"), nullptr);
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "GSMachine::GetLibrary> library '0x100 0x200' not found in link table",
                  "  Similar library found with matching filename hash but built from different "
                  "source: Base.gs",
                  "GSMachine: Error -2 loading library derived.gsl (Derived.gs)"}));
}

TEST_F(GSMachineTest, DamagedFilesFailAsFormatErrorsAndTheEntryCanBeRetried) {
    std::vector<uint8_t> bytes = OneClass(1, 2, "Lib").Build();
    // Dropping the last four bytes leaves the header readable, so registration succeeds, but the
    // load fails with -1.
    bytes.resize(bytes.size() - 4);
    folder_.Write("lib.gsl", bytes);
    ASSERT_TRUE(Add("lib.gsl"));
    EXPECT_EQ(machine_.GetLibrary(1, 2), nullptr);
    EXPECT_TRUE(
        Logged("GSMachine: Error -1 loading library " + folder_.Path() + "/lib.gsl (Lib.gs)"));
    // Rewriting the file whole lets the same entry load on the next request.
    Write("lib.gsl", OneClass(1, 2, "Lib"));
    EXPECT_NE(machine_.GetLibrary(1, 2), nullptr);
    // A pair that was never registered gives null and the not-found line.
    EXPECT_EQ(machine_.GetLibrary(5, 6), nullptr);
    EXPECT_TRUE(Logged("GSMachine::GetLibrary> library '0x5 0x6' not found in link table"));
}

// Counts Touch calls, so the test can see that the member binding reached this object.
struct Probe : GSObject {
    void Touch(GSStack*) { ++touched; }
    int touched = 0;
};

void PlainNative(GSContext*, GSStack*) {}

TEST_F(GSMachineTest, NativesBindByExactClassAndSignatureNewestFirst) {
    const Kiv::PString soup("Soup");
    const Kiv::PString clear("$void@Soup::Clear()");
    // Four natives share the signature text: older for Soup, one for Other, one whose signature
    // differs by a space, and newer for Soup. Only an exact class and signature match binds, and
    // of the two Soup ones the last registered wins.
    auto* older = new GSCNativeFunction(soup, clear, PlainNative);
    auto* newer = new GSCPPNativeFunction<Probe>(soup, clear, &Probe::Touch);
    machine_.RegisterNative(older);
    machine_.RegisterNative(new GSCNativeFunction(Kiv::PString("Other"), clear, PlainNative));
    machine_.RegisterNative(
        new GSCNativeFunction(soup, Kiv::PString("$void@Soup::Clear( )"), PlainNative));
    machine_.RegisterNative(newer);

    gsl::Image image = OneClass(1, 2, "Soup");
    gsl::Function native;
    native.name = "$void@Soup::Clear()";
    native.flags = 0x3;
    native.code.clear();
    // unbound differs from native only in the case of one letter. It finds no native, so signature
    // matching is case-sensitive, and the failure is logged with the function's name.
    gsl::Function unbound = native;
    unbound.name = "$void@Soup::clear()";
    image.classes[0].functions = {native, unbound};
    Write("soup.gsl", image);
    ASSERT_TRUE(Add("soup.gsl"));
    GSLibrary* library = machine_.GetLibrary(1, 2);
    ASSERT_NE(library, nullptr);
    const GSClass* soupClass = library->FindClass("Soup");
    EXPECT_EQ(soupClass->Functions()[0].native, newer);
    EXPECT_EQ(soupClass->Functions()[1].native, nullptr);
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"Could not resolve native link $void@Soup::clear()"}));

    Probe probe;
    GSObject plain;
    // The member binding runs Touch only for a Probe and returns false for a plain GSObject. The
    // plain function accepts any object but refuses null.
    EXPECT_TRUE(newer->Call(&probe, nullptr));
    EXPECT_EQ(probe.touched, 1);
    EXPECT_FALSE(newer->Call(&plain, nullptr));
    EXPECT_TRUE(older->Call(&plain, nullptr));
    EXPECT_FALSE(older->Call(nullptr, nullptr));
}

TEST_F(GSMachineTest, BuiltinNativesAreRegisteredWithTheirKinds) {
    struct Expected {
        const char* signature;
        const char* className;
        int kind; // 0 plain, 1 game-object member, 2 context member
    };
    const Expected builtins[] = {
        {"$string@GSObject::GetGSClassName()", "GSObject", 0},
        {"$void@GameObject::SendMessage(GameObject,string,string)", "GameObject", 1},
        {"$void@GameObject::PostMessage(GameObject,string,string,float)", "GameObject", 1},
        {"$void@GameObject::ClearMessages(string,string)", "GameObject", 1},
        {"$void@GameObject::AddHandler(GameObject,string,string,string)", "GameObject", 1},
        {"$void@GameObject::Sniff(GameObject,string,string,bool)", "GameObject", 1},
        {"$void@GameObject::Sleep(float)", "GameObject", 1},
        {"$int@GameObject::GetId()", "GameObject", 1},
        {"$string@GameObject::GetName()", "GameObject", 1},
        {"$void@GameObject::Exception(string)", "GameObject", 1},
        {"$GameObject@Router::GetGameObject(int)", "Router", 2},
        {"$GameObject@Router::GetForeignGameObject(int)", "Router", 2},
        {"$GameObject@Router::GetGameObject(string)", "Router", 2},
        {"$void@Router::Info()", "Router", 2},
        {"$void@Router::PostMessage(int,int,string,string,float)", "Router", 2},
    };
    // Three receivers tell the kinds apart: a plain object, a game object, and a plain object
    // attached to a context through SetScript.
    GSContext context;
    GSObject plain;
    GSGameObject game;
    GSObject inContext;
    inContext.SetScript(nullptr, &context);
    for (const Expected& e : builtins) {
        GSNativeFunction* binding =
            machine_.FindNative(Kiv::PString(e.signature), Kiv::PString(e.className));
        ASSERT_NE(binding, nullptr) << e.signature;
        EXPECT_EQ(dynamic_cast<GSCNativeFunction*>(binding) != nullptr, e.kind == 0) << e.signature;
        EXPECT_EQ(dynamic_cast<GSCPPNativeFunction<GSGameObject>*>(binding) != nullptr, e.kind == 1)
            << e.signature;
        EXPECT_EQ(dynamic_cast<GSCPPContextNativeFunction<GSContext>*>(binding) != nullptr,
                  e.kind == 2)
            << e.signature;
        // A member of a native class refuses another class; a context member refuses an object
        // that was never attached in a context.
        EXPECT_EQ(binding->Call(&plain, nullptr), e.kind == 0) << e.signature;
        EXPECT_EQ(binding->Call(&game, nullptr), e.kind != 2) << e.signature;
        EXPECT_EQ(binding->Call(&inContext, nullptr), e.kind != 1) << e.signature;
    }
    // A known signature looked up under another class name finds nothing, so class and signature
    // must both match.
    EXPECT_EQ(machine_.FindNative(Kiv::PString("$int@GameObject::GetId()"), Kiv::PString("Router")),
              nullptr);

    // A library that declares built-in natives links without a word (Router::Info printed).
    LogLines().clear();
    gsl::Image image = OneClass(1, 2, "GameObject");
    gsl::Function getId;
    getId.name = "$int@GameObject::GetId()";
    getId.returnType = 2;
    getId.flags = 0x3;
    getId.code.clear();
    // The same natives declared with kinds their signatures contradict (a reference result,
    // a value where the native reads a reference) stay unbound: a call of them fails.
    gsl::Function wrongResult = getId;
    // wrongResult differs from getId only in its declared return type.
    wrongResult.returnType = 5;
    gsl::Function wrongParameter;
    wrongParameter.name = "$void@GameObject::SendMessage(GameObject,string,string)";
    wrongParameter.flags = 0x3;
    wrongParameter.arguments = 4;
    wrongParameter.objectSlots = {1, 3};
    wrongParameter.code.clear();
    image.classes[0].functions = {getId, wrongResult, wrongParameter};
    Write("gs.gsl", image);
    ASSERT_TRUE(Add("gs.gsl"));
    GSLibrary* library = machine_.GetLibrary(1, 2);
    ASSERT_NE(library, nullptr);
    // Only the first declaration binds. Each contradicting one logs one unresolved line under its
    // signature, so GetId appears once though declared twice; the matching declaration binds
    // silently.
    EXPECT_NE(library->FindClass("GameObject")->Functions()[0].native, nullptr);
    EXPECT_EQ(library->FindClass("GameObject")->Functions()[1].native, nullptr);
    EXPECT_EQ(library->FindClass("GameObject")->Functions()[2].native, nullptr);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "Could not resolve native link $int@GameObject::GetId()",
                              "Could not resolve native link "
                              "$void@GameObject::SendMessage(GameObject,string,string)"}));
}

} // namespace
