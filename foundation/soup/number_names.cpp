// Reading the number a tag name spells.
#include "foundation/soup/number_names.h"

int32_t NumberNames::Parse(std::string_view name) {
    // Ten digits is the most an int32 needs, and a leading zero is refused so that "07" is not
    // read as 7.
    if (name.empty() || name.size() > 10 || (name[0] == '0' && name.size() > 1)) return -1;
    int64_t value = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    // Ten digits cannot overflow int64, but "2147483648" passes the length test and is refused
    // here.
    return value <= INT32_MAX ? static_cast<int32_t>(value) : -1;
}
