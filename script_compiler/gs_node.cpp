// The display names of the type and operator codes of syntax-tree nodes.
#include "script_compiler/gs_node.h"

#include <array>

namespace {

// Indexed by type code: 6 to 11 are the array forms of 0 to 5 (base code plus 6), and 12 has an
// empty name.
constexpr std::array<const char*, 14> kTypeNames = {
    "void",   "bool",  "int",     "float",    "string",   "object", "void[]",
    "bool[]", "int[]", "float[]", "string[]", "object[]", "",       "null",
};

// Indexed by operator code, so names repeat: "--" and "++" at 0, 1 (postfix) and 7, 8 (prefix),
// and "+" and "-" at 3, 4 (unary) and 15, 16 (binary).
constexpr std::array<const char*, 35> kOperatorNames = {
    "--", "++", ".", "+", "-",   "!",  "~",  "--",   "++",      "[,]",  "[]",  "()",
    "*",  "/",  "%", "+", "-",   "<<", ">>", "<",    ">",       "<=",   ">=",  "==",
    "!=", "&",  "^", "|", "and", "or", "=",  "size", "isclass", "copy", "new",
};

} // namespace

const char* GSTypeName(int32_t code) {
    if (code < 0 || code >= static_cast<int32_t>(kTypeNames.size())) return "illegal type";
    return kTypeNames[code];
}

const char* GSOperatorName(int32_t code) {
    if (code < 0 || code >= static_cast<int32_t>(kOperatorNames.size())) return "";
    return kOperatorNames[code];
}

// Follows `next` to the chain's end, so for a sequence's elements it returns the one whose type
// the sequence takes.
GSCNode* GSLastOf(GSCNode* node) {
    while (node && node->next)
        node = node->next;
    return node;
}
