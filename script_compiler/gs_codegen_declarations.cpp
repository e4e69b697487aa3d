// Code generation of the top level: classes and their records, functions and their bodies,
// member and local declarators, node lists and the line they set, labels with their jump
// fixups, and the temporary slots.
#include <cstdarg>
#include <cstdio>

#include "script_compiler/gs_check_support.h"
#include "script_compiler/gs_codegen.h"
#include "script_compiler/gs_compile_context.h"
#include "script_compiler/gs_compiler.h"

namespace {

// Size of the message buffers in Fail and FailAt; longer text is cut short.
constexpr size_t kMessageChars = 256;

// A variable of reference type whose slot the runtime releases: string, object, any array
// but void[].
bool SlotHoldsReference(int32_t type) {
    // IsReference also accepts GS_TYPE_ARRAY (void[]) and GS_TYPE_NULL; both are left out, which
    // keeps string, object and the value arrays.
    return GSCheck::IsReference(type) && type != GS_TYPE_ARRAY && type != GS_TYPE_NULL;
}

} // namespace

bool GSCompiler::GenerateCode(GSCompileContext& context) {
    GSCodeGenerator generator(context);
    return generator.GenerateCode();
}

bool GSCodeGenerator::GenerateCode() {
    // Code is made only for a tree that has a root and produced no errors during checking.
    if (!context_.arena.root || context_.arena.errorCount != 0) return false;
    // Only top-level class declarations produce code; other items are skipped, and the first class
    // that fails stops generation.
    for (GSCNode* item = context_.arena.root; item; item = item->next)
        if (item->category == GS_DECLARATION && item->kind == GS_DECL_CLASS && !GenerateClass(item))
            return false;
    return true;
}

bool GSCodeGenerator::GenerateClass(GSCNode* node) {
    // child[0] is the class's name node and child[2] starts its member chain.
    GSSymbol* symbol = context_.table.Find(node->child[0]->value.text, nullptr, false, false);
    if (!symbol || symbol->kind != GS_SYMBOL_CLASS) return Fail("Internal compiler error.");
    class_ = new GSCClass(static_cast<GSClassSymbol*>(symbol));
    // The record joins the context's class list at once, so it stays there even when a later
    // member fails.
    context_.classes.PushBack(class_);
    out_ = &class_->initialiser;
    for (GSCNode* member = node->child[2]; member; member = member->next) {
        if (member->category != GS_DECLARATION) continue;
        if (member->kind == GS_DECL_FUNCTION || member->kind == GS_DECL_PROTOTYPE) {
            if (!GenerateFunction(member)) return false;
        } else if (member->kind == GS_DECL_VARIABLES) {
            // out_ and function_ are reset before each variables declaration, so initial values of
            // members always go to the initialiser.
            out_ = &class_->initialiser;
            function_ = nullptr;
            if (!GenerateVariables(member)) return false;
        }
    }
    out_ = &class_->initialiser;
    // Return is added only when the initialiser has code, so a class without initial values leaves
    // it empty.
    if (class_->initialiser.Offset() > 0) class_->initialiser.EmitOp(OP_Return);
    return true;
}

bool GSCodeGenerator::GenerateFunction(GSCNode* node) {
    GSFunctionSymbol* symbol = node->function;
    if (!symbol) return Fail("Internal compiler error.");
    context_.table.NumberReference(symbol);
    const bool native = symbol->flags & GS_FLAG_NATIVE;
    const bool body = node->kind == GS_DECL_FUNCTION;
    // A declaration without a body that is not native is an error only while its symbol is still
    // flagged as a prototype; otherwise it produces nothing.
    if (!body && !native) {
        if (symbol->flags & GS_SYMBOL_PROTOTYPE)
            return Fail("Function %s not implemented", symbol->name);
        return true;
    }
    if (body && native) return Fail("Native function %s has been implemented", symbol->name);
    auto* record = new GSCFunction(symbol);
    class_->functions.PushBack(record);
    // Parameter slots are counted from 1, so in (int a, string b) only slot 2 is marked as
    // object-typed.
    int32_t slot = 1;
    for (const GSCNode* parameter = node->child[2]; parameter; parameter = parameter->next, ++slot)
        if (SlotHoldsReference(parameter->child[0]->sub)) record->AddObjectSlot(slot);
    // A native function gets a record with its object-typed slots but no code.
    return !body || GenerateBody(record, node->child[3]);
}

bool GSCodeGenerator::GenerateBody(GSCFunction* record, GSCNode* body) {
    function_ = record;
    out_ = record;
    record->RecordLines();
    // Jumps are resolved only after the whole body has been generated, so forward targets are
    // known; when generation fails, ResolveJumps is not run.
    const bool passed = GenerateList(body) && ResolveJumps();
    // Labels, fixups and temporaries are cleared whatever the outcome, so none of them carry over
    // into the next function.
    ClearFunctionState();
    function_ = nullptr;
    out_ = &class_->initialiser;
    return passed;
}

bool GSCodeGenerator::GenerateVariables(GSCNode* node) {
    // Declarations flagged GS_FLAG_DEFINE produce no code.
    if (node->flags & GS_FLAG_DEFINE) return true;
    const bool member = node->flags & GS_FLAG_MEMBER;
    for (GSCNode* declarator = node->child[1]; declarator; declarator = declarator->next)
        if (!GenerateDeclarator(declarator, member)) return false;
    return true;
}

bool GSCodeGenerator::GenerateDeclarator(GSCNode* declarator, bool member) {
    const GSCNode* name = declarator->child[0];
    const bool reference = SlotHoldsReference(name->valueType);
    // A member's reference slot is recorded in the initialiser's slots, which are the member
    // slots; a local's goes to the current emitter.
    if (reference) (member ? class_->initialiser : Out()).AddObjectSlot(name->slot);
    GSCNode* initial = declarator->child[1];
    if (!initial) return true;
    // The value is pushed, converted for the target, before the store; a declarator without an
    // initial value emits no code.
    if (!GenerateStoredValue(name, initial)) return false;
    // The slot is narrowed to the 16-bit operand of the store.
    const uint16_t slot = static_cast<uint16_t>(name->slot);
    if (member)
        Out().EmitOpShort(reference ? OP_SelfStoreObject : OP_SelfStore, slot);
    else
        Out().EmitOpShort(reference ? OP_LocalStoreObject : OP_LocalStore, slot);
    return true;
}

bool GSCodeGenerator::GenerateList(GSCNode* first) {
    for (GSCNode* node = first; node; node = node->next) {
        // The line is set before each node, so the line table points at that node's line; in the
        // initialiser there is no table to set.
        if (function_) function_->lines.currentLine = node->line;
        if (!GenerateNode(node)) return false;
    }
    return true;
}

bool GSCodeGenerator::GenerateNode(GSCNode* node) {
    switch (node->category) {
    case GS_STATEMENT:
        return GenerateStatement(node);
    case GS_EXPRESSION: {
        const int32_t before = Out().depth;
        if (!GenerateExpression(node)) return false;
        // A pop is emitted only for a discarded result that left a value on the stack, and a
        // reference value gets OP_PopObject.
        if (!(node->flags & GS_FLAG_DISCARD) || Out().depth <= before) return true;
        Out().EmitOp(GSCheck::IsReference(node->valueType) ? OP_PopObject : OP_Pop);
        return true;
    }
    case GS_DECLARATION:
        if (node->kind == GS_DECL_VARIABLES) return GenerateVariables(node);
        return true;
    default:
        return Fail("Internal compiler error.");
    }
}

int32_t GSCodeGenerator::NewLabel() {
    labels_.emplace_back();
    return static_cast<int32_t>(labels_.size() - 1);
}

int32_t GSCodeGenerator::LabelByName(const char* name) {
    // A name gets its label on first use, whether a jump or the label's placement comes first.
    const auto [it, added] = labelNames_.try_emplace(name, 0);
    if (added) it->second = NewLabel();
    return it->second;
}

bool GSCodeGenerator::PlaceLabel(int32_t label) {
    GSCodeLabel& entry = labels_[static_cast<size_t>(label)];
    // Placing a label a second time returns false and keeps the first offset.
    if (entry.placed) return false;
    entry.placed = true;
    entry.offset = Out().Offset();
    return true;
}

void GSCodeGenerator::EmitJumpTo(GSOpcode opcode, int32_t label, const char* text, int32_t line) {
    Out().EmitOpInt(opcode, 0);
    // The operand is the last 4 bytes just emitted; it stays 0 until ResolveJumps patches it.
    fixups_.push_back({Out().Offset() - 4, label, text, line});
}

bool GSCodeGenerator::ResolveJumps() {
    bool passed = true;
    for (const GSJumpFixup& fixup : fixups_) {
        const GSCodeLabel& label = labels_[static_cast<size_t>(fixup.label)];
        if (label.placed) {
            Out().PatchInt32(fixup.operand, static_cast<int32_t>(label.offset));
            continue;
        }
        GSCompiler::ReportError(context_.arena, true, false, fixup.line, "%s, line %d", fixup.text,
                                fixup.line);
        passed = false;
    }
    return passed;
}

void GSCodeGenerator::ClearFunctionState() {
    labels_.clear();
    fixups_.clear();
    labelNames_.clear();
    breakLabels_.clear();
    continueLabels_.clear();
    for (bool& used : temporaries_)
        used = false;
}

int32_t GSCodeGenerator::AllocTemporary() {
    // The lowest free index is taken first.
    for (int index = 0; index < kTemporaries; ++index) {
        if (temporaries_[index]) continue;
        temporaries_[index] = true;
        if (!function_) {
            if (class_->initialiser.temporaryCount < index + 1)
                class_->initialiser.temporaryCount = index + 1;
            // In the initialiser, temporaries are slots 1 to 8, and temporaryCount becomes the
            // highest index used plus one.
            return 1 + index;
        }
        GSFunctionSymbol& symbol = *function_->symbol;
        if (symbol.temporaryCount < index + 1) symbol.temporaryCount = index + 1;
        // In a function, temporaries follow the arguments and locals: with 2 arguments and 3
        // locals, index 0 is slot 5; -1 means all 8 are in use.
        return symbol.argumentCount + symbol.localCount + index;
    }
    return -1;
}

void GSCodeGenerator::FreeTemporary(int32_t slot) {
    const int32_t first =
        function_ ? function_->symbol->argumentCount + function_->symbol->localCount : 1;
    const int32_t index = slot - first;
    if (index >= 0 && index < kTemporaries) temporaries_[index] = false;
}

int32_t GSCodeGenerator::ClassReference(const char* name) {
    GSSymbol* symbol = name ? context_.table.Find(name, nullptr, false, false) : nullptr;
    // A null name, an unknown name or a symbol that is not a class gives -1.
    return symbol && symbol->kind == GS_SYMBOL_CLASS ? symbol->referenceNumber : -1;
}

bool GSCodeGenerator::Fail(const char* format, ...) {
    char text[kMessageChars];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // Fail reports through Message without a line, while FailAt reports a counted error at the
    // given line.
    GSCompiler::Message(context_.arena, "%s", text);
    return false;
}

bool GSCodeGenerator::FailAt(int32_t line, const char* format, ...) {
    char text[kMessageChars];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    GSCompiler::ReportError(context_.arena, true, false, line, "%s", text);
    return false;
}
