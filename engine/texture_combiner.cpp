// Texture combiners: the register header of a registered text, requests by name, constants.
#include "engine/texture_combiner.h"

#include <cstdlib>

#include "engine/built_in_texts.h"
#include "engine/display.h"

namespace Kiv {

namespace {

constexpr const char* kHeaderBlock = "header";

BuiltInTexts& Texts() {
    // The texts object is never destroyed, so it outlives every static destructor.
    static BuiltInTexts* texts = new BuiltInTexts;
    return *texts;
}

// "Name = r, g, b, a".
bool ParseRegisterLine(const std::string& line, CombinerRegister& out) {
    // "Tint = 1, 0.5, 0, 1" gives the name Tint and four channels; the part before '=' must be
    // exactly one word.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    const std::vector<std::string> name = SplitWords(line.substr(0, equals));
    if (name.size() != 1) return false;
    out.name = name[0];
    float* channels[] = {&out.value.r, &out.value.g, &out.value.b, &out.value.a};
    const char* cursor = line.c_str() + equals + 1;
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        *channels[i] = std::strtof(cursor, &end);
        // strtof made no progress, so no number stands here.
        if (end == cursor) return false;
        cursor = end;
        while (*cursor == ' ' || *cursor == '\t')
            ++cursor;
        // After each of the first three values a comma must follow, and the cursor steps past it.
        // Blanks after the comma are skipped by strtof itself.
        if (i < 3 && *cursor++ != ',') return false;
    }
    // Only the blanks skipped above may follow the fourth value.
    return *cursor == '\0';
}

} // namespace

int TextureCombiner::GetRegisterIndex(const std::string& name) const {
    // This is a linear search, so with duplicate names the first one wins.
    for (size_t i = 0; i < registers_.size(); ++i) {
        if (registers_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

void TextureCombiner::SetConstant(Display& display, int index, const Color& value) {
    // An index out of range stores nothing but is still recorded.
    if (index >= 0 && static_cast<size_t>(index) < registers_.size()) {
        registers_[index].value = value;
    }
    display.Record("CombinerConstant %s %d %g %g %g %g", name_.c_str(), index, value.r, value.g,
                   value.b, value.a);
}

Color TextureCombiner::GetConstant(int index) const {
    // An index out of range gives a default-constructed Color.
    if (index < 0 || static_cast<size_t>(index) >= registers_.size()) return Color{};
    return registers_[index].value;
}

void TextureCombiner::Bind(Display& display) const {
    display.Record("BindCombiner %s", name_.c_str());
}

void TextureCombiner::Unbind(Display& display) const {
    display.Record("UnbindCombiner %s", name_.c_str());
}

TextureCombinerManager::~TextureCombinerManager() {
    // This releases the one reference the manager keeps on each cached combiner.
    for (auto& [name, combiner] : combiners_)
        combiner->ReleaseReference();
}

void TextureCombinerManager::RegisterBuiltInPrograms(const PString& name, const char* text) {
    Texts().Register(name.Text(), text);
}

std::string TextureCombinerManager::GetBuiltInText(const PString& name) {
    return Texts().Get(name.Text());
}

int TextureCombinerManager::GetRegistrationCount(const PString& name) {
    return Texts().GetRegistrationCount(name.Text());
}

bool TextureCombinerManager::ParseRegisters(const std::string& text,
                                            std::vector<CombinerRegister>& out) {
    std::vector<std::string> lines;
    // The vector is cleared first; on a bad line it keeps the registers parsed before that line.
    out.clear();
    if (!ReadTextBlock(text, kHeaderBlock, lines)) return false;
    for (const std::string& line : lines) {
        CombinerRegister entry;
        if (!ParseRegisterLine(line, entry)) return false;
        out.push_back(entry);
    }
    return true;
}

int TextureCombinerManager::RequestProgram(Display* display, TextureCombiner** out,
                                           const PString& name, int flags) {
    *out = nullptr;
    // The request is recorded even when it then fails.
    if (display) display->Record("RequestCombiner %s %d", name.c_str(), flags);
    const std::string text = GetBuiltInText(name);
    // An empty text counts as no program of that name.
    if (text.empty()) return 1;
    const auto cached = combiners_.find(name.Text());
    // A text is parsed only on the first request for its name. A text that fails to parse is not
    // cached, so each later request parses it again.
    if (cached == combiners_.end()) {
        std::vector<CombinerRegister> registers;
        if (!ParseRegisters(text, registers)) return 2;
        combiners_[name.Text()] = new TextureCombiner(name.Text(), registers);
    }
    TextureCombiner* combiner = combiners_[name.Text()];
    // This reference is the caller's; the cache keeps its own.
    combiner->AddReference();
    *out = combiner;
    return 0;
}

} // namespace Kiv
