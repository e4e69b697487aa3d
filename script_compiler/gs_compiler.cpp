// GSCompiler's shared services: nodes, literal unquoting and the two message forms of the
// compile log. Both forms are bounded: the text is cut to 255 characters and the composed
// "file(line) : text" line to kLineChars - 1, however long the file name.
#include "script_compiler/gs_compiler.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "script_compiler/compile_arena.h"
#include "script_compiler/gs_compile_log.h"

namespace {

constexpr size_t kMessageChars = 256;
constexpr size_t kLineChars = 2048;

// Maps the letter after a backslash to the character it escapes; any other letter stands for
// itself, so "\q" gives q and "\"" gives a quote.
char Unescaped(char c) {
    switch (c) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case 'r':
        return '\r';
    case 'f':
        return '\f';
    case 'b':
        return '\b';
    case 'a':
        return '\a';
    case '0':
        return '\0';
    default:
        return c;
    }
}

} // namespace

void GSCompiler::UnquoteLiteral(char* destination, const char* text, bool decode) {
    char token[kLiteralChars];
    // This works on a copy, cut to kLiteralChars - 1 characters, so the closing quote can be
    // removed without touching the token text.
    std::snprintf(token, sizeof token, "%s", text);
    size_t length = std::strlen(token);
    // Only a quote at the very end is dropped, so an unclosed "abc still gives abc.
    if (length != 0 && (token[length - 1] == '"' || token[length - 1] == '\''))
        token[--length] = '\0';
    const char* p = token;
    if (*p == 'L') ++p;
    destination[0] = '\0';
    // A token with no opening quote after the optional "L" leaves destination empty.
    if (*p != '"' && *p != '\'') return;
    ++p;
    char* out = destination;
    for (; *p; ++p) {
        if (decode && *p == '\\') {
            // A backslash that ends the content is dropped.
            if (*++p == '\0') break;
            *out++ = Unescaped(*p);
            // A decoded "\0" ends the content, so "a\0b" gives "a".
            if (out[-1] == '\0') return;
        } else {
            *out++ = *p;
        }
    }
    *out = '\0';
}

GSCNode* GSCompiler::NewNode(CompileArena& arena, int32_t category, int32_t kind, int32_t line,
                             int32_t sub) {
    // Value-initialising first clears every field the parameters do not set.
    GSCNode* node = arena.NewNodeMemory();
    *node = GSCNode{};
    node->category = category;
    node->kind = kind;
    node->line = line;
    node->sub = sub;
    node->valueType = GS_TYPE_NONE;
    node->slot = -1;
    return node;
}

void GSCompiler::Message(CompileArena& arena, const char* format, ...) {
    // Without a log nothing is formatted.
    if (!arena.log) return;
    char text[kMessageChars];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    arena.log->Append(text);
}

namespace {

void Report(CompileArena& arena, bool error, bool warning, const char* fileName, int line,
            const char* format, va_list arguments) {
    // The counts rise before the log check, so a compile without a log still counts its errors and
    // warnings.
    if (error) ++arena.errorCount;
    if (warning) ++arena.warningCount;
    if (!arena.log) return;
    char text[kMessageChars];
    std::vsnprintf(text, sizeof text, format, arguments);
    char composed[kLineChars];
    std::snprintf(composed, sizeof composed, "%s(%d) : %s", fileName, line, text);
    arena.log->Append(composed);
}

} // namespace

void GSCompiler::ReportError(CompileArena& arena, bool error, bool warning, int line,
                             const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Report(arena, error, warning, arena.fileName, line, format, arguments);
    va_end(arguments);
}

void GSCompiler::ReportErrorAt(CompileArena& arena, bool error, bool warning, const char* fileName,
                               int line, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // A null file name composes as "(7) : text".
    Report(arena, error, warning, fileName ? fileName : "", line, format, arguments);
    va_end(arguments);
}

const char* GSCompiler::WithoutFolder(const char* path) {
    // The answer is a pointer into path, not a copy; "d:\lib\a.gs" gives "a.gs", and a path ending
    // in a separator gives an empty name.
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
    return start;
}
