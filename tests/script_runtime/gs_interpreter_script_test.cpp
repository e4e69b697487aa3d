// The interpreter end to end on sources compiled by our compiler: instances made with their
// member initialisers (ancestors first), script functions called from native code for int,
// float, string and array results, overrides and inherited calls, objects made by scripts,
// and the error exit's report for a division by zero, a runaway loop and unbounded recursion.
#include <cstring>

#include "gs_compiled_script_support.h"
#include "script_runtime/gs_context_heap.h"
#include "script_runtime/gs_interpreter_state.h"
#include "script_runtime/gs_router.h"

namespace {

using gstest::Int;

// Line numbers matter to the error tests: Divide's division is on line 22, Outer's call on
// line 25, Spin's loop on line 27, Deep's call on line 28 and MakeBroken's "new" on line 30.
// clang-format off
constexpr const char* kShapes =
    "class Broken { int zero; int x = 1 / zero; };\n"                                     // 1
    "class Base {\n"                                                                      // 2
    "    int baseValue = 7;\n"                                                            // 3
    "    string label = \"base\";\n"                                                      // 4
    "    public int Twice(int x) { return 2 * x; }\n"                                     // 5
    "    int Describe() { return 1; }\n"                                                  // 6
    "};\n"                                                                                // 7
    "class Shape isclass Base {\n"                                                        // 8
    "    int sides = baseValue + 1;\n"                                                    // 9
    "    float area = 2.5;\n"                                                             // 10
    "    int Describe() { return 10 + inherited(); }\n"                                   // 11
    "    int Sum(int n) { int total; int i; for (i = 1; i <= n; i++) total = total + i; return total; }\n" // 12
    "    float Scale(float f) { return area * f; }\n"                                     // 13
    "    string Greet(string who) { return label + \", \" + who + \"!\"; }\n"             // 14
    "    int[] Squares(int n) {\n"                                                        // 15
    "        int[] out = new int[n]; int i;\n"                                            // 16
    "        for (i = 0; i < n; i++) out[i] = i * i;\n"                                   // 17
    "        return out;\n"                                                               // 18
    "    }\n"                                                                             // 19
    "    int Fib(int n) { if (n < 2) return n; return Fib(n - 1) + Fib(n - 2); }\n"       // 20
    "    int Divide(int a, int b) {\n"                                                    // 21
    "        return a / b;\n"                                                             // 22
    "    }\n"                                                                             // 23
    "    int Outer(int a) {\n"                                                            // 24
    "        return Divide(a, 0);\n"                                                      // 25
    "    }\n"                                                                             // 26
    "    void Spin() { while (true) { } }\n"                                              // 27
    "    int Deep(int n) { return Deep(n + 1) + 1; }\n"                                   // 28
    "    int MakeAndRead() { Shape s = new Shape(); return s.sides * 100 + s.Twice(3); }\n" // 29
    "    int MakeBroken() { Broken b = new Broken(); return 1; }\n"                       // 30
    "};\n";                                                                               // 31
// clang-format on

class GSInterpreterScriptTest : public gstest::CompiledScriptTest {
  protected:
    // The library is loaded before the heap is measured, so heapBefore_ counts only what the Shape
    // object and its runs add; a failed load or creation ends the test here with shape_ still
    // null.
    void SetUp() override {
        ASSERT_NE(Load("shapes", kShapes), nullptr);
        heapBefore_ = GSContextNamedHeap().BytesInUse();
        shape_ = New("Shape");
        ASSERT_NE(shape_, nullptr);
    }
    // Every count a run takes is given back, whether it ends well or not: once the object
    // goes, the context heap holds what it held before it was made.
    void TearDown() override {
        // When SetUp stopped early there is no object, and the checks below would read through a
        // null pointer.
        if (!shape_) return;
        // A count above 1 means some run, even a failed one, kept a reference to the object; with
        // only the fixture's count left, releasing it must bring the heap back to heapBefore_.
        EXPECT_EQ(GSInstanceOf(shape_->GetInstance())->ReferenceCount(), 1);
        GSReleaseReference(shape_->GetInstance());
        EXPECT_EQ(GSContextNamedHeap().BytesInUse(), heapBefore_);
    }

    // Searches the class's member list by name; a miss records a failure but still returns slot 0,
    // so the test goes on and fails on a wrong value.
    int32_t MemberSlot(const char* className, const char* member) const {
        for (const GSMember& m : Class(className)->Members())
            if (std::strcmp(m.name, member) == 0) return m.slot;
        ADD_FAILURE() << member;
        return 0;
    }
    // Reads the slot's float field, where float members and float results are kept.
    static float FloatOf(const GSSlot& slot) { return slot.f; }

    // The source name that every error report ends with, taken from the library Load made.
    std::string File() const { return library_->GetSourceName().c_str(); }
    // The log lines from the first one that starts with `prefix` on.
    std::vector<std::string> LogFrom(const std::string& prefix) const {
        const auto& lines = gstest::LogLines();
        // rfind from position 0 can only match at the start, so this is a prefix test; with no
        // match the result is empty and a following at(0) throws.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0)
                return std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end());
        return {};
    }

    GSObject* shape_ = nullptr;
    int64_t heapBefore_ = 0;
};

TEST_F(GSInterpreterScriptTest, InitialisersRunAncestorsFirst) {
    GSSlot* whole = shape_->GetInstance();
    const GSClass* shape = Class("Shape");
    ASSERT_EQ(shape->Ancestors().size(), 1u);
    // Base's members sit in their own block at the ancestor's offset, so their Base slot numbers
    // are counted from there.
    GSSlot* base = whole + shape->Ancestors()[0].offset;
    EXPECT_EQ(base[MemberSlot("Base", "baseValue")].i, 7);
    auto* label = static_cast<GSSlot*>(base[MemberSlot("Base", "label")].p);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(static_cast<GSString*>(GSInstanceOf(label)->NativeObject())->View(), "base");
    // sides is baseValue + 1: 8 only if Base's initialiser had already stored 7, any other value
    // means Shape's initialiser read baseValue before Base set it.
    EXPECT_EQ(whole[MemberSlot("Shape", "sides")].i, 8)
        << "the ancestor's member was set before the class's initialiser";
    EXPECT_EQ(FloatOf(whole[MemberSlot("Shape", "area")]), 2.5f);
    // Running the initialisers left no count behind beyond the fixture's.
    EXPECT_EQ(GSInstanceOf(whole)->ReferenceCount(), 1);
}

TEST_F(GSInterpreterScriptTest, CallScriptFunctionResults) {
    // Sum(100) is 1 + 2 + ... + 100 = 5050, which also shows the local total starts at 0; Fib(20)
    // = 6765 takes deep recursion; Twice is reached through Base's name on the Shape instance.
    EXPECT_EQ(CallInt(shape_, "Shape", "$int@Shape::Sum(int)", {Int(100)}), 5050);
    EXPECT_EQ(CallInt(shape_, "Shape", "$int@Shape::Fib(int)", {Int(20)}), 6765);
    EXPECT_EQ(CallInt(shape_, "Base", "$int@Base::Twice(int)", {Int(-21)}), -42);

    GSSlot result{};
    GSSlot factor{};
    factor.f = 4.0f;
    // Scale multiplies the area member, 2.5, by 4.0, which is exactly 10.0 as a float.
    ASSERT_TRUE(Call(shape_, "Shape", "$float@Shape::Scale(float)", &result, {factor}));
    EXPECT_EQ(result.f, 10.0f);

    auto* who = new GSString(&context_, "world");
    // Greet joins the Base member label with a comma, the argument and an exclamation mark.
    EXPECT_EQ(CallString(shape_, "Shape", "$string@Shape::Greet(string)",
                         {GSPointerSlot(who->GetReference())}),
              "base, world!");

    // Squares(5) builds a five-element array holding 0, 1, 4, 9 and 16.
    ASSERT_TRUE(Call(shape_, "Shape", "$int[]@Shape::Squares(int)", &result, {Int(5)}));
    auto* squares = static_cast<GSSlot*>(result.p);
    ASSERT_NE(squares, nullptr);
    const auto* array = static_cast<GSArray*>(GSInstanceOf(squares)->NativeObject());
    ASSERT_EQ(array->Count(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(array->Elements()[i].i, i * i);
    // The one count on the returned array belongs to the test; releasing it keeps the teardown's
    // heap check exact.
    EXPECT_EQ(GSInstanceOf(squares)->ReferenceCount(), 1) << "the result's count is the caller's";
    GSReleaseReference(squares);
    // Successful runs write nothing to the log.
    EXPECT_TRUE(gstest::LogLines().empty());
}

// A caller that gives no result address gets nothing: a reference result is let go, so the
// heap check of the teardown finds the strings and arrays it made gone.
TEST_F(GSInterpreterScriptTest, AResultNobodyTakesIsReleased) {
    auto* who = new GSString(&context_, "world");
    EXPECT_TRUE(Call(shape_, "Shape", "$string@Shape::Greet(string)", nullptr,
                     {GSPointerSlot(who->GetReference())}));
    // A pointer result with no address to go to is released; the int result of Sum below is simply
    // dropped.
    EXPECT_TRUE(Call(shape_, "Shape", "$int[]@Shape::Squares(int)", nullptr, {Int(5)}));
    EXPECT_TRUE(Call(shape_, "Shape", "$int@Shape::Sum(int)", nullptr, {Int(3)}));
}

// The call through Base's function runs Shape's override, whose inherited call reaches
// Base's own.
TEST_F(GSInterpreterScriptTest, OverridesAndInheritedCalls) {
    // Both names give 11: 10 from Shape's override plus 1 from Base's Describe through
    // inherited().
    EXPECT_EQ(CallInt(shape_, "Base", "$int@Base::Describe()"), 11);
    EXPECT_EQ(CallInt(shape_, "Shape", "$int@Shape::Describe()"), 11);
}

TEST_F(GSInterpreterScriptTest, ScriptsCreateObjectsWithTheirInitialisers) {
    // 806 = s.sides (8) times 100 plus Twice(3) (6), so an object a script makes gets both
    // initialisers, ancestor first.
    EXPECT_EQ(CallInt(shape_, "Shape", "$int@Shape::MakeAndRead()"), 806);
    // Broken's zero is 0 when x = 1 / zero runs, so creation fails and no object is returned.
    EXPECT_EQ(New("Broken"), nullptr) << "an initialiser that fails fails the creation";
    GSSlot result{};
    EXPECT_FALSE(Call(shape_, "Shape", "$int@Shape::MakeBroken()", &result));
    EXPECT_EQ(LogFrom("Thread Exception: ER_ClassCreateError").at(0),
              "Thread Exception: ER_ClassCreateError, line 30, file " + File());
}

TEST_F(GSInterpreterScriptTest, ADivisionByZeroReportsTheExceptionAndTheStack) {
    GSSlot result{};
    EXPECT_FALSE(Call(shape_, "Shape", "$int@Shape::Outer(int)", &result, {Int(5)}));
    const std::vector<std::string> expected = {
        "Thread Exception: ER_DivideByZero, line 22, file " + File(),
        "Stack Dump...",
        "function $int@Shape::Divide(int,int), line -1",
        "function $int@Shape::Outer(int), line 25",
    };
    EXPECT_EQ(gstest::LogLines(), expected);
    // The static thread is as it was: the next call runs normally.
    EXPECT_EQ(CallInt(shape_, "Shape", "$int@Shape::Sum(int)", {Int(3)}), 6);
    // The failed run's frames each held a count on the object; after the reset only the fixture's
    // remains.
    EXPECT_EQ(GSInstanceOf(shape_->GetInstance())->ReferenceCount(), 1)
        << "the reset released each frame once";
}

TEST_F(GSInterpreterScriptTest, ARunawayLoopEndsWithTheTimeout) {
    GSSlot result{};
    EXPECT_FALSE(Call(shape_, "Shape", "$void@Shape::Spin()", &result));
    EXPECT_EQ(LogFrom("Thread Exception").at(0),
              "Thread Exception: ER_Timeout, line 27, file " + File());
    // The used budget is left above kGSRunBudget, the limit that ended the endless loop.
    EXPECT_GT(GSRunBudgetUsed(), kGSRunBudget);
    EXPECT_EQ(GSInstanceOf(shape_->GetInstance())->ReferenceCount(), 1);
}

TEST_F(GSInterpreterScriptTest, UnboundedRecursionOverflowsTheStack) {
    GSSlot result{};
    EXPECT_FALSE(Call(shape_, "Shape", "$int@Shape::Deep(int)", &result, {Int(0)}));
    const std::vector<std::string> overflow = LogFrom("GSStack overflow...");
    ASSERT_FALSE(overflow.empty());
    // Index 0 is the overflow header, so counting starts at 1; the loop stops at the first line
    // that is not a bare Deep frame.
    size_t frames = 1;
    while (frames < overflow.size() && overflow[frames] == "function $int@Shape::Deep(int)")
        ++frames;
    // The loop leaves frames one past the last bare frame line; subtracting 1 turns it into the
    // number of those lines, e.g. 150 frame lines stop the loop at index 151.
    frames -= 1;
    EXPECT_GT(frames, 100u);
    // Guarantees every index read below exists before it is read.
    ASSERT_GE(overflow.size(), 1 + frames + 2 + frames);
    EXPECT_EQ(overflow[1 + frames], "Thread Exception: ER_StackOverflow, line 28, file " + File());
    EXPECT_EQ(overflow[2 + frames], "Stack Dump...");
    EXPECT_EQ(overflow[3 + frames], "function $int@Shape::Deep(int), line -1");
    EXPECT_EQ(overflow[4 + frames], "function $int@Shape::Deep(int), line 28");
    // One header, the bare frames, the exception and dump headers, then one dump line per frame:
    // with 150 frames, 3 + 300 = 303 lines.
    EXPECT_EQ(overflow.size(), 3 + 2 * frames);
    EXPECT_EQ(GSInstanceOf(shape_->GetInstance())->ReferenceCount(), 1);
}

TEST_F(GSInterpreterScriptTest, CallsThatCannotStartFail) {
    GSSlot result{};
    EXPECT_FALSE(Call(shape_, "Shape", "$int@Shape::Missing()", &result));
    // Sum(int) is given no argument, so the call is refused.
    EXPECT_FALSE(Call(shape_, "Shape", "$int@Shape::Sum(int)", &result)) << "an argument short";
    // Without a context the call cannot start.
    EXPECT_FALSE(GSRuntime::CallScriptFunction(nullptr, Class("Shape"), shape_->GetInstance(),
                                               "$int@Shape::Sum(int)", &result,
                                               std::vector<GSSlot>{Int(1)}));
    // This context is built without a router, unlike the fixture's context_.
    GSContext withoutRouter(false, nullptr);
    EXPECT_FALSE(GSRuntime::CallScriptFunction(&withoutRouter, Class("Shape"),
                                               shape_->GetInstance(), "$int@Shape::Sum(int)",
                                               &result, std::vector<GSSlot>{Int(1)}))
        << "a context without a router";
    // The identical call through the fixture's context succeeds, so the refusals above came from
    // the missing context and router.
    EXPECT_TRUE(Call(shape_, "Shape", "$int@Shape::Sum(int)", &result, {Int(1)}))
        << "the same call with one";
    // Calls refused before they start write nothing to the log.
    EXPECT_TRUE(gstest::LogLines().empty());
}

// Constructs whose byte code goes beyond plain arithmetic: compound stores into array
// elements and members of other objects, string edits and ranges, a switch, float
// arithmetic and the static class of a context.
constexpr const char* kConstructs =
    "static class Counter { int calls; public int Next() { calls++; return calls; } };\n"
    "class Cell { public int value; };\n"
    "class Mix {\n"
    "    int Elements() { int[] a = new int[3]; a[1] = 4; a[1] = a[1] + 5; a[2]++; return a[1] * "
    "10 + a[2] + a.size() * 100; }\n"
    "    int Members() { Cell c = new Cell(); c.value = 6; c.value = c.value * 7; c.value++; "
    "return c.value; }\n"
    "    string Edit() { string s = \"cat\"; s[0] = 'b'; s[3,] = \"s!\"; return s[1, 4] + "
    "s.size(); }\n"
    "    int Pick(int x) { switch (x) { case 1: return 10; case 5: return 50; case 9: return 90; "
    "default: return -1; } return -2; }\n"
    "    float Average(float[] f) { float sum; int i; for (i = 0; i < f.size(); i++) sum = sum + "
    "f[i]; return sum / f.size(); }\n"
    "    int Statics() { Counter.Next(); Counter.Next(); return Counter.Next(); }\n"
    "    int Objects() { Cell[] list = new Cell[2]; list[0] = new Cell(); object o = list[0]; Cell "
    "c = cast<Cell> o;\n"
    "                    c.value = 3; Cell d = list[0]; int n; if (list[1] == null) n = 1; return "
    "d.value + n; }\n"
    "};\n";

// The base fixture with no teardown checks; the test below measures the heap itself.
class GSInterpreterConstructsTest : public gstest::CompiledScriptTest {};

TEST_F(GSInterpreterConstructsTest, CompiledConstructsComputeTheirResults) {
    ASSERT_NE(Load("constructs", kConstructs), nullptr);
    const int64_t heapBefore = GSContextNamedHeap().BytesInUse();
    GSObject* mix = New("Mix");
    ASSERT_NE(mix, nullptr);
    // a[1] becomes 4 + 5 = 9 and a[2] becomes 1, so 9 * 10 + 1 + 3 * 100 = 391.
    EXPECT_EQ(CallInt(mix, "Mix", "$int@Mix::Elements()"), 391);
    // 6 * 7 = 42, then the increment gives 43.
    EXPECT_EQ(CallInt(mix, "Mix", "$int@Mix::Members()"), 43);
    // "cat" becomes "bat", then assigning from index 3 to the end appends "s!", giving "bats!" of
    // size 5.
    EXPECT_EQ(CallString(mix, "Mix", "$string@Mix::Edit()"), "ats5")
        << "bats! cut to 1..3, then its length";
    // Each case value is tried, along with values below, between and above the cases, which all
    // take the default.
    const int32_t picks[][2] = {{1, 10}, {5, 50}, {9, 90}, {0, -1}, {6, -1}, {10, -1}};
    for (const auto& pick : picks)
        EXPECT_EQ(CallInt(mix, "Mix", "$int@Mix::Pick(int)", {Int(pick[0])}), pick[1]);
    EXPECT_EQ(CallInt(mix, "Mix", "$int@Mix::Statics()"), 3);
    // The counter keeps its calls between runs: the first call returns 3 and the second 6.
    EXPECT_EQ(CallInt(mix, "Mix", "$int@Mix::Statics()"), 6) << "one static instance per context";
    // c and d are the same object as list[0], so d.value is 3, and the unset list[1] is null,
    // making n 1: 3 + 1 = 4.
    EXPECT_EQ(CallInt(mix, "Mix", "$int@Mix::Objects()"), 4);

    auto* values = new GSArray(&context_, GSArray::kValues);
    for (int32_t i = 0; i < 4; ++i) {
        GSSlot cell{};
        cell.f = static_cast<float>(i) + 0.5f;
        // The float is written through the slot's int field, so the array holds the float's bits
        // unchanged.
        values->SetInt(i, cell.i);
    }
    GSSlot result{};
    ASSERT_TRUE(Call(mix, "Mix", "$float@Mix::Average(float[])", &result,
                     {GSPointerSlot(values->GetReference())}));
    // (0.5 + 1.5 + 2.5 + 3.5) / 4 = 8 / 4 = 2.0, exact in float.
    EXPECT_EQ(result.f, 2.0f);
    EXPECT_TRUE(gstest::LogLines().empty());
    GSReleaseReference(mix->GetInstance());
    // Releasing mix does not bring the heap back, because the Counter instance stays with the
    // context.
    EXPECT_GT(GSContextNamedHeap().BytesInUse(), heapBefore)
        << "the static instance stays with the context";
}

} // namespace
