// One run of qxrun as a host session: the script, the input, the filter from its module in a
// graph, the outputs and the summary, in three steps (Prepare, Run, Report). Three threads carry
// the frames: a reader (input to YUY2), the graph's streaming thread (the calls between frames,
// the filter) and a writer (outputs and snapshots), with a few frames in flight between them, in
// order. The session owns every resource of the run, its threads included, and gives each back
// on every way out: the threads are joined, the graph is released, then the host's own
// references to the filter, and only then is the module unloaded.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "qxfilter/overlay_control.h"
#include "tools/qxrun/console.h"
#include "tools/qxrun/frame_queue.h"
#include "tools/qxrun/interrupt.h"
#include "tools/qxrun/options.h"
#include "tools/qxrun/overlay_graph.h"
#include "tools/qxrun/png_snapshots.h"
#include "tools/qxrun/script_executor.h"
#include "tools/qxrun/video_source.h"

namespace qxrun {

struct RunResult {
    int exitCode = 0;
    int64_t frames = 0;  // frames written (each one whole)
    double seconds = 0;  // from the start of streaming to the end
    int64_t snapshots = 0;
    size_t callsMade = 0;
    size_t callsRejected = 0;  // calls that returned anything but 0
    size_t callsPending = 0;   // calls whose frame never came
    // The run was interrupted while the filter was still busy (a long control call, a stalled
    // frame): the output is closed, but the streaming thread was left running inside the filter,
    // so the process must end without unloading the module (see HostSession::Report).
    bool abandoned = false;
};

// Frames between two threads of the run, at most.
inline constexpr size_t kFramesInFlight = 3;

// After an interrupt, how long the session waits for the filter to finish what it is doing
// before it closes the output and leaves it.
inline constexpr int kInterruptGraceMs = 1000;

class HostSession {
  public:
    // Calls made on the streaming thread right before frame `frame` (counted from 0) enters the
    // filter, after frame - 1 has left it and after the script's calls for it; `control` is
    // borrowed for the call. A live control channel hooks in here.
    using BetweenFrames = std::function<void(int64_t frame, IOverlayControl* control)>;

    // `options` (neither --help nor the demo), `console` and `interrupt` outlive the session.
    HostSession(const Options& options, Console& console, const Interrupt& interrupt);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Checks the command line against the files, reads the script, opens the input and reads its
    // first frame, creates the filter and builds the graph around it, creates the outputs. False
    // when the run cannot start (the result says why; nothing was streamed, no output made).
    bool Prepare();
    // Adds a hook; call between Prepare and Run.
    void AddBetweenFrames(BetweenFrames hook);
    // Sees every script call made, with its result, on the streaming thread; call before Prepare.
    void ObserveScriptCalls(ScriptExecutor::Observer observer) {
        m_scriptObserver = std::move(observer);
    }
    // The filter's control interface once Prepare succeeded (no reference added).
    IOverlayControl* Control() const { return m_control.Get(); }
    // Streams until the input ends, fails, or is interrupted, and closes the output.
    void Run();
    // True when Run left the streaming thread inside the filter (see RunResult::abandoned).
    bool Abandoned() const { return m_abandoned; }
    // Prints the outcome and the summary; the result of the run.
    RunResult Report();

  private:
    bool Fail(int exitCode, const std::string& message);
    bool OpenOutputs();
    // The streaming thread: the calls for frame `index`, then its filled sample.
    IMediaSample* NextSample(int index);
    // The streaming thread: one filtered frame, encoded for the writer.
    bool TakeFiltered(const uint8_t* data, size_t size);
    void ReadFrames();
    void WriteFrames();
    // Waits for the end of the stream; after an interrupt, for kInterruptGraceMs at most.
    OverlayGraph::Outcome WaitForEnd();
    // Seconds since Run began.
    double Elapsed() const;

    // How often the progress line is redrawn (and an interrupt's grace checked).
    static constexpr DWORD kTickMs = 250;

    const Options& m_options;
    Console& m_console;
    const Interrupt& m_interrupt;
    RunResult m_result;
    bool m_prepared = false;
    std::chrono::steady_clock::time_point m_start;
    bool m_abandoned = false;  // see RunResult::abandoned

    std::unique_ptr<VideoSource> m_input;
    VideoFormat m_format;
    size_t m_frameBytes = 0;
    Frame m_first;
    bool m_streaming = false;  // a first frame came, so the graph runs
    std::optional<ScriptExecutor> m_executor;
    std::vector<BetweenFrames> m_hooks;
    ScriptExecutor::Observer m_scriptObserver;
    std::atomic<size_t> m_callsMade{0};

    // The filter: the graph holds references of its own, released before these (members are
    // destroyed in reverse order), and the module is unloaded after both (see ~HostSession).
    std::string m_module;
    ComPtr<IBaseFilter> m_filter;
    ComPtr<IOverlayControl> m_control;
    OverlayGraph m_graph;

    // A filtered frame on its way to the writer: encoded for the output (on the streaming
    // thread, in place of a plain copy), and the YUY2 picture when a snapshot is due.
    struct Filtered {
        Frame unit;
        Frame snapshot;
    };
    std::unique_ptr<VideoSink> m_output;
    std::unique_ptr<PngSnapshots> m_snapshots;
    FrameQueue<ComPtr<IMediaSample>> m_toFilter{kFramesInFlight};
    FrameQueue<Filtered> m_toWriter{kFramesInFlight};
    FramePool m_pool;
    int64_t m_filtered = 0;  // the streaming thread's count
    std::atomic<int64_t> m_written{0};
    std::atomic<bool> m_writerFailed{false};
    // Set by one thread, read after it has been joined.
    std::string m_inputError, m_outputError, m_streamError;
    OverlayGraph::Outcome m_outcome;
    HRESULT m_runResult = S_OK;
    // Wakes the reader when the run ends for another reason than the input.
    WakePipe m_cancelReader;

    // Last, so they are joined first, before anything they use goes.
    std::jthread m_reader, m_writer;
};

// Prepare, Run and Report in one.
RunResult RunHost(const Options& options, Console& console, const Interrupt& interrupt);

}  // namespace qxrun
