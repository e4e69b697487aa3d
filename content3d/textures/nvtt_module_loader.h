// Finding and opening the texture compression module (nvtt_module.h) once per process, on
// the first texture compressed. The module is <program folder>/bin/kodrin_nvtt.so, in an
// installation and in the build tree alike (the build links the folders of the tests and
// the benchmarks to the installation's copy).
#pragma once

#include <string>

#include "content3d/textures/nvtt_module.h"

// The module's compress function, or null when the module could not be opened (error then
// holds why). Safe to call from several threads at once.
KodrinNvttCompressFunction NvttModuleCompress(std::string& error);
