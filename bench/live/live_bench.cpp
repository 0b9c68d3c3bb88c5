// Live control's cost to the video: 1920x1080 frames through a running COverlayFilter, passing
// through and with every layer shown, with no client and with 4 clients sending 1,000 calls a
// second in all (text changes, pen moves, getters) through the control server, the protocol and
// the applier qxrun uses. The frames run as fast as they can on the benchmark's thread, which
// makes the due calls before each frame as qxrun's streaming thread does.
//
// Reported: time per frame and the slowest frame of each case, and, with clients, each request's
// latency to its answer in frames (the answer's frame minus the frame about to be made when the
// request was sent): median and 99th percentile. The table at the end divides each case with
// clients by the same case without. Goals: frame rate within 5 % (time ratio <= 1.05), slowest
// frame within 1.5x.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/frame_time_reporter.h"
#include "bench/common/overlay_graph_rig.h"
#include "bench/common/scene_script.h"
#include "control/line_parser.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/filter_graph.h"
#include "platform/dshow/transform_input_pin.h"
#include "tests/overlay/overlay_probe.h"
#include "tools/qxrun/live/control_server.h"
#include "tools/qxrun/live/live_applier.h"
#include "tools/qxrun/live/live_protocol.h"
#include "tools/testfilters/test_sink.h"
#include "tools/testfilters/test_source.h"
#include "tools/testfilters/video_types.h"

namespace {

constexpr LONG kWidth = 1920, kHeight = 1080;
constexpr int kClients = 4;
constexpr double kCallsPerSecond = 1000.0;  // in all

// The overlay in its graph, every layer of the scene shown or none.
class Rig {
  public:
    explicit Rig(bool allLayers) : m_rig(kWidth, kHeight, 1) {
        m_ok = m_rig.Ok();
        if (m_ok && allLayers) {
            std::vector<std::string> lines = bench_scene::SceneLines("/tmp/qx_live_bench_");
            lines.insert(lines.end(),
                         {"PenDown 5 90", "PenMove 5 90", "PenMove 95 90"});  // the clients' trail
            for (const std::string& line : lines) {
                const qxcontrol::ParsedLine parsed = qxcontrol::ParseLine(line);
                m_ok = m_ok && parsed.kind == qxcontrol::ParsedLine::Kind::kCall &&
                       parsed.call.Apply(Control()).result == S_OK;
            }
        }
    }
    bool Ok() const { return m_ok; }
    IOverlayControl* Control() { return m_rig.Control(); }
    bool Frame() { return m_rig.Frame(); }

  private:
    OverlayGraphRig m_rig;
    bool m_ok = false;
};

// The control server, protocol and applier, as qxrun has them.
struct LiveControl {
    LiveControl() {
        char dir[] = "/tmp/qx_live_bench_XXXXXX";
        m_dir = mkdtemp(dir) != nullptr ? dir : "/tmp";
        address = "unix:" + m_dir + "/qx.sock";
        qxrun::ControlAddress a;
        qxrun::ParseControlAddress(address, &a);
        std::string error;
        std::vector<std::unique_ptr<qxrun::ListenSocket>> sockets;
        sockets.push_back(qxrun::ListenSocket::Open(a, &error));
        if (sockets.back())
            server = qxrun::ControlServer::Start(
                std::move(sockets), &protocol, [](const std::string&) {}, &error);
        if (server) mailbox.SetWake([s = server.get()] { s->Wake(); });
    }
    ~LiveControl() {
        applier.Finish(0);
        if (server) server->Drain(1000);
        ::rmdir(m_dir.c_str());
    }

    std::string m_dir;
    std::string address;
    qxrun::SettingsMemory memory;
    qxrun::LiveMailbox mailbox;
    qxrun::LiveProtocol protocol{mailbox};
    qxrun::LiveApplier applier{mailbox, memory};
    std::unique_ptr<qxrun::ControlServer> server;
};

// One client: a paced sender and a reader, each request's frame at sending matched with its
// answer's frame (answers come in request order).
class Client {
  public:
    Client(const std::string& address, int id, bool allLayers, bool gettersOnly,
           const std::atomic<int64_t>& frame)
        : m_id(id), m_allLayers(allLayers), m_gettersOnly(gettersOnly), m_frame(frame) {
        qxrun::ControlAddress a;
        qxrun::ParseControlAddress(address, &a);
        std::string error;
        m_fd = qxrun::ConnectControl(a, &error);
    }
    void Start() {
        m_reader = std::thread([this] { Read(); });
        m_sender = std::thread([this] { Send(); });
    }
    void StopSending() {
        m_stop = true;
        if (m_sender.joinable()) m_sender.join();
        ::shutdown(m_fd.Get(), SHUT_WR);
    }
    // After StopSending, once the last requests are made: the server closes when all is answered.
    void Join() {
        if (m_reader.joinable()) m_reader.join();
    }
    std::vector<int64_t> Latencies() {
        std::lock_guard lock(m_lock);
        return m_latencies;
    }
    size_t Errors() const { return m_errors; }

  private:
    // The mix, ten calls a round: a text change (two calls in a group), five pen moves, three
    // getters; or ten getters, which cost the filter next to nothing, so what remains is live
    // control's own cost.
    std::vector<std::pair<std::string, bool>> Round(int n) const {
        if (m_gettersOnly) {
            std::vector<std::pair<std::string, bool>> getters;
            for (int i = 0; i < 10; ++i)
                getters.push_back({i % 2 == 0 ? "GetTextForeColor 2" : "GetCaptionPosition", true});
            return getters;
        }
        const std::string text =
            "\"Client " + std::to_string(m_id) + " update " + std::to_string(n) + "\"";
        std::vector<std::pair<std::string, bool>> lines;  // the line, whether it is answered
        lines.push_back({"BEGIN", false});
        lines.push_back({"SetText 2 " + text, false});
        lines.push_back({m_allLayers ? "RenderText 2 true" : "RenderText 2 false", false});
        lines.push_back({"COMMIT", true});
        // The clients share the one pen, so each move draws from wherever another client's
        // move left it. All moves stay on the trail the scene drew at 90 % of the height, so every
        // stroke covers pixels that already have that ink: the drawing composited stays the
        // scene's, and what the moves cost is their strokes and the drawing's preparation.
        for (int i = 0; i < 5; ++i) {
            char move[48];
            std::snprintf(move, sizeof move, "PenMove %d 90", 5 + (n * 5 + i + 23 * m_id) % 91);
            lines.push_back({move, true});
        }
        lines.push_back({"GetTextForeColor 2", true});
        lines.push_back({"GetPenColor", true});
        lines.push_back({"GetCaptionPosition", true});
        return lines;
    }
    void Send() {
        const auto period = std::chrono::duration<double>(kClients / kCallsPerSecond);
        auto next = std::chrono::steady_clock::now();
        for (int n = 0; !m_stop; ++n) {
            for (const auto& [line, answered] : Round(n)) {
                // Each call is one tenth of the round's time; BEGIN and COMMIT go with theirs.
                if (line != "BEGIN" && line != "COMMIT") {
                    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                    std::this_thread::sleep_until(next);
                }
                // A group is sent whole: one cut off by the end would be answered "not applied".
                if (m_stop && line == "BEGIN") break;
                SendLine(line + "\n", answered || line == "BEGIN" || line.rfind("Set", 0) == 0 ||
                                          line.rfind("Render", 0) == 0);
            }
        }
    }
    void SendLine(const std::string& line, bool expectsAnswer) {
        if (expectsAnswer) {
            std::lock_guard lock(m_lock);
            m_sentAt.push_back(m_frame.load());
        }
        (void)!::send(m_fd.Get(), line.data(), line.size(), MSG_NOSIGNAL);
    }
    void Read() {
        std::string buffer;
        char chunk[4096];
        size_t answered = 0;
        for (;;) {
            const ssize_t got = ::recv(m_fd.Get(), chunk, sizeof chunk, 0);
            if (got <= 0) return;
            buffer.append(chunk, size_t(got));
            for (size_t end; (end = buffer.find('\n')) != std::string::npos;) {
                const std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                std::lock_guard lock(m_lock);
                const int64_t sent = answered < m_sentAt.size() ? m_sentAt[answered] : 0;
                ++answered;
                if (line.rfind("OK frame=", 0) == 0) {
                    m_latencies.push_back(std::stoll(line.substr(9)) - sent);
                } else if (line.rfind("ERR", 0) == 0) {
                    ++m_errors;
                }
            }
        }
    }

    int m_id;
    bool m_allLayers;
    bool m_gettersOnly;
    const std::atomic<int64_t>& m_frame;
    qxrun::UniqueFd m_fd;
    std::thread m_sender, m_reader;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<int64_t> m_sentAt;  // the next frame when each answered request was sent
    std::vector<int64_t> m_latencies;
    std::atomic<size_t> m_errors{0};
};

std::map<std::string, double> g_slowest;  // per benchmark, in microseconds

void Frames(benchmark::State& state, const std::string& name, bool allLayers, int clients,
            bool gettersOnly) {
    Rig rig(allLayers);
    LiveControl live;
    if (!rig.Ok() || !live.server) {
        state.SkipWithError("the scene or the control server could not be set up");
        return;
    }
    std::atomic<int64_t> frame{0};
    std::vector<std::unique_ptr<Client>> running;
    for (int i = 0; i < clients; ++i) {
        running.push_back(std::make_unique<Client>(live.address, i, allLayers, gettersOnly, frame));
        running.back()->Start();
    }
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        live.applier.BeforeFrame(frame.load(), rig.Control());
        if (!rig.Frame()) {
            state.SkipWithError("frame refused");
            break;
        }
        frame.store(frame.load() + 1);
        slowest = std::max(slowest, std::chrono::duration<double, std::micro>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
    }
    // The requests on their way still get made (outside the timing), so every client is answered
    // and closed.
    for (auto& c : running) c->StopSending();
    for (int i = 0; i < 50; ++i) {
        live.applier.BeforeFrame(frame.load(), rig.Control());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::vector<int64_t> latencies;
    size_t errors = 0;
    for (auto& c : running) {
        c->Join();
        const std::vector<int64_t> l = c->Latencies();
        latencies.insert(latencies.end(), l.begin(), l.end());
        errors += c->Errors();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["slowest_us"] = slowest;
    g_slowest[name] = slowest;
    if (clients > 0) {
        std::sort(latencies.begin(), latencies.end());
        if (!latencies.empty()) {
            state.counters["answers"] = double(latencies.size());
            state.counters["latency_p50"] = double(latencies[latencies.size() / 2]);
            state.counters["latency_p99"] = double(latencies[latencies.size() * 99 / 100]);
        }
        state.counters["errors"] = double(errors);
    }
}

class LiveRatioReporter : public CFrameTimeReporter {
  public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\nwith 4 clients / without (goals: time per frame <= 1.05, slowest frame <= 1.5)\n");
        for (const char* scene : {"PassThrough", "AllLayers"}) {
            for (const char* mix : {"", "/getters"}) {
                const std::string quiet = std::string(scene) + "/1920x1080/clients:0";
                const std::string busy = std::string(scene) + "/1920x1080/clients:4" + mix;
                const auto a = FrameTime(quiet), b = FrameTime(busy);
                if (!a || !b) continue;
                std::printf("  %-24s time %.3f  slowest %.2f  (%.0f -> %.0f frames/s)\n",
                            (std::string(scene) + mix).c_str(), *b / *a,
                            g_slowest[busy] / std::max(g_slowest[quiet], 1e-9), 1e6 / *a, 1e6 / *b);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const bool all : {false, true}) {
        for (const auto& [clients, getters] :
             {std::pair{0, false}, std::pair{kClients, false}, std::pair{kClients, true}}) {
            const std::string name = std::string(all ? "AllLayers" : "PassThrough") +
                                     "/1920x1080/clients:" + std::to_string(clients) +
                                     (getters ? "/getters" : "");
            benchmark::RegisterBenchmark(name.c_str(),
                                         [name, all, clients, getters](benchmark::State& s) {
                                             Frames(s, name, all, clients, getters);
                                         })
                ->UseRealTime()
                ->MinTime(3.0)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    LiveRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
