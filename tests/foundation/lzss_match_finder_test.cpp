// The LZSS match finder against a plain reading of its contract, item by item: a greedy
// parse where each position takes, of the earlier positions less than a window back, the
// longest match (reaching at most to the end of the span of 2 x window + 258 bytes, which
// moves on by one window when the position passes two windows into it), the newest of
// equally long ones, and the newest of nice length or more once one is found newest
// first; literal stretches of at most 258 bytes and matches in pieces of at most 258.
// The inputs are long enough for the finder's tables to slide and hold runs that pass
// the span's end, so the faster search must give the same items as this slow one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "foundation/lzss/lzss_match_finder.h"
#include "lzss_test_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A literal stretch (offset, count) or a match (length, distance).
struct Item {
    bool match;
    size_t first;
    size_t second;
    bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Item& item) {
    return out << (item.match ? "match of " : "literals at ") << item.first
               << (item.match ? " bytes, distance " : ", count ") << item.second;
}

class Recorder final : public Kiv::LZSSItemSink {
  public:
    explicit Recorder(const Bytes& input) : input_(input) {}
    void Literals(const uint8_t* bytes, size_t count) override {
        items.push_back({false, static_cast<size_t>(bytes - input_.data()), count});
    }
    void Match(int length, int distance) override {
        items.push_back({true, static_cast<size_t>(length), static_cast<size_t>(distance)});
    }
    bool Failed() const override { return false; }
    std::vector<Item> items;

  private:
    const Bytes& input_;
};

std::vector<Item> ReferenceItems(const Bytes& input, int distanceBits, size_t nice) {
    const size_t size = input.size();
    const size_t window = size_t{1} << distanceBits;
    const size_t spanLength = std::min(size, 2 * window + 258);
    std::vector<Item> items;
    size_t pos = 0, spanStart = 0, literalStart = 0, literalCount = 0;
    const auto flush = [&] {
        if (literalCount > 0) items.push_back({false, literalStart, literalCount});
        literalCount = 0;
    };
    const auto literal = [&] {
        if (literalCount++ == 0) literalStart = pos;
        ++pos;
    };
    while (pos < size) {
        if (literalCount >= 258) flush();
        if (size - pos <= 2) {
            literal();
            continue;
        }
        if (pos - spanStart >= 2 * window) spanStart = pos - window;
        const size_t longest = std::min(size - pos, spanStart + spanLength - pos);
        size_t best = 2, from = 0;
        for (size_t c = pos; c-- > 0 && c + window > pos;) {
            size_t length = 0;
            while (length < longest && input[c + length] == input[pos + length])
                ++length;
            if (length <= best) continue;
            best = length;
            from = c;
            if (best >= std::min(nice, longest)) break;
        }
        if (best < 3) {
            literal();
            continue;
        }
        flush();
        size_t sent = 0;
        while (best - sent >= 3) {
            const size_t piece = std::min<size_t>(best - sent, 258);
            items.push_back({true, piece, pos - from});
            sent += piece;
        }
        pos += sent;
    }
    flush();
    return items;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(LZSSMatchFinder, GivesTheItemsOfTheContract) {
    struct Case {
        const char* name;
        Bytes input;
        int distanceBits;
        size_t nice;
    };
    const Bytes mixed =
        Concat({lzss_test::Text(30000, 3), Bytes(40000, 0), lzss_test::Random(3000, 4),
                lzss_test::Binary(20000, 5), Bytes(9000, 'x'), lzss_test::Text(9000, 6)});
    const Case cases[] = {
        {"text, window 256", lzss_test::Text(4000, 1), 8, 8},
        {"text, level 1", lzss_test::Text(90000, 2), 12, 8},
        {"binary, level 1", lzss_test::Binary(90000, 7), 12, 8},
        {"skewed, level 3", lzss_test::Skewed(80000, 8), 12, 32},
        {"mixed, level 1", mixed, 12, 8},
        {"mixed, level 2", mixed, 12, 16},
        {"mixed, nice length under the long prefix", mixed, 12, 4},
        {"mixed, level 5", mixed, 14, 128},
        {"binary, level 6", lzss_test::Binary(70000, 9), 14, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder(c.input);
        Kiv::FindLZSSMatches(c.input, c.distanceBits, static_cast<int>(c.nice), recorder);
        const std::vector<Item> expected = ReferenceItems(c.input, c.distanceBits, c.nice);
        const size_t common = std::min(recorder.items.size(), expected.size());
        for (size_t i = 0; i < common; ++i) {
            ASSERT_EQ(recorder.items[i], expected[i]) << "item " << i;
        }
        EXPECT_EQ(recorder.items.size(), expected.size());
    }
}

} // namespace
