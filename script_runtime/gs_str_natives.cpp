// The natives of class "Str". A separator set is the bytes of a separator argument up to
// its first zero byte, or the default set (space, tab, CR, LF, VT) when that is null or
// empty; the Unpack natives always use the default set. Numbers are read by the C library's
// atoi and atof rules, except that an integer beyond the 32-bit range saturates.
#include "script_runtime/gs_str_natives.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/string.h"
#include "script_runtime/gs_array.h"
#include "script_runtime/gs_native_arguments.h"
#include "script_runtime/gs_plain_native_table.h"

namespace {

// Given an explicit length of five bytes. This set is used when a separator argument is null or
// empty, and it is always used by TakeToken.
constexpr std::string_view kDefaultSeparators{" \t\r\n\v", 5};

// The argument words start at index 1, in declaration order. A null reference yields a null
// GSString, and every caller checks for that.
GSString* StringArgument(const GSSlot* arguments, int index) {
    return GSStringOf(static_cast<GSSlot*>(arguments[index].p));
}

// Building the view from c_str() stops at the first zero byte. A separator string "a\0b" therefore
// gives the set "a", and a string that starts with a zero byte falls back to the default set.
std::string_view SeparatorsOf(const GSString* separators) {
    const std::string_view set =
        separators ? std::string_view(separators->Text().c_str()) : std::string_view();
    return set.empty() ? kDefaultSeparators : set;
}

// strtoll keeps the full 64-bit value so that out-of-range input can be clamped. For example,
// "3000000000" gives INT32_MAX and "-3000000000" gives INT32_MIN. Text with no digits gives 0.
int32_t IntOf(const char* text) {
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

float FloatOf(const char* text) {
    return static_cast<float>(std::strtod(text, nullptr));
}

// Takes the first token off a non-empty text: the separators in front are skipped, the token
// runs to the next separator, and the text keeps what follows, that separator first.
bool TakeToken(GSString* text, std::string& token) {
    // When the text holds only separators, begin and end both become its size. The token is then
    // empty and the text is left empty, but the result is still true, so UnpackInt reads 0 from
    // "".
    if (!text || text->Length() == 0) return false;
    const std::string_view view = text->View();
    size_t begin = view.find_first_not_of(kDefaultSeparators);
    if (begin == std::string_view::npos) begin = view.size();
    size_t end = view.find_first_of(kDefaultSeparators, begin);
    if (end == std::string_view::npos) end = view.size();
    token.assign(view.substr(begin, end - begin));
    // The remaining text keeps the separator that ended the token. Each call after the first skips
    // that separator again when it searches for begin.
    text->SetText(view.substr(end));
    return true;
}

// Removes leading separators in place. With the default set, "  ab " becomes "ab ", and a text
// made only of separators becomes empty.
void TrimLeft(GSContext*, GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    GSString* text = arguments ? StringArgument(arguments, 1) : nullptr;
    if (!text || text->Length() == 0) return;
    const std::string_view view = text->View();
    const size_t first = view.find_first_not_of(SeparatorsOf(StringArgument(arguments, 2)));
    text->SetText(first == std::string_view::npos ? std::string_view() : view.substr(first));
}

void TrimRight(GSContext*, GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    GSString* text = arguments ? StringArgument(arguments, 1) : nullptr;
    if (!text || text->Length() == 0) return;
    const std::string_view view = text->View();
    // When last is found, last + 1 is the length to keep. For "ab  " the last non-separator is at
    // 1, so 2 bytes remain.
    const size_t last = view.find_last_not_of(SeparatorsOf(StringArgument(arguments, 2)));
    text->SetText(last == std::string_view::npos ? std::string_view() : view.substr(0, last + 1));
}

void ToInt(GSContext*, GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    if (!arguments) return;
    const GSString* text = StringArgument(arguments, 1);
    // A null string still pushes 0, so the result slot is always written.
    stack->PushInt(text ? IntOf(text->Text().c_str()) : 0);
}

void ToFloat(GSContext*, GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    if (!arguments) return;
    const GSString* text = StringArgument(arguments, 1);
    stack->PushFloat(text ? FloatOf(text->Text().c_str()) : 0.0f);
}

void ToUpper(GSContext*, GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    GSString* text = arguments ? StringArgument(arguments, 1) : nullptr;
    if (!text) return;
    // The change is made on a copy, and the copy is written back through SetText, which also
    // updates the budget count.
    Kiv::AnsiString changed(text->Text());
    text->SetText(changed.ToUpper().View());
}

void ToLower(GSContext*, GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    GSString* text = arguments ? StringArgument(arguments, 1) : nullptr;
    if (!text) return;
    Kiv::AnsiString changed(text->Text());
    text->SetText(changed.ToLower().View());
}

// The runs of non-separator bytes, in order: consecutive separators make no empty tokens.
void Tokens(GSContext* context, GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    if (!arguments) return;
    // The array is made before anything can fail. A null text therefore still returns an empty
    // array, not a null reference.
    auto* tokens = new GSArray(context, GSArray::kReferences);
    if (const GSString* text = StringArgument(arguments, 1)) {
        const std::string_view view = text->View();
        const std::string_view set = SeparatorsOf(StringArgument(arguments, 2));
        int32_t count = 0;
        for (size_t begin = view.find_first_not_of(set); begin != std::string_view::npos;
             begin = view.find_first_not_of(set, begin)) {
            // When no separator follows, find_first_of returns npos, and min turns it into the
            // text's size. For "ab cd", the loop yields "ab" (0..2), then "cd" (3..5), then stops.
            const size_t end = std::min(view.find_first_of(set, begin), view.size());
            auto* token = new GSString(context, Kiv::String(view.substr(begin, end - begin)));
            tokens->SetObject(count++, token->GetReference(), false, nullptr);
            begin = end;
        }
    }
    // The new array's starting count passes to the slot. If the push is refused, PushReference
    // releases that count.
    stack->PushReference(tokens->GetReference(), nullptr);
}

void UnpackInt(GSContext*, GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    if (!arguments) return;
    std::string token;
    stack->PushInt(TakeToken(StringArgument(arguments, 1), token) ? IntOf(token.c_str()) : 0);
}

void UnpackFloat(GSContext*, GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    if (!arguments) return;
    std::string token;
    stack->PushFloat(TakeToken(StringArgument(arguments, 1), token) ? FloatOf(token.c_str())
                                                                    : 0.0f);
}

void UnpackString(GSContext* context, GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    if (!arguments) return;
    std::string token;
    // With no token (a null or empty text), a null reference is pushed, so the caller still gets
    // one result word.
    if (TakeToken(StringArgument(arguments, 1), token))
        stack->PushString(token, context);
    else
        stack->PushReference(nullptr, nullptr);
}

// The part is searched up to its first zero byte.
void Find(GSContext*, GSStack* stack) {
    const GSSlot* arguments = GSNativeArguments(stack);
    if (!arguments) return;
    const GSString* text = StringArgument(arguments, 1);
    const GSString* part = StringArgument(arguments, 2);
    const int32_t start = arguments[3].i;
    int32_t position = -1;
    // A start equal to the length is allowed and can only match an empty part. A negative start,
    // or one past the end, gives -1 without searching.
    if (text && part && start >= 0 && start <= text->Length()) {
        const size_t found = text->View().find(part->Text().c_str(), static_cast<size_t>(start));
        if (found != std::string_view::npos) position = static_cast<int32_t>(found);
    }
    stack->PushInt(position);
}

// Each name gives the result type after "$", then the class and the native with its parameter
// types. The function runs with the arguments laid out in that order.
constexpr GSPlainNative kStrNatives[] = {
    {"$void@Str::TrimLeft(string,string)", TrimLeft},
    {"$void@Str::TrimRight(string,string)", TrimRight},
    {"$int@Str::ToInt(string)", ToInt},
    {"$float@Str::ToFloat(string)", ToFloat},
    {"$void@Str::ToUpper(string)", ToUpper},
    {"$void@Str::ToLower(string)", ToLower},
    {"$string[]@Str::Tokens(string,string)", Tokens},
    {"$int@Str::UnpackInt(string)", UnpackInt},
    {"$float@Str::UnpackFloat(string)", UnpackFloat},
    {"$string@Str::UnpackString(string)", UnpackString},
    {"$int@Str::Find(string,string,int)", Find},
};

} // namespace

void Str::RegisterNatives(GSMachine& machine) {
    GSRegisterPlainNatives(machine, "Str", kStrNatives);
}
