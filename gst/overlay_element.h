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
    // Gives the recorded changes to the engine. Returns the image files that could not be shown.
    std::vector<ImageFailure> ApplyChanges();
    bool AnyLayerShown();
    void Composite(uint8_t* pixels, int width, int height, int stride);
    // Runs one control line (after the recorded changes, once the frame size is known) and
    // returns its reply.
    std::string Command(const std::string& line, std::vector<ImageFailure>* failures);

  private:
    // Caller holds m_engineLock.
    std::vector<ImageFailure> ApplyChangesLocked();

    std::mutex m_settingsLock;  // m_settings, m_changes
    ElementSettings m_settings;
    uint64_t m_changes = 0;

    // Taken before m_settingsLock when both are held.
    std::mutex m_engineLock;
    std::unique_ptr<OverlayEngine> m_engine;
    bool m_formatSet = false;  // the engine knows the frame size
};
