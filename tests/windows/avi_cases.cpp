/*
 * Plays an AVI file through a DirectShow graph and compares every grabbed frame with the matching
 * frame of a raw file. The graph runs from the system's file source and AVI splitter into the
 * filter chain of GrabberGraph. The overlay's output is disconnected and connected again before
 * the run, so the stream must survive a reconnect. Each step is guarded by WINE_CHECK or
 * WINE_CHECK_HR, and the function returns true only after every frame has matched.
 */
#include "tests/windows/avi_cases.h"

#include <cstdio>
#include <vector>

#include "tests/windows/grabber_graph.h"
#include "tests/windows/wine_check.h"

namespace {

// The system's AVI splitter.
QX_DEFINE_GUID(kClsidAviSplitter, 0x1B544C20, 0xFD0B, 0x11CE, 0x8C, 0x63, 0x00, 0xAA, 0x00, 0x44,
               0xB5, 0x1E);

// Appends the whole file to bytes in 64 KiB chunks. It returns false only when the file cannot be
// opened; a read error partway just ends the loop.
bool ReadFile(const wchar_t* path, std::vector<BYTE>* bytes) {
    std::FILE* in = _wfopen(path, L"rb");
    if (in == nullptr) return false;
    BYTE chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    std::fclose(in);
    return true;
}

// Shows the first media type of the splitter's output that the filter took (for the log).
void PrintConnection(IPin* pin) {
    AM_MEDIA_TYPE mt{};
    if (FAILED(pin->ConnectionMediaType(&mt))) return;
    // The cbFormat check keeps the cast from reading past a format block shorter than
    // VIDEOINFOHEADER.
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        std::printf(
            "splitter offers: cbFormat %lu, %ldx%ld, %u bits, biSizeImage %lu, "
            "lSampleSize %lu, fixed %d, temporal %d\n",
            static_cast<unsigned long>(mt.cbFormat), static_cast<long>(vih->bmiHeader.biWidth),
            static_cast<long>(vih->bmiHeader.biHeight), vih->bmiHeader.biBitCount,
            static_cast<unsigned long>(vih->bmiHeader.biSizeImage),
            static_cast<unsigned long>(mt.lSampleSize), mt.bFixedSizeSamples,
            mt.bTemporalCompression);
    }
    // ConnectionMediaType allocates the format block and may hold a reference in pUnk. Both are
    // released whatever the format was.
    CoTaskMemFree(mt.pbFormat);
    if (mt.pUnk != nullptr) mt.pUnk->Release();
}

}  // namespace

bool CheckAviThroughSystemSplitter(const wchar_t* aviPath, const wchar_t* rawPath) {
    wchar_t fullAvi[MAX_PATH];
    // GetFullPathNameW makes the path absolute before it is given to AddSourceFilter.
    WINE_CHECK(GetFullPathNameW(aviPath, MAX_PATH, fullAvi, nullptr) != 0);
    std::vector<BYTE> raw;
    WINE_CHECK(ReadFile(rawPath, &raw));
    // A 320x240 frame at 2 bytes per pixel is 153600 bytes, and the raw file must hold a whole
    // number of such frames.
    constexpr size_t kFrameBytes = 320 * 240 * 2;
    WINE_CHECK(!raw.empty() && raw.size() % kFrameBytes == 0);

    GrabberGraph graph;
    WINE_CHECK(graph.Create());
    ComPtr<IBaseFilter> source;
    WINE_CHECK_HR(
        graph.Graph()->AddSourceFilter(fullAvi, L"File Source", source.ReleaseAndGetAddressOf()));
    ComPtr<IBaseFilter> splitter;
    WINE_CHECK_HR(CoCreateInstance(kClsidAviSplitter, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IBaseFilter,
                                   reinterpret_cast<void**>(splitter.ReleaseAndGetAddressOf())));
    WINE_CHECK_HR(graph.Graph()->AddFilter(splitter.Get(), L"AVI Splitter"));
    ComPtr<IPin> sourceOut = FirstPin(source.Get(), PINDIR_OUTPUT);
    ComPtr<IPin> splitterIn = FirstPin(splitter.Get(), PINDIR_INPUT);
    WINE_CHECK(sourceOut && splitterIn);
    // ConnectDirect joins these two pins exactly, without letting the graph put other filters
    // between them.
    WINE_CHECK_HR(graph.Graph()->ConnectDirect(sourceOut.Get(), splitterIn.Get(), nullptr));
    ComPtr<IPin> video = FirstPin(splitter.Get(), PINDIR_OUTPUT);
    WINE_CHECK(video);
    WINE_CHECK(graph.ConnectFrom(video.Get(), true));
    PrintConnection(video.Get());

    // A graph may take the filter's output down and connect it again (Wine's does, to move it to
    // the first type the pin lists): the stream must not notice.
    ComPtr<IPin> overlayOut = FirstPin(graph.Overlay(), PINDIR_OUTPUT);
    WINE_CHECK(overlayOut);
    ComPtr<IPin> downstream;
    // The overlay's peer is looked up first because each end of the link is disconnected on its
    // own before the direct reconnect.
    WINE_CHECK_HR(overlayOut->ConnectedTo(downstream.ReleaseAndGetAddressOf()));
    WINE_CHECK_HR(graph.Graph()->Disconnect(overlayOut.Get()));
    WINE_CHECK_HR(graph.Graph()->Disconnect(downstream.Get()));
    WINE_CHECK_HR(graph.Graph()->ConnectDirect(overlayOut.Get(), downstream.Get(), nullptr));

    WINE_CHECK(graph.RunToEnd(20000));
    const auto frames = graph.Frames();
    WINE_CHECK(frames.size() == raw.size() / kFrameBytes);
    for (size_t i = 0; i < frames.size(); ++i) {
        WINE_CHECK(frames[i].size() == kFrameBytes);
        // Frame i is compared with the raw bytes starting at i * kFrameBytes; for example, frame 2
        // starts at byte 307200.
        WINE_CHECK(std::equal(frames[i].begin(), frames[i].end(), raw.begin() + i * kFrameBytes));
    }
    return true;
}
