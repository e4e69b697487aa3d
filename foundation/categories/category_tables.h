// The constant tables of asset kinds, category codes and regions, built on their first read
// (a function-local static, so concurrent first readers build once) and never changed, so
// readers need no lock. They sit this low so that the tool and the stand-in daemon read the
// same rows. Row order is part of the data: the lookups of kind_category.h take the first
// row that fits. KindCategoryTable and LegacyKindCodeTable are read; CategoryDisplayTable
// and KindCodeTable are kept for completeness and read by nothing. Of the region table only
// the code packing and the alias rows are held (README.md).
// Every table but the region table ends at a row whose fields are empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/pstring.h"
#include "engine/string.h"

// A kind, an optional qualifier (a category pattern; null for none) and its category code.
struct KindCategoryRow {
    Kiv::PString kind;
    Kiv::PString qualifier;
    Kiv::String category;
};

// An old class code of two or three capitals, for a kind ("" fits any kind).
struct LegacyKindCodeRow {
    const char* kind;
    const char* code;
    Kiv::String category;
};

struct CategoryDisplayRow {
    const char* category;
    Kiv::PString displayName;
    int32_t flag;
};

struct KindCodeRow {
    const char* category;
    Kiv::PString kindWord;
    int32_t flag;
};

struct RegionRow {
    uint32_t code;
    Kiv::String name;
};

// A table read like a constant vector whose rows are made on first use. The table object
// itself holds only the builder, so it is initialised at compile time.
template <class Row> class LazyTable {
  public:
    using Rows = const std::vector<Row>& (*)();
    constexpr explicit LazyTable(Rows rows) : rows_(rows) {}

    const std::vector<Row>& Get() const { return rows_(); }
    size_t size() const { return Get().size(); }
    const Row& operator[](size_t index) const { return Get()[index]; }
    const Row& front() const { return Get().front(); }
    const Row& back() const { return Get().back(); }
    auto begin() const { return Get().begin(); }
    auto end() const { return Get().end(); }

  private:
    Rows rows_;
};

extern const LazyTable<RegionRow> RegionTable;
extern const LazyTable<CategoryDisplayRow> CategoryDisplayTable;
extern const LazyTable<KindCategoryRow> KindCategoryTable;
extern const LazyTable<LegacyKindCodeRow> LegacyKindCodeTable;
extern const LazyTable<KindCodeRow> KindCodeTable;

// A two-character region code packed as the region table holds it: the first character in
// bits 8 to 15, the second in bits 0 to 7, a blank in each of the two high bytes.
constexpr uint32_t PackRegionCode(char first, char second) {
    return 0x20200000u | static_cast<uint32_t>(static_cast<unsigned char>(first)) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(second));
}
