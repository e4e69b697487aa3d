// Loading and saving soup files by extension: "txt" is the text form, "chump", "cdp" and
// "cdp2" the binary form; any other extension is refused before the disk is touched on
// saving. A save reports the write errors its stream saw.
#include "foundation/soup/soup_file.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ascii.h"
#include "engine/path_policy.h"
#include "foundation/files/user_file.h"
#include "foundation/soup/acs_text.h"
#include "foundation/soup/binary_file.h"
#include "foundation/soup/soup_depth.h"
#include "foundation/streams/t_buffer.h"
#include "foundation/streams/t_file.h"
#include "foundation/text/utf8_validity.h"

namespace {

enum class SoupFileForm { None, Text, Binary };

// extension (compared ignoring ASCII case) -> the form it selects.
struct SoupFormEntry {
    const char* extension;
    SoupFileForm form;
};

constexpr SoupFormEntry kSoupForms[] = {
    {"txt", SoupFileForm::Text},
    {"chump", SoupFileForm::Binary},
    {"cdp", SoupFileForm::Binary},
    {"cdp2", SoupFileForm::Binary},
};

SoupFileForm FormOf(const char* extension, const char* name) {
    const Kiv::String resolved = ResolveFileExtension(extension, name);
    for (const SoupFormEntry& entry : kSoupForms)
        if (Kiv::Ascii::EqualsIgnoreCase(resolved.View(), entry.extension)) return entry.form;
    return SoupFileForm::None;
}

void WriteForm(SoupFileForm form, const ACSChunkRef& handle, TStream& stream) {
    if (form == SoupFileForm::Text)
        ACSText::Write(handle, stream);
    else
        TDBBinaryFile::WriteSoup(stream, handle);
}

// Why writing to memory failed: the writers refuse a soup they cannot write whole (nested
// past the limit, holding itself, past the walk bound or the form's size) with error 1;
// only a buffer that cannot grow sets the memory error.
std::string WriteFailure(int32_t code) {
    if (code == TStream::kErrorMemory) return "out of memory";
    return "the soup is nested more than " + std::to_string(kMaxSoupDepth) +
           " levels deep, holds itself, or is too large to write";
}

// Whether the stream holds valid UTF-8 from its position to its end, or to its first zero
// byte: the text form's data ends there, so a file that never ends (a device) is not read
// on for ever. It is read in pieces; a sequence that a piece's end cuts is checked whole
// with the next piece.
bool RestIsValidUTF8(TStream& stream) {
    constexpr size_t kPiece = 65536;
    constexpr size_t kLongestSequence = 4;
    std::vector<char> bytes(kPiece + kLongestSequence);
    size_t kept = 0;
    for (;;) {
        const size_t got = stream.ReadBytes(bytes.data() + kept, kPiece);
        const size_t end = kept + got;
        const bool last = got == 0;
        size_t at = 0;
        while (at < end && (last || end - at >= kLongestSequence)) {
            if (bytes[at] == 0) return true;
            size_t length = 0;
            if (!IsValidUTF8Char(std::string_view(bytes.data() + at, end - at), length))
                return false;
            at += length;
        }
        if (last) return true;
        kept = end - at;
        std::memmove(bytes.data(), bytes.data() + at, kept);
    }
}

// Whether the text form reads the stream (standing at its start) as UTF-8 when it finds no
// byte-order mark; UTF8WhenValid reads the stream once and rewinds it.
bool UnmarkedIsUTF8(UnmarkedText unmarked, TStream& stream) {
    if (unmarked != UnmarkedText::UTF8WhenValid) return unmarked == UnmarkedText::UTF8;
    const bool valid = RestIsValidUTF8(stream);
    stream.Rewind();
    return valid;
}

// Whether the stream (standing at its start) begins with a UTF-16 byte-order mark, in
// either byte order; rewinds the stream. The text form reads UTF-8 and the ANSI code page
// only, so such a file is not read as text at all.
bool StartsWithUTF16Mark(TStream& stream) {
    unsigned char mark[2] = {};
    const size_t got = stream.ReadBytes(mark, sizeof mark);
    stream.Rewind();
    return got == sizeof mark &&
           ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF));
}

bool ReadForm(SoupFileForm form, ACSChunkRef& handle, TStream& stream, UnmarkedText unmarked) {
    if (form == SoupFileForm::Text) {
        handle.Release();
        return ACSText::Parse(handle, stream, UnmarkedIsUTF8(unmarked, stream));
    }
    return TDBBinaryFile::ReadSoup(handle, stream);
}

} // namespace

Kiv::String ResolveFileExtension(const char* extension, const char* fileName) {
    if (extension && *extension) return Kiv::String(*extension == '.' ? extension + 1 : extension);
    const std::string_view name = fileName ? fileName : "";
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return Kiv::String();
    return Kiv::String(name.substr(dot + 1));
}

SoupFileStatus LoadSoupFile(ACSChunkRef& handle, const char* folder, const char* name,
                            const char* extension, UnmarkedText unmarked) {
    TFile stream;
    const bool inFolder = folder && *folder;
    const Kiv::File::Result opened = inFolder
                                         ? stream.GetFile()->Open(folder, name, TFile::kModeRead)
                                         : stream.GetFile()->Open(name, TFile::kModeReadShared);
    if (!opened) return SoupFileStatus::NotOpened;
    const SoupFileForm form = FormOf(extension, name);
    if (form == SoupFileForm::None) return SoupFileStatus::UnknownForm;
    if (form == SoupFileForm::Text && StartsWithUTF16Mark(stream)) {
        handle.Release();
        return SoupFileStatus::UTF16;
    }
    if (!ReadForm(form, handle, stream, unmarked) || stream.GetError() == TStream::kErrorIO)
        return SoupFileStatus::Unread;
    return handle.IsNull() ? SoupFileStatus::Empty : SoupFileStatus::Loaded;
}

SoupFileStatus LoadSoupFile(ACSChunkRef& handle, const char* folder, const char* name,
                            const char* extension, bool utf8) {
    return LoadSoupFile(handle, folder, name, extension,
                        utf8 ? UnmarkedText::UTF8 : UnmarkedText::Ansi);
}

bool ACSChunkRef::LoadFromFile(const char* folder, const char* name, const char* extension,
                               bool utf8) {
    const SoupFileStatus status = LoadSoupFile(*this, folder, name, extension, utf8);
    return status != SoupFileStatus::NotOpened && status != SoupFileStatus::UnknownForm;
}

bool ACSChunkRef::SaveToFile(const char* folder, const char* name, const char* extension) const {
    const SoupFileForm form = FormOf(extension, name);
    if (form == SoupFileForm::None) return false;
    TFile stream;
    if (!stream.GetFile()->Open(folder, name, TFile::kModeCreate, 0)) return false;
    WriteForm(form, *this, stream);
    const bool written = stream.GetError() == 0;
    stream.Close();
    return written;
}

bool HasSoupForm(const char* extension, const char* name) {
    return FormOf(extension, name) != SoupFileForm::None;
}

bool SaveUserSoupFile(const ACSChunkRef& soup, const char* path, const char* extension,
                      const UserFileInputs& inputs, std::string& error) {
    if (!path || !*path) {
        error = "no file name given";
        return false;
    }
    const SoupFileForm form = FormOf(extension, path);
    if (form == SoupFileForm::None) {
        error = "no soup form has that file extension";
        return false;
    }
    TBuffer bytes(nullptr);
    WriteForm(form, soup, bytes);
    if (bytes.GetError() != 0) {
        error = WriteFailure(bytes.GetError());
        return false;
    }
    const Kiv::DynamicBuffer& buffer = bytes.GetBuffer();
    const std::string_view data(reinterpret_cast<const char*>(buffer.GetData()),
                                buffer.GetDataLength());
    UserFileInputs resolved;
    for (const std::filesystem::path& input : inputs)
        resolved.emplace_back(Kiv::PathPolicy::Resolve(input.string()));
    return WriteUserFile(Kiv::PathPolicy::Resolve(path), data, resolved, error);
}
