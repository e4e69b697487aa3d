// Field by field, byte by byte: no struct or host word order ever reaches the wire.
#include "daemon/wire/wire_bytes.h"

// Writes and reads fields one byte at a time, lowest byte first. Int32, PString and both Bytes
// overloads all end in UInt32 or in the byte-range insert, and every read checks the bytes left
// before it loads.
WireWriter& WireWriter::UInt32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        // For example, 0x11223344 is written as 44 33 22 11.
        out_.push_back(static_cast<uint8_t>(value >> shift));
    }
    return *this;
}

WireWriter& WireWriter::Bytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), bytes, bytes + size);
    return *this;
}

WireWriter& WireWriter::PString(std::string_view text) {
    // An empty text writes only the 0 length, with no terminator; "ab" writes 3, then 'a', 'b', 0.
    if (text.empty()) return Int32(0);
    Int32(static_cast<int32_t>(text.size() + 1));
    Bytes(text.data(), text.size());
    out_.push_back(0);
    return *this;
}

uint32_t WireReader::UInt32() {
    // Written as size_ - position_ so the test cannot overflow; position_ never passes size_, so
    // the subtraction cannot wrap.
    if (failed_ || size_ - position_ < 4) {
        failed_ = true;
        return 0;
    }
    const uint32_t value = LoadLittleEndian32(data_ + position_);
    position_ += 4;
    return value;
}

uint32_t LoadLittleEndian32(const uint8_t* data) {
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}
