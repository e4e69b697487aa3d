// Vertex programs: the program list of a registered text, requests by name, constants.
#include "engine/vertex_program.h"

#include "engine/built_in_texts.h"
#include "engine/display.h"

namespace Kiv {

namespace {

// The name of the text block whose lines ParseProgramList reads.
constexpr const char* kProgramBlock = "vertexProgram";

BuiltInTexts& Texts() {
    // The registry is created once and never deleted, so it is never destroyed at exit. Every
    // manager shares it, because the static methods below are its only users.
    static BuiltInTexts* texts = new BuiltInTexts;
    return *texts;
}

} // namespace

void VertexProgram::SetLocalConstant(Display& display, int index, const Vector4& value) {
    // operator[] inserts or overwrites the constant at index. The display then records the change
    // under the program's name.
    constants_[index] = value;
    display.Record("VertexConstant %s %d %g %g %g %g", entry_.name.c_str(), index, value.x, value.y,
                   value.z, value.w);
}

Vector4 VertexProgram::GetLocalConstant(int index) const {
    const auto found = constants_.find(index);
    // An index that was never set reads as a default-constructed Vector4.
    return found == constants_.end() ? Vector4{} : found->second;
}

VertexProgramManager::~VertexProgramManager() {
    // Releases one reference on each program this manager created and cached.
    for (auto& [name, program] : programs_)
        program->ReleaseReference();
}

void VertexProgramManager::RegisterBuiltInPrograms(const PString& fileName, const char* text) {
    Texts().Register(fileName.Text(), text);
}

std::string VertexProgramManager::GetBuiltInText(const PString& fileName) {
    return Texts().Get(fileName.Text());
}

int VertexProgramManager::GetRegistrationCount(const PString& fileName) {
    return Texts().GetRegistrationCount(fileName.Text());
}

// Each line of the block: program name, vertex layout, then its sections in order.
std::vector<VertexProgramEntry> VertexProgramManager::ParseProgramList(const std::string& text) {
    std::vector<std::string> lines;
    std::vector<VertexProgramEntry> entries;
    // A text without the block gives an empty list.
    if (!ReadTextBlock(text, kProgramBlock, lines)) return entries;
    for (const std::string& line : lines) {
        std::vector<std::string> words = SplitWords(line);
        // A line with fewer than two words discards the whole list, including entries already
        // parsed. For example, "skin pos_normal a b" gives name skin, layout pos_normal and
        // sections a and b.
        if (words.size() < 2) return {};
        VertexProgramEntry entry{words[0], words[1], {}};
        entry.sections.assign(words.begin() + 2, words.end());
        entries.push_back(std::move(entry));
    }
    return entries;
}

int VertexProgramManager::RequestProgram(Display* display, VertexProgram** out, int priority,
                                         int flags, const PString& name, const PString& fileName,
                                         int reserved1, int reserved2) {
    *out = nullptr;
    // The display is optional. The request is recorded before any lookup, so failed requests are
    // recorded too.
    if (display) {
        display->Record("RequestVertexProgram %s %s %d %d %d %d", name.c_str(), fileName.c_str(),
                        priority, flags, reserved1, reserved2);
    }
    const std::string text = GetBuiltInText(fileName);
    // An empty text counts as no text. This check comes before the cache, so a cached program is
    // not returned once its file's text reads empty.
    if (text.empty()) return 1;
    // The cache is keyed by program name alone. The same name requested with another fileName
    // returns the object already cached.
    const auto cached = programs_.find(name.Text());
    if (cached != programs_.end()) {
        cached->second->AddReference();
        *out = cached->second;
        return 0;
    }
    // The first entry with the name wins, and the text is parsed again on every cache miss.
    for (const VertexProgramEntry& entry : ParseProgramList(text)) {
        if (entry.name != name.View()) continue;
        VertexProgram* program = new VertexProgram(entry);
        programs_[entry.name] = program;
        // The program is kept in programs_ and given one added reference for the caller.
        program->AddReference();
        *out = program;
        return 0;
    }
    // The code is also 2 when the list is malformed, since ParseProgramList then returns nothing.
    return 2;
}

} // namespace Kiv
