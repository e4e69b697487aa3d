// The byte-code verifier: one pass to find the instruction starts, one to check operands.
#include "script_runtime/gs_code_verifier.h"

#include <vector>

#include "script_runtime/gs_instruction.h"

namespace {

// Slots 0 and 1 of an instance, and of each ancestor view inside it, are header slots, so member
// operands must name slot 2 or higher.
constexpr uint32_t kFirstMemberSlot = 2;

// This relies on the receiver-member opcodes lying next to each other in the enumeration, from
// OP_SelfLoad to OP_SelfStoreObjectKeep; only these get the receiver-size and view-header checks
// in Member.
bool IsReceiverMember(GSOpcode opcode) {
    return opcode >= OP_SelfLoad && opcode <= OP_SelfStoreObjectKeep;
}

// Instructions after which execution never continues with the next byte.
bool EndsFlow(GSOpcode opcode) {
    // This is only tested on the last instruction: if that instruction is not one of these,
    // execution could run past the end of the code.
    return opcode == OP_Jump || opcode == OP_Return || opcode == OP_ReturnValue ||
           opcode == OP_ReturnObject || opcode == OP_Switch || opcode == OP_Wait;
}

// Checker holds references to the limits and the start map, so it must not outlive the locals of
// VerifyGSCode that it is built from.
class Checker {
  public:
    Checker(std::span<const uint8_t> code, const GSCodeLimits& limits,
            const std::vector<bool>& starts)
        : code_(code), limits_(limits), starts_(starts) {}

    bool Check(const GSInstruction& instruction) const {
        const std::span<const uint8_t> operands = instruction.operands;
        switch (instruction.info->operands) {
        case GS_OPERANDS_NONE:
        case GS_OPERANDS_VALUE:
            return true;
        case GS_OPERANDS_TARGET:
            return Target(GSOperandI32(operands, 0));
        case GS_OPERANDS_LOCAL:
            return GSOperandU16(operands, 0) < limits_.frameSlots;
        case GS_OPERANDS_STRING:
            return GSOperandU16(operands, 0) < limits_.strings;
        case GS_OPERANDS_CLASS:
            return GSOperandU16(operands, 0) < limits_.classRefs;
        case GS_OPERANDS_MEMBER:
            return Member(instruction.info->opcode, GSOperandU16(operands, 0));
        case GS_OPERANDS_CALL:
        case GS_OPERANDS_INHERITED:
            return GSOperandI16(operands, 0) <= 0;
        case GS_OPERANDS_WAIT:
            return Wait(operands, instruction.cases);
        case GS_OPERANDS_SWITCH:
            return Switch(operands, instruction.cases);
        }
        // Any operand form that is not listed above is refused.
        return false;
    }

  private:
    // The target must lie inside the code and on a start marked by the first pass. For example,
    // with 10 bytes and starts at 0, 3 and 7, target 7 passes, while 5 (mid-instruction) and 10
    // (past the end) fail.
    bool Target(int32_t target) const {
        return target >= 0 && static_cast<size_t>(target) < code_.size() &&
               starts_[static_cast<size_t>(target)];
    }

    // For receiver opcodes, the slot must also be below receiverSlots and must not be the two
    // header slots of any ancestor view. For example, a view at offset 5 forbids slots 5 and 6.
    bool Member(GSOpcode opcode, uint16_t slot) const {
        if (slot < kFirstMemberSlot) return false;
        if (!IsReceiverMember(opcode)) return true;
        if (slot >= limits_.receiverSlots) return false;
        for (int32_t offset : limits_.viewOffsets)
            if (slot == offset || slot == offset + 1) return false;
        return true;
    }

    // Operand layout: 2 leading bytes, then one pair of u16 string indices per case at 2+4i and
    // 4+4i, then the i32 targets from 2+4*cases. For example, with cases=2 the strings are at 2/4
    // and 6/8 and the targets at 10 and 14.
    bool Wait(std::span<const uint8_t> operands, size_t cases) const {
        for (size_t i = 0; i < cases; ++i) {
            if (GSOperandU16(operands, 2 + 4 * i) >= limits_.strings) return false;
            if (GSOperandU16(operands, 4 + 4 * i) >= limits_.strings) return false;
            if (!Target(GSOperandI32(operands, 2 + 4 * cases + 4 * i))) return false;
        }
        return true;
    }

    // A switch carries one more target than cases, so i runs to cases inclusive. For example, with
    // cases=3 the targets are at 14, 18, 22 and 26.
    bool Switch(std::span<const uint8_t> operands, size_t cases) const {
        for (size_t i = 0; i <= cases; ++i)
            if (!Target(GSOperandI32(operands, 2 + 4 * cases + 4 * i))) return false;
        return true;
    }

    std::span<const uint8_t> code_;
    const GSCodeLimits& limits_;
    const std::vector<bool>& starts_;
};

} // namespace

// All starts are marked before any operand is checked, so that forward jumps can be validated.
// Empty code decodes nothing, skips the end-of-flow test and is accepted.
bool VerifyGSCode(std::span<const uint8_t> code, const GSCodeLimits& limits) {
    std::vector<bool> starts(code.size(), false);
    std::vector<GSInstruction> instructions;
    for (size_t offset = 0; offset < code.size();) {
        GSInstruction instruction;
        if (DecodeGSInstruction(code, offset, instruction) != GSDecodeResult::Ok) return false;
        starts[offset] = true;
        offset += instruction.length;
        instructions.push_back(instruction);
    }
    // Execution must never run off the end of the code.
    if (!instructions.empty() && !EndsFlow(instructions.back().info->opcode)) return false;
    const Checker checker(code, limits, starts);
    for (const GSInstruction& instruction : instructions)
        if (!checker.Check(instruction)) return false;
    return true;
}
