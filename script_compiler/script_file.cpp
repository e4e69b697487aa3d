// ScriptFile: the plain and protected forms of a script source, and the conversions
// between them (see script_file.h for the ".gse" layout).
#include "script_compiler/script_file.h"

#include <cstring>
#include <string>
#include <string_view>

#include "engine/file.h"
#include "engine/path_policy.h"
#include "engine/resource_database.h"
#include "foundation/files/user_file.h"
#include "foundation/lzss/lzss_compress.h"
#include "foundation/streams/little_endian.h"
#include "script_compiler/script_scramble_table.h"

namespace {

// Passed to the LZSS compressor in Encrypt; the header comment names the payload as one level-9
// block.
constexpr int kCompressionLevel = 9;

// A function-local static, so the one preamble is shared by every ScriptFile in the process and is
// built on first use.
Kiv::PString& Preamble() {
    static Kiv::PString preamble;
    return preamble;
}

// The caller must make sure four bytes are readable at bytes; LoadEncrypted and Decrypt check the
// size first.
uint32_t ReadWord(const uint8_t* bytes) {
    return static_cast<uint32_t>(LoadLittleEndian(bytes, 4));
}

} // namespace

void ScriptFile::SetPreamble(const Kiv::PString& text) {
    Preamble() = text;
}

const Kiv::PString& ScriptFile::GetPreamble() {
    return Preamble();
}

void ScriptFile::Reset() {
    data_.clear();
    data_.shrink_to_fit();
    scrambled_ = false;
    plainLength_ = 0;
    // Emptying both paths also means a later WriteTarget passes no source to keep from being
    // overwritten, until the next Load sets one.
    sourcePath_ = Kiv::File::Path();
    sourceOnDisk_ = false;
    targetPath_ = Kiv::File::Path();
    formatWord_ = 0;
}

// Load calls this first, so a failed load leaves a cleared object that still holds the new source
// path and archive name.
void ScriptFile::Clear() {
    Reset();
    preambleLength_ = 0;
    formatWord_ = 1;
}

bool ScriptFile::Exists(const char* archive, const Kiv::File::Path& path) {
    if (archive && *archive)
        return Kiv::ResourceDatabase(Kiv::PString(archive)).Exists(path.c_str());
    return Kiv::File::Exists(path.c_str()).IsOk();
}

// The extension is checked after Clear and after the paths are set, so a path with a wrong
// extension still replaces the earlier script.
bool ScriptFile::Load(const char* archive, const Kiv::File::Path& path) {
    Clear();
    sourcePath_ = path;
    archive_ = archive;
    // Only a source outside an archive is handed to WriteTarget, where it is the file a save must
    // never replace.
    sourceOnDisk_ = !InArchive();
    const bool plain = path.IsExt("gs");
    if (!plain && !path.IsExt("gse")) return false;
    if (!Exists(archive, path)) return false;
    return plain ? LoadPlain() : LoadEncrypted();
}

bool ScriptFile::Save(const char* archive, const Kiv::File::Path& path) {
    std::string ignored;
    return Save(archive, path, ignored);
}

bool ScriptFile::Save(const char* archive, const Kiv::File::Path& path, std::string& error) {
    targetPath_ = path;
    archive_ = archive;
    const std::string cause = "cannot write " + std::string(path.View()) + ": ";
    if (InArchive()) {
        error = cause + "it is inside an archive, which is only read";
        return false;
    }
    if (path.IsExt("gse")) return SaveEncrypted(error);
    if (path.IsExt("gs")) return SavePlain(error);
    error = cause + "a script is saved only as a .gs or .gse file";
    return false;
}

// A nonzero plainLength_ is returned even while scrambled (Encrypt sets it), so this decrypts only
// for data loaded from a ".gse" file.
uint32_t ScriptFile::GetLength() {
    if (plainLength_ != 0) return plainLength_;
    if (!scrambled_) return 0;
    return Decrypt() ? static_cast<uint32_t>(data_.size()) : 0;
}

const uint8_t* ScriptFile::GetData() {
    if (scrambled_ && !Decrypt()) return nullptr;
    return data_.data();
}

// Example: a 10-byte preamble and 100 bytes of text give a 110-byte block, with preambleLength_
// set to 10.
void ScriptFile::TakeText(const uint8_t* text, size_t length) {
    const Kiv::PString& preamble = Preamble();
    std::vector<uint8_t> block(preamble.Length() + length);
    if (preamble.Length() != 0) std::memcpy(block.data(), preamble.c_str(), preamble.Length());
    if (length != 0) std::memcpy(block.data() + preamble.Length(), text, length);
    preambleLength_ = static_cast<uint32_t>(preamble.Length());
    data_ = std::move(block);
    // Clearing it here makes the preamble one-shot: the next load or decryption gets none unless
    // SetPreamble is called again.
    Preamble() = Kiv::PString();
}

// An archive file is read whole and then cut down to limit; a disk file is read only up to limit,
// so a larger file is never fully loaded.
bool ScriptFile::ReadSource(size_t limit, std::vector<uint8_t>& bytes, bool& whole) const {
    if (InArchive()) {
        if (!Kiv::ResourceDatabase(Kiv::PString(archive_)).ReadFile(sourcePath_.c_str(), bytes))
            return false;
        whole = bytes.size() <= limit;
        if (!whole) bytes.resize(limit);
        return true;
    }
    Kiv::File file;
    if (!file.Open(sourcePath_.c_str(), Kiv::File::kOpenReadShared)) return false;
    const int64_t size = file.Size();
    if (size < 0) return false;
    whole = static_cast<uint64_t>(size) <= limit;
    bytes.resize(whole ? static_cast<size_t>(size) : limit);
    return file.Read(bytes.data(), 1, bytes.size()) == bytes.size();
}

bool ScriptFile::LoadPlain() {
    std::vector<uint8_t> text;
    bool whole = false;
    // A plain file larger than kMaxPlainLength is rejected rather than cut short.
    if (!ReadSource(kMaxPlainLength, text, whole) || !whole) return false;
    TakeText(text.data(), text.size());
    // The length includes the preamble put in front by TakeText.
    plainLength_ = static_cast<uint32_t>(data_.size());
    return true;
}

// Only the header and the payload it announces are read; bytes after them are ignored.
bool ScriptFile::LoadEncrypted() {
    std::vector<uint8_t> bytes;
    bool whole = false;
    // whole is not checked: trailing bytes beyond the limit are never used, because only the
    // announced payload is kept.
    if (!ReadSource(kHeaderBytes + kMaxPayloadLength, bytes, whole)) return false;
    // The format word is kept even when the header is too short, so GetFormatWord shows what was
    // read; fewer than four bytes give all ones.
    formatWord_ = bytes.size() >= 4 ? ReadWord(bytes.data()) : 0xFFFFFFFFu;
    if (bytes.size() < kHeaderBytes) return false;
    const uint32_t length = ReadWord(bytes.data() + 8);
    // The subtraction cannot wrap because the size was checked against kHeaderBytes above.
    if (length == 0 || length > kMaxPayloadLength || bytes.size() - kHeaderBytes < length)
        return false;
    data_.assign(bytes.begin() + kHeaderBytes, bytes.begin() + kHeaderBytes + length);
    scrambled_ = true;
    return true;
}

bool ScriptFile::Encrypt() {
    if (scrambled_) return true;
    // Keeps a length set earlier; otherwise the current text length, preamble included, is
    // recorded before data_ is replaced.
    if (plainLength_ == 0) plainLength_ = static_cast<uint32_t>(data_.size());
    const std::vector<uint8_t> stream = Kiv::LZSSCompress().Compress(data_, kCompressionLevel);
    std::vector<uint8_t> payload(4 + stream.size());
    // The payload begins with the plain length, so Decrypt knows how many bytes to expect from the
    // LZSS stream.
    StoreLittleEndian(data_.size(), payload.data(), 4);
    std::memcpy(payload.data() + 4, stream.data(), stream.size());
    data_ = std::move(payload);
    // The four length bytes are scrambled together with the stream.
    Scramble();
    scrambled_ = true;
    return true;
}

bool ScriptFile::Decrypt() {
    if (!scrambled_) return true;
    Scramble();
    // Fewer than four bytes give a value above the limit, so a too-short payload goes down the
    // damaged path and is dropped.
    const uint32_t plain = data_.size() >= 4 ? ReadWord(data_.data()) : kMaxPlainLength + 1;
    if (plain > kMaxPlainLength) {
        Reset();
        return false;
    }
    // A zero length is not treated as damage: the payload is scrambled back so the object holds
    // exactly what was loaded.
    if (plain == 0) {
        Scramble(); // the data stays as it was loaded
        return false;
    }
    std::vector<uint8_t> text;
    const std::span<const uint8_t> stream(data_.data() + 4, data_.size() - 4);
    // The decompressed size must equal the stored length exactly; any mismatch counts as a damaged
    // payload and clears the object.
    if (!Kiv::LZSSCompress().Decompress(stream, text, plain) || text.size() != plain) {
        Reset();
        return false;
    }
    TakeText(text.data(), text.size());
    // The stored length still counts the preamble that TakeText has just added.
    if (plainLength_ == 0) plainLength_ = static_cast<uint32_t>(data_.size());
    scrambled_ = false;
    return true;
}

void ScriptFile::Scramble() {
    // The table repeats every 32 bytes, and XOR with the same byte twice restores the original, so
    // Scramble both scrambles and unscrambles.
    for (size_t i = 0; i < data_.size(); ++i)
        data_[i] ^= kScriptScrambleTable[i % 32];
}

// The target is a file the user named: a link to it stays a link, a FIFO is written to,
// an old file is replaced only by a whole new one, and the source the script was loaded
// from is never the target, by whatever name (foundation/files/user_file.h).
bool ScriptFile::WriteTarget(std::string_view bytes, std::string& error) const {
    UserFileInputs inputs;
    // The resolved source path lets WriteUserFile refuse a target that reaches it by another name
    // or a link.
    if (sourceOnDisk_ && !sourcePath_.IsEmpty())
        inputs.emplace_back(Kiv::PathPolicy::Resolve(sourcePath_.View()));
    return WriteUserFile(Kiv::PathPolicy::Resolve(targetPath_.View()), bytes, inputs, error);
}

bool ScriptFile::SaveEncrypted(std::string& error) {
    // Encrypt always returns true, so its result is not checked.
    if (!scrambled_) Encrypt();
    uint8_t header[kHeaderBytes] = {};
    StoreLittleEndian(formatWord_, header, 4);
    // Bytes 4 to 7 and 12 to 15 stay zero from the initialiser; the length is that of the
    // scrambled payload, not the plain text.
    StoreLittleEndian(data_.size(), header + 8, 4);
    std::string bytes(reinterpret_cast<const char*>(header), kHeaderBytes);
    bytes.append(reinterpret_cast<const char*>(data_.data()), data_.size());
    return WriteTarget(bytes, error);
}

bool ScriptFile::SavePlain(std::string& error) {
    if (scrambled_ && !Decrypt()) {
        error = "cannot write " + std::string(targetPath_.View()) + ": the script does not decrypt";
        return false;
    }
    return WriteTarget(std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()),
                       error);
}
