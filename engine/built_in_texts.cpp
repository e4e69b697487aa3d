// Built-in text registry and block reader.
#include "engine/built_in_texts.h"

#include <algorithm>
#include <string_view>

namespace Kiv {

namespace {

// The characters include "\r", so lines ending in "\r\n" lose it; "\n" is already removed by
// NextLine.
constexpr std::string_view kBlanks = " \t\r";
// What the "C" locale counts as white space.
constexpr std::string_view kSpaces = " \t\n\v\f\r";

// An all-blank line gives an empty view. Otherwise the result views the same storage as the input.
std::string_view Trim(std::string_view line) {
    const size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = line.find_last_not_of(kBlanks);
    return line.substr(first, last - first + 1);
}

// The next line of text from position on (without its "\n"); false past the end.
bool NextLine(std::string_view text, size_t& position, std::string_view& line) {
    // Position moves past the "\n", so text ending in "\n" yields no final empty line. For
    // example, with "a\nb", "a" leaves position 2, "b" leaves position 4, and the next call fails.
    if (position >= text.size()) return false;
    size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(position, end - position);
    position = end + 1;
    return true;
}

} // namespace

// A later registration replaces the text but the count keeps growing, so a count above 1 shows the
// name was filed more than once. A null text is stored as empty.
void BuiltInTexts::Register(const std::string& name, const char* text) {
    const std::lock_guard<std::mutex> hold(lock_);
    texts_[name] = text ? text : "";
    ++counts_[name];
}

// The text is returned as a copy, and an unknown name gives an empty string.
std::string BuiltInTexts::Get(const std::string& name) const {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto found = texts_.find(name);
    return found == texts_.end() ? std::string() : found->second;
}

int BuiltInTexts::GetRegistrationCount(const std::string& name) const {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto found = counts_.find(name);
    return found == counts_.end() ? 0 : found->second;
}

// Only a line whose whole trimmed text equals blockName starts a match, so "name {" on one line is
// not found. The next non-empty line must be "{" or the result is false. Inside, even a nested "{"
// is collected, and the first "}" ends the block. On false, lines keeps whatever was collected.
bool ReadTextBlock(const std::string& text, const std::string& blockName,
                   std::vector<std::string>& lines) {
    enum { kSeeking, kOpening, kInside } state = kSeeking;
    lines.clear();
    size_t position = 0;
    std::string_view line;
    while (NextLine(text, position, line)) {
        line = Trim(line);
        if (line.empty()) continue;
        if (state == kSeeking) {
            if (line == blockName) state = kOpening;
        } else if (state == kOpening) {
            if (line != "{") return false;
            state = kInside;
        } else if (line == "}") {
            return true;
        } else {
            lines.emplace_back(line);
        }
    }
    return false;
}

// Runs of white space produce no empty words, and a blank line gives no words. The std::min turns
// npos into the line's end for the last word.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    const std::string_view rest(line);
    size_t start = rest.find_first_not_of(kSpaces);
    while (start != std::string_view::npos) {
        const size_t end = std::min(rest.find_first_of(kSpaces, start), rest.size());
        words.emplace_back(rest.substr(start, end - start));
        start = rest.find_first_not_of(kSpaces, end);
    }
    return words;
}

} // namespace Kiv
