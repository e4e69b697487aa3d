// A private temporary folder per test, made and checked with std::filesystem so that the
// engine's own file code is never the only witness of what is on disk.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"

class TempFolder {
  public:
    const std::string& Root() const { return folder_.Path(); }
    std::string Path(const std::string& relative) const { return folder_.Path(relative); }

    void MakeFolder(const std::string& relative) const {
        std::filesystem::create_directories(Path(relative));
    }
    void WriteFile(const std::string& relative, const std::string& bytes) const {
        std::ofstream out(Path(relative), std::ios::binary);
        out << bytes;
    }
    std::string ReadFile(const std::string& relative) const {
        std::ifstream in(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& relative) const {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(Path(relative), ignored));
    }

  private:
    test_support::TempFolder folder_{"kiv-test"};
};
