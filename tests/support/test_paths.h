// The paths of the source tree and of the build that the test programs read: where the
// project's own files (fixtures, templates, scripts, README) and the build's products (the
// installation tree, helper programs) are. They are read at run time from the file
// "test_paths.txt" that the build writes beside the test programs when it is configured,
// never compiled in, so a test program's objects are the same in every clone of the
// project and a fresh clone finds them all in the compiler cache. A program run by hand
// reads the same file; a path that cannot be read throws, naming the file and the entry.
#pragma once

#include <filesystem>

namespace test_support {

// The project's source tree.
std::filesystem::path SourceTree();
// The build's installation tree (build/dist).
std::filesystem::path BuiltInstallation();
// The list of the data files the build installed, one path relative to the installation a
// line.
std::filesystem::path InstalledDataList();
// The installation the native plug-ins of the loader's tests are built into.
std::filesystem::path PluginInstallation();
// The stand-in daemon that the link's launch tests start.
std::filesystem::path FakeDaemon();
// The second client process that finds the daemon a test's client launched.
std::filesystem::path ClientProbe();

} // namespace test_support
