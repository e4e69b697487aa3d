// The code page of an asset's config.txt without a byte-order mark. The rest of the input
// after its first byte is the file; when that byte is odd, blanks come first, so that the
// fuzzer's bytes lie astride the end of the first 64 KiB piece the check reads (bits 1-4:
// from 8 bytes before it to 7 after). The file is read as every config is, and must read as
// the text reader reads the same bytes in the code page that one look at the whole text (up
// to its first zero byte) chooses: UTF-8 when it is all valid UTF-8, else Windows-1252.
#include <algorithm>
#include <string>
#include <string_view>

#include "foundation/soup/acs_text.h"
#include "foundation/soup/asset_config_file.h"
#include "foundation/text/utf8_validity.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kCheckPiece = 65536;

std::string FileOf(const uint8_t* data, size_t size) {
    const uint8_t layout = data[0];
    std::string file;
    if (layout & 1) file.assign(kCheckPiece - 8 + ((layout >> 1) & 15), ' ');
    file.append(reinterpret_cast<const char*>(data + 1), size - 1);
    return file;
}

bool ChosenUTF8(std::string_view file) {
    return IsValidUTF8(file.substr(0, file.find('\0')));
}

// A UTF-16 mark is not the subject here: such a file only has to read without harm.
bool StartsWithUTF16Mark(std::string_view file) {
    return file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    if (size == 0) return 0;
    const std::string file = FileOf(data, size);
    const std::filesystem::path folder = fuzz::ScratchFolder() / "asset";
    std::filesystem::create_directories(folder);
    fuzz::WriteFile(folder / "config.txt", reinterpret_cast<const uint8_t*>(file.data()),
                    file.size());
    ACSChunkRef config;
    const bool loaded = LoadAssetConfig(Kiv::PString(), Kiv::File::Path(folder.c_str()), config);
    fuzz::Walk(config);
    if (StartsWithUTF16Mark(file)) return 0;

    fuzz::InputStream bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    ACSChunkRef expected;
    const bool parsed = ACSText::Parse(expected, bytes.Stream(), ChosenUTF8(file));
    fuzz::Require(loaded == (parsed && !expected.IsNull()), "the config reads as its text");
    fuzz::Require(fuzz::Describe(config) == fuzz::Describe(expected),
                  "the config reads in the code page of its whole text");
    return 0;
}
