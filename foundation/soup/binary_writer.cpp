// Writing the binary form, field by field in little-endian order, and the stream entry
// point that sends the built bytes out.
#include "foundation/soup/binary_writer.h"

#include <cstdint>

#include "foundation/soup/binary_file.h"
#include "foundation/soup/binary_format.h"
#include "foundation/soup/soup_depth.h"
#include "foundation/streams/little_endian.h"

// Clearing first lets one writer build again. The header is the magic, the written version and a
// zero word, followed by the body's length word, which is patched once the body is done.
bool BinarySoupWriter::Build(const ACSChunkRef& root) {
    bytes_.clear();
    PutInt32(static_cast<int32_t>(BinarySoupFormat::kMagic));
    PutInt32(BinarySoupFormat::kVersionWritten);
    PutInt32(0);
    const size_t bodySize = BeginLength();
    // When this fails, the header and the length placeholder are already in bytes_, which is why
    // the bytes are then unusable.
    if (!ACSChunk::FitsWalkBound(root)) return false;
    // A null root still gives a complete file whose body length is 0.
    if (!root.IsNull() && !WriteChildren(*root.Get(), 0)) return false;
    return EndLength(bodySize);
}

bool BinarySoupWriter::WriteChildren(const ACSChunk& container, int level) {
    const int32_t count = container.CountChildren();
    for (int32_t i = 0; i < count; ++i) {
        Kiv::PString name;
        ACSChunkRef child;
        // A child that cannot be read is skipped without failing the build.
        if (!container.GetIndexedChild(i, name, child)) continue;
        // Only a child that is actually read fails the test, so an empty container deeper than
        // kMaxSoupDepth is still written; a cycle keeps adding children and fails.
        if (level > kMaxSoupDepth || !WriteEntry(child, name, level)) return false;
    }
    return true;
}

bool BinarySoupWriter::WriteEntry(const ACSChunkRef& chunk, const Kiv::PString& name, int level) {
    const size_t nameLength = name.Length();
    // Returning true means a skipped entry writes no bytes at all and the build goes on.
    if (nameLength > BinarySoupFormat::kMaxNameLength) return true;
    const size_t length = BeginLength();
    // The name field counts the terminating zero byte: "abc" gives 4, then the bytes 'a', 'b', 'c'
    // and a zero byte.
    const uint8_t nameField = nameLength == 0 ? 0 : static_cast<uint8_t>(nameLength + 1);
    PutBytes(&nameField, 1);
    if (nameLength != 0) {
        PutBytes(name.Text(), nameLength);
        PutBytes("", 1);
    }
    // A null chunk is written as a Null type byte with no data after it.
    const ACSTagType type = chunk.Get() ? chunk->GetType() : ACSTagType::Null;
    const auto fileType = static_cast<uint8_t>(FileTagTypeFor(type));
    PutBytes(&fileType, 1);
    if (type == ACSTagType::Container) {
        if (!WriteChildren(*chunk.Get(), level + 1)) return false;
    } else if (type != ACSTagType::Null) {
        PutBytes(chunk->GetData(), chunk->GetDataSize());
    }
    return EndLength(length);
}

void BinarySoupWriter::PutInt32(int32_t value) {
    uint8_t bytes[4];
    StoreLittleEndian(static_cast<uint32_t>(value), bytes, sizeof bytes);
    PutBytes(bytes, sizeof bytes);
}

void BinarySoupWriter::PutBytes(const void* source, size_t size) {
    if (size == 0) return;
    const auto* bytes = static_cast<const uint8_t*>(source);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
}

size_t BinarySoupWriter::BeginLength() {
    const size_t at = bytes_.size();
    PutInt32(-1);
    return at;
}

bool BinarySoupWriter::EndLength(size_t at) {
    // The length counts only the bytes after the 4-byte word: a word at 12 with bytes_ now 40 long
    // gives 24.
    const size_t length = bytes_.size() - at - 4;
    if (length > static_cast<size_t>(INT32_MAX)) return false;
    StoreLittleEndian(length, bytes_.data() + at, 4);
    return true;
}

void TDBBinaryFile::WriteSoup(TStream& stream, const ACSChunkRef& root) {
    BinarySoupWriter writer;
    // The stream receives nothing unless the whole build succeeded.
    if (!writer.Build(root)) {
        stream.SetError(TStream::kErrorIO);
        return;
    }
    stream.WriteBytes(writer.Bytes().data(), writer.Bytes().size());
}
