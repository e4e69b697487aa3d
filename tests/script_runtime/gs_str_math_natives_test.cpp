// The natives of "Str" and "Math" and GSObject's GetGSClassName, each found in the machine by
// its signature and called on a stack prepared by hand: edits of string arguments in place,
// the conversions, tokens and unpacking, search, the random generator from state 1 (values
// worked out from its formula), the result every value native pushes even when there is
// nothing to convert, and a result that does not fit refused without a leak.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "gs_native_call_support.h"
#include "script_runtime/gs_array.h"
#include "script_runtime/gs_math_natives.h"

namespace {

using gstest::NativeResult;

// Each helper names the class the signature is looked up under, so the same signature text can be
// tested against "Str" and "Math" separately.
class StrMathNatives : public gstest::NativeTest {
  protected:
    NativeResult CallStr(const char* signature, std::vector<GSSlot> arguments) {
        return Call("Str", signature, std::move(arguments));
    }
    NativeResult CallMath(const char* signature, std::vector<GSSlot> arguments) {
        return Call("Math", signature, std::move(arguments));
    }
    // Tokens' array as texts, checking that the array and every string hold one count and
    // belong to the test's context; the array is released.
    std::vector<std::string> TakeTokens(const NativeResult& result) {
        std::vector<std::string> texts;
        auto* reference = static_cast<GSSlot*>(result.value.p);
        EXPECT_NE(reference, nullptr);
        GSScriptInstance* header = GSInstanceOf(reference);
        if (!header) return texts;
        auto* array = static_cast<GSArray*>(header->NativeObject());
        EXPECT_EQ(array->ReferenceKind(), GS_REFERENCE_ARRAY);
        EXPECT_EQ(array->ElementKind(), GSArray::kReferences);
        // A count of 1 means the pushed slot holds the array's only count, so the release at the
        // end is the last one.
        EXPECT_EQ(header->ReferenceCount(), 1);
        EXPECT_EQ(GSContextOf(reference), &context_);
        for (int32_t i = 0; i < array->Count(); ++i) {
            // Each element slot's p is a string reference. Every one must also hold a single count
            // in the test's context, so no token is shared or leaked.
            auto* element = static_cast<GSSlot*>(array->Elements()[i].p);
            EXPECT_EQ(GSInstanceOf(element)->ReferenceCount(), 1);
            EXPECT_EQ(GSContextOf(element), &context_);
            texts.emplace_back(GSStringOf(element)->View());
        }
        GSReleaseReference(reference);
        return texts;
    }
};

TEST_F(StrMathNatives, EveryNativeIsAPlainFunctionUnderItsOwnClass) {
    const char* const str[] = {
        "$void@Str::TrimLeft(string,string)",
        "$void@Str::TrimRight(string,string)",
        "$int@Str::ToInt(string)",
        "$float@Str::ToFloat(string)",
        "$void@Str::ToUpper(string)",
        "$void@Str::ToLower(string)",
        "$string[]@Str::Tokens(string,string)",
        "$int@Str::UnpackInt(string)",
        "$float@Str::UnpackFloat(string)",
        "$string@Str::UnpackString(string)",
        "$int@Str::Find(string,string,int)",
    };
    const char* const math[] = {"$float@Math::Rand(float,float)", "$int@Math::Rand(int,int)",
                                "$float@Math::Sqrt(float)"};
    // The dynamic_cast proves the binding was found and is the plain-function kind. The second
    // lookup, under the other class, must fail, so a native is bound only under its own class.
    auto check = [this](const char* signature, const char* className, const char* otherClass) {
        GSNativeFunction* binding =
            machine_.FindNative(Kiv::PString(signature), Kiv::PString(className));
        EXPECT_NE(dynamic_cast<GSCNativeFunction*>(binding), nullptr) << signature;
        EXPECT_EQ(machine_.FindNative(Kiv::PString(signature), Kiv::PString(otherClass)), nullptr)
            << signature;
    };
    for (const char* signature : str)
        check(signature, "Str", "Math");
    for (const char* signature : math)
        check(signature, "Math", "Str");
}

TEST_F(StrMathNatives, TrimsEditTheTextInPlaceAndPushNothing) {
    struct Case {
        const char* signature;
        std::string text;
        const char* separators; // null: a null argument
        std::string expected;
    };
    const std::string left = "$void@Str::TrimLeft(string,string)";
    const std::string right = "$void@Str::TrimRight(string,string)";
    // Any byte of the set is cut, in any order: "yxyz" with "xy" loses y, x and y and keeps "z".
    // An empty set behaves like a null one and cuts the default whitespace, as "\r\n\v x" shows.
    const Case cases[] = {
        {left.c_str(), " \tab c ", nullptr, "ab c "},
        {left.c_str(), "\r\n\v x", "", "x"},
        {left.c_str(), "xxyxx", "x", "yxx"},
        {left.c_str(), "yxyz", "xy", "z"},
        {left.c_str(), "xxx", "x", ""},
        {left.c_str(), "  ", "x", "  "},
        {right.c_str(), "xxyxx", "x", "xxy"},
        {right.c_str(), "xxx", "x", ""},
        {right.c_str(), " ab \t\r\n\v", nullptr, " ab"},
        {right.c_str(), "a.,", ",.", "a"},
        // A zero byte is never a separator, in the text or in the set.
        {right.c_str(), std::string("ab\0", 3), nullptr, std::string("ab\0", 3)},
        {right.c_str(), std::string("ab\0z", 4), "z", std::string("ab\0", 3)},
        {left.c_str(), "", nullptr, ""},
    };
    for (const Case& c : cases) {
        GSString* text = String(c.text);
        // A null pointer here becomes a null argument slot, which the trims treat as the default
        // separator set.
        GSString* separators = c.separators ? String(c.separators) : nullptr;
        const NativeResult result = CallStr(c.signature, {Arg(text), Arg(separators)});
        // Trims return void, so no result slot is pushed. The effect is only the edit of the
        // text's own string.
        EXPECT_FALSE(result.pushed) << c.signature << " '" << c.text << "'";
        EXPECT_EQ(std::string(text->View()), c.expected) << c.signature << " '" << c.text << "'";
    }
    // A null text pushes nothing and edits nothing, whether or not separators are given.
    EXPECT_FALSE(CallStr(left.c_str(), {Arg(nullptr), Arg(nullptr)}).pushed);
    EXPECT_FALSE(CallStr(right.c_str(), {Arg(nullptr), Arg(String("x"))}).pushed);
}

TEST_F(StrMathNatives, ToIntAndToFloatFollowTheLibraryRulesAndAlwaysPush) {
    struct IntCase {
        const char* text; // null: a null argument
        int32_t expected;
    };
    // Leading whitespace is skipped and a sign accepted, then digits are read up to the first
    // other byte. "3.9" gives 3, and "0x1A" reads only its leading 0. Values past the int32 range
    // saturate at INT32_MAX or INT32_MIN.
    const IntCase ints[] = {
        {"42", 42},
        {"  \t\n-17xyz", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"0x1A", 0},
        {"2147483647", INT32_MAX},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"3.9", 3},
        {nullptr, 0},
    };
    // Every case, including a null or unreadable text, must push a value. Unreadable input gives 0
    // rather than an empty result.
    for (const IntCase& c : ints) {
        const NativeResult result =
            CallStr("$int@Str::ToInt(string)", {Arg(c.text ? String(c.text) : nullptr)});
        ASSERT_TRUE(result.pushed) << (c.text ? c.text : "null");
        EXPECT_EQ(result.value.i, c.expected) << (c.text ? c.text : "null");
    }

    struct FloatCase {
        const char* text;
        float expected;
    };
    // The text is rounded to the nearest float, so "0.1" compares equal to 0.1f. An exponent too
    // large, as in "1e400", gives infinity rather than a clamped maximum.
    const FloatCase floats[] = {
        {"3.5", 3.5f}, {" -2.25e2xyz", -225.0f}, {"0.1", 0.1f},   {"abc", 0.0f},
        {"", 0.0f},    {"1e400", INFINITY},      {nullptr, 0.0f},
    };
    for (const FloatCase& c : floats) {
        const NativeResult result =
            CallStr("$float@Str::ToFloat(string)", {Arg(c.text ? String(c.text) : nullptr)});
        ASSERT_TRUE(result.pushed) << (c.text ? c.text : "null");
        EXPECT_EQ(result.value.f, c.expected) << (c.text ? c.text : "null");
    }
}

TEST_F(StrMathNatives, CaseChangesTouchOnlyAsciiLetters) {
    // The bytes 0xE9 and 0xC9 lie outside ASCII and must come back unchanged. The digits and
    // punctuation must be unchanged too.
    GSString* upper = String("Hello, World 1! \xe9t\xc9");
    GSString* lower = String("Hello, World 1! \xe9t\xc9");
    EXPECT_FALSE(CallStr("$void@Str::ToUpper(string)", {Arg(upper)}).pushed);
    EXPECT_FALSE(CallStr("$void@Str::ToLower(string)", {Arg(lower)}).pushed);
    EXPECT_EQ(std::string(upper->View()), "HELLO, WORLD 1! \xe9T\xc9");
    EXPECT_EQ(std::string(lower->View()), "hello, world 1! \xe9t\xc9");
    EXPECT_FALSE(CallStr("$void@Str::ToUpper(string)", {Arg(nullptr)}).pushed);
    EXPECT_FALSE(CallStr("$void@Str::ToLower(string)", {Arg(nullptr)}).pushed);
}

TEST_F(StrMathNatives, TokensAreTheRunsBetweenSeparatorsInANewArray) {
    struct Case {
        const char* text; // null: a null argument
        const char* separators;
        std::vector<std::string> expected;
    };
    // Adjacent separators make no empty token: "a,,b;c" gives three. A text of only separators, an
    // empty text or a null text still pushes an array, with zero elements.
    const Case cases[] = {
        {"a b  c", nullptr, {"a", "b", "c"}},
        {" \tlead\r\ntrail\v ", "", {"lead", "trail"}},
        {"a,,b;c", ",;", {"a", "b", "c"}},
        {"x y", ",", {"x y"}},
        {",,,", ",", {}},
        {"", nullptr, {}},
        {nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        GSString* text = c.text ? String(c.text) : nullptr;
        GSString* separators = c.separators ? String(c.separators) : nullptr;
        const NativeResult result =
            CallStr("$string[]@Str::Tokens(string,string)", {Arg(text), Arg(separators)});
        ASSERT_TRUE(result.pushed) << (c.text ? c.text : "null");
        EXPECT_EQ(TakeTokens(result), c.expected) << (c.text ? c.text : "null");
        // Tokens only reads its text. Unlike the unpack natives, it leaves the argument's string
        // as it was.
        if (text) {
            EXPECT_EQ(std::string(text->View()), c.text);
        }
    }
}

TEST_F(StrMathNatives, UnpackTakesOneTokenAtATimeAndPushesZeroOrNullAtTheEnd) {
    GSString* ints = String("  12 34");
    const char* unpackInt = "$int@Str::UnpackInt(string)";
    // "  12 34" gives 12 and leaves " 34". The leading separators and the token are removed, and
    // the separator after the token stays.
    NativeResult result = CallStr(unpackInt, {Arg(ints)});
    EXPECT_EQ(result.value.i, 12);
    EXPECT_EQ(std::string(ints->View()), " 34");
    result = CallStr(unpackInt, {Arg(ints)});
    EXPECT_EQ(result.value.i, 34);
    EXPECT_EQ(std::string(ints->View()), "");
    // On an empty text the native still pushes, and the value is 0.
    result = CallStr(unpackInt, {Arg(ints)});
    EXPECT_TRUE(result.pushed);
    EXPECT_EQ(result.value.i, 0);

    GSString* floats = String(" 1.5\t-2e1");
    const char* unpackFloat = "$float@Str::UnpackFloat(string)";
    // " 1.5\t-2e1" gives 1.5 and leaves "\t-2e1". The next call skips the tab and reads -2e1 as
    // -20.
    EXPECT_EQ(CallStr(unpackFloat, {Arg(floats)}).value.f, 1.5f);
    EXPECT_EQ(std::string(floats->View()), "\t-2e1");
    EXPECT_EQ(CallStr(unpackFloat, {Arg(floats)}).value.f, -20.0f);
    result = CallStr(unpackFloat, {Arg(floats)});
    EXPECT_TRUE(result.pushed);
    EXPECT_EQ(result.value.f, 0.0f);

    // Only the default separators cut; the separator after the token stays in front.
    GSString* strings = String("\v alpha,beta\ngamma");
    const char* unpackString = "$string@Str::UnpackString(string)";
    // The comma is not a default separator, so "alpha,beta" is one token. The newline after it
    // stays at the front of the text.
    EXPECT_EQ(TakeString(CallStr(unpackString, {Arg(strings)})), "alpha,beta");
    EXPECT_EQ(std::string(strings->View()), "\ngamma");
    EXPECT_EQ(TakeString(CallStr(unpackString, {Arg(strings)})), "gamma");
    // Once the text is empty the native pushes a null string, which is shown as "<null>".
    result = CallStr(unpackString, {Arg(strings)});
    EXPECT_TRUE(result.pushed);
    EXPECT_EQ(TakeString(result), "<null>");

    // A text of separators only gives an empty token and becomes empty.
    GSString* blank = String(" \t ");
    EXPECT_EQ(TakeString(CallStr(unpackString, {Arg(blank)})), "");
    EXPECT_EQ(std::string(blank->View()), "");
    GSString* blankInt = String("\r\n");
    EXPECT_EQ(CallStr(unpackInt, {Arg(blankInt)}).value.i, 0);
    EXPECT_EQ(std::string(blankInt->View()), "");

    // A null argument pushes the same end values as an emptied text: 0, 0.0 or a null string.
    EXPECT_EQ(CallStr(unpackInt, {Arg(nullptr)}).value.i, 0);
    EXPECT_EQ(CallStr(unpackFloat, {Arg(nullptr)}).value.f, 0.0f);
    EXPECT_EQ(TakeString(CallStr(unpackString, {Arg(nullptr)})), "<null>");
}

TEST_F(StrMathNatives, FindSearchesFromTheStartOrPushesMinusOne) {
    struct Case {
        const char* text; // null: a null argument
        const char* part;
        int32_t start;
        int32_t expected;
    };
    // The search starts at start. From 5 in "hello world", the 'o' at 4 is passed over and 7 is
    // found. An empty part found at the end gives 5. A start past the end or below 0, or a null
    // text or part, gives -1.
    const Case cases[] = {
        {"hello world", "o", 0, 4},     {"hello world", "o", 5, 7},    {"hello world", "o", 8, -1},
        {"hello world", "world", 0, 6}, {"hello", "", 5, 5},           {"hello", "l", 6, -1},
        {"hello", "l", -1, -1},         {"hello", "l", INT32_MIN, -1}, {"abc", "abcd", 0, -1},
        {nullptr, "a", 0, -1},          {"abc", nullptr, 0, -1},
    };
    for (const Case& c : cases) {
        GSString* text = c.text ? String(c.text) : nullptr;
        GSString* part = c.part ? String(c.part) : nullptr;
        const NativeResult result =
            CallStr("$int@Str::Find(string,string,int)", {Arg(text), Arg(part), Arg(c.start)});
        ASSERT_TRUE(result.pushed);
        EXPECT_EQ(result.value.i, c.expected) << (c.text ? c.text : "null") << " / "
                                              << (c.part ? c.part : "null") << " from " << c.start;
    }
}

TEST_F(StrMathNatives, TheGeneratorFromStateOne) {
    // state' = ((p0*3141 + p1*5821) mod 10^4 * 10^4 + p0*5821) mod 10^8 + 1) mod 10^8
    EXPECT_EQ(Math::NextRandom(), 31415822); // the multiplier plus one
    EXPECT_EQ(Math::NextRandom(), 40519863);
    EXPECT_EQ(Math::NextRandom(), 62952524);
    // The state is the last value drawn, so reading it after a draw gives that draw.
    EXPECT_EQ(Math::RandomState(), 62952524);
    // Signed division: a negative state gives negative parts.
    Math::SetRandomState(-1);
    // From -1, p0 is -1 and p1 is 0. (-3141) mod 10^4 stays -3141, then -31410000 - 5821 is
    // -31415821, and adding 1 gives -31415820.
    EXPECT_EQ(Math::NextRandom(), -31415820);
}

TEST_F(StrMathNatives, RandScalesTheDrawIntoTheRangeWithoutReachingItsEnd) {
    const char* randInt = "$int@Math::Rand(int,int)";
    const char* randFloat = "$float@Math::Rand(float,float)";
    struct IntCase {
        int32_t state; // before the draw
        int32_t a, b;
        int32_t expected;
    };
    // From state 1 the draw is 31415822 mod 65535 = 24557; state 7658673 is followed by 65534
    // (the largest draw), state 35707254 by 65535 (a draw of 0); -1 by -31415820 (24555).
    const IntCase ints[] = {
        {1, 0, 10, 3},        {1, 10, 0, 7},         {1, 5, 5, 5},
        {1, -10, 10, -3},     {7658673, 0, 10, 9},   {7658673, 10, 0, 1},
        {35707254, 0, 10, 0}, {35707254, 10, 0, 10}, {-1, 0, 100, 37},
    };
    for (const IntCase& c : ints) {
        Math::SetRandomState(c.state);
        const NativeResult result = CallMath(randInt, {Arg(c.a), Arg(c.b)});
        ASSERT_TRUE(result.pushed);
        EXPECT_EQ(result.value.i, c.expected) << c.state << ": " << c.a << ", " << c.b;
    }

    // The widest range is scaled, not wrapped: 24557/65535 of the way up from INT_MIN.
    Math::SetRandomState(1);
    // 2^32-1 equals 65535*65537, so the exact value is INT32_MIN + 65537*24557, which is
    // -538091539. The tolerance leaves room for rounding in how the native scales it.
    EXPECT_NEAR(CallMath(randInt, {Arg(INT32_MIN), Arg(INT32_MAX)}).value.i, -538091539, 2000);

    struct FloatCase {
        int32_t state;
        float a, b;
        float expected;
    };
    // The floats use the same draw/65535 scale. A draw of 0, from state 35707254, lands exactly on
    // a (3.0).
    const FloatCase floats[] = {
        {1, 0.0f, 1.0f, 24557.0f / 65535.0f},
        {1, 2.0f, 4.0f, 2.0f + 2.0f * 24557.0f / 65535.0f},
        {7658673, 0.0f, 1.0f, 65534.0f / 65535.0f},
        {35707254, 3.0f, 7.0f, 3.0f},
    };
    for (const FloatCase& c : floats) {
        Math::SetRandomState(c.state);
        const NativeResult result = CallMath(randFloat, {Arg(c.a), Arg(c.b)});
        ASSERT_TRUE(result.pushed);
        EXPECT_NEAR(result.value.f, c.expected, 1e-6f) << c.state;
    }
    // The largest draw, 65534, scales to 65534/65535 of the range, so the float result stays below
    // b.
    Math::SetRandomState(7658673);
    EXPECT_LT(CallMath(randFloat, {Arg(0.0f), Arg(1.0f)}).value.f, 1.0f);

    // Over many draws the integer range [0, 10) and its reverse (10, 0] hold.
    Math::SetRandomState(1);
    // Each pass draws twice, so 4000 draws in all. The upward range never gives 10, and the
    // reversed one never gives 0.
    for (int i = 0; i < 2000; ++i) {
        const int32_t up = CallMath(randInt, {Arg(0), Arg(10)}).value.i;
        const int32_t down = CallMath(randInt, {Arg(10), Arg(0)}).value.i;
        ASSERT_TRUE(up >= 0 && up <= 9) << up;
        ASSERT_TRUE(down >= 1 && down <= 10) << down;
    }
}

TEST_F(StrMathNatives, SqrtOfFloats) {
    const char* sqrt = "$float@Math::Sqrt(float)";
    EXPECT_EQ(CallMath(sqrt, {Arg(16.0f)}).value.f, 4.0f);
    // The expected value is the nearest float to the square root of 2. A negative argument gives
    // NaN rather than an error or zero.
    EXPECT_EQ(CallMath(sqrt, {Arg(2.0f)}).value.f, 1.41421354f);
    EXPECT_EQ(CallMath(sqrt, {Arg(0.0f)}).value.f, 0.0f);
    EXPECT_TRUE(std::isnan(CallMath(sqrt, {Arg(-1.0f)}).value.f));
}

TEST_F(StrMathNatives, RegistrationSeedsTheGeneratorWithTheTime) {
    // The time is cut to 32 bits and read back as signed, the same as the state. Reading it before
    // and after Init accepts a clock tick between them.
    const auto before = static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
    GSMachine machine;
    machine.Init();
    const auto after = static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
    EXPECT_TRUE(Math::RandomState() == before || Math::RandomState() == after)
        << Math::RandomState();
}

TEST_F(StrMathNatives, GetGSClassNameNamesTheWholeObjectsClass) {
    const char* signature = "$string@GSObject::GetGSClassName()";
    auto* object = new GSObject();
    ASSERT_TRUE(object->Attach(Class("Derived"), &context_));
    GSSlot* whole = object->GetInstance();
    GSSlot* baseView = GSScriptInstance::CastTo(Class("Base"), GSInstanceOf(whole));
    ASSERT_NE(baseView, whole);
    // The fourth argument is the object the native is called on. The base view, as a different
    // slot from the whole instance, still names the class the object was attached with.
    EXPECT_EQ(TakeString(Call("GSObject", signature, {}, whole)), "Derived");
    EXPECT_EQ(TakeString(Call("GSObject", signature, {}, baseView)), "Derived");
    // The count is unchanged after both calls, so the native keeps no count of the object it
    // names.
    EXPECT_EQ(GSInstanceOf(whole)->ReferenceCount(), 1);
    delete object;

    // A string's header has no class.
    EXPECT_EQ(TakeString(Call("GSObject", signature, {}, String("text")->GetReference())), "void");
    EXPECT_EQ(TakeString(Call("GSObject", signature, {}, nullptr)), "void");
}

// A native's frame does not count its result: with the frame at the very top of the stack
// every value native is refused, the overflow mark is set, and what it made is freed (the
// fixture checks the heap) while its arguments keep their counts.
TEST_F(StrMathNatives, AResultThatDoesNotFitIsRefusedWithoutALeak) {
    struct Case {
        const char* className;
        const char* signature;
        int arguments;  // how many of text, part, start
        bool reference; // the result is a string or an array
    };
    const Case cases[] = {
        {"Str", "$int@Str::ToInt(string)", 1, false},
        {"Str", "$float@Str::ToFloat(string)", 1, false},
        {"Str", "$string[]@Str::Tokens(string,string)", 2, true},
        {"Str", "$int@Str::UnpackInt(string)", 1, false},
        {"Str", "$float@Str::UnpackFloat(string)", 1, false},
        {"Str", "$string@Str::UnpackString(string)", 1, true},
        {"Str", "$int@Str::Find(string,string,int)", 3, false},
        {"Math", "$float@Math::Rand(float,float)", 2, false},
        {"Math", "$int@Math::Rand(int,int)", 2, false},
        {"Math", "$float@Math::Sqrt(float)", 1, false},
        {"GSObject", "$string@GSObject::GetGSClassName()", 0, true},
    };
    GSString* text = String("one two three");
    GSString* part = String("two");
    for (const Case& c : cases) {
        // The three possible arguments are built once, and each case takes as many from the front
        // as its native reads.
        const std::vector<GSSlot> all = {Arg(text), Arg(part), Arg(0)};
        const std::vector<GSSlot> arguments(all.begin(), all.begin() + c.arguments);
        // kFillToTop places the native's frame so that no slot is left for its result.
        const NativeResult refused = Call(c.className, c.signature, arguments, nullptr, kFillToTop);
        EXPECT_FALSE(refused.pushed) << c.signature;
        EXPECT_TRUE(refused.overflowed) << c.signature;
        // The refused call must neither release nor keep a count of its string arguments.
        EXPECT_EQ(GSInstanceOf(text->GetReference())->ReferenceCount(), 1) << c.signature;
        EXPECT_EQ(GSInstanceOf(part->GetReference())->ReferenceCount(), 1) << c.signature;
        // With one slot more the same call pushes its result.
        text->SetText("one two three");
        const NativeResult fits =
            Call(c.className, c.signature, arguments, nullptr,
                 GSStack::kCapacity - static_cast<int32_t>(arguments.size()) - 6);
        EXPECT_TRUE(fits.pushed) << c.signature;
        EXPECT_FALSE(fits.overflowed) << c.signature;
        // String and array results are released, so the fixture's heap check finds nothing left
        // over from the fitting call.
        if (c.reference) GSReleaseReference(static_cast<GSSlot*>(fits.value.p));
    }
}

} // namespace
