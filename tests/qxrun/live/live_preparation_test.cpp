// Requests whose texts and bitmaps are prepared off the frame path: frames keep coming while a
// preparation runs, the request is made at the first frame after it is ready (its client's later
// requests behind it, other clients' not held), @N still makes everything of its client at N, and
// what is prepared is the text the request will render. The streaming thread is the test's own,
// calling BeforeFrame; the preparation blocks until the test releases it, so nothing here depends
// on timing. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "control/line_parser.h"
#include "tests/qxrun/live/preparing_control.h"
#include "tools/qxrun/live/live_applier.h"
#include "tools/qxrun/live/preparation_plan.h"

namespace qxrun::testing {
namespace {

class LivePreparation : public ::testing::Test {
  protected:
    // Posts one request of `connection`: a call, or BEGIN ... COMMIT when `lines` has several.
    void Post(uint64_t connection, const std::vector<std::string>& lines,
              std::optional<int64_t> frame = std::nullopt) {
        LiveRequest request;
        request.kind = lines.size() > 1 ? LiveRequest::Kind::kGroup : LiveRequest::Kind::kCall;
        request.connection = connection;
        request.frame = frame;
        for (const std::string& line : lines) {
            qxcontrol::ParsedLine parsed = qxcontrol::ParseLine(line);
            ASSERT_EQ(parsed.kind, qxcontrol::ParsedLine::Kind::kCall) << line;
            request.calls.push_back(std::move(parsed.call));
            request.slots.push_back(m_slots++);
        }
        if (lines.size() > 1) request.slots.push_back(m_slots++);
        ASSERT_TRUE(m_mailbox.Post(std::move(request)));
    }
    // One frame: the due requests made, then "FRAME n" into the record.
    void Frame() {
        m_applier.BeforeFrame(m_frame, &m_control);
        m_control.calls.push_back("FRAME " + std::to_string(m_frame));
        ++m_frame;
        for (LiveAnswer& a : m_mailbox.TakeAnswers()) m_answers[a.slot] = a.text;
    }
    // Frames until the answer for `slot` has come (a minute's worth of frames at most).
    void FramesUntilAnswered(uint64_t slot) {
        for (int i = 0; i < 60000 && !m_answers.count(slot); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The record's setters and frames, without the interface's own calls.
    std::vector<std::string> Record() const {
        std::vector<std::string> out;
        for (const std::string& c : m_control.calls)
            if (c.rfind("QueryInterface", 0) != 0) out.push_back(c);
        return out;
    }
    void TearDown() override {
        m_control.Open();
        m_applier.Finish(m_frame);
    }

    PreparingControl m_control;
    SettingsMemory m_memory;
    LiveMailbox m_mailbox;
    LiveApplier m_applier{m_mailbox, m_memory};
    std::map<uint64_t, std::string> m_answers;  // by slot
    uint64_t m_slots = 0;
    int64_t m_frame = 0;
};

TEST_F(LivePreparation, FramesFlowWhileARenderIsPreparedAndItsClientsOrderHolds) {
    Post(1, {"SetText 2 \"Breaking\"", "RenderText 2 true"});  // slots 0-2
    Post(1, {"SetPenSize 4"});                                 // slot 3: behind the group
    Post(2, {"SetCaptionPosition 0 10"});                      // slot 4: another client
    Frame();
    ASSERT_TRUE(m_control.WaitForPreparations(1));
    for (int i = 0; i < 5; ++i) Frame();  // the preparation still blocks
    EXPECT_EQ(m_answers[4], "OK frame=0");
    EXPECT_FALSE(m_answers.count(0) || m_answers.count(2) || m_answers.count(3));
    EXPECT_EQ(m_control.Prepared(), std::vector<std::string>{"PrepareText(2, \"Breaking\")"});

    m_control.Open();
    FramesUntilAnswered(3);
    // The group and the call behind it, made together at the first frame after the preparation.
    const std::string at = m_answers[2];
    ASSERT_EQ(at.rfind("OK frame=", 0), 0u) << at;
    const int64_t made = std::stoll(at.substr(9));
    EXPECT_GE(made, 6);
    for (uint64_t slot : {0, 1, 2, 3}) EXPECT_EQ(m_answers[slot], at) << slot;
    const std::vector<std::string> record = Record();
    const auto frameBefore =
        std::find(record.begin(), record.end(), "FRAME " + std::to_string(made - 1));
    ASSERT_NE(frameBefore, record.end());
    EXPECT_EQ(std::vector<std::string>(frameBefore + 1, frameBefore + 5),
              (std::vector<std::string>{"SetText(2, \"Breaking\")", "RenderText(2, true)",
                                        "SetPenSize(4)", "FRAME " + std::to_string(made)}));
    EXPECT_EQ(m_control.References(), 1u) << "the preparer kept a reference";
}

// @N keeps its frame: the client's request due before it is made at N with it, unprepared.
TEST_F(LivePreparation, ARequestForThisFrameTakesItsClientsWaitingRequestsAlong) {
    Post(1, {"RenderText 0 true"});         // slot 0
    Post(1, {"SetPenSize 2"}, int64_t{3});  // slot 1
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_TRUE(m_control.WaitForPreparations(1));
    EXPECT_FALSE(m_answers.count(0));
    Frame();  // frame 3
    EXPECT_EQ(m_answers[0], "OK frame=3");
    EXPECT_EQ(m_answers[1], "OK frame=3");
}

// The plan names what the request will render: the text of a SetText of the same layer before
// the render, else the layer's own; nothing after a setter of that layer's look. Likewise for an
// image's fit and its slot's scale.
TEST(PreparationPlan, PreparesWhatTheRequestWillRender) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> plan;
    } cases[] = {
        {{"RenderText 2 true"}, {"text 2 (own)"}},
        {{"SetText 2 \"a\"", "RenderText 2 true"}, {"text 2 a"}},
        {{"SetText 0 \"t\"", "SetText 2 \"c\"", "RenderText 1 true"}, {"text 1 t"}},
        {{"SetText 2 null", "RenderText 2 true"}, {"text 2 "}},
        {{"RenderText 2 false", "GetText 2"}, {}},
        {{"SetTextForeColor 2 red", "RenderText 2 true", "RenderText 0 true"}, {"text 0 (own)"}},
        {{"SetTickerMargin 3", "RenderText 0 true", "RenderText 2 true"}, {"text 2 (own)"}},
        {{"LoadImageFile 1 \"/tmp/logo.bmp\"", "RenderImage 1 true"},
         {"image 1 /tmp/logo.bmp", "fit 1 /tmp/logo.bmp"}},
        {{"LoadImageFile 0 null"}, {}},
        // A fit reads the bitmap a load of its own slot gave, else the slot's own, at its scale.
        {{"RenderImage 0 true", "RenderImage 1 false"}, {"fit 0 (own)"}},
        {{"LoadImageFile 1 \"/tmp/a.bmp\"", "RenderImage 0 true"},
         {"image 1 /tmp/a.bmp", "fit 0 (own)"}},
        {{"LoadImageFile 0 \"/tmp/a.bmp\"", "LoadImageFile 0 \"/tmp/b.bmp\"", "RenderImage 0 true"},
         {"image 0 /tmp/a.bmp", "image 0 /tmp/b.bmp", "fit 0 /tmp/b.bmp"}},
        {{"LoadImageFile 0 \"/tmp/a.bmp\"", "LoadImageFile 0 null", "RenderImage 0 true"},
         {"image 0 /tmp/a.bmp"}},
        {{"SetImageScale 0 50", "RenderImage 0 true", "RenderImage 1 true"}, {"fit 1 (own)"}},
        {{"SetImagePosition 0 10 10", "SetImageOpacity 0 9", "RenderImage 0 true"},
         {"fit 0 (own)"}},
    };
    for (const Case& c : cases) {
        std::vector<qxcontrol::ControlCall> calls;
        for (const std::string& line : c.lines) calls.push_back(qxcontrol::ParseLine(line).call);
        std::vector<std::string> plan;
        for (const Preparation& p : PlanPreparations(calls)) {
            const std::string index = std::to_string(p.index);
            switch (p.kind) {
                case Preparation::Kind::kText:
                    plan.push_back("text " + index + " " + (p.text ? *p.text : "(own)"));
                    break;
                case Preparation::Kind::kImageFile:
                    plan.push_back("image " + index + " " + *p.path);
                    break;
                case Preparation::Kind::kImageFit:
                    plan.push_back("fit " + index + " " + (p.path ? *p.path : "(own)"));
                    break;
            }
        }
        EXPECT_EQ(plan, c.plan) << c.lines.front();
    }
}

}  // namespace
}  // namespace qxrun::testing
