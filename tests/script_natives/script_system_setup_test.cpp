// The script system's set-up: which natives it binds to the installed libraries, what it
// does when a library is missing, how bindings are matched, and how natives read their
// arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "native_script_support.h"
#include "script_natives/gso_kuid.h"
#include "script_natives/gso_kuid_list.h"
#include "script_natives/gso_soup.h"
#include "script_runtime/gs_function.h"
#include "script_runtime/gs_native_function.h"

namespace {

using nativetest::CallByHand;
using nativetest::Ref;

// A copy of the installed libraries without the named file.
std::string LibrariesWithout(const gstest::ScratchFolder& folder, const char* missing) {
    // The copy is made under the test's scratch folder, so the installed libraries themselves are
    // never changed.
    const std::filesystem::path copy = std::filesystem::path(folder.Path()) / "libraries";
    std::filesystem::copy(nativetest::InstalledLibraries(), copy);
    // std::filesystem::remove returns false rather than throwing when the file is absent, so a
    // name that is not installed leaves a full copy.
    std::filesystem::remove(copy / missing);
    return copy.string();
}

using ScriptSystemSetupTest = nativetest::SetupTest;

// After a full set-up, every installed file is loaded as a library under its file name. Every
// binding of the listed classes must match exactly one native declaration with the same class and
// signature text, and that declaration must hold this very binding.
TEST_F(ScriptSystemSetupTest, EveryBindingMatchesExactlyOneInstalledDeclaration) {
    ASSERT_TRUE(SetUpScripts());
    // Each entry of the installed folder is looked up by its bare file name, so a library loaded
    // under any other name fails here.
    for (const auto& entry : std::filesystem::directory_iterator(nativetest::InstalledLibraries()))
        EXPECT_NE(machine_.GetLibraryByName(entry.path().filename().c_str()), nullptr)
            << entry.path();

    // Native declarations are gathered by class name and signature. A vector rather than a single
    // pointer lets a signature declared twice show up as a size of 2.
    std::map<std::pair<std::string, std::string>, std::vector<const GSFunction*>> declarations;
    for (auto* at = machine_.Libraries().Begin(); at != machine_.Libraries().End();
         at = at->Next()) {
        // The library list yields base nodes, which are cast back to libraries to reach their
        // classes.
        const auto* library = static_cast<const GSLibrary*>(at);
        for (size_t c = 0; c < library->ClassCount(); ++c)
            for (const GSFunction& function : library->ClassAt(c)->Functions())
                if (function.flags & GS_FUNCTION_NATIVE)
                    declarations[{library->ClassAt(c)->Name(), function.name}].push_back(&function);
    }
    // Only bindings of these classes are counted and matched. Natives of any other class
    // registered on the machine are skipped.
    const std::set<std::string> registered = {
        "KUID",         "Soup",        "HTMLBuffer",    "HTMLBufferStatic", "KUIDList",
        "StringTable",  "LinkedList",  "SecurityToken", "ConstructorsBase", "Image",
        "OnlineAccess", "OnlineGroup", "Asset",         "KodrinScriptBase", "Library"};
    int bindings = 0;
    for (auto* at = machine_.Natives().Begin(); at != machine_.Natives().End(); at = at->Next()) {
        const auto* binding = static_cast<const GSNativeFunction*>(at);
        // c_str() turns the class name into a std::string key for the set lookup.
        if (!registered.count(binding->ClassName().c_str())) continue;
        ++bindings;
        // operator[] inserts an empty vector for a binding with no declaration, so the size check
        // below reports it instead of crashing.
        const auto& matches =
            declarations[{binding->ClassName().c_str(), binding->Signature().c_str()}];
        // ASSERT ends the test at the first mismatch, so matches[0] below is always present.
        ASSERT_EQ(matches.size(), 1u) << binding->Signature().c_str();
        // This compares pointers: the declaration must hold this registered object, not just one
        // with an equal signature.
        EXPECT_EQ(matches[0]->native, binding) << binding->Signature().c_str();
    }
    // The number of bindings for the listed classes. The missing-library test expects the same
    // number of registrations.
    EXPECT_EQ(bindings, 136);

    // No declaration in the installed libraries may be left without a native.
    EXPECT_EQ(LinesWith("Could not resolve native link "), std::vector<std::string>{})
        << "every declaration binds";
}

// Set-up stores the class of each name in the script class slots. A second call after a success
// returns true without registering anything again.
TEST_F(ScriptSystemSetupTest, FindsEveryNativeClassAndKeepsItsSuccess) {
    ASSERT_TRUE(SetUpScripts());
    const ScriptClassSlots& slots = ScriptClasses();
    // Each slot is paired with the class name it must hold.
    const std::pair<GSClass*, const char*> found[] = {{slots.gameObject, "GameObject"},
                                                      {slots.kuid, "KUID"},
                                                      {slots.soup, "Soup"},
                                                      {slots.htmlBuffer, "HTMLBuffer"},
                                                      {slots.kuidList, "KUIDList"},
                                                      {slots.stringTable, "StringTable"},
                                                      {slots.asset, "Asset"},
                                                      {slots.onlineAccess, "OnlineAccess"},
                                                      {slots.onlineGroup, "OnlineGroup"},
                                                      {slots.image, "Image"},
                                                      {slots.library, "Library"},
                                                      {slots.securityToken, "SecurityToken"},
                                                      {slots.constructorsBase, "ConstructorsBase"}};
    for (const auto& [gsClass, name] : found) {
        // ASSERT keeps Name() from being called on a null slot.
        ASSERT_NE(gsClass, nullptr) << name;
        EXPECT_STREQ(gsClass->Name(), name);
    }
    const uint32_t natives = machine_.NativeCount();
    // This time the folder is passed explicitly, but the earlier success is what answers.
    EXPECT_TRUE(SetUpScripts(folder_.Path())) << "a set-up that succeeded answers true at once";
    // An unchanged native count shows that nothing was registered a second time.
    EXPECT_EQ(machine_.NativeCount(), natives);
}

// With gs.gsl gone, set-up fails before registering any native and finds no GameObject class.
TEST_F(ScriptSystemSetupTest, WithoutTheBaseLibraryNothingIsRegistered) {
    // The machine may already hold natives from the fixture, so only the change is checked.
    const uint32_t before = machine_.NativeCount();
    const std::string libraries = LibrariesWithout(folder_, "gs.gsl");
    EXPECT_FALSE(SetUpScripts(libraries));
    EXPECT_EQ(machine_.NativeCount(), before);
    EXPECT_EQ(ScriptClasses().gameObject, nullptr);
}

// A failed set-up is not taken for a success: the next call repeats the class checks
// (and answers false again), without registering the natives a second time.
TEST_F(ScriptSystemSetupTest, AMissingClassLibraryFailsEveryCallAndRegistersOnce) {
    const uint32_t before = machine_.NativeCount();
    const std::string libraries = LibrariesWithout(folder_, "image.gsl");
    EXPECT_FALSE(SetUpScripts(libraries));
    const uint32_t registered = machine_.NativeCount();
    // The natives are registered even though set-up fails; 136 is the same count the binding test
    // checks.
    EXPECT_EQ(registered - before, 136u);
    EXPECT_NE(ScriptClasses().stringTable, nullptr)
        << "the classes found before the failed check stay";
    EXPECT_EQ(ScriptClasses().asset, nullptr)
        << "asset.gsl needs image.gsl, so its check fails first";
    EXPECT_EQ(ScriptClasses().image, nullptr);
    // The second call repeats the checks against the same incomplete folder.
    EXPECT_FALSE(SetUpScripts(libraries));
    // An unchanged count means the failed first call was remembered as having registered.
    EXPECT_EQ(machine_.NativeCount(), registered);
}

// Binding compares the exact signature text: a declaration written with a blank between the
// brackets is another signature, reported by the linker without failing the load.
TEST_F(ScriptSystemSetupTest, BindingNeedsTheExactSignature) {
    const struct {
        const char* registered;
        bool bound;
    } cases[] = {{"$void@Soup::Clear()", true}, {"$void@Soup::Clear( )", false}};
    for (const auto& c : cases) {
        // A fresh machine for each case keeps one case's registration from binding in the other.
        GSMachine machine;
        machine.Init();
        // The binding is registered under the case's text, while the declaration in soup.gsl is
        // always written without a blank.
        auto* binding = new GSCPPNativeFunction<GSOSoup>(
            Kiv::PString("Soup"), Kiv::PString(c.registered), &GSOSoup::Clear);
        machine.RegisterNative(binding);
        // Log lines are cleared so that only this case's load is searched.
        gstest::LogLines().clear();
        ASSERT_TRUE(
            machine.AddLibraryFolder(Kiv::PString(nativetest::InstalledLibraries().c_str())));
        GSLibrary* library = machine.GetLibraryByName("soup.gsl");
        ASSERT_NE(library, nullptr) << c.registered;
        const GSClass* soup = library->FindClass("Soup");
        const int index = soup->FindFunctionIndex("$void@Soup::Clear()");
        ASSERT_GE(index, 0);
        // The declaration's native pointer equals the registered object only when the texts
        // matched exactly.
        EXPECT_EQ(soup->Functions()[static_cast<size_t>(index)].native == binding, c.bound)
            << c.registered;
        // The unresolved-link line is logged exactly when the binding did not take.
        EXPECT_EQ(gstest::Logged("Could not resolve native link $void@Soup::Clear()"), !c.bound)
            << c.registered;
    }
}

TEST_F(ScriptSystemSetupTest, TheLaterOfTwoEqualRegistrationsIsBound) {
    // Registering the Soup natives twice gives two distinct objects for each signature.
    RegisterSoupNatives(machine_);
    const Kiv::PString signature("$int@Soup::CountTags()");
    GSNativeFunction* first = machine_.FindNative(signature, Kiv::PString("Soup"));
    RegisterSoupNatives(machine_);
    // FindNative now returns the second registration, which differs from the first.
    GSNativeFunction* second = machine_.FindNative(signature, Kiv::PString("Soup"));
    EXPECT_NE(first, second);
    // Libraries are loaded only after both registrations, so binding has to choose between the
    // two.
    ASSERT_TRUE(machine_.AddLibraryFolder(Kiv::PString(nativetest::InstalledLibraries().c_str())));
    const GSClass* soup = machine_.GetLibraryByName("soup.gsl")->FindClass("Soup");
    EXPECT_EQ(
        soup->Functions()[static_cast<size_t>(soup->FindFunctionIndex("$int@Soup::CountTags()"))]
            .native,
        second);
}

// The argument fetchers, called by hand on a thread of the test's: a refused argument stops
// the thread, logs its text and pushes nothing; the allowed forms pass.
TEST_F(ScriptSystemSetupTest, ArgumentChecksRefuseOrPassAsTheirFormAllows) {
    ASSERT_TRUE(SetUpScripts());
    GSContext context;
    // Both objects belong to a local context and are released by hand at the end.
    GSOKUIDList* list = GSOKUIDList::Construct(&context);
    GSOSoup* soup = GSOSoup::Construct(&context);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(soup, nullptr);

    gstest::LogLines().clear();
    // A Soup is passed where the signature asks for a KUID, so the check on parameter 1 must
    // refuse it.
    auto wrongClass =
        CallByHand(machine_, "KUIDList", "$bool@KUIDList::HasKUID(KUID)", list, {Ref(soup)});
    EXPECT_TRUE(wrongClass.stopped);
    // A refused argument leaves nothing on the thread's stack.
    EXPECT_FALSE(wrongClass.pushed);
    EXPECT_TRUE(gstest::Logged("incorrect parameter type at parameter 1"))
        << "no script file runs this call";

    gstest::LogLines().clear();
    // A null pointer where the HasKUID form does not allow null.
    auto null = CallByHand(machine_, "KUIDList", "$bool@KUIDList::HasKUID(KUID)", list,
                           {GSPointerSlot(nullptr)});
    EXPECT_TRUE(null.stopped);
    EXPECT_FALSE(null.pushed);
    EXPECT_TRUE(gstest::Logged("null object at parameter 1"));

    gstest::LogLines().clear();
    auto* id = new GSString(&context, "id");
    auto* text = new GSString(&context, "text");
    // A null KUID is passed as the value of a named tag.
    auto nullKuid = CallByHand(machine_, "Soup", "$void@Soup::SetNamedTag(string,KUID)", soup,
                               {GSPointerSlot(id->GetReference()), GSPointerSlot(nullptr)});
    EXPECT_FALSE(nullKuid.stopped) << "the KUID form allows null";
    auto nullText = CallByHand(machine_, "Soup", "$void@Soup::SetNamedTag(string,string)", soup,
                               {GSPointerSlot(text->GetReference()), GSPointerSlot(nullptr)});
    EXPECT_FALSE(nullText.stopped) << "allow-empty takes a null string as the empty one";
    // Neither allowed call may log anything.
    EXPECT_TRUE(gstest::LogLines().empty());
    // The default KUID(1,2,3) is not null, so a null result reflects what was stored under "id".
    EXPECT_EQ(soup->Chunk().GetNamedTagAsKUID(Kiv::PString("id"), KUID(1, 2, 3)), KUID::Null());
    EXPECT_TRUE(soup->Chunk().HasTag(Kiv::PString("text")));
    // The null string was stored as a present, empty tag.
    EXPECT_EQ(soup->Chunk().GetNamedTag(Kiv::PString("text")).View(), "");

    // References made for the calls are released here, since the context does not outlive the
    // test.
    for (GSSlot* reference : {id->GetReference(), text->GetReference(), list->GetInstance()})
        GSReleaseReference(reference);
    GSReleaseReference(soup->GetInstance());
}

} // namespace
