// Option text parsing of Kiv::Options.
#include "engine/options.h"

#include "engine/ascii.h"

namespace Kiv {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

void Options::ProcessRaw(const char* text) {
    // Null text is treated as empty, so no options are added.
    std::string_view rest(text ? text : "");
    size_t position = 0;
    while (position < rest.size()) {
        while (position < rest.size() && IsBlank(rest[position]))
            ++position;
        std::string word;
        bool quoted = false;
        // Each double quote toggles quoting and is dropped, while blanks inside quotes stay:
        // -LogFile="my logs/a.txt" becomes the word -LogFile=my logs/a.txt. An unclosed quote runs
        // to the end of the text.
        for (; position < rest.size() && (quoted || !IsBlank(rest[position])); ++position) {
            if (rest[position] == '"') {
                quoted = !quoted;
            } else {
                word += rest[position];
            }
        }
        // Trailing blanks produce an empty word here, which Add ignores.
        Add(word);
    }
}

void Options::Add(std::string_view word) {
    // A word needs "-" plus at least one more character; "-=x" is also dropped because its name is
    // empty.
    if (word.size() < 2 || word[0] != '-') return;
    word.remove_prefix(1);
    size_t equals = word.find('=');
    std::string_view name = word.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? "" : word.substr(equals + 1);
    if (name.empty()) return;
    for (Option& option : options_) {
        if (!Ascii::EqualsIgnoreCase(option.name, name)) continue;
        // A repeated name replaces only the value; the first spelling of the name is kept.
        option.value = value;
        return;
    }
    options_.push_back({std::string(name), std::string(value)});
}

const Options::Option* Options::Find(const char* name) const {
    std::string_view wanted(name ? name : "");
    // Only one leading "-" is stripped; a null name becomes empty and matches nothing, since
    // stored names are never empty.
    if (!wanted.empty() && wanted[0] == '-') wanted.remove_prefix(1);
    for (const Option& option : options_)
        if (Ascii::EqualsIgnoreCase(option.name, wanted)) return &option;
    return nullptr;
}

bool Options::Has(const char* name) const {
    return Find(name) != nullptr;
}

const char* Options::Get(const char* name) const {
    const Option* option = Find(name);
    // The pointer stays valid only until the options are changed again.
    return option ? option->value.c_str() : nullptr;
}

} // namespace Kiv
