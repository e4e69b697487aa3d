// The checksum line is written in the table's own syntax (a tag name, spaces up to the
// value column, a quoted text), so a reader that does not check it takes it for one more
// tag. A table without it is walked the way the text reader (foundation/soup/acs_text.h)
// splits its text: a tag name runs to a blank, a line end or "}"; its value is a container
// ("{", also on the next line), a quoted text to the next double quote, or a text to the
// line end or "}"; a "}" where a tag name would start closes a container, and at the top
// level ends the reading; a zero byte ends the text.
#include "daemon/store/table_file_check.h"

#include <cstdint>
#include <cstdio>

#include "foundation/text/fnv1a.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kChecksumTag = "checksum";
// The section every table without a checksum line ended with: its writer wrote the
// top-level tags in one order (localuser, nextcontent, then generation and categories once
// it kept them, builds, assets, settings, authors, urls), each section even when empty.
constexpr std::string_view kLastSection = "urls";

std::string QuotedHash(std::string_view bytes) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a64(bytes)));
    return "\"" + std::string(hex) + "\"";
}

std::string_view WithoutPrefix(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix ? text.substr(prefix.size()) : text;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Walks the text as the text reader splits it.
class SectionWalk {
  public:
    explicit SectionWalk(std::string_view text) : text_(text) {}

    // Whether the reader reads to the end of the text with every section closed.
    bool ClosesEverySection() {
        for (;;) {
            SkipBlanks(true);
            const char c = Peek();
            if (c == '\0') return at_ == text_.size() && depth_ == 0;
            if (c == '}') {
                if (depth_ == 0) return false;
                --depth_;
                ++at_;
                continue;
            }
            const size_t name = at_;
            SkipName();
            if (depth_ == 0) {
                lastTopName_ = text_.substr(name, at_ - name);
                lastTopIsSection_ = false;
            }
            if (!SkipValue()) return false;
        }
    }

    // After a walk that closed every section: the name of the last top-level tag, when its
    // value is a section.
    std::string_view LastTopSection() const {
        return lastTopIsSection_ ? lastTopName_ : std::string_view();
    }

  private:
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    void SkipBlanks(bool lineEnds) {
        while (IsBlank(Peek()) || (lineEnds && IsLineEnd(Peek())))
            ++at_;
    }

    void SkipName() {
        for (char c = Peek(); c != '\0' && !IsBlank(c) && !IsLineEnd(c) && c != '}'; c = Peek())
            ++at_;
    }

    // False when a quoted text is not closed.
    bool SkipValue() {
        SkipBlanks(false);
        const char c = Peek();
        if (IsLineEnd(c)) {
            const size_t lineEnd = at_;
            SkipBlanks(true);
            if (Peek() == '{') return Open();
            at_ = lineEnd;
            return true;
        }
        if (c == '{') return Open();
        if (c == '"') {
            const size_t close = text_.find('"', at_ + 1);
            const size_t zero = text_.find('\0', at_ + 1);
            if (close == std::string_view::npos || zero < close) return false;
            at_ = close + 1;
            return true;
        }
        for (char v = Peek(); v != '\0' && !IsLineEnd(v) && v != '}'; v = Peek())
            ++at_;
        return true;
    }

    bool Open() {
        if (depth_ == 0) lastTopIsSection_ = true;
        ++at_;
        ++depth_;
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
    uint64_t depth_ = 0;
    std::string_view lastTopName_;
    bool lastTopIsSection_ = false;
};

bool IsWholeOlderTable(std::string_view content, std::string& why) {
    const size_t last = content.find_last_not_of(" \t\r\n");
    if (last == std::string_view::npos || content[last] != '}') {
        why = "it is damaged: it has no checksum and does not end with a closing brace";
        return false;
    }
    SectionWalk walk(content);
    if (!walk.ClosesEverySection()) {
        why = "it is damaged: it has no checksum and does not close every section it opens";
        return false;
    }
    if (walk.LastTopSection() != kLastSection) {
        why = "it is cut short or damaged: it has no checksum and does not end with its " +
              std::string(kLastSection) + " section, as every table without one did";
        return false;
    }
    return true;
}

} // namespace

bool IsWholeTableText(std::string_view text, std::string& why) {
    const std::string_view content = WithoutPrefix(text, kByteOrderMark);
    if (content.substr(0, kChecksumTag.size()) != kChecksumTag) {
        return IsWholeOlderTable(content, why);
    }
    const size_t lineEnd = content.find('\n');
    const std::string_view line =
        content.substr(0, lineEnd == std::string_view::npos ? content.size() : lineEnd);
    const std::string_view body =
        lineEnd == std::string_view::npos ? std::string_view() : content.substr(lineEnd + 1);
    const size_t value = line.find_first_not_of(' ', kChecksumTag.size());
    std::string_view written =
        value == std::string_view::npos ? std::string_view() : line.substr(value);
    if (!written.empty() && written.back() == '\r') written.remove_suffix(1);
    if (written != QuotedHash(body)) {
        why = "it is cut short or damaged: its checksum does not match its contents";
        return false;
    }
    return true;
}
