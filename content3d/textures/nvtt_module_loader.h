// Finding and opening the texture compression module (nvtt_module.h) once per process, on
// the first texture compressed. The module is <program folder>/bin/kodrin_nvtt.so in an
// installation; a program run from the build tree (the tests, the benchmarks) finds the one
// the build made.
#pragma once

#include <string>

#include "content3d/textures/nvtt_module.h"

// The module's compress function, or null when the module could not be opened (error then
// holds why). Safe to call from several threads at once.
KodrinNvttCompressFunction NvttModuleCompress(std::string& error);
