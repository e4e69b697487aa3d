// The texture compression module: KodrinNvttCompress drives nvtt for one image in one fixed
// order of calls (input options, the compressor, compression options, the layout and
// pixels, the handlers, then process) and forwards nvtt's output and errors to the caller's
// sink. Built as its own shared module so that only texture work loads nvtt (nvtt_module.h).
#include "content3d/textures/nvtt_module.h"

#include <nvtt/nvtt.h>

namespace {

class SinkOutputHandler final : public nvtt::OutputHandler {
  public:
    explicit SinkOutputHandler(const KodrinNvttSink& sink) : sink_(sink) {}

    void beginImage(int size, int width, int height, int depth, int face, int miplevel) override {
        sink_.beginImage(sink_.context, size, width, height, depth, face, miplevel);
    }
    bool writeData(const void* data, int size) override {
        return sink_.writeData(sink_.context, data, size) != 0;
    }

  private:
    const KodrinNvttSink& sink_;
};

class SinkErrorHandler final : public nvtt::ErrorHandler {
  public:
    explicit SinkErrorHandler(const KodrinNvttSink& sink) : sink_(sink) {}

    void error(nvtt::Error e) override { ReportError(sink_, e); }

    static void ReportError(const KodrinNvttSink& sink, nvtt::Error e) {
        const char* text = nvtt::errorString(e);
        sink.error(sink.context, text ? text : "");
    }

  private:
    const KodrinNvttSink& sink_;
};

bool Compress(const KodrinNvttRequest& request, const KodrinNvttSink& sink) {
    nvtt::Compressor compressor;
    nvtt::InputOptions input;
    nvtt::OutputOptions output;
    nvtt::CompressionOptions compression;
    SinkOutputHandler outputHandler(sink);
    SinkErrorHandler errorHandler(sink);

    input.setMipmapGeneration(request.mipMaps != 0, -1);
    if (request.normalMap) input.setNormalMap(true);
    input.setWrapMode(request.repeat ? nvtt::WrapMode_Repeat : nvtt::WrapMode_Clamp);
    compressor.enableCudaAcceleration(request.cuda != 0);

    compression.setFormat(static_cast<nvtt::Format>(request.format));
    compression.setQuality(nvtt::Quality_Production);

    input.setTextureLayout(nvtt::TextureType_2D, request.width, request.height, 1);
    if (!input.setMipmapData(request.pixels, request.width, request.height, 1, 0, 0)) {
        // nvtt refuses pixels that do not fit the layout (an empty image above all) and
        // would otherwise compress a level it never received.
        SinkErrorHandler::ReportError(sink, nvtt::Error_InvalidInput);
        return false;
    }
    input.setMipmapFilter(static_cast<nvtt::MipmapFilter>(request.mipmapFilter));

    output.setOutputHandler(&outputHandler);
    output.setErrorHandler(&errorHandler);
    output.setOutputHeader(false);
    return compressor.process(input, compression, output);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t
KodrinNvttCompress(const KodrinNvttRequest* request, const KodrinNvttSink* sink) {
    try {
        return Compress(*request, *sink) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
