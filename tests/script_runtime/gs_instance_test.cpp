// Classes and script instances: the lookups of a loaded class, the layout an instance gets
// from its class's triples (a class with two parents), the order of the member
// initialisers, a failed initialiser, reference counting between native objects and
// instances, static class instances of a context, the cross-context rule of member stores,
// and a cycle of two instances freed by the context's teardown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gs_runtime_test_support.h"
#include "gsl_image_builder.h"
#include "script_runtime/gs_class.h"
#include "script_runtime/gs_context.h"
#include "script_runtime/gs_context_heap.h"
#include "script_runtime/gs_initialiser_run.h"
#include "script_runtime/gs_library.h"
#include "script_runtime/gs_object.h"
#include "script_runtime/gs_string.h"

namespace {

// Builds a function record with only its mangled name and slot set; every other field keeps
// gsl::Function's default.
gsl::Function Function(const std::string& name, int32_t slot) {
    gsl::Function f;
    f.name = name;
    f.slot = slot;
    return f;
}

// P1 {int a; F()}, P2 {object b; G()}, C : P1, P2 {object c; H(), F() overridden}, and a
// static class S. Layout as the compiler lays it out: C's header, P1's view at 2 (header and
// a), P2's view at 5 (header and b), C's own member at 8.
gsl::Image Family() {
    gsl::Image image;
    image.id1 = 7;
    image.id2 = 8;
    image.sourceName = "family.gs";
    image.classRefs = {{0, "P1"}, {0, "P2"}, {0, "C"}};
    // Each function reference is {class reference, name, slot}. The slots match those given to the
    // class records below, and C::F's reference, index 3, is the one C's method table points at.
    image.functionRefs = {{0, "$void@P1::F()", 2},
                          {1, "$void@P2::G()", 2},
                          {2, "$void@C::H()", 4},
                          {2, "$int@C::F()", 5}};
    gsl::Class p1;
    p1.name = "P1";
    p1.functions = {Function("$void@P1::F()", 2)};
    p1.members = {{"a", 2, -1, 0, 2}};
    p1.methods = {{0, 0}};
    p1.instanceSlots = 6;
    p1.initialiserCode = {109};
    // P2 starts as a copy of P1, so it keeps instanceSlots 6 and the same initialiser code. Only
    // name, functions, members and methods are replaced, and objectSlots marks its slot 2 (member
    // b) as holding a reference.
    gsl::Class p2 = p1;
    p2.name = "P2";
    p2.functions = {Function("$void@P2::G()", 2)};
    p2.members = {{"b", 5, 2, 0, 2}};
    p2.methods = {{1, 0}};
    p2.objectSlots = {2};
    gsl::Class c;
    c.name = "C";
    // The first field of each ancestor names the class reference (P1 is 0, P2 is 1). The second is
    // the offset of its view, 2 and 5 as in the layout above.
    c.ancestors = {{0, 2, 1}, {1, 5, 1}};
    c.functions = {Function("$void@C::H()", 4), Function("$int@C::F()", 5)};
    c.members = {{"c", 5, 2, 0, 8}};
    // The first field of an entry is a function reference index. Entry 0 is C::F (reference 3), so
    // ClassLookups finds the override at MethodTable()[0]. Entry 1 is P2::G, whose second field
    // equals P2's view offset, 5.
    c.methods = {{3, 0}, {1, 5}, {2, 0}, {3, 0}};
    c.instanceSlots = 12;
    // Each triple {kind, slot, value} seeds one slot of a new C, as the two-parent test checks.
    // Kind 0 stores the integer: -2 and -5, each view's distance back to slot 0. Kind 1 stores a
    // pointer to method-table entry `value`, so slots 1 and 3 get entry 0 and slot 6 gets entry 1.
    c.triples = {{0, 2, -2}, {1, 3, 0}, {0, 5, -5}, {1, 6, 1}, {1, 1, 0}};
    // Member c at slot 8 holds a reference; the store and cycle tests put objects there.
    c.objectSlots = {8};
    c.initialiserCode = {109};
    gsl::Class plain;
    plain.name = "Plain";
    gsl::Class s1;
    s1.name = "S1";
    // S1, and S2 copied from it, carry this flag and are the library's static classes: StaticIndex
    // numbers them 0 and 1 in list order, and a context gets one instance of each.
    s1.flags = 0x4;
    gsl::Class s2 = s1;
    s2.name = "S2";
    // The static classes are interleaved with the others, yet StaticIndex(S2) is still 1: only
    // static classes are counted.
    image.classes = {p1, s1, p2, plain, c, s2};
    return image;
}

// A function-local list, so the capture-free runner hook can reach it; each test that records
// clears it first.
std::vector<std::string>& InitialiserRuns() {
    static std::vector<std::string> runs;
    return runs;
}

// Initialiser runner hook: it records the initialiser's name instead of running its code and
// reports success, so the order of runs can be checked.
int RecordRun(const GSFunction& initialiser, GSSlot*) {
    InitialiserRuns().push_back(initialiser.name);
    return kGSExecDone;
}

// Stores a new string into member c, hands `me` out, then fails.
GSSlot* g_handedOut = nullptr;
GSString* g_stored = nullptr;
// Lets P1's and P2's initialisers succeed. For C's, it stores a string in member c (slot 8) with
// one count for the store, gives `me` an extra count and keeps it in g_handedOut. It then returns
// 1 instead of kGSExecDone, so the attach fails.
int FailAfterStoring(const GSFunction& initialiser, GSSlot* me) {
    if (std::string(initialiser.name) != "::C()") return kGSExecDone;
    g_stored = new GSString(static_cast<GSContext*>(nullptr), "member");
    GSAddReference(g_stored->GetReference());
    me[8] = GSPointerSlot(g_stored->GetReference());
    g_handedOut = me;
    GSAddReference(me);
    return 1;
}

// Each test loads family.gsl afresh. The destructor removes any initialiser hook so it cannot
// reach other tests. It then checks that the context heap is back to what it held when the fixture
// was built, so every test must free everything it allocates there.
class GSInstanceTest : public gstest::MachineTest {
  protected:
    GSInstanceTest() {
        folder_.Write("family.gsl", Family().Build());
        EXPECT_TRUE(machine_.AddLibrary(Kiv::PString(), folder_.Path().c_str(), "family.gsl"));
        library_ = machine_.GetLibrary(7, 8);
    }
    ~GSInstanceTest() override {
        SetGSInitialiserRunner(nullptr);
        EXPECT_EQ(GSContextNamedHeap().BytesInUse(), heapBefore_);
    }
    GSClass* Class(const char* name) { return library_->FindClass(name); }

    // A default member initialiser, so it is read before the constructor body loads the library.
    int64_t heapBefore_ = GSContextNamedHeap().BytesInUse();
    GSLibrary* library_ = nullptr;
};

TEST_F(GSInstanceTest, ClassLookups) {
    ASSERT_NE(library_, nullptr);
    GSClass* c = Class("C");
    EXPECT_TRUE(c->IsA("C"));
    EXPECT_TRUE(c->IsA("P2"));
    EXPECT_FALSE(c->IsA("Plain"));
    // AncestorIndex is the position in C's ancestor list (P1 0, P2 1), and -1 for an unrelated
    // class.
    EXPECT_EQ(c->AncestorIndex(Class("P2")), 1);
    EXPECT_EQ(c->AncestorIndex(Class("Plain")), -1);
    GSClass::FoundFunction found{};
    ASSERT_TRUE(c->FindFunction("$void@P2::G()", found));
    EXPECT_EQ(found.definingClass, Class("P2"));
    // A function defined in P2 reports P2's view offset, 5; C's own function reports offset 0 and
    // the slot from its record, 4.
    EXPECT_EQ(found.ancestorOffset, 5);
    ASSERT_TRUE(c->FindFunction("$void@C::H()", found));
    EXPECT_EQ(found.ancestorOffset, 0);
    EXPECT_EQ(found.slot, 4);
    // C::F returns int, P1::F void: the inherited function is found by name and parameters.
    const GSFunction& override = c->Functions()[1];
    ASSERT_NE(override.inherited, nullptr);
    EXPECT_STREQ(override.inherited->name, "$void@P1::F()");
    // The override records the inherited function and P1's view offset, 2, at which that function
    // expects its receiver.
    EXPECT_EQ(override.inheritedOffset, 2);
    EXPECT_EQ(c->MethodTable()[0].functionRef->function, &override);
    // Only static classes have an index; C gets -1.
    EXPECT_EQ(library_->StaticIndex(Class("S2")), 1);
    EXPECT_EQ(library_->StaticIndex(Class("C")), -1);
}

TEST_F(GSInstanceTest, ATwoParentInstanceGetsItsViewsAndInitialisersMostDistantFirst) {
    SetGSInitialiserRunner(RecordRun);
    InitialiserRuns().clear();
    GSContext context;
    GSClass* c = Class("C");
    auto* object = new GSObject();
    ASSERT_TRUE(object->Attach(c, &context));
    // The ancestors run in reverse of C's ancestor list (P2, then P1), and C's own initialiser
    // runs last.
    EXPECT_EQ(InitialiserRuns(), (std::vector<std::string>{"::P2()", "::P1()", "::C()"}));

    GSSlot* slots = object->GetInstance();
    GSScriptInstance* instance = GSInstanceOf(slots);
    // The single count is the one the native object holds.
    EXPECT_EQ(instance->ReferenceCount(), 1);
    EXPECT_EQ(instance->NativeObject(), object);
    EXPECT_EQ(instance->GetContext(), &context);
    const GSMethodEntry* table = c->MethodTable().data();
    EXPECT_EQ(slots[0].i, 0);
    EXPECT_EQ(slots[1].p, table);
    EXPECT_EQ(slots[2].i, -2);
    EXPECT_EQ(slots[3].p, table);
    EXPECT_EQ(slots[5].i, -5);
    EXPECT_EQ(slots[6].p, table + 1);
    // CastTo returns the address of the view, slot 0 plus the ancestor's offset. GSInstanceOf maps
    // that view back to the same instance, and an unrelated class gives null.
    GSSlot* asP2 = GSScriptInstance::CastTo(Class("P2"), instance);
    EXPECT_EQ(asP2, slots + 5);
    EXPECT_EQ(GSInstanceOf(asP2), instance);
    EXPECT_EQ(GSScriptInstance::CastTo(Class("P1"), instance), slots + 2);
    EXPECT_EQ(GSScriptInstance::CastTo(Class("Plain"), instance), nullptr);

    // A second instance for the same native object is refused and changes nothing.
    EXPECT_FALSE(object->Attach(Class("Plain"), &context));
    EXPECT_EQ(object->GetInstance(), slots);
    // Deleting the native object drops the instance's last count, which the fixture's heap check
    // depends on.
    delete object;
}

TEST_F(GSInstanceTest, AFailedInitialiserReleasesMembersAndFreesOnlyWithTheLastReference) {
    SetGSInitialiserRunner(FailAfterStoring);
    GSContext context;
    auto* object = new GSObject();
    // The failed initialiser makes Attach return false and leaves the native object with no
    // instance and no context.
    EXPECT_FALSE(object->Attach(Class("C"), &context));
    EXPECT_EQ(object->GetInstance(), nullptr);
    EXPECT_EQ(object->Context(), nullptr);
    // Member c was released: the string keeps only one count, and slot 8 is cleared below.
    EXPECT_EQ(GSInstanceOf(g_stored->GetReference())->ReferenceCount(), 1);
    GSScriptInstance* handedOut = GSInstanceOf(g_handedOut);
    // The instance outlives the failed attach only on the hook's extra count, and its link to the
    // native object is cut.
    EXPECT_EQ(handedOut->ReferenceCount(), 1);
    EXPECT_EQ(handedOut->NativeObject(), nullptr);
    EXPECT_EQ(g_handedOut[8].p, nullptr);
    // Both remaining counts are given back so the fixture's heap check passes.
    GSReleaseReference(g_handedOut);
    GSReleaseReference(g_stored->GetReference());
    delete object;
}

// Records its own destruction so the test can see which release deletes it.
struct Watched : GSObject {
    explicit Watched(bool& gone) : gone_(gone) {}
    ~Watched() override { gone_ = true; }
    bool& gone_;
};

TEST_F(GSInstanceTest, CountsBetweenNativeObjectsAndInstances) {
    GSContext context;
    bool gone = false;
    auto* object = new Watched(gone);
    ASSERT_TRUE(object->Attach(Class("Plain"), &context));
    GSSlot* reference = object->GetInstance();
    // An added and then released count leaves the native object alive.
    GSAddReference(reference);
    GSReleaseReference(reference);
    EXPECT_FALSE(gone);
    // The last reference of an instance deletes its plain native object.
    GSReleaseReference(reference);
    EXPECT_TRUE(gone);

    // A detached instance lives on its own count.
    auto* detached = new GSObject();
    ASSERT_TRUE(detached->Attach(Class("Plain"), &context));
    GSSlot* kept = detached->GetInstance();
    GSAddReference(kept);
    // Attaching nothing detaches: it returns false and clears the native object's instance. The
    // instance lives on, with no native object, on the count taken above.
    EXPECT_FALSE(detached->Attach(nullptr, nullptr));
    EXPECT_EQ(detached->GetInstance(), nullptr);
    EXPECT_EQ(GSInstanceOf(kept)->NativeObject(), nullptr);
    // Deleting the detached native object leaves the kept instance alone; the release after it
    // frees the instance.
    delete detached;
    GSReleaseReference(kept);
}

TEST_F(GSInstanceTest, StaticInstancesOnePerContext) {
    GSContext first;
    GSContext second;
    GSObject* s2 = first.GetStaticInstance(Class("S2"));
    ASSERT_NE(s2, nullptr);
    // A context hands out the same instance for a static class each time. Another class or another
    // context gets a different one, and a class that is not static gets null.
    EXPECT_EQ(first.GetStaticInstance(Class("S2")), s2);
    EXPECT_NE(first.GetStaticInstance(Class("S1")), s2);
    EXPECT_NE(second.GetStaticInstance(Class("S2")), s2);
    EXPECT_EQ(first.GetStaticInstance(Class("Plain")), nullptr);
    // The library's context holds one slot per static class, two here.
    EXPECT_EQ(first.GetLibraryContext(library_)->slots.size(), 2u);
}

TEST_F(GSInstanceTest, MemberStoresFollowTheOtherContextsFlag) {
    GSContext owner;
    GSContext closed(false);
    GSContext open(true);
    auto* holder = new GSObject();
    ASSERT_TRUE(holder->Attach(Class("C"), &owner));
    GSScriptInstance* instance = GSInstanceOf(holder->GetInstance());
    auto* fromClosed = new GSString(&closed, "closed");
    // The string belongs to a context built with false, so owner refuses the store and slot 8
    // stays null. A context built with true lets the store through.
    owner.StoreReference(fromClosed->GetReference(), 8, instance);
    EXPECT_EQ(instance->Slots()[8].p, nullptr);
    auto* fromOpen = new GSString(&open, "open");
    owner.StoreReference(fromOpen->GetReference(), 8, instance);
    EXPECT_EQ(instance->Slots()[8].p, fromOpen->GetReference());
    delete holder;
}

TEST_F(GSInstanceTest, ATwoInstanceCycleIsFreedByTheContextsTeardown) {
    {
        GSContext context;
        auto* first = new GSObject();
        auto* second = new GSObject();
        ASSERT_TRUE(first->Attach(Class("C"), &context));
        ASSERT_TRUE(second->Attach(Class("C"), &context));
        GSScriptInstance* a = GSInstanceOf(first->GetInstance());
        GSScriptInstance* b = GSInstanceOf(second->GetInstance());
        // Each store is given a count of its own before StoreReference puts the reference in slot
        // 8 of the other instance.
        GSAddReference(second->GetInstance());
        context.StoreReference(second->GetInstance(), 8, a);
        GSAddReference(first->GetInstance());
        context.StoreReference(first->GetInstance(), 8, b);
        // The native objects go; each instance is held only by the other.
        delete first;
        delete second;
        // With both native objects deleted, each instance is held only by the other's slot 8.
        // Leaving the scope destroys the context, whose teardown must free both for the fixture's
        // heap check to pass.
        EXPECT_EQ(a->ReferenceCount(), 1);
        EXPECT_EQ(b->ReferenceCount(), 1);
    }
}

TEST_F(GSInstanceTest, GameObjectViewsNeedANativeObject) {
    gsl::Image image;
    image.id1 = 9;
    image.id2 = 10;
    image.classRefs = {{0, "GameObject"}};
    gsl::Class game;
    game.name = "GameObject";
    gsl::Class train;
    train.name = "Train";
    train.ancestors = {{0, 2, 1}};
    train.instanceSlots = 2 + 2 + 3;
    // As in Family: the view at 2 gets its back offset -2, and slots 1 and 3 get the method table.
    train.triples = {{0, 2, -2}, {1, 3, 0}, {1, 1, 0}};
    image.classes = {game, train};
    folder_.Write("game.gsl", image.Build());
    ASSERT_TRUE(machine_.AddLibrary(Kiv::PString(), folder_.Path().c_str(), "game.gsl"));
    GSLibrary* library = machine_.GetLibrary(9, 10);
    ASSERT_NE(library, nullptr);
    GSContext context;
    auto* object = new GSObject();
    ASSERT_TRUE(object->Attach(library->FindClass("Train"), &context));
    GSSlot* reference = object->GetInstance();
    GSScriptInstance* instance = GSInstanceOf(reference);
    EXPECT_NE(GSScriptInstance::CastTo(library->FindClass("Train"), instance), nullptr);
    // A count of its own keeps the instance alive after Detach cuts it from the native object.
    GSAddReference(reference);
    object->Detach();
    // Once detached, CastTo gives null for a class under GameObject, even the instance's own
    // class.
    EXPECT_EQ(GSScriptInstance::CastTo(library->FindClass("Train"), instance), nullptr);
    GSReleaseReference(reference);
    delete object;
}

TEST_F(GSInstanceTest, SourceLinesOfCodeOffsets) {
    gsl::Function f = Function("$void@L::F()", 2);
    // Each pair is {code offset, source line}. LineOf picks the pair with the largest offset not
    // past the one asked, and an offset before the first pair still gets the first line: -3 and 3
    // give 10, 4 gives 12, 100 gives 15.
    f.lines = {{0, 10}, {4, 12}, {9, 15}};
    gsl::Image image;
    image.id1 = 11;
    image.id2 = 12;
    gsl::Class lines;
    lines.name = "L";
    gsl::Function none = Function("$void@L::G()", 3);
    none.lines.clear();
    lines.functions = {f, none};
    image.classes = {lines};
    folder_.Write("lines.gsl", image.Build());
    ASSERT_TRUE(machine_.AddLibrary(Kiv::PString(), folder_.Path().c_str(), "lines.gsl"));
    GSLibrary* library = machine_.GetLibrary(11, 12);
    ASSERT_NE(library, nullptr);
    const GSFunction& withLines = library->FindClass("L")->Functions()[0];
    EXPECT_EQ(withLines.LineOf(-3), 10);
    EXPECT_EQ(withLines.LineOf(3), 10);
    EXPECT_EQ(withLines.LineOf(4), 12);
    EXPECT_EQ(withLines.LineOf(100), 15);
    // A function without line pairs answers -1.
    EXPECT_EQ(library->FindClass("L")->Functions()[1].LineOf(0), -1);
}

} // namespace
