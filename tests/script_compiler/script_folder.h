// A private folder for script files, removed with everything in it, and byte helpers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_folder.h"

using Bytes = std::vector<uint8_t>;

// Paths are joined under one temporary folder; Write creates missing parent folders and writes
// bytes unchanged in binary mode, and Read gives them back.
class ScriptFolder {
  public:
    const std::string& Path() const { return folder_.Path(); }
    std::string Path(const std::string& name) const { return folder_.Path(name); }

    // Replaces any existing file and returns the full path, so a call can be passed straight to
    // Load.
    std::string Write(const std::string& name, const Bytes& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Write returns.
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        return Write(name, Bytes(text.begin(), text.end()));
    }
    // Reads the whole file as raw bytes; a missing file gives an empty vector.
    Bytes Read(const std::string& name) const {
        std::ifstream file(Path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

  private:
    test_support::TempFolder folder_{"kodrin-gs"};
};
