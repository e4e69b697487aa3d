// GSSymbolTable: pools, global scope, nesting levels and reference numbering.
#include "script_compiler/gs_symbol_table.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include "script_compiler/gs_compile_log.h"

namespace {

// Classes, few and large, have blocks of their own, so the many variables and functions do
// not each take a class's room.
constexpr uint32_t kSymbolBlockBytes = static_cast<uint32_t>(
    std::max({sizeof(GSDependentSymbol), sizeof(GSVariableSymbol), sizeof(GSFunctionSymbol)}));
// The class pool's block size has to match the split in NewSymbol and DestroySymbol: only
// GSClassSymbol is placed in classBlocks_, and a symbol is freed to the pool its kind names.
constexpr uint32_t kClassBlockBytes = static_cast<uint32_t>(sizeof(GSClassSymbol));

} // namespace

// The table is itself a symbol of kind 0, so it can be the owner of the global symbols and take
// them back through RemoveChild.
GSSymbolTable::GSSymbolTable() : GSSymbol(0, "") {
    ResetGlobalScope();
}

GSSymbolTable::~GSSymbolTable() {
    Clear();
}

void GSSymbolTable::Dump(GSCompileLog& log) const {
    log.Append("Symbol Table");
    Utils::HashTable::Iterator it;
    for (bool more = globals_.Begin(it); more; more = it.Next())
        static_cast<const GSSymbol*>(it.Current())->Dump(log);
}

void GSSymbolTable::Clear() {
    // Every symbol goes: the classes drop their member tables first, so that no member is
    // taken out of a table one search at a time.
    for (int32_t level = kMaxLevel; level >= 0; --level)
        for (GSSymbol* symbol = levelHeads_[level]; symbol; symbol = symbol->scopeLink)
            if (symbol->kind == GS_SYMBOL_CLASS) symbol->Clear();
    // Levels are released deepest first, so an owner at level 0 still exists when a higher-level
    // symbol unlinks itself from it.
    for (int32_t level = kMaxLevel; level >= 0; --level)
        ReleaseLevel(level);
    level_ = 0;
    currentFunction = nullptr;
    currentDependency = nullptr;
    // From here the pools, names and buckets are gone; only ResetGlobalScope's Init calls make the
    // table usable again.
    blocks_.FreeAll();
    classBlocks_.FreeAll();
    names_.Release();
    globals_.Release();
}

void GSSymbolTable::ResetGlobalScope() {
    Clear();
    blocks_.Init(0, kSymbolBlockBytes, kSymbolsPerChunk);
    classBlocks_.Init(0, kClassBlockBytes, kSymbolsPerChunk);
    names_.Init(kNameChunkBytes);
    globals_.Init(kGlobalBuckets);
    // The reference counters restart with the scope, so numbering begins again at 0 for the new
    // compile.
    classReferenceCount = 0;
    functionReferenceCount = 0;
}

void GSSymbolTable::DestroySymbol(GSSymbol* symbol) {
    Utils::BlockMemory& pool = symbol->kind == GS_SYMBOL_CLASS ? classBlocks_ : blocks_;
    // The destructor is run by hand because the symbol was built with placement new in a pool
    // block; the pool gets the bare memory back.
    symbol->~GSSymbol();
    pool.Free(symbol);
}

void GSSymbolTable::ReleaseLevel(int32_t level) {
    for (GSSymbol* symbol = levelHeads_[level]; symbol;) {
        // The next link is read first because the block holding scopeLink is freed below.
        GSSymbol* next = symbol->scopeLink;
        // Unlinking comes before Clear and freeing, so no owner's table is left pointing into a
        // freed block.
        if (symbol->owner) symbol->owner->RemoveChild(symbol);
        symbol->Clear();
        DestroySymbol(symbol);
        symbol = next;
    }
    levelHeads_[level] = nullptr;
}

template <class S> S* GSSymbolTable::NewSymbol(const char* symbolName) {
    // The name is copied before the block is taken; if the block then fails, the copy stays in the
    // name frames until Clear.
    const char* copy = names_.StrDup(symbolName ? symbolName : "");
    if (!copy) return nullptr;
    void* block = (std::is_same_v<S, GSClassSymbol> ? classBlocks_ : blocks_).Alloc();
    return block ? new (block) S(copy) : nullptr;
}

GSDependentSymbol* GSSymbolTable::NewDependency(const char* symbolName) {
    return NewSymbol<GSDependentSymbol>(symbolName);
}

GSVariableSymbol* GSSymbolTable::NewVariable(const char* symbolName) {
    return NewSymbol<GSVariableSymbol>(symbolName);
}

GSFunctionSymbol* GSSymbolTable::NewFunction(const char* symbolName) {
    return NewSymbol<GSFunctionSymbol>(symbolName);
}

GSClassSymbol* GSSymbolTable::NewClass(const char* symbolName) {
    GSClassSymbol* symbol = NewSymbol<GSClassSymbol>(symbolName);
    if (symbol) symbol->dependency = currentDependency;
    return symbol;
}

const char* GSSymbolTable::CopyName(const char* text) {
    return text ? names_.StrDup(text) : nullptr;
}

void GSSymbolTable::FreeSymbol(GSSymbol* symbol) {
    if (!symbol) return;
    symbol->Clear();
    DestroySymbol(symbol);
}

bool GSSymbolTable::Add(GSClassSymbol* inClass, GSSymbol* symbol, bool assignIndex, bool searched) {
    if (symbol->owner) return false;
    // The level is set before insertion because Compare orders equal names by level; a local at
    // level 2 sorts before a member of the same name at level 0 and hides it.
    symbol->level = level_;
    if (inClass) {
        // `searched` is passed on only at level 0, since it speaks only of level-0 members.
        if (!inClass->InsertMember(symbol, assignIndex, searched && level_ == 0)) return false;
    } else {
        if (!globals_.Insert(symbol)) return false;
        symbol->owner = this;
    }
    // Each level's chain is pushed at its head, so ReleaseLevel frees the symbols of a level
    // newest first.
    symbol->scopeLink = levelHeads_[level_];
    levelHeads_[level_] = symbol;
    if (symbol->kind == GS_SYMBOL_FUNCTION)
        currentFunction = static_cast<GSFunctionSymbol*>(symbol);
    return true;
}

GSSymbol* GSSymbolTable::FindGlobal(const char* symbolName) {
    GSSymbol key(0, symbolName);
    // Level -1 matches a symbol of any level in Compare.
    key.level = -1;
    Utils::HashTable::Iterator it;
    return globals_.Find(key, it) ? static_cast<GSSymbol*>(it.Current()) : nullptr;
}

GSDependentSymbol* GSSymbolTable::FindDependency(const char* fileName) {
    // The key has the dependency kind so its hash is over the lower-case name, as an entered
    // dependency's is; a global of another kind that compares equal is refused below.
    GSSymbol key(GS_SYMBOL_DEPENDENCY, fileName);
    key.level = -1;
    Utils::HashTable::Iterator it;
    if (!globals_.Find(key, it)) return nullptr;
    auto* found = static_cast<GSSymbol*>(it.Current());
    return found->kind == GS_SYMBOL_DEPENDENCY ? static_cast<GSDependentSymbol*>(found) : nullptr;
}

GSSymbol* GSSymbolTable::Find(const char* symbolName, GSClassSymbol* inClass, bool searchOuter,
                              bool membersOnly) {
    GSSymbol* found = inClass ? inClass->FindMember(symbolName, searchOuter, membersOnly)
                              : FindGlobal(symbolName);
    if (found) NumberReference(found);
    return found;
}

void GSSymbolTable::NumberReference(GSSymbol* symbol) {
    if (symbol->kind == GS_SYMBOL_CLASS) {
        if (symbol->referenceNumber < 0) symbol->referenceNumber = classReferenceCount++;
        return;
    }
    if (symbol->kind != GS_SYMBOL_FUNCTION) return;
    // A function is numbered before its owner, so a class's first lookup through one of its
    // methods also gives the class its number: after a reset, finding method M of class C first
    // numbers M 0 and C 0.
    if (symbol->referenceNumber < 0) symbol->referenceNumber = functionReferenceCount++;
    if (symbol->owner) NumberReference(symbol->owner);
}

void GSSymbolTable::ResetReferenceNumbers() {
    Utils::HashTable::Iterator it;
    for (bool more = globals_.Begin(it); more; more = it.Next()) {
        auto* symbol = static_cast<GSSymbol*>(it.Current());
        // Only classes and their level-0 functions are reset; other symbols are never numbered by
        // NumberReference.
        if (symbol->kind != GS_SYMBOL_CLASS) continue;
        symbol->referenceNumber = -1;
        for (GSFunctionSymbol* function : static_cast<GSClassSymbol*>(symbol)->OwnFunctions())
            function->referenceNumber = -1;
    }
    classReferenceCount = 0;
    functionReferenceCount = 0;
}

bool GSSymbolTable::OpenScope() {
    if (level_ >= kMaxLevel) return false;
    ++level_;
    return true;
}

void GSSymbolTable::CloseScope() {
    if (level_ == 0) return; // level 0 holds the classes and members of the whole compile
    // The post-decrement releases the level being left, then the level above becomes current.
    ReleaseLevel(level_--);
}
