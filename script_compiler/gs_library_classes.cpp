// The class section of the library image: one class chunk per compiled class with its
// ancestors, its function list (the compiled functions, then the member initialiser), its
// members, its method table and its instance layout.
#include <cstring>
#include <string>
#include <vector>

#include "script_compiler/gs_code_records.h"
#include "script_compiler/gs_compile_context.h"
#include "script_compiler/gs_library_writer.h"

namespace {

constexpr uint32_t kClassFlags = 0x14C;   // static, final, game, secured
constexpr uint32_t kFunctionFlags = 0x3B; // public, native, final, thread, initialiser
constexpr uint32_t kInitialiserFlag = 0x20;
constexpr uint32_t kAllocFailed = Utils::AlignedByteBuffer::kAllocFailed;

// Keeps the low 16 bits and sign-extends them: 0xFFFF gives 0xFFFFFFFF and 70000 gives 4464.
uint32_t SignExtended16(int32_t value) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value)));
}

uint32_t Word(int32_t value) {
    return static_cast<uint32_t>(value);
}

const GSAncestor& AncestorAt(const Utils::PtrList::Node* node) {
    return *static_cast<const GSAncestor*>(node->value);
}

// The frame words of a function chunk, fields 7 to 13.
void WriteFrame(Utils::AlignedByteBuffer& out, int32_t p, int32_t a, int32_t b, int32_t d) {
    // With p 2, a 3, b 1 and d 5 the seven words are 8, 0xFFFFFFFF, 5, 13, 2, 3 and 1.
    out.AppendUInt32(Word(a + b + 4));
    out.AppendUInt32(Word(1 - p));
    out.AppendUInt32(Word(a + b + 1));
    out.AppendUInt32(Word(d + a + b + 4));
    out.AppendUInt32(Word(p));
    out.AppendUInt32(Word(a));
    out.AppendUInt32(Word(b));
}

// The code's length, its bytes and 0xFF up to a word boundary of the buffer.
void WriteCode(Utils::AlignedByteBuffer& out, const GSCodeEmitter& emitter) {
    out.AppendUInt32(emitter.code.Length());
    out.AppendBytes(emitter.code.Data(), emitter.code.Length());
    PadToWord(out, 0xFF);
}

// True when either the code buffer or the object-slot buffer has hit an allocation failure.
bool Failed(const GSCodeEmitter& emitter) {
    return (emitter.code.Flags() & kAllocFailed) || (emitter.objectSlots.Flags() & kAllocFailed);
}

} // namespace

uint32_t GSLibraryWriter::ClassRef(const char* name) {
    // A null name, an unknown name or a non-class symbol gives 0xFFFFFFFF.
    const GSSymbol* symbol = name ? context_.table.FindGlobal(name) : nullptr;
    if (!symbol || symbol->kind != GS_SYMBOL_CLASS) return 0xFFFFFFFF;
    return Word(symbol->referenceNumber);
}

bool GSLibraryWriter::WriteClassSection(Utils::AlignedByteBuffer& out) {
    const uint32_t start = BeginChunk(out, 6);
    out.AppendUInt32(context_.classes.Count());
    // tables_ is indexed in the order of context_.classes, so method table i belongs to class i.
    size_t index = 0;
    for (auto* node = context_.classes.Begin(); node != context_.classes.End();
         node = node->Next(), ++index)
        if (!WriteClass(out, *static_cast<GSCClass*>(node), tables_[index])) return false;
    EndChunk(out, start);
    return true;
}

bool GSLibraryWriter::WriteClass(Utils::AlignedByteBuffer& out, GSCClass& record,
                                 const GSMethodTable& table) {
    GSClassSymbol& symbol = *record.symbol;
    const uint32_t start = BeginChunk(out, 7);
    if (!WriteString(out, symbol.name)) return false;
    out.AppendUInt32(symbol.flags & kClassFlags);
    out.AppendUInt32(symbol.Ancestors().Count());
    for (const auto* node = symbol.Ancestors().Begin(); node != symbol.Ancestors().End();
         node = node->next) {
        const GSAncestor& ancestor = AncestorAt(node);
        // Three words per ancestor: its reference number, its variable offset, and 1 when it is
        // direct, else 0.
        out.AppendUInt32(Word(ancestor.symbol->referenceNumber));
        out.AppendUInt32(Word(ancestor.variableOffset));
        out.AppendUInt32(ancestor.direct ? 1 : 0);
    }
    if (!WriteFunctionList(out, record) || !WriteMemberSection(out, symbol)) return false;
    WriteMethodTable(out, table);
    WriteLayoutSection(out, record);
    EndChunk(out, start);
    return true;
}

bool GSLibraryWriter::WriteFunctionList(Utils::AlignedByteBuffer& out, GSCClass& record) {
    const uint32_t start = BeginChunk(out, 8);
    // One more than the compiled functions, for the initialiser chunk written after them.
    out.AppendUInt32(record.functions.Count() + 1);
    for (auto* node = record.functions.Begin(); node != record.functions.End(); node = node->Next())
        if (!WriteFunction(out, *static_cast<GSCFunction*>(node))) return false;
    if (!WriteInitialiser(out, record)) return false;
    EndChunk(out, start);
    return true;
}

bool GSLibraryWriter::WriteFunction(Utils::AlignedByteBuffer& out, GSCFunction& function) {
    const GSFunctionSymbol& symbol = *function.symbol;
    const auto* owner = static_cast<const GSClassSymbol*>(symbol.owner);
    const uint32_t start = BeginChunk(out, 9);
    if (!WriteString(out, symbol.linkageName)) return false;
    out.AppendUInt32(Word(symbol.typeCode));
    out.AppendUInt32(ClassRef(symbol.returnClassName));
    out.AppendUInt32(symbol.flags & kFunctionFlags);
    // The function's slot is the owner's functionBase plus its index, cut to 16 bits and
    // sign-extended; without an owner it is 0xFFFFFFFF.
    out.AppendUInt32(owner ? SignExtended16(owner->functionBase + symbol.index) : 0xFFFFFFFF);
    // Code whose operand depth does not come back to 0 would unbalance the runtime's stack.
    if (function.depth != 0 || Failed(function) || function.lines.failed) return false;
    WriteFrame(out, symbol.argumentCount, symbol.localCount, symbol.temporaryCount,
               function.maxDepth);
    out.AppendUInt32(function.objectSlotCount);
    out.AppendBytes(function.objectSlots.Data(), function.objectSlots.Length());
    WriteCode(out, function);
    // After the code come the marker, the pair count, and each pair as code offset then line.
    out.AppendUInt32(kLineTableMarker);
    out.AppendUInt32(function.lines.count);
    for (uint32_t i = 0; i < function.lines.count; ++i) {
        out.AppendUInt32(function.lines.pairs[i].codeOffset);
        out.AppendUInt32(function.lines.pairs[i].line);
    }
    EndChunk(out, start);
    return true;
}

bool GSLibraryWriter::WriteInitialiser(Utils::AlignedByteBuffer& out, GSCClass& record) {
    const GSCodeEmitter& initialiser = record.initialiser;
    if (Failed(initialiser)) return false;
    // For class Door the initialiser is named "::Door()".
    const std::string name = std::string("::") + record.symbol->name + "()";
    const uint32_t start = BeginChunk(out, 9);
    if (!WriteString(out, name.c_str())) return false;
    // The initialiser's fixed header: type code 0, no return class, only the initialiser flag, and
    // no function slot.
    out.AppendUInt32(0);
    out.AppendUInt32(0xFFFFFFFF);
    out.AppendUInt32(kInitialiserFlag);
    out.AppendUInt32(0xFFFFFFFF);
    // The frame counts "me" as the only argument and no locals.
    WriteFrame(out, 1, 0, initialiser.temporaryCount, initialiser.maxDepth);
    // No object slots in this chunk; the initialiser's slots are written in the layout section
    // instead.
    out.AppendUInt32(0);
    WriteCode(out, initialiser);
    EndChunk(out, start);
    return true;
}

bool GSLibraryWriter::WriteMemberSection(Utils::AlignedByteBuffer& out, GSClassSymbol& symbol) {
    const uint32_t start = BeginChunk(out, 10);
    // The count is written as a placeholder and patched once the define variables have been
    // filtered out.
    const uint32_t countAt = out.Length();
    out.AppendUInt32(0);
    uint32_t count = 0;
    std::vector<const GSVariableSymbol*> variables;
    for (const GSVariableSymbol* variable : symbol.OwnVariables())
        if (!(variable->flags & GS_FLAG_DEFINE)) variables.push_back(variable);
    GSClassSymbol::SortInMemberOrder(variables);
    for (const GSVariableSymbol* variable : variables) {
        if (!WriteString(out, variable->name)) return false;
        out.AppendUInt32(Word(variable->typeCode));
        out.AppendUInt32(ClassRef(variable->className));
        out.AppendUInt32(variable->flags & GS_FLAG_PUBLIC);
        // Each member's slot is the class's variableBase plus its index, sign-extended from 16
        // bits.
        out.AppendUInt32(SignExtended16(symbol.variableBase + variable->index));
        ++count;
    }
    PatchWord(out, countAt, count);
    EndChunk(out, start);
    return true;
}

void GSLibraryWriter::WriteMethodTable(Utils::AlignedByteBuffer& out, const GSMethodTable& table) {
    const uint32_t count = static_cast<uint32_t>(table.size());
    // The method table chunk is written by hand: the three header words (size, tag 11 and count)
    // take 12 bytes and each entry two words, so three entries give 36.
    out.AppendUInt32(12 + 8 * count);
    out.AppendUInt32(11);
    out.AppendUInt32(count);
    for (const GSFunctionSymbolExt& entry : table) {
        out.AppendUInt32(Word(entry.function->referenceNumber));
        out.AppendUInt32(Word(entry.variableOffset));
    }
}

void GSLibraryWriter::WriteLayoutSection(Utils::AlignedByteBuffer& out, GSCClass& record) {
    GSClassSymbol& symbol = *record.symbol;
    const uint32_t start = BeginChunk(out, 12);
    out.AppendUInt32(Word(symbol.variableBase + symbol.ownVariableCount + 3));
    // The number of triples that follow: two per ancestor plus the closing one, so two ancestors
    // give 5.
    out.AppendUInt32(2 * symbol.Ancestors().Count() + 1);
    for (const auto* node = symbol.Ancestors().Begin(); node != symbol.Ancestors().End();
         node = node->next) {
        const GSAncestor& ancestor = AncestorAt(node);
        // The ancestor's two triples: 0, its variable offset, its negated offset; then 1, the
        // offset plus one, its function offset.
        out.AppendUInt32(0);
        out.AppendUInt32(Word(ancestor.variableOffset));
        out.AppendUInt32(Word(-ancestor.variableOffset));
        out.AppendUInt32(1);
        out.AppendUInt32(Word(ancestor.variableOffset + 1));
        out.AppendUInt32(Word(ancestor.functionOffset));
    }
    // The closing triple is 1, 1, 0, followed by the initialiser's object-slot count and slot
    // bytes.
    out.AppendUInt32(1);
    out.AppendUInt32(1);
    out.AppendUInt32(0);
    out.AppendUInt32(record.initialiser.objectSlotCount);
    out.AppendBytes(record.initialiser.objectSlots.Data(), record.initialiser.objectSlots.Length());
    EndChunk(out, start);
}
