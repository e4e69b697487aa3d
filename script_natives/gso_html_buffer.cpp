// The HTML buffer objects and their natives.
#include "script_natives/gso_html_buffer.h"

#include "script_natives/native_arguments.h"
#include "script_natives/native_registration.h"
#include "script_natives/script_class_slots.h"
#include "script_natives/script_system_setup.h"
#include "script_runtime/gs_stack.h"

namespace {

// "$HTMLBuffer@HTMLBufferStatic::Construct()".
void ConstructBuffer(GSContext* context, GSStack* stack) {
    // Construct returns null when Attach fails, and that null is pushed as it is; PushObjectNoRef
    // adds no reference of its own.
    stack->PushObjectNoRef(GSOHTMLBuffer::Construct(context), ScriptClasses().htmlBuffer);
}

// The context of the innermost frame whose own object belongs to one, or null.
GSContext* InnermostContext(const GSStack* stack) {
    // Walks from the top frame outward, reading argument 0 of each frame as that frame's object;
    // the first frame whose object gives a context wins, so a frame without one still finds an
    // outer context.
    for (const GSSlot* record = stack->TopFrame(); record; record = GSFrame::Previous(record)) {
        GSContext* context = GSContextOf(static_cast<GSSlot*>(GSFrame::ArgumentBase(record)[0].p));
        if (context) return context;
    }
    // No frame on the stack has a context, so the caller pushes its string with a null context.
    return nullptr;
}

// Each script signature maps to a member function; RegisterHTMLBufferNatives registers these under
// "HTMLBuffer".
const MemberNative<GSOHTMLBuffer> kHTMLBufferNatives[] = {
    {"$void@HTMLBuffer::Clear()", &GSOHTMLBuffer::Clear},
    {"$bool@HTMLBuffer::IsEmpty()", &GSOHTMLBuffer::IsEmpty},
    {"$string@HTMLBuffer::AsString()", &GSOHTMLBuffer::AsString},
    {"$void@HTMLBuffer::Print(string)", &GSOHTMLBuffer::Print},
    {"$void@HTMLBuffer::Escape(string)", &GSOHTMLBuffer::Escape},
};

// Plain natives, registered under "HTMLBufferStatic"; they need no HTMLBuffer object.
const GSPlainNative kHTMLBufferStaticNatives[] = {
    {"$HTMLBuffer@HTMLBufferStatic::Construct()", ConstructBuffer},
};

} // namespace

void RegisterHTMLBufferNatives(GSMachine& machine) {
    RegisterMemberNatives<GSOHTMLBuffer>(machine, "HTMLBuffer", kHTMLBufferNatives);
    GSRegisterPlainNatives(machine, "HTMLBufferStatic", kHTMLBufferStaticNatives);
}

// A failed Attach deletes the object here, so callers get either an attached buffer or null.
GSOHTMLBuffer* GSOHTMLBuffer::Construct(GSContext* context) {
    auto* object = new GSOHTMLBuffer();
    if (object->Attach(ScriptClasses().htmlBuffer, context)) return object;
    delete object;
    return nullptr;
}

void GSOHTMLBuffer::Clear(GSStack*) {
    HTMLBuffer::Clear();
}

void GSOHTMLBuffer::IsEmpty(GSStack* stack) {
    // Script bools travel as ints: 1 for empty, 0 otherwise.
    stack->PushInt(HTMLBuffer::IsEmpty() ? 1 : 0);
}

void GSOHTMLBuffer::AsString(GSStack* stack) {
    // The string takes the context of the innermost frame that has one, found by InnermostContext,
    // rather than the buffer's own.
    stack->PushString(GetText().View(), InnermostContext(stack));
}

void GSOHTMLBuffer::Print(GSStack* stack) {
    Kiv::String text;
    // When the argument check fails, nothing is appended; otherwise the text's bytes go in
    // unchanged, while Escape goes through AppendEscaped.
    if (CheckTextArgument(stack, text)) Append(text.View().data(), text.View().size());
}

void GSOHTMLBuffer::Escape(GSStack* stack) {
    Kiv::PString text;
    if (CheckStringArgument(stack, 1, false, text)) AppendEscaped(text.View());
}
