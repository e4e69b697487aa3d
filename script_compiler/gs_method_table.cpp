// Method tables (parents' tables first, then the class's own functions by slot, overrides
// replacing the entries they override) and the numbering of everything the class section
// refers to, done before the reference sections are written.
#include <cstring>
#include <string_view>
#include <vector>

#include "script_compiler/gs_code_records.h"
#include "script_compiler/gs_compile_context.h"
#include "script_compiler/gs_compile_log.h"
#include "script_compiler/gs_library_writer.h"

namespace {

// The return-type part of a mangled name: from "$" up to "@".
std::string_view ReturnPart(const char* linkageName) {
    const std::string_view name = linkageName ? linkageName : "";
    return name.substr(0, name.find('@'));
}

// The table's entries by function name, so an override finds the entries it replaces
// without a pass over the whole table: open addressing over entry positions (a function
// overridden more than once has several), nothing allocated per entry.
class NameSlots {
  public:
    explicit NameSlots(GSMethodTable& table) : table_(table) {}

    // Calls visit(entry) for every entry of the table whose function has this name.
    template <class Visit> bool ForEachNamed(const char* name, uint32_t hash, Visit visit) {
        if (slots_.empty()) return true;
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask; slots_[at].position != 0; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            GSFunctionSymbolExt& entry = table_[slot.position - 1];
            if (slot.hash == hash && std::strcmp(entry.function->name, name) == 0 && !visit(entry))
                return false;
        }
        return true;
    }

    void Add(uint32_t hash, size_t position) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Place(Slot{hash, static_cast<uint32_t>(position + 1)});
        ++count_;
    }

    static uint32_t Hash(const char* name) {
        uint32_t hash = 2166136261u;
        for (const unsigned char* at = reinterpret_cast<const unsigned char*>(name); *at; ++at)
            hash = (hash ^ *at) * 16777619u;
        return hash;
    }

  private:
    struct Slot {
        uint32_t hash;
        uint32_t position; // the entry's position plus one; 0 for an empty slot
    };

    void Place(const Slot& slot) {
        const size_t mask = slots_.size() - 1;
        size_t at = slot.hash & mask;
        while (slots_[at].position != 0)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }

    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2, Slot{0, 0});
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.position != 0) Place(slot);
    }

    GSMethodTable& table_;
    std::vector<Slot> slots_; // a power of two in size, at most half full
    size_t count_ = 0;
};

// `indexed` says a later class may still override the entry, so it must be found by name.
bool Override(GSMethodTable& table, NameSlots& names, const GSFunctionSymbolExt& entry,
              bool indexed, GSCompileLog* log) {
    const char* name = entry.function->name;
    const uint32_t hash = NameSlots::Hash(name);
    const bool replaced = names.ForEachNamed(name, hash, [&](GSFunctionSymbolExt& existing) {
        if (ReturnPart(existing.function->linkageName) != ReturnPart(entry.function->linkageName)) {
            if (log) {
                log->Append("Wrong return type on function: ");
                log->Append(entry.function->linkageName);
                log->Append("\n");
            }
            return false;
        }
        existing = entry;
        return true;
    });
    if (!replaced) return false;
    if (indexed) names.Add(hash, table.size());
    table.push_back(entry);
    return true;
}

bool AddEntries(GSClassSymbol* target, GSClassSymbol* adding, GSMethodTable& table,
                NameSlots& names, GSCompileLog* log) {
    for (const auto* node = adding->Ancestors().Begin(); node != adding->Ancestors().End();
         node = node->next) {
        const auto& ancestor = *static_cast<const GSAncestor*>(node->value);
        if (ancestor.direct && !AddEntries(target, ancestor.symbol, table, names, log))
            return false;
    }
    int32_t offset = 0;
    if (adding != target) {
        GSAncestor entry{};
        if (!target->FindAncestor(adding->name, entry)) return false;
        offset = entry.variableOffset;
    }
    // The target's own functions come last, and their keys differ from each other, so no
    // lookup ever looks for them.
    const bool indexed = adding != target;
    for (GSFunctionSymbol* function : adding->OwnFunctions()) {
        const GSFunctionSymbolExt entry{function, offset};
        if (!Override(table, names, entry, indexed, log)) return false;
    }
    return true;
}

// The variables and functions whose type names a class, in the order of the member table,
// which is the order the classes they name are numbered in.
std::vector<const GSSymbol*> MembersNamingClasses(const GSClassSymbol& symbol) {
    std::vector<const GSSymbol*> naming;
    for (const GSVariableSymbol* variable : symbol.OwnVariables())
        if (variable->className) naming.push_back(variable);
    for (const GSFunctionSymbol* function : symbol.OwnFunctions())
        if (function->returnClassName) naming.push_back(function);
    GSClassSymbol::SortInMemberOrder(naming);
    return naming;
}

} // namespace

bool GSLibraryWriter::BuildMethodTable(GSClassSymbol* target, GSClassSymbol* adding,
                                       GSMethodTable& table, GSCompileLog* log) {
    NameSlots names(table);
    for (size_t slot = 0; slot < table.size(); ++slot)
        names.Add(NameSlots::Hash(table[slot].function->name), slot);
    return AddEntries(target, adding, table, names, log);
}

bool GSLibraryWriter::NumberReferences() {
    GSSymbolTable& symbols = context_.table;
    tables_.clear();
    for (auto* node = context_.classes.Begin(); node != context_.classes.End();
         node = node->Next()) {
        GSCClass& record = *static_cast<GSCClass*>(node);
        GSClassSymbol* symbol = record.symbol;
        symbols.NumberReference(symbol);
        tables_.emplace_back();
        if (!BuildMethodTable(symbol, symbol, tables_.back(), log_)) return false;
        for (const GSFunctionSymbolExt& entry : tables_.back())
            symbols.NumberReference(entry.function);
        for (const auto* a = symbol->Ancestors().Begin(); a != symbol->Ancestors().End();
             a = a->next)
            symbols.NumberReference(static_cast<const GSAncestor*>(a->value)->symbol);
        for (const GSSymbol* member : MembersNamingClasses(*symbol)) {
            const char* className =
                member->kind == GS_SYMBOL_VARIABLE
                    ? static_cast<const GSVariableSymbol*>(member)->className
                    : static_cast<const GSFunctionSymbol*>(member)->returnClassName;
            if (GSSymbol* named = symbols.FindGlobal(className))
                if (named->kind == GS_SYMBOL_CLASS) symbols.NumberReference(named);
        }
    }
    return true;
}
