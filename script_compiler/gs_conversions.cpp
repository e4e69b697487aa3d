// Assignment and conversion: which source types a target type accepts, the derivation rule
// between classes, and the cast nodes inserted where a call's argument needs a conversion.
#include <cstring>

#include "script_compiler/compile_arena.h"
#include "script_compiler/gs_check_support.h"
#include "script_compiler/gs_compiler.h"
#include "script_compiler/gs_symbol_table.h"

namespace {

constexpr uint32_t Bit(int32_t type) {
    return 1u << type;
}

constexpr uint32_t kNumbers = Bit(GS_TYPE_BOOL) | Bit(GS_TYPE_INT) | Bit(GS_TYPE_FLOAT);
constexpr uint32_t kNull = Bit(GS_TYPE_NULL);

// The sources a target type accepts (the array types accept their own code and null).
bool Accepts(int32_t target, int32_t source) {
    // A source code outside 0..GS_TYPE_NULL is refused whatever the target, and only codes that
    // pass this test are shifted by Bit.
    if (source < 0 || source > GS_TYPE_NULL) return false;
    const uint32_t s = Bit(source);
    switch (target) {
    case GS_TYPE_BOOL:
    case GS_TYPE_INT:
    case GS_TYPE_FLOAT:
        // The numeric targets take any numeric source: a float target accepts an int or a bool,
        // while a string, object or null source is refused.
        return s & kNumbers;
    case GS_TYPE_STRING:
        // A string target also accepts numbers, besides strings and null.
        return s & (kNumbers | Bit(GS_TYPE_STRING) | kNull);
    case GS_TYPE_OBJECT:
        return s & (Bit(GS_TYPE_OBJECT) | kNull);
    case GS_TYPE_NULL:
        // A null target takes only strings, objects and array codes; numeric sources are refused.
        return source == GS_TYPE_STRING || source == GS_TYPE_OBJECT || GSCheck::IsArrayType(source);
    default:
        // Any other target must be a value array code, which accepts only its own code or null; an
        // unknown target code is refused.
        return GSCheck::IsValueArray(target) && (source == target || source == GS_TYPE_NULL);
    }
}

// Turns both a null name and the name "object" into nullptr, so CanConvert treats a plain object
// type and object<object> as having no class.
const char* ClassOrNone(const char* className) {
    return className && std::strcmp(className, "object") != 0 ? className : nullptr;
}

// True only when `derived` names a known class whose ancestors include `base`; an unknown class
// gives false. The ancestor entry filled by FindAncestor is discarded.
bool Derives(GSAnalyseState& state, const char* derived, const char* base) {
    GSClassSymbol* symbol = GSCheck::FindClass(state, derived);
    GSAncestor entry{};
    return symbol && symbol->FindAncestor(base, entry);
}

} // namespace

// Checks the type-code rule first, then, for two named object classes, that the target class is
// among the source's ancestors; every failure is reported through GSCheck::Fail and its result
// returned.
bool GSCompiler::CheckAssignable(GSAnalyseState& state, GSCNode* target, GSCNode* source) {
    const int32_t targetType = target->valueType;
    const int32_t sourceType = source->valueType;
    if (!Accepts(targetType, sourceType))
        return GSCheck::Fail(state, source, "cannot cast from %s to %s, line %d.",
                             GSCheck::TypeText(sourceType, source->className).c_str(),
                             GSCheck::TypeText(targetType, target->className).c_str(),
                             source->line);
    // Any pair other than two named object classes passes once Accepts agrees: object<A> to an
    // unnamed object, or null to an object, needs no class lookup.
    if (targetType != GS_TYPE_OBJECT || sourceType != GS_TYPE_OBJECT || !target->className ||
        !source->className)
        return true;
    GSClassSymbol* sourceClass = GSCheck::FindClass(state, source->className);
    if (!sourceClass)
        return GSCheck::Fail(state, source, "class %s not defined, line %d.", source->className,
                             source->line);
    GSAncestor entry{};
    // Only the upward direction passes here: the target class must be found among the source
    // class's ancestors, so object<Base> to object<Derived> fails.
    if (!sourceClass->FindAncestor(target->className, entry))
        return GSCheck::Fail(state, source, "cannot cast from object<%s> to object<%s>, line %d.",
                             source->className, target->className, source->line);
    return true;
}

// Unlike CheckAssignable it reports nothing and accepts object classes related in either
// direction; `needed` tells the caller whether a cast node must be inserted.
bool GSCompiler::CanConvert(GSAnalyseState& state, int32_t targetType, const char* targetClass,
                            int32_t sourceType, const char* sourceClass, bool& needed) {
    targetClass = ClassOrNone(targetClass);
    sourceClass = ClassOrNone(sourceClass);
    // Reset before any test, so every false return also leaves `needed` false.
    needed = false;
    if (!Accepts(targetType, sourceType)) return false;
    // Only unrelated classes are refused: object<Base> to object<Derived> passes here because the
    // reverse derivation holds.
    if (targetType == GS_TYPE_OBJECT && sourceType == GS_TYPE_OBJECT && targetClass &&
        sourceClass && !Derives(state, sourceClass, targetClass) &&
        !Derives(state, targetClass, sourceClass))
        return false;
    // One side named and the other unnamed counts as different classes.
    const bool sameClass =
        (!targetClass && !sourceClass) ||
        (targetClass && sourceClass && std::strcmp(targetClass, sourceClass) == 0);
    // For example int to float, or object<A> to a plain object, needs a cast, while int to int or
    // object<A> to object<A> does not.
    needed = targetType != sourceType || !sameClass;
    return true;
}

// Puts a cast operator in the place *link points to, with the former node as its first child and a
// type declaration as its second; every allocation happens before the tree is touched, so a false
// return leaves the tree as it was.
bool GSCompiler::InsertCast(GSAnalyseState& state, GSCNode** link, int32_t type,
                            const char* className) {
    GSCNode* argument = *link;
    CompileArena& arena = *state.arena;
    GSCNode* cast = NewNode(arena, GS_EXPRESSION, GS_EXPR_OPERATOR, argument->line, GS_OP_CAST);
    GSCNode* typeNode = NewNode(arena, GS_DECLARATION, GS_DECL_TYPE, argument->line, type);
    if (!cast || !typeNode) return false;
    typeNode->valueType = type;
    // The class name is attached only to object and object-array types; for any other type
    // className is ignored.
    if (className && (type == GS_TYPE_OBJECT || type == GS_TYPE_OBJECT + GS_TYPE_ARRAY)) {
        GSCNode* name = NewNode(arena, GS_DECLARATION, GS_DECL_NAME, argument->line, -1);
        if (!name) return false;
        // The name node and the type node, and through it the cast, share the arena copy of the
        // class name.
        name->value.text = arena.CopyText(className);
        typeNode->child[0] = name;
        typeNode->className = name->value.text;
    }
    cast->child[0] = argument;
    cast->child[1] = typeNode;
    // The cast takes over the argument's sibling, back and parent links, so the chain the argument
    // was in now runs through the cast.
    cast->next = argument->next;
    cast->backLink = argument->backLink;
    cast->parent = argument->parent;
    // Of the argument's flags only the discard flag is carried over to the cast.
    cast->flags = argument->flags & GS_FLAG_DISCARD;
    cast->valueType = type;
    cast->className = typeNode->className;
    // The argument is detached from its old chain and hangs under the cast alone, with its back
    // link and parent both pointing at it.
    argument->next = nullptr;
    argument->backLink = cast;
    argument->parent = cast;
    *link = cast;
    return true;
}
