// Symbols: ordering in the hash tables, dumps, and a class's members, ancestors and slots.
#include "script_compiler/gs_symbol.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/alloc.h"
#include "script_compiler/compile_arena.h"
#include "script_compiler/gs_compile_log.h"
#include "script_compiler/gs_compiler.h"
#include "script_compiler/gs_symbol_table.h"

namespace {

// Both bytes are lowercased before comparing, so the result's sign follows strcmp's convention on
// the lowered text, and the loop ends at the first difference or the common terminator.
int32_t CompareCaseBlind(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 511 characters is cut off by vsnprintf.
std::string Format(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// Writes "index:level:type<class> name words", or the same without "<class>" when there is no
// class name.
void DumpTyped(GSCompileLog& log, const GSSymbol& symbol, const char* className) {
    const std::string words = GSCompiler::FlagsText(symbol.flags);
    if (className)
        log.Append(Format("%d:%d:%s<%s> %s %s", symbol.index, symbol.level,
                          GSTypeName(symbol.typeCode), className, symbol.name, words.c_str())
                       .c_str());
    else
        log.Append(Format("%d:%d:%s %s %s", symbol.index, symbol.level, GSTypeName(symbol.typeCode),
                          symbol.name, words.c_str())
                       .c_str());
}

} // namespace

// The hash is h = h*3 + byte, with bytes read as signed char; dependency names are lowered first
// so the hash agrees with their case-blind Compare. For "ab": 97, then 97*3 + 98 = 389.
uint32_t GSSymbol::Hash() const {
    uint32_t h = 0;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        if (kind == GS_SYMBOL_DEPENDENCY)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        h = h * 3 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    }
    return h;
}

// Names decide first, case-blind only when both symbols are dependencies; a level of -1 on either
// side matches any level, and for equal names the higher level orders first, so "x" at level 2
// precedes "x" at level 0.
int32_t GSSymbol::Compare(const Utils::IHashNode& node) const {
    const auto& other = static_cast<const GSSymbol&>(node);
    const bool bothDependencies =
        kind == GS_SYMBOL_DEPENDENCY && other.kind == GS_SYMBOL_DEPENDENCY;
    const int32_t byName =
        bothDependencies ? CompareCaseBlind(name, other.name) : std::strcmp(name, other.name);
    if (byName != 0 || level == -1 || other.level == -1) return byName;
    if (level == other.level) return 0;
    return level > other.level ? -1 : 1;
}

void GSDependentSymbol::Dump(GSCompileLog& log) const {
    log.Append(Format("\nDependent \"%s\", crc 0x%X, filename crc 0x%X\n", name, id1, id2).c_str());
}

void GSVariableSymbol::Dump(GSCompileLog& log) const {
    DumpTyped(log, *this, className);
}

void GSFunctionSymbol::Dump(GSCompileLog& log) const {
    DumpTyped(log, *this, returnClassName);
}

// Every class symbol carries the object type code.
GSClassSymbol::GSClassSymbol(const char* className) : GSSymbol(GS_SYMBOL_CLASS, className) {
    typeCode = GS_TYPE_OBJECT;
    members_.Init(kMemberBuckets, true);
}

// Clear frees the ancestor and pending-parent entries the class allocated.
GSClassSymbol::~GSClassSymbol() {
    Clear();
}

// Prints a rule, then "level:name flags (dependency)::" followed by "offset:name," for each
// ancestor, another rule, and each member's own dump in table order.
void GSClassSymbol::Dump(GSCompileLog& log) const {
    const std::string rule(40, '=');
    log.Append(rule.c_str());
    std::string line = Format("%d:%s %s (%s)::", level, name, GSCompiler::FlagsText(flags).c_str(),
                              dependency ? dependency->name : "");
    for (const auto* node = ancestors_.Begin(); node != ancestors_.End(); node = node->next) {
        const auto* entry = static_cast<const GSAncestor*>(node->value);
        line += Format("%d:%s,", entry->variableOffset, entry->symbol->name);
    }
    log.Append(line.c_str());
    log.Append(rule.c_str());
    Utils::HashTable::Iterator it;
    for (bool more = members_.Begin(it); more; more = it.Next())
        static_cast<const GSSymbol*>(it.Current())->Dump(log);
}

// The name index and the own lists are emptied along with the members, so none of them keeps
// pointers to released symbols.
void GSClassSymbol::Clear() {
    ancestors_.ClearDeletingValues<GSAncestor>();
    pendingParents_.ClearDeletingValues<GSPendingParent>();
    members_.Release();
    nameBuckets_.clear();
    namedCount_ = 0;
    ownFunctions_.clear();
    ownVariables_.clear();
}

// The index and the own lists change only when the table really held the member.
bool GSClassSymbol::RemoveChild(GSSymbol* member) {
    if (!members_.Remove(member)) return false;
    UnindexMember(member);
    UnlistOwn(member);
    return true;
}

namespace {

// FNV-1a over the name's bytes.
uint32_t NameHash(const char* name) {
    uint32_t hash = 2166136261u;
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(name); *at; ++at)
        hash = (hash ^ *at) * 16777619u;
    return hash;
}

} // namespace

GSSymbol* const* GSClassSymbol::NameBucket(const char* memberName) const {
    if (nameBuckets_.empty()) return nullptr;
    // The mask picks a bucket because the bucket count is always 16 times a power of two; before
    // the first member there are no buckets and null is returned.
    return &nameBuckets_[NameHash(memberName) & (nameBuckets_.size() - 1)];
}

// The buckets grow when the count reaches their number, which keeps at most one member per bucket
// on average: with 16 buckets the 17th member first doubles them to 32. Rehashing relinks the
// existing chain nodes, and each new symbol goes to the head of its chain.
void GSClassSymbol::IndexMember(GSSymbol* symbol) {
    if (namedCount_ >= nameBuckets_.size()) {
        std::vector<GSSymbol*> buckets(nameBuckets_.empty() ? 16 : nameBuckets_.size() * 2,
                                       nullptr);
        for (GSSymbol* chain : nameBuckets_) {
            while (chain) {
                GSSymbol* next = chain->nameLink;
                GSSymbol*& head = buckets[NameHash(chain->name) & (buckets.size() - 1)];
                chain->nameLink = head;
                head = chain;
                chain = next;
            }
        }
        nameBuckets_.swap(buckets);
    }
    GSSymbol*& head = nameBuckets_[NameHash(symbol->name) & (nameBuckets_.size() - 1)];
    symbol->nameLink = head;
    head = symbol;
    ++namedCount_;
}

void GSClassSymbol::UnindexMember(GSSymbol* symbol) {
    GSSymbol* const* bucket = NameBucket(symbol->name);
    if (!bucket) return;
    // Walking by pointer to the link removes a head and an inner node alike; a symbol that is not
    // in the chain changes nothing.
    for (GSSymbol** link = const_cast<GSSymbol**>(bucket); *link; link = &(*link)->nameLink) {
        if (*link != symbol) continue;
        *link = symbol->nameLink;
        symbol->nameLink = nullptr;
        --namedCount_;
        return;
    }
}

// Only level-0 functions and variables are listed, in insertion order; deeper ones stay only in
// the table and the index.
void GSClassSymbol::ListOwn(GSSymbol* symbol) {
    if (symbol->level != 0) return;
    if (symbol->kind == GS_SYMBOL_FUNCTION)
        ownFunctions_.push_back(static_cast<GSFunctionSymbol*>(symbol));
    if (symbol->kind == GS_SYMBOL_VARIABLE)
        ownVariables_.push_back(static_cast<GSVariableSymbol*>(symbol));
}

// Level-0 members leave only when the whole table goes, so the search is short in practice.
void GSClassSymbol::UnlistOwn(const GSSymbol* symbol) {
    if (symbol->level != 0) return;
    const auto drop = [symbol](auto& list) {
        // The list is searched from the back; std::next(at).base() turns the reverse iterator into
        // a forward one at the same element.
        const auto at = std::find(list.rbegin(), list.rend(), symbol);
        if (at != list.rend()) list.erase(std::next(at).base());
    };
    if (symbol->kind == GS_SYMBOL_FUNCTION) drop(ownFunctions_);
    if (symbol->kind == GS_SYMBOL_VARIABLE) drop(ownVariables_);
}

// What the member table's Find gives for a key of that name and level -1 (the symbol of the
// highest level, which the chain keeps first) or 0. Dependency symbols, whose order ignores
// case, are never members.
GSSymbol* GSClassSymbol::FindOwn(const char* memberName, bool membersOnly) {
    // With membersOnly the last level-0 match in the chain wins; otherwise the highest level wins,
    // and the first one seen on ties: "x" at levels 0 and 2 gives level 0 for membersOnly and
    // level 2 otherwise.
    GSSymbol* found = nullptr;
    GSSymbol* const* bucket = NameBucket(memberName);
    for (GSSymbol* symbol = bucket ? *bucket : nullptr; symbol; symbol = symbol->nameLink) {
        if (std::strcmp(symbol->name, memberName) != 0) continue;
        if (membersOnly ? symbol->level == 0 : !found || symbol->level > found->level)
            found = symbol;
    }
    return found;
}

GSSymbolTable* GSClassSymbol::Table() const {
    // The class's owner read as the symbol table; FindMember and ReportParentError skip their
    // table steps when it is null.
    return static_cast<GSSymbolTable*>(owner);
}

// The member the table's Compare finds equal to the symbol: the same name, and the same
// level unless either level is -1.
bool GSClassSymbol::HasEqualMember(const GSSymbol& symbol) const {
    GSSymbol* const* bucket = NameBucket(symbol.name);
    // A new "x" at level 1 beside an "x" at level 0 is not equal and may enter, while an "x" at
    // level -1 is equal to any "x".
    for (const GSSymbol* member = bucket ? *bucket : nullptr; member; member = member->nameLink) {
        if (std::strcmp(member->name, symbol.name) != 0) continue;
        if (member->level == symbol.level || member->level == -1 || symbol.level == -1) return true;
    }
    return false;
}

// The name index answers whether an equal member is there, so the table may place the new
// one later (dependencies, ordered without case, are never members but would go in at once).
bool GSClassSymbol::InsertMember(GSSymbol* symbol, bool assignIndex, bool absent) {
    // Dependencies go straight to Insert; others use InsertNew only when absent is set or no equal
    // member exists, and a false return leaves the class unchanged.
    const bool entered = symbol->kind == GS_SYMBOL_DEPENDENCY
                             ? members_.Insert(symbol)
                             : (absent || !HasEqualMember(*symbol)) && members_.InsertNew(symbol);
    if (!entered) return false;
    IndexMember(symbol);
    ListOwn(symbol);
    symbol->owner = this;
    // Members at a level above 0 get the local flag and keep whatever index they had; when
    // assignIndex is set, level-0 variables and functions are numbered with separate counters, so
    // the first variable gets 0, the next 1, and the same for functions.
    if (symbol->level > 0) {
        symbol->flags |= GS_SYMBOL_LOCAL;
    } else if (assignIndex && symbol->kind == GS_SYMBOL_VARIABLE) {
        symbol->index = ownVariableCount++;
    } else if (assignIndex && symbol->kind == GS_SYMBOL_FUNCTION) {
        symbol->index = ownFunctionCount++;
    }
    return true;
}

// Own members are searched first, then each entry of ancestors_ in list order, direct and
// inherited alike, then, with searchOuter, the table's globals; parents still pending are not
// consulted.
GSSymbol* GSClassSymbol::FindMember(const char* memberName, bool searchOuter, bool membersOnly) {
    if (GSSymbol* own = FindOwn(memberName, membersOnly)) return own;
    for (const auto* node = ancestors_.Begin(); node != ancestors_.End(); node = node->next) {
        GSClassSymbol* ancestor = static_cast<const GSAncestor*>(node->value)->symbol;
        if (GSSymbol* found = ancestor->FindOwn(memberName, membersOnly)) return found;
    }
    if (searchOuter && Table()) return Table()->FindGlobal(memberName);
    return nullptr;
}

bool GSClassSymbol::AddParentName(const char* parentName, int32_t line) {
    // If the list refuses the entry, the entry is deleted here and false is returned.
    auto* pending = Kiv::Alloc::New<GSPendingParent>(GSPendingParent{parentName, line});
    return pendingParents_.PushBack(pending) || (Kiv::Alloc::Delete(pending), false);
}

void GSClassSymbol::ReportParentError(int32_t line, const char* format, const char* first,
                                      const char* second) {
    GSSymbolTable* table = Table();
    if (!table || !table->arena) return;
    // Errors point at the dependency's file when the class came from one, else at the arena's
    // file; line goes in twice, as the position and as the last format argument for "line %d".
    // Without a table or an arena nothing is reported.
    const char* file = dependency ? dependency->name : table->arena->fileName;
    if (second)
        GSCompiler::ReportErrorAt(*table->arena, true, false, file, line, format, first, second,
                                  line);
    else
        GSCompiler::ReportErrorAt(*table->arena, true, false, file, line, format, first, line);
}

bool GSClassSymbol::ResolveParent(const GSPendingParent& pending) {
    // Checks in order: a declared class, not static, not final, not this class and not a class
    // whose resolution is in progress; the parent's own parents are resolved first so its size is
    // final before it is added to the bases here.
    GSSymbol* found = FindMember(pending.name, true, false);
    if (!found || found->kind != GS_SYMBOL_CLASS) {
        ReportParentError(pending.line, "Class %s has not been declared, line %d.", pending.name,
                          nullptr);
        return false;
    }
    auto* parent = static_cast<GSClassSymbol*>(found);
    if (parent->flags & GS_FLAG_STATIC) {
        ReportParentError(pending.line, "Cannot extend static class %s, line %d.", pending.name,
                          nullptr);
        return false;
    }
    if (parent->flags & GS_FLAG_FINAL) {
        ReportParentError(pending.line, "Cannot extend final class %s, line %d.", pending.name,
                          nullptr);
        return false;
    }
    const char* repeated = nullptr;
    // A parent still marked resolving means the chain of parents has come back to a class above,
    // which is a cycle.
    if (parent == this || parent->resolving_) {
        repeated = parent->name;
    } else {
        if (!parent->ResolveParents()) return false;
        if (AddAncestor(parent, true, variableBase, functionBase, repeated)) return true;
    }
    // Reached both for a cycle and when AddAncestor met an ancestor twice, naming the repeated
    // class.
    ReportParentError(pending.line, "Class %s and %s causes cyclic derivation, line %d.",
                      pending.name, repeated);
    return false;
}

bool GSClassSymbol::ResolveParents() {
    // An empty pending list means the parents were resolved before or there were none, so the
    // layout is already final.
    if (pendingParents_.Count() == 0) return true;
    // The flag lets ResolveParent spot a cycle that leads back here; the loop stops at the first
    // failure.
    resolving_ = true;
    bool resolved = true;
    for (const auto* node = pendingParents_.Begin(); resolved && node != pendingParents_.End();
         node = node->next)
        resolved = ResolveParent(*static_cast<const GSPendingParent*>(node->value));
    resolving_ = false;
    if (resolved) {
        pendingParents_.ClearDeletingValues<GSPendingParent>();
        return true;
    }
    // All or nothing, so the next request starts from an empty layout again.
    ancestors_.ClearDeletingValues<GSAncestor>();
    variableBase = kHeaderSlots;
    functionBase = 0;
    return false;
}

bool GSClassSymbol::HasAncestor(const GSClassSymbol* symbol) const {
    for (const auto* node = ancestors_.Begin(); node != ancestors_.End(); node = node->next)
        if (static_cast<const GSAncestor*>(node->value)->symbol == symbol) return true;
    return false;
}

bool GSClassSymbol::AddAncestor(GSClassSymbol* parent, bool direct, int32_t variableOffset,
                                int32_t functionOffset, const char*& repeated) {
    // An ancestor reached twice, as in a diamond, or the class itself fails and names the repeated
    // class.
    if (HasAncestor(parent) || parent == this) {
        repeated = parent->name;
        return false;
    }
    // A direct parent grows this class's bases by the parent's whole size, its base plus its own
    // count; the offset kept for it is this class's base from before the parent was added, so a
    // second parent's slots come after the first's.
    if (direct) {
        variableBase += parent->variableBase + parent->ownVariableCount;
        functionBase += parent->functionBase + parent->ownFunctionCount;
    }
    auto* entry =
        Kiv::Alloc::New<GSAncestor>(GSAncestor{parent, variableOffset, functionOffset, direct});
    if (!ancestors_.PushBack(entry)) {
        Kiv::Alloc::Delete(entry);
        repeated = parent->name;
        return false;
    }
    // Class and function members of the new ancestor get their references numbered by the table.
    if (GSSymbolTable* table = Table()) {
        Utils::HashTable::Iterator it;
        for (bool more = parent->members_.Begin(it); more; more = it.Next()) {
            auto* member = static_cast<GSSymbol*>(it.Current());
            if (member->kind == GS_SYMBOL_CLASS || member->kind == GS_SYMBOL_FUNCTION)
                table->NumberReference(member);
        }
    }
    // Only the parent's direct entries recurse, since each recursion brings in that ancestor's own
    // direct ones; offsets add up, so a grandparent's slots are placed relative to where the
    // parent sits in this class.
    for (const auto* node = parent->ancestors_.Begin(); node != parent->ancestors_.End();
         node = node->next) {
        const auto* inherited = static_cast<const GSAncestor*>(node->value);
        if (!inherited->direct) continue;
        if (!AddAncestor(inherited->symbol, false, inherited->variableOffset + variableOffset,
                         inherited->functionOffset + functionOffset, repeated))
            return false;
    }
    return true;
}

bool GSClassSymbol::FindAncestor(const char* className, GSAncestor& found) {
    // Parents are resolved first and the outcome is ignored; the class itself matches with zero
    // offsets, and any other name only matches an entry of ancestors_ by exact name.
    ResolveParents();
    if (std::strcmp(className, name) == 0) {
        found = {this, 0, 0, false};
        return true;
    }
    for (const auto* node = ancestors_.Begin(); node != ancestors_.End(); node = node->next) {
        const auto* entry = static_cast<const GSAncestor*>(node->value);
        if (std::strcmp(entry->symbol->name, className) == 0) {
            found = *entry;
            return true;
        }
    }
    return false;
}

bool GSClassSymbol::GetSlot(const GSSymbol& symbol, int32_t& slot) {
    // Members at a level above 0 use their own index as the slot.
    if (symbol.level > 0) {
        slot = symbol.index;
        return true;
    }
    if (symbol.kind != GS_SYMBOL_VARIABLE && symbol.kind != GS_SYMBOL_FUNCTION) return false;
    if (!symbol.owner || symbol.owner->kind != GS_SYMBOL_CLASS) return false;
    const auto* owner = static_cast<const GSClassSymbol*>(symbol.owner);
    GSAncestor entry{};
    // The found entry must be the owner itself, not just a class of the same name; the slot adds
    // the owner's base, the member's index and the owner's offset inside this class, so base 4,
    // index 2 and offset 10 give 16.
    if (!FindAncestor(owner->name, entry) || entry.symbol != owner) return false;
    if (symbol.kind == GS_SYMBOL_VARIABLE)
        slot = owner->variableBase + symbol.index + entry.variableOffset;
    else
        slot = owner->functionBase + symbol.index + entry.functionOffset;
    return true;
}

int32_t GSClassSymbol::FindOwnFunctions(const char* plainName, GSFunctionSymbol** result,
                                        int32_t capacity, int32_t argumentCount) {
    int32_t count = 0;
    Utils::HashTable::Iterator it;
    for (bool more = members_.Begin(it); more && count < capacity; more = it.Next()) {
        auto* symbol = static_cast<GSSymbol*>(it.Current());
        if (symbol->kind != GS_SYMBOL_FUNCTION) continue;
        auto* function = static_cast<GSFunctionSymbol*>(symbol);
        // A function qualifies when its stored count is one more than argumentCount; matching
        // stops once capacity results are filled, in table order.
        if (function->argumentCount != argumentCount + 1) continue;
        char plain[kMaxNameChars];
        GSCompiler::PlainFunctionName(plain, sizeof plain, function->name);
        if (std::strcmp(plain, plainName) == 0) result[count++] = function;
    }
    return count;
}

int32_t GSClassSymbol::FindFunctions(const char* plainName, GSFunctionSymbol** result,
                                     int32_t capacity, int32_t argumentCount,
                                     bool searchAncestors) {
    int32_t count = FindOwnFunctions(plainName, result, capacity, argumentCount);
    // Ancestors are searched only when this class has no match, so its own functions hide
    // inherited ones of the same name and count; the recursion passes false because ancestors_
    // already lists every ancestor, and results from all ancestors are collected until capacity.
    if (count != 0 || !searchAncestors) return count;
    for (const auto* node = ancestors_.Begin(); node != ancestors_.End() && count < capacity;
         node = node->next) {
        GSClassSymbol* ancestor = static_cast<const GSAncestor*>(node->value)->symbol;
        count += ancestor->FindFunctions(plainName, result + count, capacity - count, argumentCount,
                                         false);
    }
    return count;
}
