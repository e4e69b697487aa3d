// The two lookups of the kind tables (category_tables.h): the category code of a kind, with
// an optional qualifier, and the category code of an old two- or three-letter class code.
// Validation, the script natives and the stand-in daemon all ask these, so an asset's
// category is computed the same way on both sides of the daemon link.
#pragma once

#include "engine/pstring.h"
#include "engine/string.h"

// The category code of the first row of KindCategoryTable whose kind is this interned kind
// and whose qualifier pattern is empty or holds for the qualifier (null: no list); else "".
// The kind compares exactly: callers lower-case it first.
Kiv::String LookupKindCategory(const Kiv::PString& kind, const Kiv::PString& qualifier);

// The category code of the first row of LegacyKindCodeTable whose code equals code and whose
// kind fits kind, both ignoring case (an empty kind on either side fits); else "".
Kiv::String LookupLegacyCategory(const char* kind, const char* code);
