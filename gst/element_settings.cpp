/*
 * Turns a mask of changed property groups into IOverlayControl calls, layer by layer, and finds
 * out why a named bitmap would not load. ApplySettings passes each layer's settings and the same
 * mask to that layer's helper. Each helper tests only its own bits, makes the setters first and
 * the render call last. Image slots add their load failures to the vector the caller gets back;
 * DescribeImageFailure reads the file again to give the reason.
 */
#include "gst/element_settings.h"

#include <cerrno>
#include <cstring>

#include "platform/gdi/bmp_decoder.h"
#include "platform/gdi/bmp_file.h"

namespace {

// Applies one text layer's changed look; `index` selects it (2 the caption, else the ticker).
void ApplyTextLook(const TextProperties& layer, int index, uint64_t changes, uint64_t textBit,
                   uint64_t fontBit, uint64_t colorsBit, uint64_t alignBit,
                   IOverlayControl* control) {
    if (changes & textBit) control->SetText(index, layer.text.c_str());
    if (changes & fontBit) control->SetTextFont(index, &layer.style.font);
    // One colors bit covers three setters: foreground, background and outline always go together.
    if (changes & colorsBit) {
        control->SetTextForeColor(index, layer.style.textColor);
        control->SetTextBackColor(index, layer.style.backColor);
        control->SetTextOutlineColor(index, layer.style.outlineColor);
    }
    if (changes & alignBit) control->SetTextAlign(index, layer.style.align);
}

void ApplyCaption(const CaptionProperties& caption, uint64_t changes, IOverlayControl* control) {
    // Position is left out of this mask, so a move alone causes no render.
    constexpr uint64_t look = kCaptionText | kCaptionFont | kCaptionColors | kCaptionAlign;
    ApplyTextLook(caption, kCaptionIndex, changes, kCaptionText, kCaptionFont, kCaptionColors,
                  kCaptionAlign, control);
    // Moving a shown caption needs no new render.
    if (changes & kCaptionPosition) control->SetCaptionPosition(caption.x, caption.y);
    // With empty text no render is made, so the caption stays hidden after a look change.
    if ((changes & look) && !caption.text.empty()) control->RenderText(kCaptionIndex, true);
}

void ApplyTicker(const TickerProperties& ticker, uint64_t changes, IOverlayControl* control) {
    constexpr uint64_t look =
        kTickerText | kTickerFont | kTickerColors | kTickerAlign | kTickerMotion;
    // The direction value (0 or 1) is also the text index passed to every call below.
    const int index = ticker.direction;
    ApplyTextLook(ticker, index, changes, kTickerText, kTickerFont, kTickerColors, kTickerAlign,
                  control);
    if (changes & kTickerMotion) {
        control->SetTickerSpeed(index, ticker.speed);
        // Repeat on with pause 5 sends 5; repeat off sends -1 whatever the pause holds.
        control->SetTickerRepeat(index, ticker.repeat ? ticker.pause : -1);
    }
    if ((changes & look) && !ticker.text.empty()) control->RenderText(index, true);
}

void ApplyImage(const ImageProperties& image, int slot, uint64_t changes, IOverlayControl* control,
                std::vector<ImageFailure>* failures) {
    const bool newFile = (changes & ImageLocationChange(slot)) != 0;
    // Neither this slot's location bit nor its placement bit is set: the slot gets no call at all.
    if (!newFile && (changes & ImagePlacementChange(slot)) == 0) return;
    // An empty location loads nothing; the slot is hidden further down instead.
    if (newFile && !image.location.empty()) control->LoadImageFile(slot, image.location.c_str());
    if (changes & ImagePlacementChange(slot)) {
        control->SetImagePosition(slot, image.placement.posX, image.placement.posY);
        control->SetImageScale(slot, image.placement.scale);
        control->SetImageOpacity(slot, image.placement.opacity);
    }
    if (image.location.empty()) {
        control->RenderImage(slot, false);
        return;
    }
    control->RenderImage(slot, true);
    // A file that cannot be loaded is reported once, when it is named. (A slot may also stay
    // hidden because its scale leaves nothing to draw; that is no failure.)
    bool shown = false;
    control->IsImageShown(slot, &shown);
    if (!shown && newFile) {
        std::string reason = DescribeImageFailure(image.location);
        // An empty reason means the file reads and decodes, so the slot is hidden for another
        // reason and nothing is reported.
        if (!reason.empty()) failures->push_back({image.location, std::move(reason)});
    }
}

void ApplyDrawing(const DrawingProperties& drawing, uint64_t changes, IOverlayControl* control) {
    if (changes & kPen) {
        control->SetPen(drawing.penColor, drawing.penKind);
        control->SetPenSize(drawing.penSize);
        control->SetPenOpacity(drawing.penOpacity);
    }
    if (changes & kDrawingShown) control->ShowDrawing(drawing.shown);
}

}  // namespace

std::vector<ImageFailure> ApplySettings(const ElementSettings& settings, uint64_t changes,
                                        IOverlayControl* control) {
    std::vector<ImageFailure> failures;
    // The order of the layers is free: each layer's calls depend only on its own settings.
    ApplyImage(settings.images[0], 0, changes, control, &failures);
    ApplyCaption(settings.caption, changes, control);
    ApplyTicker(settings.ticker, changes, control);
    ApplyDrawing(settings.drawing, changes, control);
    ApplyImage(settings.images[1], 1, changes, control, &failures);
    return failures;
}

// The file is read (up to kMaxBmpFileBytes) and then decoded; the text of the first stage that
// fails is returned.
std::string DescribeImageFailure(const std::string& path) {
    std::vector<uint8_t> bytes;
    // errno is cleared first so that a value left by an earlier call is never appended to the
    // reason.
    errno = 0;
    const FileReadStatus read = ReadRegularFile(path.c_str(), kMaxBmpFileBytes, &bytes);
    if (read != FileReadStatus::kOk) {
        std::string reason = FileReadStatusText(read);
        // Only an open failure gets the system's reason, for example the read status text followed
        // by " (No such file or directory)".
        if (read == FileReadStatus::kCannotOpen && errno != 0) {
            reason += std::string(" (") + std::strerror(errno) + ")";
        }
        return reason;
    }
    BmpImage image;
    const BmpStatus decoded = DecodeBmp(bytes, &image);
    if (decoded != BmpStatus::kOk) return BmpStatusText(decoded);
    return "";
}
