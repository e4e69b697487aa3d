// Declarations met by the semantic walk: classes (entered globally, parents resolved at once
// in the top source), functions (keyed by their parameter types, prototypes completed by
// their definitions, parameters in the argument slots after "me"), and variable lists
// (members with slots after the parents' instances, locals after the arguments).
#include <cstdio>
#include <cstring>

#include "script_compiler/compile_arena.h"
#include "script_compiler/gs_check_support.h"
#include "script_compiler/gs_compiler.h"
#include "script_compiler/gs_symbol_table.h"

namespace {

// The class name of an object or object-array type, taken from its first child; null for any other
// type or when no name child exists.
const char* ClassNameOf(const GSCNode* type) {
    if (type->sub != GS_TYPE_OBJECT && type->sub != GS_TYPE_OBJECT + GS_TYPE_ARRAY) return nullptr;
    return type->child[0] ? type->child[0]->value.text : nullptr;
}

// A type naming a class must name a declared one (an include takes any name).
bool CheckClassOfType(GSAnalyseState& state, const GSCNode* type) {
    const char* className = ClassNameOf(type);
    // Passes for a type without a class, for any name inside an include, or for a class that is
    // found; only an undeclared class name fails.
    if (!className || state.include || GSCheck::FindClass(state, className)) return true;
    return GSCheck::Fail(state, type, "object<%s> not declared, line %d.", className, type->line);
}

// `existing` is what the class's members and ancestors hold under the function's key.
bool OverridesFinal(GSAnalyseState& state, const GSSymbol* existing) {
    // True only for a final function owned by another class, i.e. one inherited from an ancestor;
    // a class's own final member is not caught here.
    return existing && existing->kind == GS_SYMBOL_FUNCTION && (existing->flags & GS_FLAG_FINAL) &&
           existing->owner != state.currentClass;
}

// Enters a new function symbol, or completes the prototype of the same key; null (after
// the message, with the walk aborted where the rules say so) when neither is possible.
// `existing` is the class's own member of that key, or null when it has none.
GSFunctionSymbol* EnterFunction(GSAnalyseState& state, GSCNode* node, const char* key,
                                GSSymbol* existing, uint32_t specifiers, bool& passed) {
    GSSymbolTable& table = *state.table;
    // With no own member a new symbol is tried; if Add refuses it, the symbol is freed and the
    // code falls through to the "already declared" error below.
    if (!existing) {
        GSFunctionSymbol* function = table.NewFunction(key);
        if (!function) {
            state.abort = true;
            GSCheck::Fail(state, node, "Internal compiler error.");
            return nullptr;
        }
        if (table.Add(state.currentClass, function, true, true)) return function;
        table.FreeSymbol(function);
    }
    // The only redeclaration allowed is a definition completing a prototype of the same key;
    // anything else aborts the walk.
    if (!existing || existing->kind != GS_SYMBOL_FUNCTION ||
        !(existing->flags & GS_SYMBOL_PROTOTYPE)) {
        state.abort = true;
        GSCheck::Fail(state, node, "Function %s already declared, line %d.", key, node->line);
        return nullptr;
    }
    auto* prototype = static_cast<GSFunctionSymbol*>(existing);
    // The count is reset to 1 so that DeclareParameters numbers the definition's parameters again
    // from the slot after "me".
    prototype->flags &= ~GS_SYMBOL_PROTOTYPE;
    prototype->argumentCount = 1;
    const GSCNode* type = node->child[0];
    // The key is built from the parameter types, so a matching key with a different return type is
    // a conflict that aborts the walk.
    if (!GSCompiler::SameType(prototype->typeCode, prototype->returnClassName, type->sub,
                              ClassNameOf(type))) {
        state.abort = true;
        GSCheck::Fail(state, node, "Function differs only by return type, line %d.", node->line);
        return nullptr;
    }
    // A specifier mismatch is reported through `passed` but does not abort, so the walk goes on.
    if ((prototype->flags & GSCheck::kSpecifierBits) != specifiers)
        passed = GSCheck::Fail(state, node, "Function specifiers differ from prototype, line %d.",
                               node->line);
    // Only a completed prototype becomes the table's current function here; for a new symbol
    // DeclareFunction sets it later, and only when the body is checked.
    table.currentFunction = prototype;
    return prototype;
}

// The function's linkage name: its key after "$<return type>@<class>", as BuildSignature
// writes it with the return type; empty when it does not fit.
void LinkageFromKey(const char* className, const GSCNode* node, const char* key, char* destination,
                    size_t capacity) {
    // Builds "$" + return type name + "@" + class name + key; with return type "void", class Door
    // and key K the result is "$void@Door" followed by K, and a missing class writes nothing
    // between "@" and the key.
    char typeName[GSCompiler::kLiteralChars];
    GSCompiler::TypeNodeName(node->child[0], true, typeName, sizeof typeName);
    const int written =
        std::snprintf(destination, capacity, "$%s@%s%s", typeName, className ? className : "", key);
    // snprintf returns the length it would have written, so a value of at least `capacity` means
    // truncation, and the result is then emptied rather than left cut.
    if (written < 0 || static_cast<size_t>(written) >= capacity) destination[0] = '\0';
}

// Slots are numbered for every parameter even for prototypes and includes, so argumentCount stays
// right, but variable symbols are entered only when the body is checked.
bool DeclareParameters(GSAnalyseState& state, GSCNode* node, GSFunctionSymbol* function,
                       bool bodyChecked) {
    bool passed = true;
    for (GSCNode* parameter = node->child[2]; parameter; parameter = parameter->next) {
        GSCNode* name = parameter->child[1];
        // Each parameter takes the current count and bumps it, so after EnterFunction's reset to 1
        // the first parameter gets slot 1.
        const int32_t slot = function->argumentCount++;
        name->slot = static_cast<int16_t>(slot);
        if (!bodyChecked) continue;
        GSVariableSymbol* variable = state.table->NewVariable(name->value.text);
        // An allocation failure returns at once, without setting abort.
        if (!variable) return GSCheck::Fail(state, name, "Internal compiler error.");
        variable->typeCode = parameter->child[0]->sub;
        variable->className = state.table->CopyName(ClassNameOf(parameter->child[0]));
        variable->index = slot;
        // A duplicate parameter name frees its symbol, is reported, and the loop goes on to the
        // next parameter.
        if (!state.table->Add(state.currentClass, variable, false)) {
            state.table->FreeSymbol(variable);
            passed =
                GSCheck::Fail(state, name, "Variable %s already declared in this scope, line %d.",
                              name->value.text, name->line);
        }
    }
    return passed;
}

} // namespace

bool GSCompiler::DeclareClass(GSAnalyseState& state, GSCNode* node) {
    const char* name = node->child[0]->value.text;
    // Any of these specifiers on a class aborts the whole walk.
    if (node->flags & (GS_FLAG_PUBLIC | GS_FLAG_NATIVE | GS_FLAG_THREAD | GS_FLAG_DEFINE)) {
        state.abort = true;
        return GSCheck::Fail(state, node, "Class has illegal declaration specifiers, line %d.",
                             node->line);
    }
    // Any global symbol of that name blocks the class, not only another class.
    if (state.table->FindGlobal(name)) {
        state.abort = true;
        return GSCheck::Fail(state, node, "Class %s has already been declared, line %d.", name,
                             node->line);
    }
    GSClassSymbol* symbol = state.table->NewClass(name);
    // The class keeps only the specifier bits of the node's flags.
    if (symbol) symbol->flags = node->flags & GSCheck::kSpecifierBits;
    if (!symbol || !state.table->Add(nullptr, symbol, false)) {
        state.table->FreeSymbol(symbol);
        state.abort = true;
        return GSCheck::Fail(state, node, "Internal compiler error.");
    }
    // The class becomes current before its parents are recorded, so the members and functions that
    // follow are entered into it.
    state.currentClass = symbol;
    for (const GSCNode* parent = node->child[1]; parent; parent = parent->next)
        symbol->AddParentName(state.table->CopyName(parent->value.text), node->line);
    // Inside an include the parents are recorded but not resolved, and the declaration passes;
    // otherwise ResolveParents decides.
    return state.include || symbol->ResolveParents();
}

bool GSCompiler::DeclareFunction(GSAnalyseState& state, GSCNode* node) {
    // A function can only be declared inside a class.
    if (!state.currentClass) {
        state.abort = true;
        return GSCheck::Fail(state, node, "Internal compiler error.");
    }
    bool passed = true;
    const uint32_t specifiers = node->flags & GSCheck::kSpecifierBits;
    // static, game, define and secured are illegal on a function, as is native together with
    // thread; this is reported without aborting.
    if ((specifiers & (GS_FLAG_STATIC | GS_FLAG_GAME | GS_FLAG_DEFINE | GS_FLAG_SECURED)) ||
        ((specifiers & GS_FLAG_NATIVE) && (specifiers & GS_FLAG_THREAD)))
        passed = GSCheck::Fail(state, node, "Function has illegal declaration specifiers, line %d.",
                               node->line);
    // Each check is placed before `&& passed` so that it still runs, and reports, after an earlier
    // failure.
    passed = CheckClassOfType(state, node->child[0]) && passed;
    for (const GSCNode* parameter = node->child[2]; parameter; parameter = parameter->next)
        passed = CheckClassOfType(state, parameter->child[0]) && passed;

    char key[kSignatureChars];
    if (!BuildSignature(state.currentClass->name, node, key, sizeof key, false, true)) {
        state.abort = true;
        return GSCheck::Fail(state, node, "Internal compiler error.");
    }
    // The lookup covers ancestors, but only a member owned by this class is handed on, so a
    // same-key inherited function does not stop a new symbol.
    GSSymbol* existing = state.currentClass->FindMember(key, false, true);
    if (OverridesFinal(state, existing))
        passed = GSCheck::Fail(state, node, "Cannot override final function, line %d.", node->line);
    GSSymbol* own = existing && existing->owner == state.currentClass ? existing : nullptr;
    GSFunctionSymbol* function = EnterFunction(state, node, key, own, specifiers, passed);
    if (!function) return false;
    node->function = function;

    const bool prototype = node->kind == GS_DECL_PROTOTYPE;
    function->typeCode = node->child[0]->sub;
    // The flags are replaced by this declaration's specifiers; the prototype bit is set again only
    // when this node is itself a prototype.
    function->flags = specifiers | (prototype ? GS_SYMBOL_PROTOTYPE : 0);
    function->returnClassName = state.table->CopyName(ClassNameOf(node->child[0]));
    // A thread function marks its class as game and must return void.
    if (specifiers & GS_FLAG_THREAD) {
        state.currentClass->flags |= GS_FLAG_GAME;
        if (function->typeCode != GS_TYPE_VOID)
            passed = GSCheck::Fail(state, node, "thread function must return void, line %d.",
                                   node->line);
    }
    char linkage[kSignatureChars];
    // The linkage name is stored even when LinkageFromKey emptied it for being too long.
    LinkageFromKey(state.currentClass->name, node, key, linkage, sizeof linkage);
    function->linkageName = state.table->CopyName(linkage);

    // Prototypes and functions in an include get no body check: no scope is opened and no
    // parameter symbols are entered, and an include also sets state.skip.
    const bool bodyChecked = !prototype && !state.include;
    if (state.include) state.skip = true;
    if (bodyChecked) {
        state.function = function;
        state.table->currentFunction = function;
        state.table->OpenScope();
    }
    // Parameters are numbered even when earlier checks failed; the result combines both.
    return DeclareParameters(state, node, function, bodyChecked) && passed;
}

// Fills valueType and className on the type node so it can serve as a CheckAssignable target, then
// checks its class.
bool GSCompiler::CheckTypeNode(GSAnalyseState& state, GSCNode* type) {
    type->valueType = type->sub;
    type->className = ClassNameOf(type);
    return CheckClassOfType(state, type);
}

bool GSCompiler::DeclareVariables(GSAnalyseState& state, GSCNode* node) {
    GSCNode* type = node->child[0];
    bool passed = CheckTypeNode(state, type);
    const uint32_t specifiers = node->flags & GSCheck::kSpecifierBits;
    const bool member = node->flags & GS_FLAG_MEMBER;
    // A member may carry only public and define; a local may carry no specifiers at all.
    if (member && (specifiers & ~(GS_FLAG_PUBLIC | GS_FLAG_DEFINE)))
        passed = GSCheck::Fail(state, node, "member declaration has invalid specifiers, line %d.",
                               node->line);
    if (!member && specifiers)
        passed = GSCheck::Fail(state, node, "variable declaration has illegal specifiers, line %d.",
                               node->line);
    if (!state.currentClass) {
        state.abort = true;
        return GSCheck::Fail(state, node, "Internal compiler error.");
    }
    const bool define = specifiers & GS_FLAG_DEFINE;
    for (GSCNode* declarator = node->child[1]; declarator; declarator = declarator->next) {
        GSCNode* name = declarator->child[0];
        GSVariableSymbol* variable = state.table->NewVariable(name->value.text);
        if (!variable) {
            state.abort = true;
            return GSCheck::Fail(state, node, "Internal compiler error.");
        }
        variable->typeCode = type->sub;
        variable->className = state.table->CopyName(type->className);
        variable->flags = specifiers;
        GSFunctionSymbol* function = member ? nullptr : state.function;
        // A local's index follows the arguments and earlier locals: with argumentCount 2 and
        // localCount 1 it gets index 3; members get no index here.
        if (function) variable->index = function->argumentCount + function->localCount;
        // A duplicate frees its symbol and is reported, and the loop moves on to the next
        // declarator.
        if (!state.table->Add(state.currentClass, variable, member && !define)) {
            state.table->FreeSymbol(variable);
            passed =
                GSCheck::Fail(state, name, "Variable %s already declared in this scope, line %d.",
                              name->value.text, name->line);
            continue;
        }
        // localCount grows only after Add succeeds, so a rejected duplicate takes no slot.
        if (function) ++function->localCount;
        name->flags |= variable->flags & GSCheck::kSpecifierBits;
        name->valueType = variable->typeCode;
        name->className = variable->className;
        int32_t slot = -1;
        // The slot stays -1 inside an include or for a negative index.
        if (!state.include && variable->index >= 0) state.currentClass->GetSlot(*variable, slot);
        name->slot = static_cast<int16_t>(slot);
    }
    // Initialisers are analysed outside includes, and inside one only for define variables, with
    // include switched off meanwhile so they get the full check; the flag is then restored.
    if (!state.include || define) {
        const bool include = state.include;
        state.include = false;
        passed = AnalyseTree(state, node->child[1], *state.arena) && passed;
        state.include = include;
    }
    // skip is set whether or not the initialisers were analysed.
    state.skip = true;
    return passed;
}

bool GSCompiler::CheckDeclarator(GSAnalyseState& state, GSCNode* node) {
    GSCNode* name = node->child[0];
    GSCNode* initial = node->child[1];
    const bool define = name->flags & GS_FLAG_DEFINE;
    // Without an initialiser only a define variable has anything to check.
    if (!initial && !define) return true;
    const bool passed = !initial || CheckAssignable(state, name, initial);
    if (!define) return passed;
    // A define variable's initialiser must be a constant expression; a missing one fails here too.
    if (!initial || initial->kind != GS_EXPR_CONSTANT || initial->category != GS_EXPRESSION)
        return GSCheck::Fail(state, node, "define variable must have a const assignment, line %d.",
                             node->line);
    // When the variable is not found as a variable symbol, the assignment result is returned
    // without storing a value.
    GSSymbol* symbol = state.table->Find(name->value.text, state.currentClass, false, true);
    if (!symbol || symbol->kind != GS_SYMBOL_VARIABLE) return passed;
    // A non-string define stores the constant's raw value; a string define stores a copy of the
    // text, or an empty text when the constant is not a string constant.
    if (symbol->typeCode != GS_TYPE_STRING)
        symbol->value = initial->value;
    else if (initial->sub == GS_CONST_STRING)
        symbol->value.text = state.table->CopyName(initial->value.text);
    else
        symbol->value.text = state.table->CopyName("");
    return passed;
}
