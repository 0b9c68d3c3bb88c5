// Live control's cost to the video: 1920x1080 frames through a running COverlayFilter, passing
// through and with every layer shown, with no client and with 4 clients sending 1,000 calls a
// second in all (text changes, pen moves, getters) through the control server, the protocol and
// the applier qxrun uses. The frames run as fast as they can on the benchmark's thread, which
// makes the due calls before each frame as qxrun's streaming thread does.
//
// The frame thread runs on the first CPU the benchmark is given and every other thread on the
// rest (--shared_cpus: all on all), as qxrun's streaming thread has a core to itself on a machine
// that is not overloaded. A case with clients runs in turns of frames with and without their calls
// in one loop, so both share the machine's load of the moment; its ratio is the median of the
// turns' ratios. The first turn is a warm-up and counts in neither way. The getters, PING and image
// mixes take the full mix apart (see Mix).
//
// Reported: time per frame and the slowest frame of each case; with clients, each way's time per
// frame (busy_us, quiet_us) and their paired ratio, the streaming thread's time making calls per
// frame with calls (apply_us), how often it woke the server (wakes), and each request's latency
// to its answer in frames (the answer's frame minus the frame about to be made when the request
// was sent): median and 99th percentile. offcpu_us and preempt_kf tell whether the frame thread
// lost its core. The table at the end gives the paired ratios and, beside them, each case's turns
// with calls over the case without clients. Goals: frame rate within 5 % (time ratio <= 1.05),
// slowest frame within 1.5x.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>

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

// What the clients send: the mix a live channel sends; getters only, which cost the filter next
// to nothing, so what remains is live control's own cost; or PING, which the control server
// answers itself: the clients and the server as busy as with getters and nothing reaching the
// frame thread, so what remains is what the other threads' activity costs the frames. The two
// image mixes show what fitting a RenderImage on the preparer's thread saves the frames: each
// round re-renders the 400x300 logo at its scale in a group, once with an unchanged opacity (the
// fit is prepared ahead) and once with an unchanged scale (a RenderImage after a SetImageScale of
// its slot is fitted between frames on the streaming thread); eight getters fill the round.
// The captions and moves mixes are the full mix with its pen moves, or its caption change, sent as
// getters instead, so each part's cost shows on its own.
enum class Mix { kFull, kGetters, kPing, kImageFitAhead, kImageFitInFrame, kCaptions, kMoves };
const char* MixSuffix(Mix mix) {
    switch (mix) {
        case Mix::kFull:
            return "";
        case Mix::kGetters:
            return "/getters";
        case Mix::kPing:
            return "/ping";
        case Mix::kImageFitAhead:
            return "/image-fit-ahead";
        case Mix::kImageFitInFrame:
            return "/image-fit-in-frame";
        case Mix::kCaptions:
            return "/captions";
        case Mix::kMoves:
            return "/moves";
    }
    return "";
}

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
    // The client sends while `sending` is set and waits while it is not.
    Client(const std::string& address, int id, bool allLayers, Mix mix,
           const std::atomic<int64_t>& frame, const std::atomic<bool>& sending)
        : m_id(id), m_allLayers(allLayers), m_mix(mix), m_frame(frame), m_sending(sending) {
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
    // Ten calls a round: a text change (two calls in a group), five pen moves, three getters;
    // or ten getters; or ten PINGs.
    std::vector<std::pair<std::string, bool>> Round(int n) const {
        if (m_mix == Mix::kGetters || m_mix == Mix::kPing) {
            std::vector<std::pair<std::string, bool>> lines;
            for (int i = 0; i < 10; ++i) {
                lines.push_back({m_mix == Mix::kPing ? "PING"
                                 : i % 2 == 0        ? "GetTextForeColor 2"
                                                     : "GetCaptionPosition",
                                 true});
            }
            return lines;
        }
        if (m_mix == Mix::kImageFitAhead || m_mix == Mix::kImageFitInFrame) {
            std::vector<std::pair<std::string, bool>> lines = {
                {"BEGIN", false},
                {m_mix == Mix::kImageFitAhead ? "SetImageOpacity 0 128" : "SetImageScale 0 50",
                 false},
                {"RenderImage 0 true", false},
                {"COMMIT", true}};
            for (int i = 0; i < 8; ++i)
                lines.push_back({i % 2 == 0 ? "GetTextForeColor 2" : "GetCaptionPosition", true});
            return lines;
        }
        const std::string text =
            "\"Client " + std::to_string(m_id) + " update " + std::to_string(n) + "\"";
        std::vector<std::pair<std::string, bool>> lines;  // the line, whether it is answered
        if (m_mix == Mix::kMoves) {
            lines.push_back({"GetTextForeColor 2", true});
            lines.push_back({"GetCaptionPosition", true});
        } else {
            lines.push_back({"BEGIN", false});
            lines.push_back({"SetText 2 " + text, false});
            lines.push_back({m_allLayers ? "RenderText 2 true" : "RenderText 2 false", false});
            lines.push_back({"COMMIT", true});
        }
        // The clients share the one pen, so each move draws from wherever another client's
        // move left it. All moves stay on the trail the scene drew at 90 % of the height, so every
        // stroke covers pixels that already have that ink: the drawing composited stays the
        // scene's, and what the moves cost is their strokes and the drawing's preparation.
        for (int i = 0; i < 5; ++i) {
            char move[48];
            std::snprintf(move, sizeof move, "PenMove %d 90", 5 + (n * 5 + i + 23 * m_id) % 91);
            lines.push_back({m_mix == Mix::kCaptions ? "GetPenColor" : move, true});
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
                    // Paused: the pace starts again when sending resumes.
                    while (!m_sending && !m_stop) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        next = std::chrono::steady_clock::now();
                    }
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
    Mix m_mix;
    const std::atomic<int64_t>& m_frame;
    const std::atomic<bool>& m_sending;
    qxrun::UniqueFd m_fd;
    std::thread m_sender, m_reader;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<int64_t> m_sentAt;  // the next frame when each answered request was sent
    std::vector<int64_t> m_latencies;
    std::atomic<size_t> m_errors{0};
};

std::map<std::string, double> g_slowest;  // per benchmark, in microseconds

// A case with clients runs in turns of kTurnFrames frames: the clients send in every other turn
// and wait in the others, so the frames with and without calls share the machine's load of the
// moment, which on a shared machine moves the time per frame by a third from one case to the
// next. A turn's first kSettleFrames frames (the clients starting or stopping, the last answers
// of a busy turn) count in neither way.
constexpr int64_t kTurnFrames = 1024;
constexpr int64_t kSettleFrames = 64;

struct PairedTurns {
    std::vector<double> ratios;  // each busy turn over the mean of the quiet turns around it
    std::vector<double> busyUs, quietUs;  // each turn's time per frame
    double slowestBusy = 0, slowestQuiet = 0;
};
std::map<std::string, PairedTurns> g_turns;  // per benchmark, over its repetitions

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Where the threads run. qxrun's streaming thread has a core of its own on a machine that is not
// overloaded, while the control server, the clients and the preparer take turns on others. The
// benchmark does the same with the CPUs it is given: the frame thread gets the first, every other
// thread the rest, so the clients' and the server's wakes do not preempt the frames they are
// meant to be measured against. --shared_cpus lets every thread run on every CPU given.
struct CpuPlan {
    bool split = false;
    cpu_set_t frame{};   // the frame thread's CPU
    cpu_set_t others{};  // the rest
    std::string text;
};
CpuPlan g_cpus;

CpuPlan PlanCpus(bool shared) {
    CpuPlan plan;
    cpu_set_t given;
    CPU_ZERO(&given);
    if (sched_getaffinity(0, sizeof given, &given) != 0) return plan;
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &given)) cpus.push_back(c);
    std::string all;
    for (int c : cpus) all += (all.empty() ? "" : ",") + std::to_string(c);
    if (shared || cpus.size() < 2) {
        plan.text = "every thread on CPUs " + all;
        return plan;
    }
    plan.split = true;
    CPU_ZERO(&plan.frame);
    CPU_ZERO(&plan.others);
    CPU_SET(cpus[0], &plan.frame);
    std::string rest;
    for (size_t i = 1; i < cpus.size(); ++i) {
        CPU_SET(cpus[i], &plan.others);
        rest += (rest.empty() ? "" : ",") + std::to_string(cpus[i]);
    }
    plan.text = "frame thread on CPU " + std::to_string(cpus[0]) +
                ", clients, control server and preparer on CPUs " + rest;
    return plan;
}

void RunOn(const cpu_set_t& cpus) {
    if (g_cpus.split) pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus);
}

// The calling thread's CPU time and its involuntary context switches (preemptions).
struct ThreadUsage {
    double cpuSeconds = 0;
    long preempted = 0;
    static ThreadUsage Now() {
        ThreadUsage u;
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        u.cpuSeconds = double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        u.preempted = r.ru_nivcsw;
        return u;
    }
};

void Frames(benchmark::State& state, const std::string& name, bool allLayers, int clients,
            Mix mix) {
    // Every thread the case starts (server, clients, preparer) inherits the others' CPUs.
    RunOn(g_cpus.others);
    Rig rig(allLayers);
    LiveControl live;
    if (!rig.Ok() || !live.server) {
        state.SkipWithError("the scene or the control server could not be set up");
        return;
    }
    std::atomic<int64_t> frame{0};
    std::atomic<bool> sending{false};
    std::vector<std::unique_ptr<Client>> running;
    for (int i = 0; i < clients; ++i) {
        running.push_back(
            std::make_unique<Client>(live.address, i, allLayers, mix, frame, sending));
        running.back()->Start();
    }
    RunOn(g_cpus.frame);
    double slowest = 0;
    double applying = 0;  // seconds in BeforeFrame, in the turns with calls
    int64_t busyFrames = 0;
    PairedTurns turns;
    double turnUs = 0;  // the turn's frames after its settling
    const ThreadUsage usageBefore = ThreadUsage::Now();
    const uint64_t wakesBefore = live.mailbox.Wakes();
    const auto loopStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int64_t n = frame.load();
        const bool busy = clients > 0 && (n / kTurnFrames) % 2 == 1;
        if (n % kTurnFrames == 0) sending = busy;
        const auto start = std::chrono::steady_clock::now();
        live.applier.BeforeFrame(n, rig.Control());
        const auto applied = std::chrono::steady_clock::now();
        if (!rig.Frame()) {
            state.SkipWithError("frame refused");
            break;
        }
        frame.store(n + 1);
        const auto end = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(end - start).count();
        // The first turn warms the caches and the allocations up: it counts in neither way, nor in
        // the slowest frame of a case without clients.
        const bool warmUp = n < kTurnFrames;
        if (!warmUp) {
            slowest = std::max(slowest, us);
            (busy ? turns.slowestBusy : turns.slowestQuiet) =
                std::max(busy ? turns.slowestBusy : turns.slowestQuiet, us);
        }
        if (busy) {
            applying += std::chrono::duration<double>(applied - start).count();
            ++busyFrames;
        }
        if (n % kTurnFrames >= kSettleFrames) turnUs += us;
        if ((n + 1) % kTurnFrames == 0 && !warmUp) {
            (busy ? turns.busyUs : turns.quietUs)
                .push_back(turnUs / double(kTurnFrames - kSettleFrames));
            turnUs = 0;
        }
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count();
    const ThreadUsage usageAfter = ThreadUsage::Now();
    const uint64_t wakes = live.mailbox.Wakes() - wakesBefore;
    sending = true;
    RunOn(g_cpus.others);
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
    g_slowest[name] = std::max(g_slowest[name], slowest);
    // The time the frame thread was not running (preempted by another thread, or waiting), per
    // frame, and its preemptions per thousand frames: what sharing the cores costs the frames.
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["offcpu_us"] =
        std::max(0.0, wall - (usageAfter.cpuSeconds - usageBefore.cpuSeconds)) * 1e6 / frames;
    state.counters["preempt_kf"] =
        double(usageAfter.preempted - usageBefore.preempted) * 1000.0 / frames;
    if (clients > 0) {
        // Making the due calls, per frame of the turns with calls.
        state.counters["apply_us"] = applying * 1e6 / double(std::max<int64_t>(busyFrames, 1));
        PairedTurns& all = g_turns[name];
        // Busy turn i lies between quiet turns i - 1 and i (the warm-up came before busy turn 0).
        for (size_t i = 1; i < turns.busyUs.size() && i < turns.quietUs.size(); ++i) {
            const double ratio = turns.busyUs[i] / ((turns.quietUs[i - 1] + turns.quietUs[i]) / 2);
            turns.ratios.push_back(ratio);
            all.ratios.push_back(ratio);
        }
        all.busyUs.insert(all.busyUs.end(), turns.busyUs.begin(), turns.busyUs.end());
        all.quietUs.insert(all.quietUs.end(), turns.quietUs.begin(), turns.quietUs.end());
        all.slowestBusy = std::max(all.slowestBusy, turns.slowestBusy);
        all.slowestQuiet = std::max(all.slowestQuiet, turns.slowestQuiet);
        state.counters["busy_us"] = Median(turns.busyUs);
        state.counters["quiet_us"] = Median(turns.quietUs);
        state.counters["ratio"] = Median(turns.ratios);
        std::sort(latencies.begin(), latencies.end());
        if (!latencies.empty()) {
            state.counters["answers"] = double(latencies.size());
            state.counters["latency_p50"] = double(latencies[latencies.size() / 2]);
            state.counters["latency_p99"] = double(latencies[latencies.size() * 99 / 100]);
        }
        state.counters["errors"] = double(errors);
        // How often the frame thread woke the control server to send answers.
        state.counters["wakes"] = benchmark::Counter(double(wakes), benchmark::Counter::kIsRate);
    }
}

class LiveRatioReporter : public CFrameTimeReporter {
  public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%s\n", g_cpus.text.c_str());
        std::printf(
            "with 4 clients / without (goals: time per frame <= 1.05, slowest frame <= 1.5)\n"
            "  paired: turns of %lld frames with and without calls in one loop, median of the "
            "turns' ratios;\n  vs clients:0: the medians of the turns with calls over the case "
            "without clients\n",
            static_cast<long long>(kTurnFrames));
        for (const char* scene : {"PassThrough", "AllLayers"}) {
            for (const char* mix : {"", "/captions", "/moves", "/getters", "/ping",
                                    "/image-fit-ahead", "/image-fit-in-frame"}) {
                const std::string quiet = std::string(scene) + "/1920x1080/clients:0";
                const std::string busy = std::string(scene) + "/1920x1080/clients:4" + mix;
                const auto it = g_turns.find(busy);
                if (it == g_turns.end() || it->second.ratios.empty()) continue;
                const PairedTurns& t = it->second;
                const double busyUs = Median(t.busyUs), quietUs = Median(t.quietUs);
                std::printf(
                    "  %-20s paired: time %.3f  slowest %.2f  (%.0f -> %.0f frames/s, "
                    "%zu turns)",
                    (std::string(scene) + mix).c_str(), Median(t.ratios),
                    t.slowestBusy / std::max(t.slowestQuiet, 1e-9), 1e6 / quietUs, 1e6 / busyUs,
                    t.ratios.size());
                if (const auto a = FrameTime(quiet))
                    std::printf("  vs clients:0: time %.3f  slowest %.2f", busyUs / *a,
                                t.slowestBusy / std::max(g_slowest[quiet], 1e-9));
                std::printf("\n");
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    bool shared = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shared_cpus") == 0) {
            shared = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    g_cpus = PlanCpus(shared);
    for (const bool all : {false, true}) {
        for (const auto& [clients, mix] :
             {std::pair{0, Mix::kFull}, std::pair{kClients, Mix::kFull},
              std::pair{kClients, Mix::kGetters}, std::pair{kClients, Mix::kPing},
              std::pair{kClients, Mix::kImageFitAhead}, std::pair{kClients, Mix::kImageFitInFrame},
              std::pair{kClients, Mix::kCaptions}, std::pair{kClients, Mix::kMoves}}) {
            // The mixes that take the full mix apart only where every layer is shown.
            if (!all && mix != Mix::kFull && mix != Mix::kGetters && mix != Mix::kPing) continue;
            const std::string name = std::string(all ? "AllLayers" : "PassThrough") +
                                     "/1920x1080/clients:" + std::to_string(clients) +
                                     MixSuffix(mix);
            benchmark::RegisterBenchmark(name.c_str(),
                                         [name, all, clients, mix](benchmark::State& s) {
                                             Frames(s, name, all, clients, mix);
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
