// What the library writer foresees before it writes the sections: about how many bytes the
// image will take and how many texts it will enter, from the code records, the method tables
// and the names, so the sections' buffer and the string table are made their size once
// instead of doubling (copying themselves and rehashing) all the way up. A figure that falls
// short only means the old growth takes over.
#include <cstring>

#include "script_compiler/gs_code_records.h"
#include "script_compiler/gs_compile_context.h"
#include "script_compiler/gs_library_writer.h"

namespace {

// Chunk words, frames and padding around a function's code and line table, with room for
// its name's index.
constexpr uint64_t kFunctionWords = 96;
// A class chunk's own words, its function list, member, method-table and layout headers and
// its initialiser's chunk.
constexpr uint64_t kClassWords = 256;
// A member's words (name, type, class, flags, slot) with room for its name's index.
constexpr uint64_t kMemberWords = 24;
// An ancestor's words in the class chunk and in the layout.
constexpr uint64_t kAncestorWords = 40;

// A text as the string section stores it: its bytes, its zero and its offset word.
uint64_t TextRoom(const char* text) {
    return text ? std::strlen(text) + 5 : 0;
}

} // namespace

uint64_t GSLibraryWriter::ForeseenBytes(const char* sourceName, size_t& texts) const {
    const GSSymbolTable& table = context_.table;
    uint64_t bytes = 256 + TextRoom(sourceName) +
                     8 * static_cast<uint64_t>(context_.nextDependency) +
                     8 * static_cast<uint64_t>(table.classReferenceCount) +
                     12 * static_cast<uint64_t>(table.functionReferenceCount) +
                     context_.strings.TextBytes() + 4 * context_.strings.Count();
    texts = context_.strings.Count();
    size_t index = 0;
    for (const auto* node = context_.classes.Begin(); node != context_.classes.End();
         node = node->Next(), ++index) {
        const auto& record = *static_cast<const GSCClass*>(node);
        const GSClassSymbol& symbol = *record.symbol;
        bytes += kClassWords + 2 * TextRoom(symbol.name) + 8 +
                 kAncestorWords * symbol.Ancestors().Count() + 8 * tables_[index].size() +
                 record.initialiser.code.Length() + 2 * record.initialiser.objectSlots.Length();
        texts += 2 + symbol.OwnVariables().size();
        for (const GSVariableSymbol* variable : symbol.OwnVariables())
            bytes += kMemberWords + TextRoom(variable->name);
        for (const auto* at = record.functions.Begin(); at != record.functions.End();
             at = at->Next()) {
            const auto& function = *static_cast<const GSCFunction*>(at);
            bytes += kFunctionWords + function.code.Length() + function.objectSlots.Length() +
                     8 * uint64_t{function.lines.count} + TextRoom(function.symbol->linkageName);
            ++texts;
        }
    }
    return bytes;
}
