// The HTML buffer's appends and its text.
#include "script_natives/html_buffer.h"

#include <cstring>

void HTMLBuffer::Append(const char* bytes, size_t n) {
    // A null pointer or a zero length appends nothing.
    if (!bytes || n == 0) return;
    // The buffer grows to n plus twice its current size, so at least n more bytes always fit. For
    // example, size 10, length 8 and n 5 give 13 > 10, so it resizes to 25.
    if (size_t{length_} + n > storage_.size()) storage_.resize(n + 2 * storage_.size());
    std::memcpy(storage_.data() + length_, bytes, n);
    length_ += static_cast<uint32_t>(n);
}

void HTMLBuffer::AppendText(const char* text) {
    if (text) Append(text, std::strlen(text));
}

void HTMLBuffer::AppendEscaped(std::string_view text) {
    if (text.empty()) return;
    // Only this method clears empty_. Raw appends leave it as it is.
    empty_ = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A "\r\n" or "\n\r" pair becomes a single <br>, while "\n\n" becomes two.
        if (c == '\n' || c == '\r') {
            AppendText("<br>");
            const char pair = c == '\n' ? '\r' : '\n';
            if (i + 1 < text.size() && text[i + 1] == pair) ++i;
        } else if (c == '&') {
            AppendText("&amp;");
        } else if (c == '<') {
            AppendText("&lt;");
        } else if (c == '>') {
            AppendText("&gt;");
        } else {
            Append(&c, 1);
        }
    }
}

Kiv::PString HTMLBuffer::GetText() const {
    if (length_ == 0) return Kiv::PString();
    // Append copies any bytes, so the text is cut at the first NUL byte.
    const void* nul = std::memchr(storage_.data(), 0, length_);
    const size_t n =
        nul ? static_cast<size_t>(static_cast<const char*>(nul) - storage_.data()) : length_;
    return Kiv::PString(storage_.data(), n);
}

void HTMLBuffer::Clear() {
    // Releases the storage's memory, not just its contents.
    storage_.clear();
    storage_.shrink_to_fit();
    length_ = 0;
    empty_ = true;
}
