// NumberNames: which of the names "0", "1", "2", ... the tags of a long child list use, so
// that the first unused one (the name a soup gives a tag added under a unique name) is known
// at once instead of tried from "0" on every add. A number counts as used while the first
// child of its name exists and is not of type 0, as a lookup by name sees it. The list tells
// the record of every change to a numbered name; the record keeps a frontier below which
// every number is used except the few freed since, so the work per change is constant apart
// from advancing the frontier, and that advances at most once past each number made used.
// Nothing of it is stored with the soup: a copy or a read soup builds its own as tags arrive.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>

class NumberNames {
  public:
    // The number the name spells as "%d" writes it ("0", "17", but not "07", "+1" or "-1"),
    // or -1 when it spells none.
    static int32_t Parse(std::string_view name);

    // The lowest number whose name no tag uses.
    int32_t FirstUnused() const { return freed_.empty() ? frontier_ : *freed_.begin(); }

    // Number n may have changed between used and unused; isUsed(m) tells whether m is used.
    template <class IsUsed> void Changed(int32_t n, IsUsed isUsed) {
        if (n < 0) return;
        if (n < frontier_) {
            if (isUsed(n))
                freed_.erase(n);
            else
                freed_.insert(n);
            return;
        }
        if (n == frontier_) Advance(isUsed);
    }

    // Forgets everything and finds the frontier anew.
    template <class IsUsed> void Recount(IsUsed isUsed) {
        frontier_ = 0;
        freed_.clear();
        Advance(isUsed);
    }

  private:
    template <class IsUsed> void Advance(IsUsed isUsed) {
        while (frontier_ < INT32_MAX && isUsed(frontier_))
            ++frontier_;
    }

    int32_t frontier_ = 0;    // every number below it is used, except those in freed_
    std::set<int32_t> freed_; // the unused numbers below the frontier
};
