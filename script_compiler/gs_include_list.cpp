// GSIncludeList: the one search list of the process.
#include "script_compiler/gs_include_list.h"

#include <new>

#include "engine/path_fence.h"

namespace {

// nothrow makes an allocation failure give null, which PushBack and PushFront turn into a false
// return.
GSIncludePath* Copy(const GSIncludePath& entry) {
    return new (std::nothrow) GSIncludePath(entry);
}

// The list, whose entries go with it when the process ends normally.
struct OwningList {
    // The static holder's destructor deletes the remaining entries at normal process end.
    ~OwningList() { list.ClearDeletingValues<GSIncludePath>(); }
    Utils::PtrList list;
};

} // namespace

Utils::PtrList& GSIncludeList::Entries() {
    // A function-local static, so the list is created on first use.
    static OwningList entries;
    return entries.list;
}

bool GSIncludePath::Admits(const char* name, const Kiv::File::Path& candidate) const {
    // An unconfined entry admits everything; an archive entry checks only that the name does not
    // climb, a folder entry that the candidate lies inside the folder.
    if (!confined) return true;
    if (!archive.IsEmpty()) return !Kiv::PathFence::Climbs(name);
    return Kiv::PathFence::LiesInside(path.View(), candidate.View());
}

void GSIncludeList::Clear() {
    Entries().ClearDeletingValues<GSIncludePath>();
}

bool GSIncludeList::PushBack(const GSIncludePath& entry) {
    GSIncludePath* copy = Copy(entry);
    // When the list refuses the pointer, the copy is deleted so nothing leaks.
    if (copy && Entries().PushBack(copy)) return true;
    delete copy;
    return false;
}

bool GSIncludeList::PushFront(const GSIncludePath& entry) {
    GSIncludePath* copy = Copy(entry);
    if (copy && Entries().PushFront(copy)) return true;
    delete copy;
    return false;
}

std::vector<GSIncludePath> GSIncludeList::Take() {
    std::vector<GSIncludePath> entries;
    const Utils::PtrList& list = Entries();
    for (const Utils::PtrList::Node* node = list.Begin(); node != list.End(); node = node->next)
        entries.push_back(At(node));
    Clear();
    return entries;
}

bool GSIncludeList::Restore(const std::vector<GSIncludePath>& entries) {
    // The old list is cleared first, so on failure it holds only the entries pushed before the one
    // that failed.
    Clear();
    for (const GSIncludePath& entry : entries)
        if (!PushBack(entry)) return false;
    return true;
}
