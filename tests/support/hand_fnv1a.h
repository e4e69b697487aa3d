// FNV-1a 64 written out in the tests, independent of the code under test (offset basis
// 0xcbf29ce484222325, prime 0x100000001b3), as 16 lower-case hex digits.
#pragma once

#include <cstdint>
#include <string>

namespace test_support {

inline std::string HandFnv1a64(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    static const char digits[] = "0123456789abcdef";
    std::string hex(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        hex[i] = digits[hash & 0xF];
    return hex;
}

} // namespace test_support
