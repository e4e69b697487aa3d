// Shared helpers of the semantic checks.
#include "script_compiler/gs_check_support.h"

#include <cstdarg>
#include <cstdio>

#include "script_compiler/compile_arena.h"
#include "script_compiler/gs_symbol_table.h"

namespace GSCheck {

// Formats the message into a 256-byte buffer first, so text longer than 255 characters is cut
// short, then reports it at the node's line and returns false so a check can end with "return
// Fail(...)". The node must not be null, since its line is read.
bool Fail(GSAnalyseState& state, const GSCNode* node, const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The formatted text goes through "%s", so a percent sign already in it is not read as a
    // conversion a second time.
    GSCompiler::ReportError(*state.arena, true, false, node->line, "%s", text);
    return false;
}

std::string TypeText(int32_t type, const char* className) {
    if (className && type == GS_TYPE_OBJECT) return className;
    // GS_TYPE_OBJECT + GS_TYPE_ARRAY is the object array code; with a class name Door it reads
    // "Door[]".
    if (className && type == GS_TYPE_OBJECT + GS_TYPE_ARRAY) return std::string(className) + "[]";
    // Without a class name, or for any other type, the generic name from GSTypeName is used.
    return GSTypeName(type);
}

bool IsArrayType(int32_t type) {
    // Array codes run from GS_TYPE_ARRAY inclusive up to GS_TYPE_NONE exclusive; IsValueArray
    // differs only in leaving out GS_TYPE_ARRAY itself.
    return type >= GS_TYPE_ARRAY && type < GS_TYPE_NONE;
}

bool IsOperator(const GSCNode* node, int32_t op) {
    return node->category == GS_EXPRESSION && node->kind == GS_EXPR_OPERATOR && node->sub == op;
}

bool HasReferenceElements(int32_t arrayType) {
    return arrayType == GS_TYPE_STRING + GS_TYPE_ARRAY ||
           arrayType == GS_TYPE_OBJECT + GS_TYPE_ARRAY;
}

bool IsValueArray(int32_t type) {
    return type > GS_TYPE_ARRAY && type < GS_TYPE_NONE;
}

bool IsReference(int32_t type) {
    // Every array code counts here, GS_TYPE_ARRAY included, and so does the null type.
    return type == GS_TYPE_STRING || type == GS_TYPE_OBJECT || IsArrayType(type) ||
           type == GS_TYPE_NULL;
}

bool IsCalledPart(const GSCNode* node) {
    const GSCNode* parent = node->backLink;
    // backLink is the parent; a node without one gives false, and so does a node that is a later
    // child of the call.
    return parent && parent->category == GS_EXPRESSION && parent->kind == GS_EXPR_CALL &&
           parent->child[0] == node;
}

GSClassSymbol* FindClass(GSAnalyseState& state, const char* name) {
    if (!name) return nullptr;
    // A null name gives null without a lookup, and a name found as some other kind of symbol gives
    // null just like an unknown name.
    GSSymbol* symbol = state.table->Find(name, nullptr, false, false);
    return symbol && symbol->kind == GS_SYMBOL_CLASS ? static_cast<GSClassSymbol*>(symbol)
                                                     : nullptr;
}

void MakeConstant(GSCNode* node, int32_t constantType, GSCValue value) {
    // Every child pointer is cleared, so the operand subtrees are detached from this node; nothing
    // here frees them.
    for (GSCNode*& child : node->child)
        child = nullptr;
    node->kind = GS_EXPR_CONSTANT;
    node->sub = constantType;
    node->value = value;
    // The value type follows from the constant type, and an unknown constant type gives
    // GS_TYPE_NONE.
    node->valueType = TypeOfConstant(constantType);
    node->className = nullptr;
    // A constant cannot be assigned to, so the lvalue flag goes; the class name is cleared because
    // no constant kind here carries a class.
    node->flags &= ~GS_FLAG_LVALUE;
}

int32_t TypeOfConstant(int32_t constantType) {
    switch (constantType) {
    case GS_CONST_BOOL:
        return GS_TYPE_BOOL;
    case GS_CONST_INT:
        return GS_TYPE_INT;
    case GS_CONST_FLOAT:
        return GS_TYPE_FLOAT;
    case GS_CONST_STRING:
        return GS_TYPE_STRING;
    default:
        return GS_TYPE_NONE;
    }
}

int32_t ConstantOfType(int32_t type) {
    switch (type) {
    case GS_TYPE_BOOL:
        return GS_CONST_BOOL;
    case GS_TYPE_INT:
        return GS_CONST_INT;
    case GS_TYPE_FLOAT:
        return GS_CONST_FLOAT;
    case GS_TYPE_STRING:
        return GS_CONST_STRING;
    default:
        // Any type without a constant form, such as object or an array, gives -1; over bool, int,
        // float and string the two mappings undo each other.
        return -1;
    }
}

} // namespace GSCheck
