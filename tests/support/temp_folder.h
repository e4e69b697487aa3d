// TempFolder: the one private temporary folder of the test programs. It is made below
// $TMPDIR (else /tmp) under a unique name that starts with the prefix given, its path is
// resolved (no symbolic link in it, so a path the program derives from it compares equal),
// and it is removed with everything in it when the object ends. A folder that cannot be
// made leaves the path empty: a test checks Ok() before it uses the folder.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

class TempFolder {
  public:
    explicit TempFolder(std::string_view prefix = "kodrin-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    std::string Path(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
};

} // namespace test_support
