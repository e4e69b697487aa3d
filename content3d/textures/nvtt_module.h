// The narrow C boundary of the texture compression module (kodrin_nvtt.so, built from
// nvtt_module.cpp): NVIDIA Texture Tools and the image libraries it needs are loaded only
// when the first texture is compressed, not at every start of the program. One call
// compresses one image; the module drives nvtt and reports each level's bytes and any nvtt
// error back through the caller's sink. Only plain C types cross: the program and the
// module may each carry their own C++ runtime.
#pragma once

#include <cstdint>

extern "C" {

// One image and how to compress it. format and mipmapFilter are nvtt's enum values.
struct KodrinNvttRequest {
    const uint8_t* pixels; // width * height * 4 bytes, BGRA
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t mipmapFilter;
    int32_t mipMaps; // each flag 0 or 1
    int32_t normalMap;
    int32_t repeat;
    int32_t cuda;
};

// Where the module reports: a level begins (nvtt's beginImage), a block of the level (false
// refuses it), and the text of an nvtt error.
struct KodrinNvttSink {
    void* context;
    void (*beginImage)(void* context, int32_t size, int32_t width, int32_t height, int32_t depth,
                       int32_t face, int32_t mipLevel);
    int32_t (*writeData)(void* context, const void* data, int32_t size);
    void (*error)(void* context, const char* text);
};

// Compresses the request: 1 when nvtt processed it, else 0 (after the sink heard the error,
// when nvtt named one).
typedef int32_t (*KodrinNvttCompressFunction)(const KodrinNvttRequest* request,
                                              const KodrinNvttSink* sink);

} // extern "C"

// The name under which the module exports its KodrinNvttCompressFunction.
inline constexpr const char* kKodrinNvttCompressSymbol = "KodrinNvttCompress";
