#include "overlay/text_layer.h"

#include <utility>

TextRenderResult RunTextRender(const TextRenderJob& job) {
    TextRenderResult result;
    result.size = job.sizeBefore;
    result.rendered = RenderTextImage(job.Input(), &result.image, &result.size);
    return result;
}

void CTextLayer::SetText(const char* text) {
    ChangeLook(m_text, std::string(text != nullptr ? text : ""));
}

TextRenderJob CTextLayer::MakeJob(int index, FrameSize frame) {
    TextRenderJob job = PreviewRender(index, nullptr, frame);
    job.ticket = ++m_renders;
    job.look = LookChanges();
    job.sizeBefore = m_renderedSize;
    return job;
}

TextRenderJob CTextLayer::PreviewRender(int index, const char* text, FrameSize frame) const {
    TextRenderJob job;
    job.text = text != nullptr ? std::string(text) : m_text;
    job.style = m_style;
    job.frame = frame;
    job.index = index;
    DescribeRender(index, job);
    return job;
}

std::optional<TextRenderJob> CTextLayer::BeginRender(int index, bool show, FrameSize frame) {
    BeginRenderFor(index, frame);
    Hide();
    if (!show) {
        ++m_renders;  // a render still running for the old look must not show it
        Discard();
        return std::nullopt;
    }
    return MakeJob(index, frame);
}

HRESULT CTextLayer::FinishRender(const TextRenderJob& job, TextRenderResult result, FrameSize frame,
                                 std::optional<TextRenderJob>* again, LayerImage* released) {
    again->reset();
    // A setter of the look since the copy was taken hid the layer until it is rendered again, and
    // a later render (or a hide) decides what the layer shows: this image is of a look that is
    // gone, so it is never shown.
    const bool current = job.ticket == m_renders && job.look == LookChanges();
    if (!current) {
        *released = std::move(result.image);
        return result.rendered ? S_OK : S_FALSE;
    }
    if (frame.width != job.frame.width || frame.height != job.frame.height) {
        // The frame changed size while the job ran: render the same look for the new size.
        *released = std::move(result.image);
        *again = MakeJob(job.index, frame);
        return S_OK;
    }
    m_renderedSize = result.size;
    if (!result.rendered) {
        *released = Discard();
        return S_FALSE;
    }
    *released = Present(std::move(result.image));
    return S_OK;
}

HRESULT CTextLayer::Render(int index, bool show, FrameSize frame) {
    std::optional<TextRenderJob> job = BeginRender(index, show, frame);
    HRESULT hr = S_OK;
    while (job) {
        const TextRenderJob ran = std::move(*job);
        LayerImage released;
        hr = FinishRender(ran, RunTextRender(ran), frame, &job, &released);
    }
    return hr;
}
