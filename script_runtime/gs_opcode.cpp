// The byte code's properties table, one row per opcode in opcode order, and the operand
// widths of each layout. Columns of a row: opcode, operand layout, and the kinds of the stack
// slots taken and left (gs_opcode.h gives the notation), from which the counts of slots
// taken and left follow; the few instructions handled apart give the counts instead.
#include "script_runtime/gs_opcode.h"

#include <array>
#include <cassert>

namespace {

// The slots an instruction takes and leaves, counted from its kinds column.
constexpr int8_t TakenOf(const char* kinds) {
    // Counts the characters before the '>' separator, so every kinds column must contain one; for
    // "rvv>2" the loop stops at index 3 and three slots are taken.
    int8_t taken = 0;
    while (kinds[taken] != '>')
        ++taken;
    return taken;
}
// Counts the characters after the separator up to the terminator. For "rvv>2" counting starts at
// index 3 + 1 = 4 and finds one slot left; for ">z" taken is 0 and left is 1.
constexpr int8_t LeftOf(const char* kinds) {
    int8_t left = 0;
    while (kinds[TakenOf(kinds) + 1 + left] != '\0')
        ++left;
    return left;
}

// The name is the enumerator's own spelling, so the two cannot drift apart. A row with a
// kinds column counts its slots from it; the instructions handled apart give their counts.
#define GS_ROW(op, operands, kinds)                                                                \
    GSOpcodeInfo {                                                                                 \
        op, #op, operands, TakenOf(kinds), LeftOf(kinds), kinds                                    \
    }
// The rows handled apart have no kinds column, so the counts come straight from the arguments. The
// calls give kByCall on both sides, which makes StackEffect return 0, while the returns give their
// own counts, such as 1 taken and 0 left for OP_ReturnValue.
#define GS_APART(op, operands, taken, left)                                                        \
    GSOpcodeInfo {                                                                                 \
        op, #op, operands, taken, left, nullptr                                                    \
    }

// A short name for kGSStackByCall, so the call rows stay on one line each.
constexpr int8_t kByCall = kGSStackByCall;

// Row i must describe opcode i, because FindGSOpcodeInfo and GetGSOpcodeInfo index the table by
// the opcode value. A row list longer than kGSOpcodeCount does not compile. A shorter one leaves
// value-initialised rows with opcode 0 at the end, and the order check below rejects those.
constexpr std::array<GSOpcodeInfo, kGSOpcodeCount> kOpcodeTable = {
    GS_ROW(OP_IntAdd, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_IntSub, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_IntMul, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_IntDiv, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_IntMod, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_IntNeg, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_IntInc, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_IntDec, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_IntToFloat, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_IntCompare, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_PushZero, GS_OPERANDS_NONE, ">z"),
    GS_ROW(OP_PushOne, GS_OPERANDS_NONE, ">v"),
    GS_ROW(OP_IntNot, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_IntAnd, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_IntOr, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_IntXor, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_IntComplement, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_IntShiftLeft, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_IntShiftRight, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_FloatAdd, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_FloatSub, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_FloatMul, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_FloatDiv, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_FloatMod, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_FloatNeg, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_FloatInc, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_FloatDec, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_FloatToInt, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_FloatCompare, GS_OPERANDS_NONE, "vv>v"),
    GS_ROW(OP_FloatNot, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_PushInt, GS_OPERANDS_VALUE, ">v"),
    GS_ROW(OP_LocalLoad, GS_OPERANDS_LOCAL, ">v"),
    GS_ROW(OP_LocalLoadObject, GS_OPERANDS_LOCAL, ">r"),
    GS_ROW(OP_LocalStore, GS_OPERANDS_LOCAL, "v>"),
    GS_ROW(OP_LocalStoreKeep, GS_OPERANDS_LOCAL, "v>0"),
    GS_ROW(OP_LocalStoreObject, GS_OPERANDS_LOCAL, "r>"),
    GS_ROW(OP_LocalStoreObjectKeep, GS_OPERANDS_LOCAL, "r>0"),
    GS_ROW(OP_Pop, GS_OPERANDS_NONE, "v>"),
    GS_ROW(OP_PopObject, GS_OPERANDS_NONE, "r>"),
    GS_ROW(OP_Dup, GS_OPERANDS_NONE, "v>00"),
    GS_ROW(OP_DupObject, GS_OPERANDS_NONE, "r>00"),
    GS_ROW(OP_DupPair, GS_OPERANDS_NONE, "rv>0101"),
    GS_ROW(OP_Swap, GS_OPERANDS_NONE, "xx>10"),
    GS_ROW(OP_Jump, GS_OPERANDS_TARGET, ">"),
    GS_ROW(OP_JumpIfZero, GS_OPERANDS_TARGET, "v>"),
    GS_ROW(OP_JumpIfNotZero, GS_OPERANDS_TARGET, "v>"),
    GS_ROW(OP_JumpIfZeroKeep, GS_OPERANDS_TARGET, "v>0"),
    GS_ROW(OP_JumpIfNotZeroKeep, GS_OPERANDS_TARGET, "v>0"),
    GS_ROW(OP_JumpIfNegative, GS_OPERANDS_TARGET, "v>"),
    GS_ROW(OP_JumpIfNotPositive, GS_OPERANDS_TARGET, "v>"),
    GS_ROW(OP_JumpIfPositive, GS_OPERANDS_TARGET, "v>"),
    GS_ROW(OP_JumpIfNotNegative, GS_OPERANDS_TARGET, "v>"),
    GS_ROW(OP_IsNegative, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_IsNotPositive, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_IsPositive, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_IsNotNegative, GS_OPERANDS_NONE, "v>v"),
    GS_ROW(OP_ArrayNew, GS_OPERANDS_NONE, "v>r"),
    GS_ROW(OP_ArrayNewObject, GS_OPERANDS_NONE, "v>r"),
    GS_ROW(OP_ArraySize, GS_OPERANDS_NONE, "r>v"),
    GS_ROW(OP_ArrayCopy, GS_OPERANDS_NONE, "r>r"),
    GS_ROW(OP_ArrayLoad, GS_OPERANDS_NONE, "rv>v"),
    GS_ROW(OP_ArrayStore, GS_OPERANDS_NONE, "rvv>"),
    GS_ROW(OP_ArrayStoreKeep, GS_OPERANDS_NONE, "rvv>2"),
    GS_ROW(OP_ArrayLoadObject, GS_OPERANDS_NONE, "rv>r"),
    GS_ROW(OP_ArrayStoreObject, GS_OPERANDS_NONE, "rvr>"),
    GS_ROW(OP_ArrayStoreObjectKeep, GS_OPERANDS_NONE, "rvr>2"),
    GS_ROW(OP_ArrayRange, GS_OPERANDS_NONE, "rvv>r"),
    GS_ROW(OP_ArrayRangeStore, GS_OPERANDS_NONE, "rvvr>"),
    GS_ROW(OP_ArrayRangeStoreKeep, GS_OPERANDS_NONE, "rvvr>3"),
    GS_ROW(OP_ArrayRangeObject, GS_OPERANDS_NONE, "rvv>r"),
    GS_ROW(OP_ArrayRangeStoreObject, GS_OPERANDS_NONE, "rvvr>"),
    GS_ROW(OP_ArrayRangeStoreObjectKeep, GS_OPERANDS_NONE, "rvvr>3"),
    GS_ROW(OP_StringNew, GS_OPERANDS_NONE, ">r"),
    GS_ROW(OP_StringConst, GS_OPERANDS_STRING, ">r"),
    GS_ROW(OP_IntToString, GS_OPERANDS_NONE, "v>r"),
    GS_ROW(OP_BoolToString, GS_OPERANDS_NONE, "v>r"),
    GS_ROW(OP_FloatToString, GS_OPERANDS_NONE, "v>r"),
    GS_ROW(OP_StringCopy, GS_OPERANDS_NONE, "r>r"),
    GS_ROW(OP_StringLength, GS_OPERANDS_NONE, "r>v"),
    GS_ROW(OP_StringCharAt, GS_OPERANDS_NONE, "rv>v"),
    GS_ROW(OP_StringSetChar, GS_OPERANDS_NONE, "rvv>"),
    GS_ROW(OP_StringSetCharKeep, GS_OPERANDS_NONE, "rvv>2"),
    GS_ROW(OP_StringRange, GS_OPERANDS_NONE, "rvv>r"),
    GS_ROW(OP_StringRangeStore, GS_OPERANDS_NONE, "rvvr>"),
    GS_ROW(OP_StringRangeStoreKeep, GS_OPERANDS_NONE, "rvvr>3"),
    GS_ROW(OP_StringCompare, GS_OPERANDS_NONE, "rr>v"),
    GS_ROW(OP_StringConcat, GS_OPERANDS_NONE, "rr>r"),
    GS_ROW(OP_ObjectIsA, GS_OPERANDS_CLASS, "r>v"),
    GS_ROW(OP_ObjectNew, GS_OPERANDS_CLASS, ">r"),
    GS_ROW(OP_ObjectStatic, GS_OPERANDS_CLASS, ">r"),
    GS_ROW(OP_ObjectCast, GS_OPERANDS_CLASS, "r>r"),
    GS_ROW(OP_ObjectCompare, GS_OPERANDS_NONE, "rr>v"),
    GS_ROW(OP_ObjectIsNull, GS_OPERANDS_NONE, "r>v"),
    GS_ROW(OP_ObjectIsNotNull, GS_OPERANDS_NONE, "r>v"),
    GS_APART(OP_Call, GS_OPERANDS_CALL, kByCall, kByCall),
    GS_APART(OP_CallNative, GS_OPERANDS_CALL, kByCall, kByCall),
    GS_APART(OP_CallThread, GS_OPERANDS_CALL, kByCall, kByCall),
    GS_ROW(OP_MemberLoad, GS_OPERANDS_MEMBER, "r>v"),
    GS_ROW(OP_MemberLoadObject, GS_OPERANDS_MEMBER, "r>r"),
    GS_ROW(OP_MemberStore, GS_OPERANDS_MEMBER, "rv>"),
    GS_ROW(OP_MemberStoreKeep, GS_OPERANDS_MEMBER, "rv>1"),
    GS_ROW(OP_MemberStoreObject, GS_OPERANDS_MEMBER, "rr>"),
    GS_ROW(OP_MemberStoreObjectKeep, GS_OPERANDS_MEMBER, "rr>1"),
    GS_ROW(OP_SelfLoad, GS_OPERANDS_MEMBER, ">v"),
    GS_ROW(OP_SelfLoadObject, GS_OPERANDS_MEMBER, ">r"),
    GS_ROW(OP_SelfStore, GS_OPERANDS_MEMBER, "v>"),
    GS_ROW(OP_SelfStoreObject, GS_OPERANDS_MEMBER, "r>"),
    GS_ROW(OP_SelfStoreKeep, GS_OPERANDS_MEMBER, "v>0"),
    GS_ROW(OP_SelfStoreObjectKeep, GS_OPERANDS_MEMBER, "r>0"),
    GS_APART(OP_Return, GS_OPERANDS_NONE, 0, 0),
    GS_APART(OP_ReturnValue, GS_OPERANDS_NONE, 1, 0),
    GS_APART(OP_ReturnObject, GS_OPERANDS_NONE, 1, 0),
    GS_APART(OP_Wait, GS_OPERANDS_WAIT, 0, 0),
    GS_ROW(OP_Switch, GS_OPERANDS_SWITCH, "v>"),
    GS_APART(OP_CallInherited, GS_OPERANDS_INHERITED, kByCall, kByCall),
    GS_ROW(OP_IntToBool, GS_OPERANDS_NONE, "v>v"),
};

#undef GS_ROW
#undef GS_APART

// Compares each row's opcode with its index. If the last two rows were swapped, index 114 would
// hold OP_IntToBool, this would return false, and the build would stop.
constexpr bool RowsInOpcodeOrder() {
    for (int i = 0; i < kGSOpcodeCount; ++i)
        if (kOpcodeTable[i].opcode != i) return false;
    return true;
}
static_assert(RowsInOpcodeOrder(), "the properties table must list the opcodes in order");

// At most four slots each way, known letters, and a digit only for a slot that was taken.
constexpr bool KindsWellFormed(const char* kinds) {
    // The separator is found twice more inside LeftOf, which is harmless because everything here
    // runs at compile time.
    const int taken = TakenOf(kinds);
    const int left = LeftOf(kinds);
    // No row may take or leave more than four slots.
    if (taken > 4 || left > 4) return false;
    // A taken slot may be a value, a reference, or either kind; 'z' and digits are accepted only
    // on the left side.
    for (int i = 0; i < taken; ++i)
        if (kinds[i] != 'v' && kinds[i] != 'r' && kinds[i] != 'x') return false;
    for (int i = 0; i < left; ++i) {
        // Left-side characters begin just after the separator, at index taken + 1.
        const char c = kinds[taken + 1 + i];
        // A digit stands for a taken slot that stays, counted from the bottom, so it must be below
        // the taken count. With "rvv>2", taken is 3, the digits '0' to '2' are accepted, and '2'
        // names the value on top. With "v>00", only '0' is accepted, so OP_Dup leaves its one slot
        // twice.
        const bool stays = c >= '0' && c < '0' + taken;
        // A left slot may be a value, a reference, a zero, or a digit for a taken slot; 'x' is not
        // accepted here.
        if (c != 'v' && c != 'r' && c != 'z' && !stays) return false;
    }
    return true;
}
// Rows built by GS_APART carry a null kinds column and are skipped, so only their given counts
// describe them.
constexpr bool AllKindsWellFormed() {
    for (const GSOpcodeInfo& row : kOpcodeTable)
        if (row.kinds != nullptr && !KindsWellFormed(row.kinds)) return false;
    return true;
}
// A malformed kinds column therefore fails the build instead of reaching the verifier.
static_assert(AllKindsWellFormed(), "a kinds column names a kind or a slot it does not have");

// Indexed by GSOperandLayout: {fixed bytes, bytes per case}.
constexpr std::array<GSOperandWidths, kGSOperandLayoutCount> kOperandWidths = {{
    {0, 0}, // GS_OPERANDS_NONE
    {4, 0}, // GS_OPERANDS_VALUE: i32
    {4, 0}, // GS_OPERANDS_TARGET: i32
    {2, 0}, // GS_OPERANDS_LOCAL: u16
    {2, 0}, // GS_OPERANDS_STRING: u16
    {2, 0}, // GS_OPERANDS_CLASS: u16
    {2, 0}, // GS_OPERANDS_MEMBER: u16
    {4, 0}, // GS_OPERANDS_CALL: i16, u16
    {2, 0}, // GS_OPERANDS_INHERITED: i16
    {2, 8}, // GS_OPERANDS_WAIT: u16 n; per case u16, u16, i32
    {6, 8}, // GS_OPERANDS_SWITCH: u16 n, i32 default; per case i32, i32
}};

} // namespace

// The total operand size is fixedBytes + n * bytesPerCase. For OP_Wait with n = 3, that is 2 + 3 *
// 8 = 26 bytes: the count, then three major and minor index pairs at 4 bytes each, then three i32
// targets. For OP_Switch with n = 2, it is 6 + 2 * 8 = 22 bytes.
const GSOperandWidths& GetGSOperandWidths(GSOperandLayout layout) {
    // The assert is the only range check, so callers must pass a defined layout.
    assert(layout < kGSOperandLayoutCount);
    return kOperandWidths[layout];
}

// The range check is part of the lookup itself, so any byte read from code can be passed. Bytes
// from 116 to 255 give null rather than a row.
const GSOpcodeInfo* FindGSOpcodeInfo(uint8_t byte) {
    return byte < kGSOpcodeCount ? &kOpcodeTable[byte] : nullptr;
}

// The only range check is an assert, so the caller must already know that the opcode is defined,
// for example from an earlier FindGSOpcodeInfo call.
const GSOpcodeInfo& GetGSOpcodeInfo(GSOpcode opcode) {
    assert(opcode < kGSOpcodeCount);
    return kOpcodeTable[opcode];
}
