#include "tools/qxrun/host_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/com/com_ptr.h"
#include "qxfilter/overlay_control.h"
#include "tools/qxrun/exit_codes.h"
#include "tools/qxrun/frame_queue.h"
#include "tools/qxrun/overlay_graph.h"
#include "tools/qxrun/overlay_module.h"
#include "tools/qxrun/png_snapshots.h"
#include "tools/qxrun/raw_yuy2.h"
#include "tools/qxrun/script.h"
#include "tools/qxrun/script_executor.h"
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

// Releases the host's own references to the filter, then lets the module go.
struct FilterReferences {
    IBaseFilter* filter = nullptr;
    IOverlayControl* control = nullptr;
    ~FilterReferences() {
        if (control != nullptr) control->Release();
        if (filter != nullptr) filter->Release();
        UnloadUnusedModules();
    }
};

// Joins a thread on every way out of the scope.
struct JoinOnExit {
    std::thread& thread;
    ~JoinOnExit() {
        if (thread.joinable()) thread.join();
    }
};

// Frames handed back by the writer for the streaming thread to fill again, so the output side
// allocates only a few frames for the whole run.
class FramePool {
  public:
    Frame Take(size_t size) {
        Frame frame;
        {
            std::lock_guard lock(m_lock);
            if (!m_free.empty()) {
                frame = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        frame.resize(size);
        return frame;
    }
    void Give(Frame frame) {
        std::lock_guard lock(m_lock);
        m_free.push_back(std::move(frame));
    }

  private:
    std::mutex m_lock;
    std::vector<Frame> m_free;
};

std::string FormatNumber(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string FormatRate(double frames, double seconds) {
    return FormatNumber("%.1f", seconds > 0 ? frames / seconds : 0.0);
}

}  // namespace

RunResult RunHost(const Options& o, Console& console, const Interrupt& interrupt) {
    RunResult result;
    const auto fail = [&](int code, const std::string& message) {
        console.Message(message);
        result.exitCode = code;
        return result;
    };

    // Opening the output truncates it, so an output that is the input would destroy the input.
    if (o.inputKind != InputKind::kPattern && o.outputKind != OutputKind::kNone &&
        IsSameFile(o.input, o.output)) {
        return fail(kExitUsage, (o.output == "-" ? std::string("<stdout>") : o.output) +
                                    ": the output is the input file " +
                                    (o.input == "-" ? std::string("<stdin>") : o.input));
    }
    if (o.output == "-" && isatty(STDOUT_FILENO) == 1)
        return fail(kExitUsage,
                    "--output -: standard output is a terminal; redirect it or pipe it");
    if (const std::string refused = CheckOverwrite(o); !refused.empty())
        return fail(kExitUsage, refused);

    // The script first: a bad line stops the run before any video is read.
    std::vector<ScriptCall> scriptCalls;
    if (!o.script.empty()) {
        if (o.script == "-" && o.input == "-")
            return fail(kExitUsage, "--script - and --input - cannot both read standard input");
        ParsedScript parsed = ParseScriptFile(o.script);
        if (!parsed.errors.empty()) {
            for (const std::string& e : parsed.errors) console.Message(e);
            return fail(kExitScript, o.script + ": " + std::to_string(parsed.errors.size()) +
                                         " error(s); nothing was run");
        }
        scriptCalls = std::move(parsed.calls);
    }

    // Wakes the reader when the run ends for another reason than the input.
    WakePipe cancelReader;
    std::string error;
    std::unique_ptr<VideoSource> input =
        OpenInput(o, interrupt.WakeFd(), cancelReader.ReadFd(), &error);
    if (!input) {
        if (interrupt.Requested()) return fail(kExitInterrupted, "interrupted");
        return fail(kExitInput, error);
    }
    const VideoFormat format = input->Format();
    const VideoFormat outputFormat = o.outputChroma ? WithChroma(format, *o.outputChroma) : format;
    const size_t frameBytes = Yuy2FrameBytes(format.width, format.height);

    std::vector<ScriptCall> calls = ShortcutCalls(o, format.height);
    MergeCalls(&calls, std::move(scriptCalls));
    ScriptExecutor executor(std::move(calls));

    FilterReferences filter;
    // The filter seeds its spray from QX_SEED when it is created.
    if (o.seed) setenv("QX_SEED", std::to_string(*o.seed).c_str(), 1);
    CreatedFilter created = CreateOverlayFilter(o.module, &error);
    filter.filter = created.filter;
    if (filter.filter == nullptr) return fail(kExitModule, error);
    if (FAILED(filter.filter->QueryInterface(IID_IOverlayControl,
                                             reinterpret_cast<void**>(&filter.control)))) {
        return fail(kExitModule, created.module + ": the filter does not hand out IOverlayControl");
    }

    // The first frame before the graph: connecting allocates the filter's frame buffers, which a
    // header claiming a huge picture over no data must not cost.
    Frame first;
    const ReadResult firstRead = interrupt.Requested() ? ReadResult::kEnd : input->Read(&first);
    if (firstRead == ReadResult::kError) return fail(kExitInput, input->Error());
    const bool streaming = firstRead == ReadResult::kFrame;

    // Shared with the threads; read here only after they have ended.
    std::string inputError, outputError, streamError;
    std::atomic<int64_t> written{0};
    std::atomic<bool> writerFailed{false};
    std::unique_ptr<VideoSink> output;
    std::unique_ptr<PngSnapshots> snapshots;
    // A filtered frame on its way to the writer: encoded for the output (on the streaming
    // thread, in place of a plain copy), and the YUY2 picture when a snapshot is due.
    struct Filtered {
        Frame unit;
        Frame snapshot;
    };
    FrameQueue<ComPtr<IMediaSample>> toFilter(kFramesInFlight);
    FrameQueue<Filtered> toWriter(kFramesInFlight);
    FramePool pool;
    int64_t filtered = 0;  // the streaming thread's count

    const auto produce = [&](int index) -> IMediaSample* {
        if (interrupt.Requested()) return nullptr;
        std::optional<ComPtr<IMediaSample>> next = toFilter.Pop();
        if (!next) return nullptr;
        std::ostringstream report, warnings;
        result.callsMade += executor.ApplyDue(index, filter.control, report, warnings);
        std::string line;
        for (std::istringstream lines(report.str()); std::getline(lines, line);)
            console.Report(line);
        for (std::istringstream lines(warnings.str()); std::getline(lines, line);)
            console.Message(line);
        return next->Detach();
    };
    const auto consume = [&](const uint8_t* data, size_t size) {
        if (size != frameBytes) {
            streamError = "the filter delivered a frame of " + std::to_string(size) + " bytes; " +
                          std::to_string(format.width) + "x" + std::to_string(format.height) +
                          " YUY2 has " + std::to_string(frameBytes);
            return false;
        }
        if (writerFailed) return false;
        Filtered frame;
        if (output) {
            frame.unit = pool.Take(output->EncodedBytes());
            output->Encode(data, frame.unit.data());
        }
        if (snapshots && snapshots->Due(filtered)) frame.snapshot.assign(data, data + size);
        ++filtered;
        return toWriter.Push(std::move(frame));
    };

    OverlayGraph graph;
    if (streaming) {
        if (const std::string bad = graph.Build(filter.filter, format, produce, consume);
            !bad.empty()) {
            return fail(kExitGraph, created.module + ": " + bad);
        }
    }

    // Outputs are created only now, so a run that cannot start leaves no empty files behind; the
    // snapshot folder comes first, so a bad one leaves no output file either.
    if (!o.pngDir.empty()) {
        snapshots = std::make_unique<PngSnapshots>(o.pngDir, o.every);
        if (!snapshots->CreateFolder()) return fail(kExitOutput, snapshots->Error());
    }
    output = OpenOutput(o, outputFormat, &error);
    if (o.outputKind != OutputKind::kNone && !output) return fail(kExitOutput, error);

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    HRESULT runResult = S_OK;
    OverlayGraph::Outcome outcome;
    outcome.complete = true;
    if (streaming) runResult = graph.Run();
    if (streaming && SUCCEEDED(runResult)) {
        // The reader fills the source's own buffers, so frames enter the graph without a copy;
        // it waits for a buffer while every one is in flight.
        std::thread reader([&] {
            int64_t count = 0;
            while (!interrupt.Requested() && (!o.frames || count < *o.frames)) {
                ComPtr<IMediaSample> sample;
                BYTE* data = nullptr;
                if (FAILED(graph.GetBuffer(sample.ReleaseAndGetAddressOf())) ||
                    FAILED(sample->GetPointer(&data)) || sample->GetSize() < LONG(frameBytes)) {
                    break;  // the graph has stopped
                }
                if (count == 0) {
                    std::memcpy(data, first.data(), frameBytes);
                } else {
                    const ReadResult r = input->ReadInto(data);
                    if (r == ReadResult::kError) inputError = input->Error();
                    if (r != ReadResult::kFrame) break;
                }
                sample->SetActualDataLength(LONG(frameBytes));
                if (!toFilter.Push(std::move(sample))) break;
                ++count;
            }
            toFilter.Close();
        });
        JoinOnExit joinReader{reader};
        std::thread writer([&] {
            while (std::optional<Filtered> frame = toWriter.Pop()) {
                const int64_t index = written;
                std::string failure;
                if (output && !output->WriteEncoded(frame->unit.data())) failure = output->Error();
                if (failure.empty() && !frame->snapshot.empty() &&
                    !snapshots->Offer(index, frame->snapshot, format)) {
                    failure = snapshots->Error();
                }
                if (!failure.empty()) {
                    outputError = failure;
                    writerFailed = true;
                    toWriter.Cancel();
                    return;
                }
                written = index + 1;
                pool.Give(std::move(frame->unit));
            }
        });
        JoinOnExit joinWriter{writer};

        {
            const std::string total = o.frames ? "/" + std::to_string(*o.frames) : "";
            outcome = graph.WaitForEnd(
                [&](const GraphEvent& e) {
                    // An abort is reported below with its cause (the input, the output or the
                    // filter).
                    if (e.code != EC_ERRORABORT)
                        console.Message("graph event: " + DescribeEvent(e));
                },
                [&] {
                    const int64_t n = written;
                    console.Progress("frame " + std::to_string(n) + total + "  " +
                                     FormatRate(double(n), elapsed()) + " fps");
                },
                250);
        }
        // The reader and the streaming thread stop; every frame the filter has delivered is
        // still written.
        toFilter.Cancel();
        cancelReader.Wake();
        graph.Stop();
        toWriter.Close();
    }
    if (streaming && FAILED(runResult)) graph.Stop();
    result.seconds = elapsed();
    console.EndProgress();

    result.frames = written;
    result.snapshots = snapshots ? snapshots->Written() : 0;
    result.callsPending = executor.Pending();
    result.callsRejected = executor.Rejected();

    // Every frame written so far stays: the output is closed whatever happened.
    if (output && !output->Finish() && outputError.empty()) outputError = output->Error();

    if (FAILED(runResult)) {
        result.exitCode = kExitGraph;
        console.Message("the graph cannot run: " + DescribeResult(runResult));
    } else if (!inputError.empty()) {
        result.exitCode = kExitInput;
        console.Message(inputError);
    } else if (!outputError.empty()) {
        result.exitCode = kExitOutput;
        console.Message(outputError);
    } else if (!streamError.empty() || !outcome.complete) {
        result.exitCode = kExitGraph;
        // Failures of the input and the output are reported above, so an abort the source saw
        // from downstream is the filter's.
        console.Message(!streamError.empty() ? streamError
                                             : created.module +
                                                   ": streaming stopped: the filter failed a "
                                                   "frame: " +
                                                   DescribeResult(outcome.abortResult));
    } else if (interrupt.Requested()) {
        result.exitCode = kExitInterrupted;
        console.Message("interrupted");
    }
    if (result.callsPending > 0) {
        console.Info(std::to_string(result.callsPending) +
                     " script call(s) not made: their frame never came (the input ended after " +
                     std::to_string(result.frames) + " frames)");
    }
    console.Info(
        std::to_string(result.frames) + " frames in " + FormatNumber("%.2f", result.seconds) +
        " s, " + FormatRate(double(result.frames), result.seconds) + " frames per second" +
        (result.callsRejected
             ? ", " + std::to_string(result.callsRejected) + " script call(s) returned non-zero"
             : ""));
    if (const std::string bad = console.ReportError(); !bad.empty() && result.exitCode == 0) {
        result.exitCode = kExitOutput;
        console.Message("standard output: write failed: " + bad);
    }
    return result;
}

}  // namespace qxrun
