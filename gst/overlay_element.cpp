/*
 * Holds one element's settings and its engine behind two mutexes. Property calls touch only the
 * settings, under m_settingsLock. Frames, compositing, commands and the control channel go through
 * m_engineLock. ApplyChangesLocked takes the pending mask and a copy of the settings under the
 * settings lock, then applies them with only the engine lock held, so a property setter never
 * waits for a composite.
 */
#include "gst/overlay_element.h"

#include <new>

#include "gst/control_line.h"
#include "gst/element_properties.h"

OverlayElement::OverlayElement() : m_engine(OverlayEngine::Create()) {
    // Create returns null when the filter cannot be made, and a constructor can only report that
    // by throwing.
    if (!m_engine) throw std::bad_alloc();
}

bool OverlayElement::SetProperty(guint id, const GValue* value, std::string* refusal) {
    std::lock_guard lock(m_settingsLock);
    return SetSettingProperty(&m_settings, id, value, &m_changes, refusal);
}

void OverlayElement::GetProperty(guint id, GValue* value) {
    std::lock_guard lock(m_settingsLock);
    GetSettingProperty(m_settings, id, value);
}

bool OverlayElement::SetFormat(int width, int height, int rateNum, int rateDen) {
    std::lock_guard lock(m_engineLock);
    // A refused format sets this back to false, so recorded changes and live calls wait again.
    m_formatSet = m_engine->SetFormat(width, height, rateNum, rateDen);
    return m_formatSet;
}

std::vector<ImageFailure> OverlayElement::BeforeFrame() {
    std::lock_guard lock(m_engineLock);
    std::vector<ImageFailure> failures = ApplyChangesLocked();
    // m_frame still advances on frames before the format is known, so the channel's frame numbers
    // count every frame.
    if (m_formatSet && m_live) m_live->BeforeFrame(m_frame, m_engine->Control());
    ++m_frame;
    return failures;
}

bool OverlayElement::SetControl(const std::string& address, bool* outside, std::string* error) {
    std::unique_ptr<LiveControl> fresh;
    if (!address.empty()) {
        fresh = LiveControl::Start(
            address,
            [](const std::string& note) { g_message("qxoverlay control: %s", note.c_str()); },
            error);
        // On failure this returns before the swap, and *outside is left unset when the address is
        // empty.
        if (!fresh) return false;
        *outside = fresh->ReachableFromOutside();
    }
    {
        std::lock_guard lock(m_engineLock);
        // The swap happens under the engine lock, so BeforeFrame sees either the old channel or
        // the new one. The old channel ends up in `fresh`.
        std::swap(m_live, fresh);
    }
    // The old channel answers what waits and closes here, with no frame held up by it.
    fresh.reset();
    return true;
}

std::string OverlayElement::ControlAddress() {
    std::lock_guard lock(m_engineLock);
    return m_live ? m_live->BoundAddress() : "";
}

std::vector<ImageFailure> OverlayElement::ApplyChangesLocked() {
    // Images are fitted to the frame: until its size is known the changes wait.
    if (!m_formatSet) return {};
    ElementSettings settings;
    uint64_t changes = 0;
    {
        std::lock_guard lock(m_settingsLock);
        // Nothing is pending: no settings copy is made.
        if (m_changes == 0) return {};
        // The copy lets ApplySettings run after the settings lock is released.
        settings = m_settings;
        changes = m_changes;
        // Clearing the mask here applies each change once; changes recorded after this wait for
        // the next call.
        m_changes = 0;
    }
    // A negative seed (the default -1) makes no SeedSpray call.
    if ((changes & kSeed) && settings.seed >= 0) {
        m_engine->SeedSpray(static_cast<uint32_t>(settings.seed));
    }
    return ApplySettings(settings, changes, m_engine->Control());
}

bool OverlayElement::AnyLayerShown() {
    std::lock_guard lock(m_engineLock);
    return m_engine->AnyLayerShown();
}

void OverlayElement::Composite(int width, int height, const uint8_t* input, int inputStride,
                               uint8_t* output, int outputStride) {
    std::lock_guard lock(m_engineLock);
    m_engine->Composite(width, height, input, inputStride, output, outputStride);
}

std::string OverlayElement::Command(const std::string& line, std::vector<ImageFailure>* failures) {
    std::lock_guard lock(m_engineLock);
    *failures = ApplyChangesLocked();
    return RunControlLine(line, m_engine->Control());
}
