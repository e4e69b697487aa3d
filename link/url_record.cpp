// Parsing and printing of UrlRecord. Fields are written by one bounded copy and read back
// only up to their own size, so a record filled by hand without a terminator still prints
// safely.
#include "link/url_record.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr uint32_t kMaxPort = 65535;
constexpr std::string_view kDelimiters = ":/@";

// Copies at most N-1 bytes and then terminates, so a 200-character host keeps its first 127
// characters in the 128-byte field.
template <size_t N> void CopyBounded(char (&field)[N], std::string_view text) {
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

template <size_t N> std::string_view FieldText(const char (&field)[N]) {
    // strnlen stops at N, so a field with no terminator reads as exactly N bytes.
    return std::string_view(field, strnlen(field, N));
}

// Consumes the decimal digits at the front of text; false when their value passes 65535.
bool TakePort(std::string_view& text, int32_t& port) {
    uint32_t value = 0;
    size_t used = 0;
    // Digits stop at the first non-digit. If there are none, the port is 0 ("none") and the answer
    // is still true.
    for (; used < text.size() && text[used] >= '0' && text[used] <= '9'; ++used) {
        value = value * 10 + static_cast<uint32_t>(text[used] - '0');
        // Testing after each digit refuses the value before it can wrap. "70000" fails on its
        // fifth digit, while "0000000080" still gives 80.
        if (value > kMaxPort) return false;
    }
    text.remove_prefix(used);
    port = static_cast<int32_t>(value);
    return true;
}

// Takes "user[:password]@" off the front of text when the delimiter at `delimiter` starts
// one: an "@" at or after it and before any "/".
void TakeUserInfo(std::string_view& text, size_t delimiter, UrlRecord& record) {
    if (delimiter == std::string_view::npos || text[delimiter] == '/') return;
    const size_t at = text.find('@', delimiter);
    // An '@' past the first '/' belongs to the path, so in "host:80/a@b" the host stays "host".
    // With no '/', find returns npos and any '@' counts.
    if (at == std::string_view::npos || at > text.find('/', delimiter)) return;
    CopyBounded(record.userName, text.substr(0, delimiter));
    if (text[delimiter] == ':') {
        // For "me:pw@host", delimiter is 2 and at is 5, so the password is the two bytes "pw" and
        // rest becomes "host".
        CopyBounded(record.password, text.substr(delimiter + 1, at - delimiter - 1));
    }
    text.remove_prefix(at + 1);
}

} // namespace

bool UrlRecord::Parse(const char* text, UrlRecord& record) {
    record.Clear();
    if (!text) return false;
    std::string_view rest = text;
    size_t delimiter = rest.find_first_of(kDelimiters);
    if (delimiter != std::string_view::npos && rest.substr(delimiter, 3) == "://") {
        CopyBounded(record.scheme, rest.substr(0, delimiter));
        rest.remove_prefix(delimiter + 3);
        delimiter = rest.find_first_of(kDelimiters);
    }
    TakeUserInfo(rest, delimiter, record);
    const size_t hostEnd = std::min(rest.find_first_of(":/"), rest.size());
    CopyBounded(record.host, rest.substr(0, hostEnd));
    rest.remove_prefix(hostEnd);
    if (!rest.empty() && rest.front() == ':') {
        rest.remove_prefix(1);
        if (!TakePort(rest, record.port)) {
            // A bad port clears the fields already filled, so a failed parse never leaves a
            // partial record.
            record.Clear();
            return false;
        }
    }
    const size_t queryStart = std::min(rest.find('?'), rest.size());
    CopyBounded(record.path, rest.substr(0, queryStart));
    // The path runs from the end of the host or port up to the '?', and the query keeps its '?'.
    CopyBounded(record.query, rest.substr(queryStart));
    return true;
}

Kiv::PString UrlRecord::ToString(const UrlRecord& record) {
    const std::string_view scheme = FieldText(record.scheme);
    std::string text(scheme.empty() ? "http" : scheme);
    text += "://";
    if (record.userName[0] != '\0') {
        text += FieldText(record.userName);
        if (record.password[0] != '\0') {
            text += ':';
            text += FieldText(record.password);
        }
        text += '@';
    }
    text += FieldText(record.host);
    if (record.port != 0) text += ':' + std::to_string(record.port);
    text += FieldText(record.path);
    text += FieldText(record.query);
    return Kiv::PString(std::string_view(text));
}

bool UrlRecord::IsValid() const {
    return scheme[0] != '\0' && host[0] != '\0';
}

void UrlRecord::Clear() {
    std::memset(scheme, 0, sizeof scheme);
    std::memset(userName, 0, sizeof userName);
    std::memset(password, 0, sizeof password);
    std::memset(host, 0, sizeof host);
    port = 0;
    std::memset(path, 0, sizeof path);
    std::memset(query, 0, sizeof query);
}
