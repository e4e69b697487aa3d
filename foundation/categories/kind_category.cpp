// The kind-table lookups on the shared category matcher. Table order decides every lookup:
// the first row that fits wins.
#include "foundation/categories/kind_category.h"

#include <string_view>

#include "engine/ascii.h"
#include "foundation/categories/category_tables.h"
#include "foundation/text/category_pattern.h"

namespace {

// A null pointer becomes an empty view, so a missing kind fits any row and a missing code compares
// as an empty code.
std::string_view TextOrEmpty(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

} // namespace

Kiv::String LookupKindCategory(const Kiv::PString& kind, const Kiv::PString& qualifier) {
    for (const KindCategoryRow& row : KindCategoryTable) {
        // The table ends at the row with a null kind; no row after it is read.
        if (row.kind.IsNull()) break;
        if (row.kind != kind) continue;
        // A row without a qualifier fits every qualifier of its kind, so it shadows any qualified
        // row of the same kind placed after it.
        if (row.qualifier.IsNull() ||
            MatchCategoryPattern(row.qualifier.Text(), qualifier.Text())) {
            return row.category;
        }
    }
    return Kiv::String();
}

Kiv::String LookupLegacyCategory(const char* kind, const char* code) {
    const std::string_view wantedKind = TextOrEmpty(kind);
    const std::string_view wantedCode = TextOrEmpty(code);
    for (const LegacyKindCodeRow& row : LegacyKindCodeTable) {
        // In this table the end row is the one whose category is empty.
        if (row.category.IsEmpty()) break;
        const bool kindFits = wantedKind.empty() || *row.kind == '\0' ||
                              Kiv::Ascii::EqualsIgnoreCase(wantedKind, row.kind);
        if (kindFits && Kiv::Ascii::EqualsIgnoreCase(wantedCode, row.code)) return row.category;
    }
    return Kiv::String();
}
