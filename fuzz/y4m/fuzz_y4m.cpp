// Feeds arbitrary bytes to the Y4M reader as a stream: it must refuse or read, never crash.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/qxrun/y4m_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    std::string error;
    auto reader =
        qxrun::Y4mReader::Open(std::make_unique<qxrun::InputStream>(file, "fuzz", true), &error);
    if (!reader) return 0;
    qxrun::Frame frame;
    while (reader->Read(&frame) == qxrun::ReadResult::kFrame) {
        if (frame.size() != size_t(reader->Format().width) * reader->Format().height * 2) {
            __builtin_trap();
        }
    }
    return 0;
}
