// Feeds arbitrary bytes to the Y4M reader as a stream: it must refuse or read, never crash; every
// frame read is written back in the stream's own layout (the conversions both ways).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/qxrun/y4m_reader.h"
#include "tools/qxrun/y4m_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    std::string error;
    auto reader =
        qxrun::Y4mReader::Open(std::make_unique<qxrun::InputStream>(file, "fuzz", true), &error);
    if (!reader) return 0;
    // The writer comes with the first frame, so a header claiming a huge picture over no data
    // costs nothing.
    std::optional<qxrun::Y4mWriter> writer;
    qxrun::Frame frame;
    while (reader->Read(&frame) == qxrun::ReadResult::kFrame) {
        if (frame.size() != size_t(reader->Format().width) * reader->Format().height * 2) {
            __builtin_trap();
        }
        if (!writer)
            writer.emplace(qxrun::OutputStream::Open("/dev/null", &error), reader->Format());
        if (!writer->Write(frame)) __builtin_trap();
    }
    return 0;
}
