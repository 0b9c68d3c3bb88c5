// Runs arbitrary text as a control script on the real filter, with frames streaming through it:
// source -> COverlayFilter -> sink in a graph, each call made on the streaming thread before the
// frame it names (as qxrun does), and a change of the frame size partway through. Paths given to
// LoadImageFile are replaced by bitmaps the target writes itself (a small one and one declaring
// 4096 x 4096 in a few bytes), so no file of the machine is read. Nothing may crash, hang or leak
// a GDI or base-class object.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dshow/filter_graph.h"
#include "platform/gdi/gdi_diagnostics.h"
#include "tests/overlay/overlay_probe.h"
#include "tools/qxrun/script.h"
#include "tools/qxrun/script_executor.h"
#include "tools/testfilters/test_sink.h"
#include "tools/testfilters/test_source.h"
#include "tools/testfilters/video_types.h"

// fontconfig keeps a few parser allocations of its configuration beyond reach, once per process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr int kFrames = 12;
constexpr LONG kWidth = 96, kHeight = 64;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A BMP header of width x height, bitCount bits, compression, with the pixel data at 54 + palette.
std::vector<uint8_t> BmpHeader(int32_t width, int32_t height, int bitCount, uint32_t compression,
                               uint32_t paletteEntries) {
    std::vector<uint8_t> b(54 + 4 * size_t(paletteEntries), 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 10, uint32_t(b.size()));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    b[26] = 1, b[28] = uint8_t(bitCount);
    Put32(b, 30, compression);
    Put32(b, 46, paletteEntries);
    for (uint32_t i = 0; i < paletteEntries; ++i) Put32(b, 54 + 4 * size_t(i), i * 0x010203u);
    return b;
}

// The bitmaps LoadImageFile may load, written once into a private folder.
const std::vector<std::string>& Bitmaps() {
    static const std::vector<std::string> paths = [] {
        char dir[] = "/tmp/qx-fuzz-filter-XXXXXX";
        std::vector<std::string> out;
        if (mkdtemp(dir) == nullptr) return out;
        std::vector<uint8_t> small = BmpHeader(40, 30, 24, 0, 0);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 120; ++x) small.push_back(uint8_t(x * 5 + y * 3));
        }
        std::vector<uint8_t> rle = BmpHeader(4096, 4096, 8, 1, 256);
        rle.push_back(0), rle.push_back(1);  // end of bitmap at once
        Put32(rle, 2, uint32_t(rle.size()));
        Put32(small, 2, uint32_t(small.size()));
        for (const auto& [name, bytes] : {std::pair{"small.bmp", small}, {"rle.bmp", rle}}) {
            out.push_back(std::string(dir) + "/" + name);
            std::ofstream(out.back(), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        out.push_back(std::string(dir) + "/missing.bmp");
        return out;
    }();
    return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qxrun::ParsedScript parsed = qxrun::ParseScript(text, "fuzz");
    for (qxrun::ScriptCall& call : parsed.calls) {
        if (std::strcmp(call.call.method->name, "LoadImageFile") == 0 &&
            call.call.args.size() > 1 && !call.call.args[1].isNull) {
            call.call.args[1].s = Bitmaps()[call.call.args[1].s.size() % Bitmaps().size()];
        }
    }
    qxrun::ScriptExecutor executor(std::move(parsed.calls));

    const LONG objectsBefore = CBaseObject::ObjectsActive();
    const size_t gdiBefore = GdiLiveObjectCount();
    {
        CFilterGraph* graph = CFilterGraph::Create();
        CTestSource* source = CTestSource::Create(MakeYuy2Type(kWidth, kHeight));
        OverlayFilterProbe* filter = OverlayFilterProbe::Create();
        CTestSink* sink = CTestSink::Create();
        if (!graph || !source || !filter || !sink) __builtin_trap();
        graph->AddFilter(source, L"source");
        graph->AddFilter(filter->Filter(), L"overlay");
        graph->AddFilter(sink, L"sink");
        std::ostringstream report, warnings;
        const std::shared_ptr<CMediaType> larger =
            std::make_shared<CMediaType>(MakeYuy2Type(kWidth + 32, kHeight + 16));
        source->SetGenerator([&](int index, SourceFrame& frame) {
            if (index >= kFrames) return false;
            // The calls due before this frame; the last frame takes every call left.
            executor.ApplyDue(index == kFrames - 1 ? INT64_MAX : index, filter->Control(), report,
                              warnings);
            const bool after = index >= kFrames / 2;
            frame.data.assign(
                size_t(after ? kWidth + 32 : kWidth) * size_t(after ? kHeight + 16 : kHeight) * 2,
                uint8_t(0x80 + index));
            if (index == kFrames / 2) frame.newType = larger;
            return true;
        });
        if (graph->ConnectDirect(source->OutputPin(), filter->GetPin(0), nullptr) != S_OK ||
            graph->ConnectDirect(filter->GetPin(1), sink->InputPin(), nullptr) != S_OK)
            __builtin_trap();
        if (graph->Run() != S_OK) __builtin_trap();
        graph->WaitForEvent(EC_COMPLETE, nullptr, 60000);
        graph->Stop();
        if (executor.Pending() != 0) __builtin_trap();
        source->Release();
        filter->Release();
        sink->Release();
        graph->Release();
    }
    if (CBaseObject::ObjectsActive() != objectsBefore) __builtin_trap();
    if (GdiLiveObjectCount() != gdiBefore) __builtin_trap();
    return 0;
}
