// The state behind one qxoverlay element: the properties as set, the changes not yet given to
// the engine, and the engine. Property setters only record; the changes recorded before a frame
// go to the engine together right before it (or before a `command`, so that calls keep their
// order), under one lock that each frame's compositing also takes: a frame sees all of them or,
// when they come later, none.
#pragma once

#include <glib-object.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gst/element_settings.h"
#include "gst/live_control.h"
#include "gst/overlay_engine.h"

class OverlayElement {
  public:
    // Throws std::bad_alloc when the filter cannot be created.
    OverlayElement();

    // Records a setting property; false with *refusal when the value is refused.
    bool SetProperty(guint id, const GValue* value, std::string* refusal);
    void GetProperty(guint id, GValue* value);

    // The negotiated format; false when the filter cannot take it.
    bool SetFormat(int width, int height, int rateNum, int rateDen);
    // Right before a frame: gives the recorded changes to the engine, then makes the calls the
    // control channel's clients sent. Returns the image files that could not be shown.
    std::vector<ImageFailure> BeforeFrame();
    bool AnyLayerShown();
    // The engine's Composite under the lock the changes are applied with.
    void Composite(int width, int height, const uint8_t* input, int inputStride, uint8_t* output,
                   int outputStride);
    // Runs one control line (after the recorded changes, once the frame size is known) and
    // returns its reply.
    std::string Command(const std::string& line, std::vector<ImageFailure>* failures);

    // Listens for control clients on `address` (qxrun --control's forms) in place of the channel
    // there was; "" closes it. False, with *error, when it cannot listen (the old channel stays).
    // *outside says the address is reachable from other machines.
    bool SetControl(const std::string& address, bool* outside, std::string* error);
    // Where the control channel listens; "" without one.
    std::string ControlAddress();

  private:
    // Caller holds m_engineLock.
    std::vector<ImageFailure> ApplyChangesLocked();

    std::mutex m_settingsLock;  // m_settings, m_changes
    ElementSettings m_settings;
    uint64_t m_changes = 0;

    // Taken before m_settingsLock when both are held.
    std::mutex m_engineLock;
    std::unique_ptr<OverlayEngine> m_engine;
    bool m_formatSet = false;             // the engine knows the frame size
    std::unique_ptr<LiveControl> m_live;  // the control channel, if one is set
    int64_t m_frame = 0;                  // frames the element has seen, for the channel
};
