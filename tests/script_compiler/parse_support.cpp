// Parsing into a test arena and the text form of syntax trees (see parse_support.h).
#include "parse_support.h"

#include <cstdio>
#include <sstream>

#include "script_compiler/gs_parser_actions.h"

namespace {

// Read by position with a declaration node's kind, so the order must follow the declaration kind
// codes; name and type nodes are labelled before this table is reached.
const char* const kDeclarationNames[] = {"function",   "prototype", "include", "class", "vars",
                                         "declarator", "type",      "param",   "name"};
// Read by position with a statement node's kind, in the order of the statement kind codes.
const char* const kStatementNames[] = {"return", "break",  "continue", "goto",    "for",
                                       "while",  "switch", "if",       "default", "case",
                                       "label",  "block",  "wait",     "on"};
// Read by position with an expression node's kind; the identifier and member entries get the
// node's text after a colon.
const char* const kExpressionNames[] = {"op", "const", "id", "call", "member", "me", "null", "seq"};

// One name per flag bit from 0 to 8, in bit order; Flags reads exactly these nine bits through
// this table.
const char* const kFlagNames[] = {"public", "native", "static", "final",  "thread",
                                  "0x20",   "game",   "define", "secured"};

// Spells out the six unary and increment/decrement codes itself, so prefix, postfix and unary
// forms read differently in a dump; every other code takes GSOperatorName's text.
std::string OperatorText(int32_t code) {
    switch (code) {
    case GS_OP_POST_DEC:
        return "post--";
    case GS_OP_POST_INC:
        return "post++";
    case GS_OP_PLUS:
        return "unary+";
    case GS_OP_NEGATE:
        return "unary-";
    case GS_OP_PRE_DEC:
        return "pre--";
    case GS_OP_PRE_INC:
        return "pre++";
    default:
        return GSOperatorName(code);
    }
}

// Wraps text in double quotes and backslash-escapes quote and backslash; control bytes and bytes
// from 0x7F up become \xHH, so a newline prints as \x0A.
std::string Quoted(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        // Read as unsigned so bytes above 0x7F compare as 0x80 to 0xFF rather than as negative
        // values.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += *p;
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += *p;
        }
    }
    return out + "\"";
}

// A bool prints true or false, an int in decimal, and a float with nine significant digits and an
// f suffix, so 0.5 gives "0.5f"; any other constant is shown as a quoted string.
std::string ConstantText(const GSCNode& node) {
    switch (node.sub) {
    case GS_CONST_BOOL:
        return node.value.integer ? "true" : "false";
    case GS_CONST_INT:
        return std::to_string(node.value.integer);
    case GS_CONST_FLOAT: {
        char text[64];
        // Nine significant digits are enough to tell any two distinct float values apart.
        std::snprintf(text, sizeof text, "%.9gf", static_cast<double>(node.value.real));
        return text;
    }
    default:
        return Quoted(node.value.text);
    }
}

// Declaration names and types carry their text, operators their operator text, constants their
// value, and identifiers and members their name; every other node shows only its table entry.
std::string Label(const GSCNode& node) {
    switch (node.category) {
    case GS_DECLARATION:
        if (node.kind == GS_DECL_NAME) return std::string("name:") + node.value.text;
        if (node.kind == GS_DECL_TYPE) return std::string("type:") + GSTypeName(node.sub);
        // Relies on kind lying within the table, since the index is not checked.
        return kDeclarationNames[node.kind];
    case GS_STATEMENT:
        return kStatementNames[node.kind];
    // Any category other than declaration or statement is read as an expression.
    default:
        if (node.kind == GS_EXPR_OPERATOR) return "op:" + OperatorText(node.sub);
        if (node.kind == GS_EXPR_CONSTANT) return ConstantText(node);
        if (node.kind == GS_EXPR_IDENTIFIER || node.kind == GS_EXPR_MEMBER)
            return std::string(kExpressionNames[node.kind]) + ":" + node.value.text;
        return kExpressionNames[node.kind];
    }
}

// Lists the set flags in braces, such as "{public,static}" for bits 0 and 2; the nine table bits
// come first, then member, body and d, and no flag at all gives an empty string.
std::string Flags(uint32_t flags) {
    std::vector<std::string> names;
    for (int bit = 0; bit < 9; ++bit)
        if (flags & (1u << bit)) names.push_back(kFlagNames[bit]);
    if (flags & GS_FLAG_MEMBER) names.push_back("member");
    if (flags & GS_FLAG_BODY) names.push_back("body");
    if (flags & GS_FLAG_DISCARD) names.push_back("d");
    if (names.empty()) return "";
    std::string text = "{";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? "," : "") + names[i];
    return text + "}";
}

// Label and flags come first, then the children in parentheses up to the last present slot of
// four; an empty slot before it prints "-" so positions stay fixed, e.g. only child 1 set gives
// "x(-, y)".
std::string DumpNode(const GSCNode& node) {
    std::string text = Label(node) + Flags(node.flags);
    // Searches down from slot 3 for the last present child, so empty trailing slots are left out.
    int last = 3;
    while (last >= 0 && !node.child[last])
        --last;
    if (last < 0) return text;
    text += "(";
    for (int i = 0; i <= last; ++i) {
        if (i) text += ", ";
        // Each child may be a chain, so DumpChain decides whether it prints as one node or as a
        // bracketed list.
        text += node.child[i] ? DumpChain(node.child[i]) : "-";
    }
    return text + ")";
}

} // namespace

// A null chain prints "-", a single node prints bare, and two or more nodes linked by next print
// as "[a; b]".
std::string DumpChain(const GSCNode* node) {
    if (!node) return "-";
    if (!node->next) return DumpNode(*node);
    std::string text = "[";
    for (const GSCNode* element = node; element; element = element->next)
        text += (element == node ? "" : "; ") + DumpNode(*element);
    return text + "]";
}

// Drains every pending message in order, leaving the log empty.
std::vector<std::string> TakeMessages(GSCompileLog& log) {
    std::vector<std::string> messages;
    std::string message;
    while (log.Take(message))
        messages.push_back(message);
    return messages;
}

// The arena is reset to report into this result's own log, and given the name "test.gs" so
// messages carry it; messages are taken right after the parse, so they hold only what scanning and
// parsing reported.
std::unique_ptr<ParsedText> ParseText(const std::string& text) {
    auto parsed = std::make_unique<ParsedText>();
    parsed->arena->Reset(nullptr, &parsed->log);
    parsed->arena->fileName = "test.gs";
    std::istringstream input(text);
    parsed->result = GSScanAndParse(*parsed->arena, input);
    parsed->messages = TakeMessages(parsed->log);
    return parsed;
}
