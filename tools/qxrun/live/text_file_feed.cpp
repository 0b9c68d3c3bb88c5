#include "tools/qxrun/live/text_file_feed.h"

namespace qxrun {

TextFileFeed::TextFileFeed(const TextFileWatcher& watcher, const SettingsMemory& memory)
    : m_watcher(watcher), m_memory(memory), m_states(watcher.Files().size()) {
    // What the files held at the start counts as stable from frame 0 on.
    for (size_t i = 0; i < m_states.size(); ++i)
        m_states[i].seenVersion = watcher.Latest(i).version;
}

size_t TextFileFeed::BeforeFrame(int64_t frame, IOverlayControl* control, ITickerPasses* passes) {
    size_t changed = 0;
    for (size_t i = 0; i < m_states.size(); ++i) {
        FileState& st = m_states[i];
        const TextFileWatcher::Contents latest = m_watcher.Latest(i);
        if (latest.version == 0) continue;  // never read
        if (latest.version != st.seenVersion) {
            st.seenVersion = latest.version;
            st.seenAt = frame;
            continue;
        }
        if (frame <= st.seenAt) continue;  // not yet stable for a frame
        // A writer that still holds the file open may only be pausing between two pieces.
        if (!latest.closed &&
            std::chrono::steady_clock::now() - latest.changedAt < kOpenFileSettles)
            continue;
        if (st.applied && latest.text == st.appliedText) continue;

        const int index = m_watcher.Files()[i].index;
        const bool caption = index == 2;
        // The ticker answers to the index it was rendered with, which fixes its direction.
        const int renderIndex = caption ? 2 : m_memory.TickerIndex();
        bool shown = false;
        control->IsTextShown(renderIndex, &shown);
        // A change, not the text at the start: rendered ahead while the ticker's pass runs out.
        const bool rendering =
            shown && st.applied && !Prepared(st, latest.text, renderIndex, control);
        if (!caption && shown && st.applied && passes != nullptr) {
            ULONG now = 0;
            if (passes->GetTickerPassesEnded(&now) == S_OK) {
                if (!st.passMark) st.passMark = now;
                if (now == *st.passMark) continue;  // the current pass is still running
            }
        }
        if (rendering) continue;
        control->SetText(index, latest.text.c_str());
        if (shown) control->RenderText(renderIndex, true);
        st.applied = true;
        st.appliedText = latest.text;
        st.passMark.reset();
        st.prepared.reset();
        ++changed;
    }
    return changed;
}

bool TextFileFeed::Prepared(FileState& st, const std::string& text, int renderIndex,
                            IOverlayControl* control) {
    if (!st.prepared || st.preparedText != text) {
        ComPtr<ILayerPreparation> target;
        control->QueryInterface(IID_ILayerPreparation,
                                reinterpret_cast<void**>(target.ReleaseAndGetAddressOf()));
        if (!target) return true;
        Preparation render;
        render.kind = Preparation::Kind::kText;
        render.index = renderIndex;
        render.text = text;
        st.prepared = m_preparer.Start(std::move(target), {std::move(render)});
        st.preparedText = text;
    }
    return st.prepared->ready.load();
}

}  // namespace qxrun
