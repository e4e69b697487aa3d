// The checksum line is written in the table's own syntax (a tag name, spaces up to the
// value column, a quoted text), so a reader that does not check it takes it for one more
// tag.
#include "daemon/table_file_check.h"

#include <cstdio>

namespace {

// The checksum's quoted value starts at this column: "checksum" is 8 bytes, so 32 spaces follow it
// before the opening quote.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kChecksumTag = "checksum";
constexpr size_t kValueColumn = 40;

// %016llx zero-pads to 16 hex digits, so the quoted value is always 18 characters; hex holds those
// 16 plus the terminator.
std::string QuotedHash(std::string_view bytes) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(TableTextHash(bytes)));
    return "\"" + std::string(hex) + "\"";
}

// Returns text unchanged when it does not start with prefix.
std::string_view WithoutPrefix(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix ? text.substr(prefix.size()) : text;
}

} // namespace

uint64_t TableTextHash(std::string_view bytes) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : bytes) {
        // The byte is xored in before the multiply, which is what makes this FNV-1a.
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string WithTableChecksum(std::string_view text) {
    // A leading byte-order mark, then a leading CRLF, are dropped, and the hash covers exactly the
    // bytes written after the new checksum line, which is what IsWholeTableText hashes.
    const std::string_view body = WithoutPrefix(WithoutPrefix(text, kByteOrderMark), "\r\n");
    std::string file(kByteOrderMark);
    file += kChecksumTag;
    file.append(kValueColumn - kChecksumTag.size(), ' ');
    file += QuotedHash(body) + "\r\n";
    file += body;
    return file;
}

bool IsWholeTableText(std::string_view text, std::string& why) {
    const std::string_view content = WithoutPrefix(text, kByteOrderMark);
    // Without the tag the text is taken as an older file: it passes only if its last character
    // that is not whitespace is '}'. An empty or all-blank text fails.
    if (content.substr(0, kChecksumTag.size()) != kChecksumTag) {
        const size_t last = content.find_last_not_of(" \t\r\n");
        if (last != std::string_view::npos && content[last] == '}') return true;
        why = "it is damaged: it has no checksum and does not end with a closing brace";
        return false;
    }
    // With no line end the whole content is the checksum line and the body is empty, so the
    // written value must match the hash of no bytes.
    const size_t lineEnd = content.find('\n');
    const std::string_view line =
        content.substr(0, lineEnd == std::string_view::npos ? content.size() : lineEnd);
    const std::string_view body =
        lineEnd == std::string_view::npos ? std::string_view() : content.substr(lineEnd + 1);
    const size_t value = line.find_first_not_of(' ', kChecksumTag.size());
    std::string_view written = value == std::string_view::npos ? std::string_view() : line.substr(value);
    // A CRLF line end leaves '\r' after the closing quote; it is dropped before comparing.
    if (!written.empty() && written.back() == '\r') written.remove_suffix(1);
    if (written != QuotedHash(body)) {
        why = "it is cut short or damaged: its checksum does not match its contents";
        return false;
    }
    return true;
}
