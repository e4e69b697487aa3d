// The library image: the writing order, the header, the dependency, string, class-reference
// and function-reference sections, and the library string table.
#include "script_compiler/gs_library_writer.h"

#include <cassert>
#include <cstring>

#include "script_compiler/gs_code_records.h"
#include "script_compiler/gs_compile_context.h"
#include "script_compiler/gs_compiler.h"

namespace {

// The flag bit that a buffer raises once one of its allocations has failed. WriteLibrary tests it
// on both buffers at the end, after they have been swapped.
constexpr uint32_t kAllocFailed = Utils::AlignedByteBuffer::kAllocFailed;

// A slot or method index as the image keeps it: 16 bits, sign-extended.
uint32_t SignExtended16(int32_t value) {
    // Keeps the low 16 bits and widens them with their sign. For example, 5 stays 5, -1 becomes
    // 0xFFFFFFFF, and 40000 (0x9C40) reads as -25536 and is stored as 0xFFFF9C40.
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value)));
}

} // namespace

// A writer lives only for this one call, so its method tables (tables_) are built and dropped with
// the image. The context must outlive the call, since the writer keeps a reference to it.
bool GSCompiler::WriteLibrary(Utils::AlignedByteBuffer& output, GSCompileContext& context,
                              GSCompileLog* log, const char* sourceName) {
    GSLibraryWriter writer(context, log);
    return writer.WriteLibrary(output, sourceName);
}

// Gives a text its string index. A text seen for the first time takes the next free index, while a
// text already entered keeps the index it had. A null text gets -1.
int32_t GSCompiler::InternLibraryString(const char* text, GSCompileContext& context) {
    if (!text) return -1;
    // Set only inside the copy callback, and FindOrInsert calls that callback only for a text that
    // is not in the table yet.
    bool entered = false;
    const int32_t index =
        context.strings.FindOrInsert(text, context.nextStringIndex, [&](const char* copied) {
            entered = true;
            // The table's entry points at the copy that CopyName returns, not at the caller's
            // text. When CopyName returns null, FindOrInsert enters nothing and gives -1.
            return context.table.CopyName(copied);
        });
    // The counter advances only for a text that was really entered. For example, with
    // nextStringIndex 7, a new "Foo" gets 7 and the counter becomes 8; "Foo" again gets 7 and the
    // counter stays 8; a failed copy gives -1 and leaves it at 7.
    if (entered && index >= 0) ++context.nextStringIndex;
    return index;
}

bool GSLibraryWriter::WriteLibrary(Utils::AlignedByteBuffer& output, const char* sourceName) {
    // Numbering must come before the foresight and before any section is written. Every failure up
    // to the Reset below returns with the caller's output untouched.
    if (!NumberReferences()) return false;
    size_t texts = 0;
    // The foresight also counts the texts. Reserve sizes the string slots for them, so interning
    // names during sections 4 to 6 does not rehash.
    const uint64_t foreseen = ForeseenBytes(sourceName, texts);
    context_.strings.Reserve(texts);
    Utils::AlignedByteBuffer sections;
    // A foresight below half the 32-bit range becomes the first size of the buffer. For example,
    // 3,000,000,000 is above 2,147,483,647, so the buffer starts at kSectionIncrement (512) bytes
    // and grows as it is written.
    sections.Init(foreseen < UINT32_MAX / 2 ? static_cast<uint32_t>(foreseen) : kSectionIncrement);
    // Section 4 goes first because section 5 writes each owner's class-ref number. Sections 4, 5
    // and 6 all intern names, which is why they are written before the string section.
    if (!WriteClassRefSection(sections) || !WriteFunctionRefSection(sections)) return false;
    // The counts are snapshotted so that the check below can find any reference numbered while
    // section 6 was written.
    const int32_t classes = context_.table.classReferenceCount;
    const int32_t functions = context_.table.functionReferenceCount;
    if (!WriteClassSection(sections)) return false;
    // Sections 4 and 5 are final: section 6 may refer only to what they hold.
    assert(classes == context_.table.classReferenceCount &&
           functions == context_.table.functionReferenceCount);
    // The same check as the assert, kept so that a build without assertions also refuses an image
    // whose reference sections would miss entries.
    if (classes != context_.table.classReferenceCount ||
        functions != context_.table.functionReferenceCount)
        return false;
    // The output is cleared only here. By now nextStringIndex is final, because sections 4 to 6
    // have interned everything they name.
    output.Reset();
    // The first header word is written as 0 and patched with the image length once the sections
    // are joined.
    WriteHeader(output, sourceName);
    WriteDependencySection(output);
    // The string section must follow the writing of sections 4 to 6. Its count is nextStringIndex
    // after they have interned their names.
    WriteStringSection(output);
    // The sections are the bulk of the image: the head goes in front of them in their own
    // storage, which then becomes the output, instead of copying them all to fresh pages.
    sections.InsertFront(output.Data(), output.Length());
    // After the swap, output holds the header, sections 2 and 3, and then sections 4 to 6. The
    // former output buffer is now in `sections`, whose flags are still checked below.
    sections.Swap(output);
    // The image size goes into word 0. For example, a 120-byte head in front of 880 bytes of
    // sections gives 1000.
    PatchWord(output, 0, output.Length());
    // A buffer that could not grow holds a cut image, which must never pass for a library.
    return !(output.Flags() & kAllocFailed) && !(sections.Flags() & kAllocFailed);
}

// The header is six words followed by the source name with its zero. The length word counts that
// zero: "a.gs" gives 5, and a null name is written as a lone zero with length 1.
void GSLibraryWriter::WriteHeader(Utils::AlignedByteBuffer& out, const char* sourceName) {
    const char* name = sourceName ? sourceName : "";
    const size_t length = std::strlen(name) + 1;
    out.AppendUInt32(0);
    out.AppendUInt32(kMagic);
    out.AppendUInt32(kVersionBits);
    out.AppendUInt32(context_.arena.id1);
    out.AppendUInt32(context_.arena.id2);
    out.AppendUInt32(static_cast<uint32_t>(length));
    out.AppendBytes(name, length);
}

// Chunk tag 2: a count, then one pair of 8 bytes (id1, id2) per dependency, in dependency-index
// order. The area is reserved first and each pair is patched into the slot of its index, so the
// global table's iteration order does not matter.
void GSLibraryWriter::WriteDependencySection(Utils::AlignedByteBuffer& out) {
    const uint32_t count = static_cast<uint32_t>(context_.nextDependency);
    const uint32_t start = BeginChunk(out, 2);
    out.AppendUInt32(count);
    const uint32_t entries = out.Length();
    out.Reserve(entries + 8 * count);
    out.Seek(out.Length());
    Utils::HashTable::Iterator it;
    for (bool more = context_.table.Globals().Begin(it); more; more = it.Next()) {
        const auto* symbol = static_cast<const GSSymbol*>(it.Current());
        // Symbols that are not dependencies, or whose index falls outside [0, count), are skipped,
        // so a patch never lands beyond the reserved area. With count 3, index 3 is skipped.
        if (symbol->kind != GS_SYMBOL_DEPENDENCY || symbol->index < 0 ||
            static_cast<uint32_t>(symbol->index) >= count)
            continue;
        const auto* dependency = static_cast<const GSDependentSymbol*>(symbol);
        // A symbol's pair sits at 8 times its index past the count. For example, index 2 puts id1
        // at entries + 16 and id2 at entries + 20.
        const uint32_t at = entries + 8 * static_cast<uint32_t>(symbol->index);
        PatchWord(out, at, dependency->id1);
        PatchWord(out, at + 4, dependency->id2);
    }
    EndChunk(out, start);
}

// Chunk tag 3: a count, then one offset word per string index, then the texts with their zeros in
// section order, padded to a word. An offset is counted from the first text. For example, if "ab"
// comes first in section order with index 5, word 5 holds 0 and the next text starts at 3.
void GSLibraryWriter::WriteStringSection(Utils::AlignedByteBuffer& out) {
    const uint32_t count = static_cast<uint32_t>(context_.nextStringIndex);
    const uint32_t start = BeginChunk(out, 3);
    out.AppendUInt32(count);
    if (count > 0) {
        const uint32_t offsets = out.Length();
        out.Reserve(offsets + 4 * count);
        out.Seek(out.Length());
        const uint32_t strings = out.Length();
        // The texts are laid out in section order (by bucket, then in strcmp order), while each
        // offset word sits at its text's index. A reader finds a text's offset by its index.
        for (const GSLibraryStrings::Entry& entry : context_.strings.InSectionOrder()) {
            // An index outside [0, count) is skipped, so a patch cannot land past the offset area.
            if (entry.index < 0 || static_cast<uint32_t>(entry.index) >= count) continue;
            PatchWord(out, offsets + 4 * static_cast<uint32_t>(entry.index),
                      out.Length() - strings);
            out.AppendBytes(entry.key, std::strlen(entry.key) + 1);
        }
        // Zero bytes bring the length to a multiple of 4, so the chunk's size and the chunk that
        // follows stay word-aligned relative to the buffer's start.
        PadToWord(out, 0);
    }
    EndChunk(out, start);
}

// A null text, or a copy that fails, gives -1. Writing then fails, and so does the section that
// called it.
bool GSLibraryWriter::WriteString(Utils::AlignedByteBuffer& out, const char* text) {
    const int32_t index = GSCompiler::InternLibraryString(text, context_);
    if (index < 0) return false;
    out.AppendUInt32(static_cast<uint32_t>(index));
    return true;
}

// Chunk tag 4. The class symbols are first laid into a dense array by referenceNumber, which
// iterating the global table cannot give in order. Each entry is then written as a dependency
// index and the name's string index.
bool GSLibraryWriter::WriteClassRefSection(Utils::AlignedByteBuffer& out) {
    const int32_t count = context_.table.classReferenceCount;
    std::vector<const GSClassSymbol*> classes(static_cast<size_t>(count), nullptr);
    Utils::HashTable::Iterator it;
    for (bool more = context_.table.Globals().Begin(it); more; more = it.Next()) {
        const auto* symbol = static_cast<const GSSymbol*>(it.Current());
        if (symbol->kind == GS_SYMBOL_CLASS && symbol->referenceNumber >= 0 &&
            symbol->referenceNumber < count)
            classes[static_cast<size_t>(symbol->referenceNumber)] =
                static_cast<const GSClassSymbol*>(symbol);
    }
    const uint32_t start = BeginChunk(out, 4);
    out.AppendUInt32(static_cast<uint32_t>(count));
    for (const GSClassSymbol* symbol : classes) {
        // A reference number with no class behind it leaves a null here and fails the section.
        if (!symbol) return false;
        // A class with a dependency symbol writes that symbol's index. A class without one writes
        // 0.
        out.AppendUInt32(symbol->dependency ? static_cast<uint32_t>(symbol->dependency->index) : 0);
        if (!WriteString(out, symbol->name)) return false;
    }
    EndChunk(out, start);
    return true;
}

// Chunk tag 5. Each entry holds the owner's class-ref number, the linkage name's string index and
// the method slot (functionBase + index), the slot stored as 16 bits sign-extended. For example,
// functionBase 3 and index 2 give slot 5.
bool GSLibraryWriter::WriteFunctionRefSection(Utils::AlignedByteBuffer& out) {
    const int32_t count = context_.table.functionReferenceCount;
    std::vector<const GSFunctionSymbol*> functions(static_cast<size_t>(count), nullptr);
    Utils::HashTable::Iterator classIt;
    for (bool more = context_.table.Globals().Begin(classIt); more; more = classIt.Next()) {
        auto* symbol = static_cast<GSSymbol*>(classIt.Current());
        // Only functions of classes that have a reference number are gathered. A numbered function
        // whose class has none leaves a hole, and the section then fails.
        if (symbol->kind != GS_SYMBOL_CLASS || symbol->referenceNumber < 0) continue;
        for (const GSFunctionSymbol* function : static_cast<GSClassSymbol*>(symbol)->OwnFunctions())
            if (function->referenceNumber >= 0 && function->referenceNumber < count)
                functions[static_cast<size_t>(function->referenceNumber)] = function;
    }
    const uint32_t start = BeginChunk(out, 5);
    out.AppendUInt32(static_cast<uint32_t>(count));
    for (const GSFunctionSymbol* function : functions) {
        if (!function) return false;
        // The owner is read as a class symbol, and its referenceNumber is the class-ref index that
        // section 4 wrote for it.
        const auto* owner = static_cast<const GSClassSymbol*>(function->owner);
        out.AppendUInt32(static_cast<uint32_t>(owner->referenceNumber));
        if (!WriteString(out, function->linkageName)) return false;
        out.AppendUInt32(SignExtended16(owner->functionBase + function->index));
    }
    EndChunk(out, start);
    return true;
}
