// Operators: the table-driven ones (typed by gs_operator_types, folded when their operands
// are constants) and those with checks of their own: indexing, ranges, casts, assignment,
// size, isclass, copy and new.
#include "script_compiler/compile_arena.h"
#include "script_compiler/gs_check_support.h"
#include "script_compiler/gs_compiler.h"
#include "script_compiler/gs_operator_types.h"
#include "script_compiler/gs_symbol_table.h"

namespace {

// Folding keys on the node kind, so an operand counts only after it has itself been folded into a
// constant.
bool IsConstant(const GSCNode* node) {
    return node->category == GS_EXPRESSION && node->kind == GS_EXPR_CONSTANT;
}

// Only these four unary operators fold. Increments and decrements never do, since they need an
// l-value.
bool Foldable(int32_t op) {
    return op == GS_OP_PLUS || op == GS_OP_NEGATE || op == GS_OP_NOT || op == GS_OP_COMPLEMENT;
}

bool IsIncrement(int32_t op) {
    return op == GS_OP_POST_DEC || op == GS_OP_POST_INC || op == GS_OP_PRE_DEC ||
           op == GS_OP_PRE_INC;
}

// A string, an array other than void[], or null.
bool IsSequence(int32_t type) {
    // Null passes too, so indexing, ranges, size and copy on a null expression pass their type
    // checks.
    return type == GS_TYPE_STRING || GSCheck::IsValueArray(type) || type == GS_TYPE_NULL;
}

// className defaults to null, so a two-argument call clears any class a node carried before.
void SetType(GSCNode* node, int32_t type, const char* className = nullptr) {
    node->valueType = type;
    node->className = className;
}

// UnaryResult returns a negative value when the operator is not defined for the operand's type.
bool CheckUnary(GSAnalyseState& state, GSCNode* node) {
    const GSCNode* operand = node->child[0];
    const char* name = GSOperatorName(node->sub);
    const int32_t result = GSOperatorTypes::UnaryResult(node->sub, operand->valueType);
    if (result < 0)
        return GSCheck::Fail(state, node, "illegal types for unary operand %s, line %d", name,
                             node->line);
    // The l-value test runs after the type test, so an operand that is both mistyped and not
    // assignable reports the type error.
    if (IsIncrement(node->sub) && !(operand->flags & GS_FLAG_LVALUE))
        return GSCheck::Fail(state, node, "expression not an l-value for %s operator, line %d",
                             name, node->line);
    SetType(node, result);
    // The result type is set before folding, and folding happens only for a constant operand.
    if (Foldable(node->sub) && IsConstant(operand)) GSCompiler::FoldUnary(node);
    return true;
}

bool CheckBinary(GSAnalyseState& state, GSCNode* node) {
    const GSCNode* left = node->child[0];
    const GSCNode* right = node->child[1];
    const int32_t result =
        GSOperatorTypes::BinaryResult(node->sub, left->valueType, right->valueType);
    if (result < 0)
        return GSCheck::Fail(state, node, "illegal types for operand %s, line %d",
                             GSOperatorName(node->sub), node->line);
    SetType(node, result);
    // Any table-driven binary operator folds once both operands are constants. For example, "1 +
    // 2" folds, and a case label written "2 * 3" then sees a constant.
    if (IsConstant(left) && IsConstant(right)) GSCompiler::FoldBinary(node);
    return true;
}

// Both indexes are optional, as in "a[,3]". The slice keeps the operand's type and class and is
// assignable.
bool CheckRange(GSAnalyseState& state, GSCNode* node) {
    const GSCNode* operand = node->child[0];
    if (!IsSequence(operand->valueType))
        return GSCheck::Fail(state, node, "%s not an array type for [,] operator, line %d",
                             GSCheck::TypeText(operand->valueType, operand->className).c_str(),
                             node->line);
    if (node->child[1] && node->child[1]->valueType != GS_TYPE_INT)
        return GSCheck::Fail(state, node, "left index not integral for [,] operator, line %d",
                             node->line);
    if (node->child[2] && node->child[2]->valueType != GS_TYPE_INT)
        return GSCheck::Fail(state, node, "right index not integral for [,] operator, line %d",
                             node->line);
    SetType(node, operand->valueType, operand->className);
    node->flags |= GS_FLAG_LVALUE;
    return true;
}

bool CheckIndex(GSAnalyseState& state, GSCNode* node) {
    const GSCNode* operand = node->child[0];
    if (!IsSequence(operand->valueType))
        return GSCheck::Fail(state, node, "%s not an array type for [] operator, line %d",
                             GSCheck::TypeText(operand->valueType, operand->className).c_str(),
                             node->line);
    // Unlike a range, an index child is always expected and is read without a null test.
    if (node->child[1]->valueType != GS_TYPE_INT)
        return GSCheck::Fail(state, node, "index not integral for [] operator, line %d",
                             node->line);
    // A string index yields an int. An array index yields its element type, the array code less
    // GS_TYPE_ARRAY, with the class kept, so indexing an object[] gives an object of the same
    // class.
    if (operand->valueType == GS_TYPE_STRING)
        SetType(node, GS_TYPE_INT);
    else if (operand->valueType != GS_TYPE_NULL)
        SetType(node, operand->valueType - GS_TYPE_ARRAY, operand->className);
    node->flags |= GS_FLAG_LVALUE;
    return true;
}

bool CheckCast(GSAnalyseState& state, GSCNode* node) {
    const GSCNode* operand = node->child[0];
    const GSCNode* type = node->child[1];
    bool needed = false;
    // CanConvert takes the target first and the source second, as in the call checks. The "needed"
    // result is unused because the cast node itself performs any conversion.
    if (!GSCompiler::CanConvert(state, type->valueType, type->className, operand->valueType,
                                operand->className, needed))
        return GSCheck::Fail(state, node, "cannot cast from %s to %s, line %d.",
                             GSCheck::TypeText(operand->valueType, operand->className).c_str(),
                             GSCheck::TypeText(type->valueType, type->className).c_str(),
                             node->line);
    SetType(node, type->valueType, type->className);
    return true;
}

bool CheckAssignment(GSAnalyseState& state, GSCNode* node) {
    GSCNode* target = node->child[0];
    // CheckAssignable fails the node without a message added here; its own reporting is not
    // repeated.
    if (!GSCompiler::CheckAssignable(state, target, node->child[1])) return false;
    if (!(target->flags & GS_FLAG_LVALUE)) {
        // On a bad l-value the node gets GS_TYPE_NONE, so an enclosing if or while treats it as
        // void-like.
        SetType(node, GS_TYPE_NONE);
        return GSCheck::Fail(state, node, "illegal l-value for assignment, line %d.", node->line);
    }
    // The assignment takes the target's type and class, so "a = b = c" types the outer assignment
    // from a.
    SetType(node, target->valueType, target->className);
    return true;
}

bool CheckSize(GSAnalyseState& state, GSCNode* node) {
    if (!IsSequence(node->child[0]->valueType))
        return GSCheck::Fail(state, node, ".size operator requires an array type, line %d.",
                             node->line);
    SetType(node, GS_TYPE_INT);
    return true;
}

// Only a plain object passes; an object array does not.
bool CheckIsClass(GSAnalyseState& state, GSCNode* node) {
    if (node->child[0]->valueType != GS_TYPE_OBJECT)
        return GSCheck::Fail(state, node, ".isclass operator requires an object type, line %d.",
                             node->line);
    // The right child is a bare name, not a typed expression, so it is looked up as a class
    // directly.
    const char* name = node->child[1]->value.text;
    if (!GSCheck::FindClass(state, name))
        return GSCheck::Fail(state, node, "class %s not declared for .isclass operator, line %d.",
                             name, node->line);
    SetType(node, GS_TYPE_BOOL);
    return true;
}

bool CheckCopy(GSAnalyseState& state, GSCNode* node) {
    if (!IsSequence(node->child[0]->valueType))
        return GSCheck::Fail(state, node, ".copy operator requires an array type, line %d.",
                             node->line);
    if (!IsSequence(node->child[1]->valueType))
        return GSCheck::Fail(state, node, ".copy expression must be an array type, line %d.",
                             node->line);
    if (!GSCompiler::SameNodeType(node->child[0], node->child[1]))
        return GSCheck::Fail(state, node,
                             "left and right types incompatible for .copy operator, line %d.",
                             node->line);
    // A copy yields void, so it cannot be used as a value or a condition.
    SetType(node, GS_TYPE_VOID);
    return true;
}

bool CheckNew(GSAnalyseState& state, GSCNode* node) {
    const GSCNode* type = node->child[0];
    // The type node holds its code in sub and its class name in child 0, as the type declaration
    // post-visit reads them.
    const int32_t code = type->sub;
    const bool classType = code == GS_TYPE_OBJECT || code == GS_TYPE_OBJECT + GS_TYPE_ARRAY;
    const char* className = type->child[0] ? type->child[0]->value.text : nullptr;
    if (classType && !className)
        return GSCheck::Fail(state, node, "cannot new unnamed object, line %d.", node->line);
    // child[1] is the element count of new[] and must be an int. Any constructor arguments in
    // child[2] are rejected.
    if (node->child[1] && node->child[1]->valueType != GS_TYPE_INT)
        return GSCheck::Fail(state, node, "non-integral expression for new[], line %d.",
                             node->line);
    if (node->child[2])
        return GSCheck::Fail(state, node, "constructors not yet supported, line %d.", node->line);
    if (classType) {
        GSClassSymbol* symbol = GSCheck::FindClass(state, className);
        if (!symbol)
            return GSCheck::Fail(state, node,
                                 "cannot find class %s in this translation unit, line %d.",
                                 className, node->line);
        // Static and game classes are never instantiated with new.
        if (symbol->flags & (GS_FLAG_STATIC | GS_FLAG_GAME))
            return GSCheck::Fail(state, node, "cannot new static or game class, line %d.",
                                 node->line);
    }
    // The final test limits new to strings, single objects and the types IsValueArray accepts.
    // This applies after the class checks above.
    if (code != GS_TYPE_STRING && code != GS_TYPE_OBJECT && !GSCheck::IsValueArray(code))
        return GSCheck::Fail(state, node, "cannot new type %s, line %d.", GSTypeName(code),
                             node->line);
    SetType(node, code, classType ? className : nullptr);
    return true;
}

} // namespace

bool GSCompiler::CheckOperator(GSAnalyseState& state, GSCNode* node) {
    const int32_t op = node->sub;
    // Table-driven operators are tried first; the switch handles only the operators with their own
    // checks.
    if (GSOperatorTypes::IsUnary(op)) return CheckUnary(state, node);
    if (GSOperatorTypes::IsBinary(op)) return CheckBinary(state, node);
    switch (op) {
    case GS_OP_MEMBER:
        return CheckMemberAccess(state, node);
    case GS_OP_RANGE:
        return CheckRange(state, node);
    case GS_OP_INDEX:
        return CheckIndex(state, node);
    case GS_OP_CAST:
        return CheckCast(state, node);
    case GS_OP_ASSIGN:
        return CheckAssignment(state, node);
    case GS_OP_SIZE:
        return CheckSize(state, node);
    case GS_OP_ISCLASS:
        return CheckIsClass(state, node);
    case GS_OP_COPY:
        return CheckCopy(state, node);
    case GS_OP_NEW:
        return CheckNew(state, node);
    default:
        return GSCheck::Fail(state, node, "Internal compiler error.");
    }
}
