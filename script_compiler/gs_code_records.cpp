// The code records' emitters, line tables and object-typed slots.
#include "script_compiler/gs_code_records.h"

#include <algorithm>
#include <cstring>

#include "script_compiler/gs_symbol.h"

void GSLineTable::AddLineEntry(uint32_t offset) {
    const uint32_t line = static_cast<uint32_t>(currentLine);
    if (count > 0 && pairs[count - 1].line == line) return;
    // A full table grows to twice its pairs (in whole steps), so a function of n lines
    // copies its table O(log n) times, not n / kStep times.
    const auto doubled =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{count} * 2, UINT32_MAX - 1));
    // Growth is asked for only once count reaches the capacity; when it fails, the failed flag is
    // set and this pair is dropped.
    if (count >= pairs.Capacity() && !pairs.Reserve(doubled)) {
        failed = true;
        return;
    }
    pairs[count++] = {offset, line};
}

// Most functions have no object-typed slot, so that buffer is made at the first one.
GSCodeEmitter::GSCodeEmitter() {
    // Only the code buffer gets storage here, growing in 64-byte steps.
    code.Init(kCodeIncrement);
}

void GSCodeEmitter::Begin(GSOpcode opcode) {
    // The line entry takes Offset() before the opcode byte is appended, so each pair points at its
    // instruction's first byte; a null hook records nothing.
    if (lineHook) lineHook->AddLineEntry(Offset());
    // The depth changes before the byte is appended, using the effect from the opcode table.
    TrackStackDepth(opcode);
    const uint8_t byte = opcode;
    code.AppendBytes(&byte, 1);
}

void GSCodeEmitter::AppendUInt16(uint16_t value) {
    // Operands are little-endian: 0x1234 is stored as 0x34, then 0x12.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    code.AppendBytes(bytes, 2);
}

void GSCodeEmitter::EmitOp(GSOpcode opcode) {
    Begin(opcode);
}

void GSCodeEmitter::EmitOpInt(GSOpcode opcode, int32_t value) {
    Begin(opcode);
    code.AppendUInt32(static_cast<uint32_t>(value));
}

void GSCodeEmitter::EmitFloat(float value) {
    uint32_t bits = 0;
    // memcpy copies the float's bit pattern, which is then pushed as the 4-byte operand of
    // OP_PushInt.
    std::memcpy(&bits, &value, sizeof bits);
    Begin(OP_PushInt);
    code.AppendUInt32(bits);
}

void GSCodeEmitter::EmitOpShort(GSOpcode opcode, uint16_t value) {
    Begin(opcode);
    AppendUInt16(value);
}

void GSCodeEmitter::EmitOpShort2(GSOpcode opcode, uint16_t first, uint16_t second) {
    Begin(opcode);
    AppendUInt16(first);
    AppendUInt16(second);
}

void GSCodeEmitter::TrackStackDepth(GSOpcode opcode) {
    AdjustDepth(GetGSOpcodeInfo(opcode).StackEffect());
}

void GSCodeEmitter::AdjustDepth(int32_t delta) {
    depth += delta;
    // maxDepth is the high-water mark: a negative delta lowers depth but never maxDepth.
    if (depth > maxDepth) maxDepth = depth;
}

void GSCodeEmitter::EmitHole(uint32_t bytes) {
    static constexpr uint8_t kZeros[64] = {};
    // Whole 64-byte chunks are written while more than 64 bytes remain, then the rest; 150 bytes
    // are written as 64, 64 and 22.
    for (; bytes > sizeof kZeros; bytes -= sizeof kZeros)
        code.AppendBytes(kZeros, sizeof kZeros);
    code.AppendBytes(kZeros, bytes);
}

void GSCodeEmitter::PatchInt32(uint32_t at, int32_t value) {
    // Patching is skipped once any growth has failed, just as later appends are.
    if (code.Flags() & Utils::AlignedByteBuffer::kAllocFailed) return;
    const uint32_t end = code.Length();
    // Seeks back to the operand, overwrites its 4 bytes, then returns to the old end so the next
    // emit appends after the code; at + 4 must lie within the written code.
    code.Seek(at);
    code.AppendUInt32(static_cast<uint32_t>(value));
    code.Seek(end);
}

void GSCodeEmitter::PatchUInt16(uint32_t at, uint16_t value) {
    if (code.Flags() & Utils::AlignedByteBuffer::kAllocFailed) return;
    const uint32_t end = code.Length();
    code.Seek(at);
    AppendUInt16(value);
    code.Seek(end);
}

void GSCodeEmitter::AddObjectSlot(int32_t slot) {
    // Storage is made at the first slot only, and is not tried again after an allocation has
    // failed.
    if (objectSlots.Capacity() == 0 &&
        !(objectSlots.Flags() & Utils::AlignedByteBuffer::kAllocFailed))
        objectSlots.Init(kSlotIncrement);
    objectSlots.AppendUInt32(static_cast<uint32_t>(slot));
    ++objectSlotCount;
}

GSCClass::~GSCClass() {
    Utils::IDoubleLinkListNode* position = functions.Begin();
    // Each record is taken off the list and deleted as a GSCFunction, because the list holds base
    // node pointers; the class owns its function records.
    while (Utils::IDoubleLinkListNode* node = functions.PopNode(position))
        delete static_cast<GSCFunction*>(node);
}
