// Names in expressions: identifiers resolved in the current class (its locals, members and
// ancestors) and the global scope, "me", and the "." operator's member access.
#include "script_compiler/compile_arena.h"
#include "script_compiler/gs_check_support.h"
#include "script_compiler/gs_compiler.h"
#include "script_compiler/gs_symbol_table.h"

namespace {

// A define's stored value as a constant of its type.
void MakeDefineConstant(GSCNode* node, const GSSymbol& symbol) {
    // ConstantOfType gives a negative value when the symbol's type has no constant form. The node
    // is then left as it is, so a define of such a type stays a plain identifier.
    const int32_t constantType = GSCheck::ConstantOfType(symbol.typeCode);
    if (constantType < 0) return;
    GSCheck::MakeConstant(node, constantType, symbol.value);
}

// A null symbol gives false, so a failed lookup can be passed straight in.
bool IsStaticClass(const GSSymbol* symbol) {
    return symbol && (symbol->flags & GS_FLAG_STATIC);
}

// The left operand of "." names a class rather than an object.
bool IsClassName(const GSCNode* node) {
    // Only CheckIdentifier sets GS_FLAG_STATIC on an identifier, and only when the name resolved
    // to a class. Identifiers are post-visited before their parent, so by the time "." is checked
    // this flag separates a class name from an object.
    return node->category == GS_EXPRESSION && node->kind == GS_EXPR_IDENTIFIER &&
           (node->flags & GS_FLAG_STATIC);
}

// The walk's Push sets backLink to the node that pushed this one, which for a child is its parent.
// The test holds only for the left child of a "." operator.
bool IsLeftOfMember(const GSCNode* node) {
    const GSCNode* parent = node->backLink;
    return parent && parent->kind == GS_EXPR_OPERATOR && parent->category == GS_EXPRESSION &&
           parent->sub == GS_OP_MEMBER && parent->child[0] == node;
}

} // namespace

bool GSCompiler::CheckIdentifier(GSAnalyseState& state, GSCNode* node) {
    const char* name = node->value.text;
    GSSymbol* symbol = state.table->Find(name, state.currentClass, true, false);
    if (!symbol) {
        // An unknown name is let through when it is what a call calls. CheckCall looks functions
        // up itself by name and argument count, after this node has been visited.
        if (GSCheck::IsCalledPart(node)) return true;
        return GSCheck::Fail(state, node, "variable %s not declared, line %d.", name, node->line);
    }
    if (symbol->kind == GS_SYMBOL_VARIABLE) {
        // Type, specifier bits and class are copied before the define test. A define whose type
        // has no constant form therefore still carries its declared type.
        node->valueType = symbol->typeCode;
        node->flags |= symbol->flags & GSCheck::kSpecifierBits;
        node->className = static_cast<GSVariableSymbol*>(symbol)->className;
        if (symbol->flags & GS_FLAG_DEFINE) {
            MakeDefineConstant(node, *symbol);
            return true;
        }
        // Defines returned above without GS_FLAG_LVALUE, so only true variables can be assigned to
        // or incremented.
        node->flags |= GS_FLAG_LVALUE;
        if (symbol->level > 0) node->flags |= GS_FLAG_LOCAL;
        // The slot is written only when the current class gives one; otherwise node->slot keeps
        // its earlier value.
        int32_t slot = -1;
        if (state.currentClass && state.currentClass->GetSlot(*symbol, slot))
            node->slot = static_cast<int16_t>(slot);
        return true;
    }
    if (symbol->kind == GS_SYMBOL_CLASS) {
        node->valueType = GS_TYPE_OBJECT;
        node->className = symbol->name;
        node->flags |= GS_FLAG_STATIC;
        // A non-static class name is accepted only left of "."; CheckMemberAccess then lets
        // through only define members on it.
        if (IsStaticClass(symbol) || IsLeftOfMember(node)) return true;
        return GSCheck::Fail(state, node, "class %s is not static, line %d.", name, node->line);
    }
    // Other symbol kinds pass without typing the node.
    return true;
}

bool GSCompiler::CheckMe(GSAnalyseState& state, GSCNode* node) {
    if (!state.currentClass)
        return GSCheck::Fail(state, node, "me keyword invalid in static, line %d.", node->line);
    node->valueType = GS_TYPE_OBJECT;
    node->className = state.currentClass->name;
    return true;
}

bool GSCompiler::CheckMemberAccess(GSAnalyseState& state, GSCNode* node) {
    GSCNode* left = node->child[0];
    GSCNode* member = node->child[1];
    if (!GSCheck::IsReference(left->valueType))
        return GSCheck::Fail(
            state, node, ". operator cannot be used on a non-reference type, line %d.", node->line);
    if (!left->className)
        return GSCheck::Fail(state, node, "unknown object class for '.' operator, line %d.",
                             node->line);
    GSClassSymbol* objectClass = GSCheck::FindClass(state, left->className);
    if (!objectClass) return GSCheck::Fail(state, node, "Internal compiler error");
    // True for "X.m" where X is a non-static class's name. After the lookup, such access succeeds
    // only for a define, which returns before the second staticAccess test.
    const bool staticAccess = IsClassName(left) && !IsStaticClass(objectClass);
    GSSymbol* symbol = state.table->Find(member->value.text, objectClass, false, true);
    if (!symbol) {
        if (staticAccess)
            return GSCheck::Fail(state, node,
                                 "%s is not a static class or variable within this class, line %d.",
                                 objectClass->name, node->line);
        if (!GSCheck::IsCalledPart(node))
            return GSCheck::Fail(state, node, "member %s does not exist in object %s, line %d.",
                                 member->value.text, objectClass->name, node->line);
        // A member that is not found but is being called is left for CheckCall. The node that
        // pushed this "." is flagged as a member call, and the object's class is recorded.
        node->backLink->flags |= GS_FLAG_MEMBER_CALL;
        node->className = objectClass->name;
        return true;
    }
    // A non-public member is reachable only from code whose current class is the member's owner. A
    // derived class reading its ancestor's non-public field fails here.
    if (!(symbol->flags & GS_FLAG_PUBLIC) && symbol->owner != state.currentClass)
        return GSCheck::Fail(state, node, "member %s not public in object %s, line %d.",
                             member->value.text, objectClass->name, node->line);
    if (symbol->kind == GS_SYMBOL_VARIABLE && (symbol->flags & GS_FLAG_DEFINE)) {
        MakeDefineConstant(node, *symbol);
        return true;
    }
    if (staticAccess)
        return GSCheck::Fail(state, node,
                             "%s is not a static class or variable within this class, line %d.",
                             objectClass->name, node->line);
    node->valueType = symbol->typeCode;
    if (symbol->kind == GS_SYMBOL_VARIABLE)
        node->className = static_cast<GSVariableSymbol*>(symbol)->className;
    node->flags |= (symbol->flags & GSCheck::kSpecifierBits) | GS_FLAG_LVALUE;
    int32_t slot = -1;
    // Unlike CheckIdentifier, the slot goes on the member child, not on the "." node itself.
    if (objectClass->GetSlot(*symbol, slot)) member->slot = static_cast<int16_t>(slot);
    return true;
}
