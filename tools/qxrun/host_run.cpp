#include "tools/qxrun/host_run.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>

#include "qxfilter/overlay_control.h"
#include "tools/qxrun/exit_codes.h"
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

std::unique_ptr<VideoSource> OpenInput(const Options& o, std::string* error) {
    VideoFormat format;
    format.width = o.width;
    format.height = o.height;
    if (o.fps) format.frameRate = *o.fps;
    switch (o.inputKind) {
        case InputKind::kY4m: {
            auto in = InputStream::Open(o.input, error);
            if (!in) return nullptr;
            return Y4mReader::Open(std::move(in), error);
        }
        case InputKind::kRawYuy2: {
            auto in = InputStream::Open(o.input, error);
            if (!in) return nullptr;
            return RawYuy2Reader::Open(std::move(in), format, error);
        }
        case InputKind::kPattern:
            return TestPattern::Create(o.pattern, format, o.frames.value_or(-1), error);
        case InputKind::kNone:
            break;
    }
    *error = "no input";
    return nullptr;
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

// The shortcut options' lines, then the script's own; "" or the script's errors, one a line.
std::string CollectCalls(const Options& o, int frameHeight, std::vector<ScriptCall>* calls) {
    for (const Shortcut& s : o.shortcuts) {
        const char* option = s.kind == Shortcut::kCaption  ? "--caption"
                             : s.kind == Shortcut::kTicker ? "--ticker"
                                                           : "--image";
        const std::string text = s.kind == Shortcut::kCaption  ? CaptionScript(s.value, frameHeight)
                                 : s.kind == Shortcut::kTicker ? TickerScript(s.value, frameHeight)
                                                               : ImageScript(s.value);
        ParsedScript parsed = ParseScript(text, option);
        if (!parsed.errors.empty()) return parsed.errors.front();
        MergeCalls(calls, std::move(parsed.calls));
    }
    return "";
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

std::string FormatNumber(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string FormatRate(double frames, double seconds) {
    return FormatNumber("%.1f", seconds > 0 ? frames / seconds : 0.0);
}

}  // namespace

RunResult RunHost(const Options& o, Console& console, const std::atomic<bool>& stop) {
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

    std::string error;
    std::unique_ptr<VideoSource> input = OpenInput(o, &error);
    if (!input) return fail(kExitInput, error);
    const VideoFormat format = input->Format();
    const size_t frameBytes = Yuy2FrameBytes(format.width, format.height);

    std::vector<ScriptCall> calls;
    if (const std::string bad = CollectCalls(o, format.height, &calls); !bad.empty())
        return fail(kExitUsage, bad);
    MergeCalls(&calls, std::move(scriptCalls));
    ScriptExecutor executor(std::move(calls));

    FilterReferences filter;
    CreatedFilter created = CreateOverlayFilter(o.module, &error);
    filter.filter = created.filter;
    if (filter.filter == nullptr) return fail(kExitModule, error);
    if (FAILED(filter.filter->QueryInterface(IID_IOverlayControl,
                                             reinterpret_cast<void**>(&filter.control)))) {
        return fail(kExitModule, created.module + ": the filter does not hand out IOverlayControl");
    }

    // Shared with the streaming thread; read here only after the graph has stopped.
    std::string inputError, outputError, streamError;
    std::atomic<int64_t> written{0};
    std::unique_ptr<VideoSink> output;
    std::unique_ptr<PngSnapshots> snapshots;
    Frame outFrame;

    const auto produce = [&](int index, Frame* frame) {
        if (stop || (o.frames && index >= *o.frames)) return false;
        const ReadResult r = input->Read(frame);
        if (r == ReadResult::kError) inputError = input->Error();
        if (r != ReadResult::kFrame) return false;
        std::ostringstream report;
        result.callsMade += executor.ApplyDue(index, filter.control, report);
        std::string line;
        for (std::istringstream lines(report.str()); std::getline(lines, line);)
            console.Report(line);
        return true;
    };
    const auto consume = [&](const uint8_t* data, size_t size) {
        if (size != frameBytes) {
            streamError = "the filter delivered a frame of " + std::to_string(size) + " bytes; " +
                          std::to_string(format.width) + "x" + std::to_string(format.height) +
                          " YUY2 has " + std::to_string(frameBytes);
            return false;
        }
        outFrame.assign(data, data + size);
        const int64_t index = written;
        if (output && !output->Write(outFrame)) {
            outputError = output->Error();
            return false;
        }
        if (snapshots && !snapshots->Offer(index, outFrame, format)) {
            outputError = snapshots->Error();
            return false;
        }
        written = index + 1;
        return true;
    };

    OverlayGraph graph;
    if (const std::string bad = graph.Build(filter.filter, format, produce, consume); !bad.empty())
        return fail(kExitGraph, created.module + ": " + bad);

    // Outputs are created only now, so a run that cannot start leaves no empty files behind; the
    // snapshot folder comes first, so a bad one leaves no output file either.
    if (!o.pngDir.empty()) {
        snapshots = std::make_unique<PngSnapshots>(o.pngDir, o.every);
        if (!snapshots->CreateFolder()) return fail(kExitOutput, snapshots->Error());
    }
    output = OpenOutput(o, format, &error);
    if (o.outputKind != OutputKind::kNone && !output) return fail(kExitOutput, error);

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const HRESULT runResult = graph.Run();
    OverlayGraph::Outcome outcome;
    if (SUCCEEDED(runResult)) {
        const std::string total = o.frames ? "/" + std::to_string(*o.frames) : "";
        outcome = graph.WaitForEnd(
            [&](const GraphEvent& e) { console.Message("graph event: " + DescribeEvent(e)); },
            [&] {
                const int64_t n = written;
                console.Progress("frame " + std::to_string(n) + total + "  " +
                                 FormatRate(double(n), elapsed()) + " fps");
            },
            250);
    }
    result.seconds = elapsed();
    graph.Stop();
    console.EndProgress();

    result.frames = written;
    result.snapshots = snapshots ? snapshots->Written() : 0;
    result.callsPending = executor.Pending();
    result.callsRejected = executor.Rejected();

    // Every frame written so far stays: the output is flushed and closed whatever happened.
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
        console.Message(!streamError.empty()
                            ? streamError
                            : "streaming stopped: " + DescribeResult(outcome.abortResult));
    } else if (stop) {
        result.exitCode = kExitInterrupted;
        console.Message("interrupted");
    }
    if (result.callsPending > 0) {
        console.Message(std::to_string(result.callsPending) +
                        " script call(s) not made: their frame never came (the input ended after " +
                        std::to_string(result.frames) + " frames)");
    }
    console.Message(
        std::to_string(result.frames) + " frames in " + FormatNumber("%.2f", result.seconds) +
        " s, " + FormatRate(double(result.frames), result.seconds) + " frames per second" +
        (result.callsRejected
             ? ", " + std::to_string(result.callsRejected) + " script call(s) returned non-zero"
             : ""));
    return result;
}

}  // namespace qxrun
