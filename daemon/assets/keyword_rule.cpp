// Tokens are compared ignoring ASCII case, as the filters compare them: a keyword the config
// gives in other capitals has not given way.
#include "daemon/assets/keyword_rule.h"

#include <algorithm>

#include "engine/ascii.h"

namespace {

// Takes its text by value and lowers only ASCII letters, so each comparison below lowers a fresh
// copy and leaves the caller's token as written.
std::string Lower(std::string text) {
    for (char& c : text)
        c = Kiv::Ascii::ToLower(c);
    return text;
}

// Case-blind membership: "Rail" is held by a list that holds "rail", so a keyword the config gives
// in other capitals is never counted as lost.
bool Holds(const std::vector<std::string>& tokens, const std::string& token) {
    const std::string wanted = Lower(token);
    return std::any_of(tokens.begin(), tokens.end(),
                       [&wanted](const std::string& held) { return Lower(held) == wanted; });
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The tokens of held that neither the config before nor the one now gives, once each.
std::vector<std::string> GaveWay(const std::string& held, const std::string& before,
                                 const std::string& now) {
    const std::vector<std::string> given = KeywordTokens(before);
    const std::vector<std::string> taken = KeywordTokens(now);
    std::vector<std::string> lost;
    // Example: held "a;B;b", before "a", now "c" gives lost {"B"}: "a" was given before, and "b"
    // is dropped by the check against lost, so of tokens differing only in case the first spelling
    // is kept.
    for (const std::string& token : KeywordTokens(held)) {
        if (!Holds(given, token) && !Holds(taken, token) && !Holds(lost, token))
            lost.push_back(token);
    }
    return lost;
}

std::string GaveWayText(const std::vector<std::string>& lost, const std::string& before,
                        const std::string& now) {
    std::string list;
    // Joined with ';' and no spaces, so {"x", "y"} reads "x;y".
    for (const std::string& token : lost)
        list += (list.empty() ? "" : ";") + token;
    std::string text = "The keywords " + Quoted(list) +
                       ", which the database was given (importkeywords), gave way";
    // Called only when before and now differ, so at most one of them is empty and one of these
    // three endings always fits.
    if (now.empty())
        return text + ": the asset's config gives no keywords, where it gave " + Quoted(before) +
               " before.";
    text += " to those of the asset's config, " + Quoted(now);
    if (before.empty()) return text + ", where it gave none before.";
    return text + ", which differ from those it gave before (" + Quoted(before) + ").";
}

} // namespace

std::vector<std::string> KeywordTokens(const std::string& text) {
    std::vector<std::string> tokens;
    // Looping while start <= size reads the token after the last separator; end is clamped because
    // find_first_of answers npos. " a ;,b" gives "a" and "b", and the blank between ';' and ',' is
    // skipped.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find_first_of(";,", start), text.size());
        const std::string token = text.substr(start, end - start);
        const size_t first = token.find_first_not_of(" \t");
        if (first != std::string::npos)
            tokens.push_back(token.substr(first, token.find_last_not_of(" \t") - first + 1));
        start = end + 1;
    }
    return tokens;
}

std::string FollowConfigKeywords(const std::string& held, const std::optional<std::string>& before,
                                 AssetRecord& record) {
    const std::string now = record.configKeywords.value_or(std::string());
    // The comparison is exact, so a config whose keywords differ only in capitals takes over
    // below, yet GaveWay finds nothing lost and no warning is given.
    if (!before || *before == now) {
        record.keywords = held;
        return {};
    }
    record.keywords = now;
    const std::vector<std::string> lost = GaveWay(held, *before, now);
    return lost.empty() ? std::string() : GaveWayText(lost, *before, now);
}
