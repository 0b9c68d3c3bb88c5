#include "tools/qxrun/host_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/qxrun/exit_codes.h"
#include "tools/qxrun/live/realtime_pacer.h"
#include "tools/qxrun/live_host.h"
#include "tools/qxrun/overlay_module.h"
#include "tools/qxrun/raw_yuy2.h"
#include "tools/qxrun/script.h"
#include "tools/qxrun/stream_io.h"
#include "tools/qxrun/test_pattern.h"
#include "tools/qxrun/y4m_reader.h"
#include "tools/qxrun/y4m_writer.h"

namespace qxrun {
namespace {

const char* kFfmpegHint =
    "qxrun reads Y4M and raw YUY2; convert other video with ffmpeg: ffmpeg -i INPUT -f "
    "yuv4mpegpipe - | qxrun -i - ...";

std::unique_ptr<VideoSource> OpenInput(const Options& o, int wakeA, int wakeB, std::string* error) {
    VideoFormat format;
    format.width = o.width;
    format.height = o.height;
    if (o.fps) format.frameRate = *o.fps;
    if (o.inputKind == InputKind::kPattern)
        return TestPattern::Create(o.pattern, format, o.frames.value_or(-1), error);
    auto in = InputStream::Open(o.input, error);
    if (!in) return nullptr;
    in->SetWakeDescriptors(wakeA, wakeB);
    // The content decides: a Y4M stream starts with its signature, whatever its name.
    const std::string head = in->Peek(sizeof kY4mSignature - 1);
    const bool isY4m = head == kY4mSignature;
    if (in->Interrupted()) {
        *error = in->Name() + ": interrupted before the input began";
        return nullptr;
    }
    if (o.inputKind == InputKind::kRawYuy2) {
        if (isY4m) {
            *error = in->Name() + ": is a Y4M stream, which carries its own size; leave out --size";
            return nullptr;
        }
        return RawYuy2Reader::Open(std::move(in), format, error);
    }
    if (!isY4m && !head.empty()) {
        *error = in->Name() + ": not a Y4M stream (no YUV4MPEG2 signature). " + kFfmpegHint;
        return nullptr;
    }
    return Y4mReader::Open(std::move(in), error);
}

std::unique_ptr<VideoSink> OpenOutput(const Options& o, const VideoFormat& format,
                                      std::string* error) {
    if (o.outputKind == OutputKind::kNone) return nullptr;
    auto out = OutputStream::Open(o.output, error);
    if (!out) return nullptr;
    if (o.outputKind == OutputKind::kRawYuy2)
        return std::make_unique<RawYuy2Writer>(std::move(out), format);
    return std::make_unique<Y4mWriter>(std::move(out), format);
}

// "" when the output may be written: it is no regular file yet, -y says so, or a person at the
// terminal agrees; else why not.
std::string CheckOverwrite(const Options& o) {
    struct stat st {};
    if (o.outputKind == OutputKind::kNone || IsStreamName(o.output) ||
        ::stat(o.output.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        o.overwrite == Overwrite::kYes) {
        return "";
    }
    if (o.overwrite == Overwrite::kNo) return o.output + " exists; not overwritten (-n)";
    const bool canAsk = isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1 && o.input != "-" &&
                        o.script != "-";
    if (canAsk) {
        std::fprintf(stderr, "qxrun: %s exists. Overwrite? [y/N] ", o.output.c_str());
        std::fflush(stderr);
        char answer[16] = {};
        if (std::fgets(answer, sizeof answer, stdin) != nullptr &&
            (answer[0] == 'y' || answer[0] == 'Y')) {
            return "";
        }
        return o.output + " exists; not overwritten";
    }
    return o.output + " exists; give -y to overwrite it (or -n never to)";
}

// The shortcut options' calls, in command-line order.
std::vector<ScriptCall> ShortcutCalls(const Options& o, int frameHeight) {
    std::vector<ScriptCall> calls;
    for (const Shortcut& s : o.shortcuts) {
        MergeCalls(&calls, s.kind == Shortcut::kCaption  ? CaptionCalls(s.value, frameHeight)
                           : s.kind == Shortcut::kTicker ? TickerCalls(s.value, frameHeight)
                                                         : ImageCalls(s.value));
    }
    return calls;
}

std::string FormatNumber(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string FormatRate(double frames, double seconds) {
    return FormatNumber("%.1f", seconds > 0 ? frames / seconds : 0.0);
}

// Each line of `text` through `print`.
template <typename Print>
void EachLine(const std::string& text, Print print) {
    std::string line;
    for (std::istringstream lines(text); std::getline(lines, line);) print(line);
}

}  // namespace

HostSession::HostSession(const Options& options, Console& console, const Interrupt& interrupt)
    : m_options(options), m_console(console), m_interrupt(interrupt) {}

HostSession::~HostSession() {
    // The threads first: they use everything below.
    m_toFilter.Cancel();
    m_toWriter.Cancel();
    m_cancelReader.Wake();
    m_graph.Stop();
    if (m_reader.joinable()) m_reader.join();
    if (m_writer.joinable()) m_writer.join();
    // The graph's references to the filter, then the host's own, then the module.
    m_graph.Release();
    m_control = nullptr;
    m_filter = nullptr;
    UnloadUnusedModules();
}

bool HostSession::Fail(int exitCode, const std::string& message) {
    m_console.Message(message);
    m_result.exitCode = exitCode;
    return false;
}

bool HostSession::Prepare() {
    const Options& o = m_options;
    // Opening the output truncates it, so an output that is the input would destroy the input.
    if (o.inputKind != InputKind::kPattern && o.outputKind != OutputKind::kNone &&
        IsSameFile(o.input, o.output)) {
        return Fail(kExitUsage, (o.output == "-" ? std::string("<stdout>") : o.output) +
                                    ": the output is the input file " +
                                    (o.input == "-" ? std::string("<stdin>") : o.input));
    }
    if (o.output == "-" && isatty(STDOUT_FILENO) == 1)
        return Fail(kExitUsage,
                    "--output -: standard output is a terminal; redirect it or pipe it");
    if (const std::string refused = CheckOverwrite(o); !refused.empty())
        return Fail(kExitUsage, refused);

    // The script first: a bad line stops the run before any video is read.
    std::vector<ScriptCall> scriptCalls;
    if (!o.script.empty()) {
        if (o.script == "-" && o.input == "-")
            return Fail(kExitUsage, "--script - and --input - cannot both read standard input");
        ParsedScript parsed = ParseScriptFile(o.script, m_interrupt.WakeFd());
        // Interrupted while waiting for the script (a FIFO without a writer): as for the input.
        if (m_interrupt.Requested()) return Fail(kExitInterrupted, "interrupted");
        if (!parsed.errors.empty()) {
            for (const std::string& e : parsed.errors) m_console.Message(e);
            return Fail(kExitScript, o.script + ": " + std::to_string(parsed.errors.size()) +
                                         " error(s); nothing was run");
        }
        scriptCalls = std::move(parsed.calls);
    }

    std::string error;
    m_input = qxrun::OpenInput(o, m_interrupt.WakeFd(), m_cancelReader.ReadFd(), &error);
    if (!m_input) {
        if (m_interrupt.Requested()) return Fail(kExitInterrupted, "interrupted");
        return Fail(kExitInput, error);
    }
    m_format = m_input->Format();
    m_frameBytes = Yuy2FrameBytes(m_format.width, m_format.height);

    std::vector<ScriptCall> calls = ShortcutCalls(o, m_format.height);
    MergeCalls(&calls, std::move(scriptCalls));
    m_executor.emplace(std::move(calls));
    m_executor->SetObserver(m_scriptObserver);

    // The filter seeds its spray from QX_SEED when it is created.
    if (o.seed) setenv("QX_SEED", std::to_string(*o.seed).c_str(), 1);
    CreatedFilter created = CreateOverlayFilter(o.module, &error);
    m_module = created.module;
    m_filter.Attach(created.filter);
    if (!m_filter) return Fail(kExitModule, error);
    if (FAILED(m_filter.As(IID_IOverlayControl, &m_control)))
        return Fail(kExitModule, m_module + ": the filter does not hand out IOverlayControl");

    // The first frame before the graph: connecting allocates the filter's frame buffers, which a
    // header claiming a huge picture over no data must not cost. The reader's memory grows with
    // the bytes that arrive.
    const ReadResult firstRead =
        m_interrupt.Requested() ? ReadResult::kEnd : m_input->Read(&m_first);
    if (firstRead == ReadResult::kError) return Fail(kExitInput, m_input->Error());
    m_streaming = firstRead == ReadResult::kFrame;
    if (m_streaming) {
        const std::string bad = m_graph.Build(
            m_filter.Get(), m_format, [this](int index) { return NextSample(index); },
            [this](const uint8_t* data, size_t size) { return TakeFiltered(data, size); });
        if (!bad.empty()) return Fail(kExitGraph, m_module + ": " + bad);
    }
    if (!OpenOutputs()) return false;
    m_prepared = true;
    return true;
}

bool HostSession::OpenOutputs() {
    // Outputs are created only now, so a run that cannot start leaves no empty files behind; the
    // snapshot folder comes first, so a bad one leaves no output file either.
    const Options& o = m_options;
    if (!o.pngDir.empty()) {
        m_snapshots = std::make_unique<PngSnapshots>(o.pngDir, o.every);
        if (!m_snapshots->CreateFolder()) return Fail(kExitOutput, m_snapshots->Error());
    }
    const VideoFormat outputFormat =
        o.outputChroma ? WithChroma(m_format, *o.outputChroma) : m_format;
    std::string error;
    m_output = OpenOutput(o, outputFormat, &error);
    if (o.outputKind != OutputKind::kNone && !m_output) return Fail(kExitOutput, error);
    return true;
}

void HostSession::AddBetweenFrames(BetweenFrames hook) {
    m_hooks.push_back(std::move(hook));
}

IMediaSample* HostSession::NextSample(int index) {
    if (m_interrupt.Requested()) return nullptr;
    std::optional<ComPtr<IMediaSample>> next = m_toFilter.Pop();
    if (!next) return nullptr;
    std::ostringstream report, warnings;
    m_callsMade += m_executor->ApplyDue(index, m_control.Get(), report, warnings);
    EachLine(report.str(), [&](const std::string& line) { m_console.Report(line); });
    EachLine(warnings.str(), [&](const std::string& line) { m_console.Message(line); });
    for (const BetweenFrames& hook : m_hooks) hook(index, m_control.Get());
    return next->Detach();
}

bool HostSession::TakeFiltered(const uint8_t* data, size_t size) {
    if (size != m_frameBytes) {
        m_streamError = "the filter delivered a frame of " + std::to_string(size) + " bytes; " +
                        std::to_string(m_format.width) + "x" + std::to_string(m_format.height) +
                        " YUY2 has " + std::to_string(m_frameBytes);
        return false;
    }
    if (m_writerFailed) return false;
    Filtered frame;
    if (m_output) {
        frame.unit = m_pool.Take(m_output->EncodedBytes());
        m_output->Encode(data, frame.unit.data());
    }
    if (m_snapshots && m_snapshots->Due(m_filtered)) frame.snapshot.assign(data, data + size);
    ++m_filtered;
    return m_toWriter.Push(std::move(frame));
}

void HostSession::ReadFrames() {
    // The reader fills the source's own buffers, so frames enter the graph without a copy; it
    // waits for a buffer while every one is in flight.
    int64_t count = 0;
    std::optional<RealtimePacer> pacer;
    if (m_options.realtime && m_format.frameRate.num > 0 && m_format.frameRate.den > 0)
        pacer.emplace(m_format.frameRate,
                      std::vector<int>{m_interrupt.WakeFd(), m_cancelReader.ReadFd()});
    while (!m_interrupt.Requested() && (!m_options.frames || count < *m_options.frames)) {
        ComPtr<IMediaSample> sample;
        BYTE* data = nullptr;
        if (FAILED(m_graph.GetBuffer(sample.ReleaseAndGetAddressOf())) ||
            FAILED(sample->GetPointer(&data)) || sample->GetSize() < LONG(m_frameBytes)) {
            break;  // the graph has stopped
        }
        if (count == 0) {
            std::memcpy(data, m_first.data(), m_frameBytes);
            Frame().swap(m_first);  // a picture's worth of memory back
        } else {
            const ReadResult r = m_input->ReadInto(data);
            if (r == ReadResult::kError) m_inputError = m_input->Error();
            if (r != ReadResult::kFrame) break;
        }
        sample->SetActualDataLength(LONG(m_frameBytes));
        if (pacer && !pacer->WaitForFrame(count)) break;
        if (!m_toFilter.Push(std::move(sample))) break;
        ++count;
    }
    m_toFilter.Close();
}

void HostSession::WriteFrames() {
    while (std::optional<Filtered> frame = m_toWriter.Pop()) {
        const int64_t index = m_written;
        std::string failure;
        if (m_output && !m_output->WriteEncoded(frame->unit.data())) failure = m_output->Error();
        if (failure.empty() && !frame->snapshot.empty() &&
            !m_snapshots->Offer(index, frame->snapshot, m_format)) {
            failure = m_snapshots->Error();
        }
        if (!failure.empty()) {
            m_outputError = failure;
            m_writerFailed = true;
            m_toWriter.Cancel();
            return;
        }
        m_written = index + 1;
        m_pool.Give(std::move(frame->unit));
    }
}

OverlayGraph::Outcome HostSession::WaitForEnd() {
    std::string total;
    if (m_options.frames) total = std::string("/").append(std::to_string(*m_options.frames));
    std::optional<std::chrono::steady_clock::time_point> interruptedAt;
    return m_graph.WaitForEnd(
        [&](const GraphEvent& e) {
            // An abort is reported with its cause (the input, the output or the filter).
            if (e.code != EC_ERRORABORT) m_console.Message("graph event: " + DescribeEvent(e));
        },
        [&] {
            const int64_t n = m_written;
            m_console.Progress("frame " + std::to_string(n) + total + "  " +
                               FormatRate(double(n), Elapsed()) + " fps");
            // Once interrupted, the stream ends after the frame in the filter; a filter busy for
            // longer (a long control call, a stalled frame) is not waited for.
            if (!m_interrupt.Requested()) return true;
            const auto now = std::chrono::steady_clock::now();
            if (!interruptedAt) interruptedAt = now;
            return now - *interruptedAt < std::chrono::milliseconds(kInterruptGraceMs);
        },
        kTickMs);
}

double HostSession::Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

void HostSession::Run() {
    m_start = std::chrono::steady_clock::now();
    m_outcome.complete = true;
    if (m_prepared && m_streaming) {
        m_runResult = m_graph.Run();
        if (SUCCEEDED(m_runResult)) {
            m_reader = std::jthread([this] { ReadFrames(); });
            m_writer = std::jthread([this] { WriteFrames(); });
            m_outcome = WaitForEnd();
            m_abandoned = m_outcome.gaveUp;
            // The reader and the streaming thread stop; every frame the filter has delivered is
            // still written.
            m_toFilter.Cancel();
            m_cancelReader.Wake();
            // Stopping the graph waits for the streaming thread, which a filter that is still
            // busy holds: then it is left running and only the writer is waited for.
            if (!m_abandoned) m_graph.Stop();
            m_toWriter.Close();
            m_writer.join();
            if (!m_abandoned) m_reader.join();
        } else {
            m_graph.Stop();
        }
    }
    m_result.seconds = Elapsed();
    m_console.EndProgress();
    // Every frame written so far stays: the output is closed whatever happened.
    if (m_output && !m_output->Finish() && m_outputError.empty()) m_outputError = m_output->Error();
}

RunResult HostSession::Report() {
    RunResult& result = m_result;
    if (!m_prepared) return result;
    result.frames = m_written;
    result.snapshots = m_snapshots ? m_snapshots->Written() : 0;
    result.callsMade = m_callsMade;
    result.abandoned = m_abandoned;
    // The executor is the streaming thread's while it runs.
    if (!m_abandoned) {
        result.callsPending = m_executor->Pending();
        result.callsRejected = m_executor->Rejected();
    }

    if (FAILED(m_runResult)) {
        result.exitCode = kExitGraph;
        m_console.Message("the graph cannot run: " + DescribeResult(m_runResult));
    } else if (!m_inputError.empty()) {
        result.exitCode = kExitInput;
        m_console.Message(m_inputError);
    } else if (!m_outputError.empty()) {
        result.exitCode = kExitOutput;
        m_console.Message(m_outputError);
    } else if (m_abandoned) {
        result.exitCode = kExitInterrupted;
        std::string busy = "with a frame";
        if (const ScriptCall* running = m_executor->Running(); running != nullptr) {
            busy = "with ";
            busy += running->call.method->name;
            busy += " (" + CallPlace(*running) + ")";
        }
        m_console.Message("interrupted; not waiting for the filter, which is still busy " + busy);
    } else if (!m_streamError.empty() || !m_outcome.complete) {
        result.exitCode = kExitGraph;
        // Failures of the input and the output are reported above, so an abort the source saw
        // from downstream is the filter's.
        m_console.Message(!m_streamError.empty()
                              ? m_streamError
                              : m_module + ": streaming stopped: the filter failed a frame: " +
                                    DescribeResult(m_outcome.abortResult));
    } else if (m_interrupt.Requested()) {
        result.exitCode = kExitInterrupted;
        m_console.Message("interrupted");
    }
    if (result.callsPending > 0) {
        m_console.Info(std::to_string(result.callsPending) +
                       " script call(s) not made: their frame never came (the input ended after " +
                       std::to_string(result.frames) + " frames)");
    }
    m_console.Info(
        std::to_string(result.frames) + " frames in " + FormatNumber("%.2f", result.seconds) +
        " s, " + FormatRate(double(result.frames), result.seconds) + " frames per second" +
        (result.callsRejected
             ? ", " + std::to_string(result.callsRejected) + " script call(s) returned non-zero"
             : ""));
    if (const std::string bad = m_console.ReportError(); !bad.empty() && result.exitCode == 0) {
        result.exitCode = kExitOutput;
        m_console.Message("standard output: write failed: " + bad);
    }
    return result;
}

RunResult RunHost(const Options& options, Console& console, const Interrupt& interrupt) {
    // Live control listens before the run starts, so a client may act on frame 0; it goes after
    // the session (once finished, it holds no reference to the filter).
    LiveHost live(console);
    auto session = std::make_unique<HostSession>(options, console, interrupt);
    session->ObserveScriptCalls([&live](const qxcontrol::ControlCall& call, HRESULT hr) {
        live.Memory().Observe(call, hr);
    });
    if (const std::string bad = live.Start(options); !bad.empty()) {
        console.Message(bad);
        RunResult failed;
        failed.exitCode = kExitUsage;
        return failed;
    }
    if (session->Prepare()) {
        session->AddBetweenFrames(
            [&live](int64_t frame, IOverlayControl* control) { live.BeforeFrame(frame, control); });
        session->Run();
    }
    // The streaming thread has stopped (unless the run was abandoned inside the filter, when
    // nothing may touch what it uses): clients get their last answers.
    if (!session->Abandoned()) live.Finish();
    const RunResult result = session->Report();
    if (result.abandoned) {
        // The streaming thread is still inside the filter, so neither the graph nor the module
        // can be let go: the output is closed and the report printed, so the process ends here,
        // without running the session's destructor or the module's unloading.
        std::fflush(nullptr);
        std::_Exit(result.exitCode);
    }
    return result;
}

}  // namespace qxrun
