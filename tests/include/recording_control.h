// A fake IOverlayControl for host-side tests: records every call with its arguments as text
// ("SetText(2, \"Hi\")"), answers getters from its public fields and returns a chosen result per
// slot. Shared by the C vtable test and the qxrun tests.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "qxfilter/overlay_control.h"

// Each override records its call before anything else, so calls with null pointers are also
// logged, with "null" in the pointer's place. Getters then write the matching public field through
// the out pointer if it is not null, and every method returns its own entry of result. Setters
// only record and never change the fields, so a getter called after a setter still returns the
// field's old value.
class RecordingControl : public IOverlayControl {
  public:
    // What each call was, in order.
    std::vector<std::string> calls;
    // What each slot returns (index = vtable slot); 0 unless a test sets it.
    HRESULT result[48] = {};
    // Starts at 1, as if the creator held a reference. AddRef and every successful QueryInterface
    // raise it, and Release lowers it. The object is never deleted at zero, so a test can read the
    // count after the last Release.
    ULONG refCount = 1;

    // Values the getters hand out.
    std::string text = "Hello, world";
    // Copied whole by GetTextFont and set up by the constructor.
    LOGFONTA font{};
    // Handed out by the text colour getters and GetPenColor.
    COLORREF foreColor = 0x000000FF, backColor = 0xFF000000, outlineColor = 0x00FFFFFF;
    COLORREF penColor = 0x00FF00FF;
    // Handed out by the matching int getters. A test that wants another answer assigns the field
    // directly.
    int align = 1, repeat = -1, speed = 25, captionX = 100, captionY = 0;
    std::string file = "";
    int imageX = 10, imageY = 90, scale = 100, opacity = 255, penOpacity = 255, penMode = 1;
    // Answers for IsTextShown, IsImageShown and IsDrawingShown.
    bool textShown = true, imageShown = false, drawingShown = true;

    // Sets the height, weight, charset and face name. A font copied out through GetTextFont then
    // differs from a zero-filled LOGFONTA.
    RecordingControl() {
        font.lfHeight = 14;
        font.lfWeight = 400;
        font.lfCharSet = 129;
        std::strcpy(font.lfFaceName, "Gulim");
    }

    // The call is recorded before ppv is checked, so a null ppv still appears in calls. An unknown
    // IID clears *ppv and returns E_NOINTERFACE without changing refCount. A known IID hands out
    // this and adds a reference even when result[0] is set to a failure code.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        Record("QueryInterface", Iid(riid), Ptr(ppv));
        if (ppv == nullptr) return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_IOverlayControl) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IOverlayControl*>(this);
        // Uses the quiet increment so that calls shows only the QueryInterface entry and no
        // separate AddRef.
        AddRefQuietly();
        return result[0];
    }
    // Returns the new count, for example 2 after the first AddRef on a fresh object.
    ULONG STDMETHODCALLTYPE AddRef() override {
        Record("AddRef");
        return AddRefQuietly();
    }
    // Returns the count after the decrement. refCount is unsigned, so one more Release at zero
    // wraps around instead of going negative.
    ULONG STDMETHODCALLTYPE Release() override {
        Record("Release");
        return --refCount;
    }

    HRESULT STDMETHODCALLTYPE GetText(int index, char* buffer, int size) override {
        Record("GetText", index, Ptr(buffer), size);
        if (buffer && size > 0) {
            // Copies at most size bytes and never adds a terminating zero. With the default
            // 12-character text, size 5 leaves "Hello" in the buffer, and size 20 writes 12 bytes
            // and leaves the rest untouched.
            std::memcpy(buffer, text.data(), std::min<size_t>(size, text.size()));
        }
        return result[3];
    }
    HRESULT STDMETHODCALLTYPE SetText(int index, const char* t) override {
        Record("SetText", index, Str(t));
        return result[4];
    }
    HRESULT STDMETHODCALLTYPE GetTextFont(int index, LOGFONTA** f) override {
        Record("GetTextFont", index, Ptr(f));
        // The out parameter is a pointer to a pointer. The font is copied into the caller's
        // LOGFONTA only when both levels are non-null, and *f itself is never replaced.
        if (f && *f) **f = font;
        return result[5];
    }
    HRESULT STDMETHODCALLTYPE SetTextFont(int index, const LOGFONTA* f) override {
        Record("SetTextFont", index, Font(f));
        return result[6];
    }
    HRESULT STDMETHODCALLTYPE GetTextForeColor(int index, COLORREF* c) override {
        // Goes through Get, which records the name, the index and the pointer, writes foreColor
        // and returns result[7].
        return Get("GetTextForeColor", 7, index, c, foreColor);
    }
    HRESULT STDMETHODCALLTYPE SetTextForeColor(int index, COLORREF c) override {
        Record("SetTextForeColor", index, Hex(c));
        return result[8];
    }
    HRESULT STDMETHODCALLTYPE GetTextBackColor(int index, COLORREF* c) override {
        return Get("GetTextBackColor", 9, index, c, backColor);
    }
    HRESULT STDMETHODCALLTYPE SetTextBackColor(int index, COLORREF c) override {
        Record("SetTextBackColor", index, Hex(c));
        return result[10];
    }
    HRESULT STDMETHODCALLTYPE GetTextOutlineColor(int index, COLORREF* c) override {
        return Get("GetTextOutlineColor", 11, index, c, outlineColor);
    }
    HRESULT STDMETHODCALLTYPE SetTextOutlineColor(int index, COLORREF c) override {
        Record("SetTextOutlineColor", index, Hex(c));
        return result[12];
    }
    HRESULT STDMETHODCALLTYPE GetTextAlign(int index, int* a) override {
        return Get("GetTextAlign", 13, index, a, align);
    }
    HRESULT STDMETHODCALLTYPE SetTextAlign(int index, int a) override {
        Record("SetTextAlign", index, a);
        return result[14];
    }
    HRESULT STDMETHODCALLTYPE GetTickerRepeat(int index, int* s) override {
        return Get("GetTickerRepeat", 15, index, s, repeat);
    }
    HRESULT STDMETHODCALLTYPE SetTickerRepeat(int index, int s) override {
        Record("SetTickerRepeat", index, s);
        return result[16];
    }
    HRESULT STDMETHODCALLTYPE GetTickerSpeed(int index, int* s) override {
        return Get("GetTickerSpeed", 17, index, s, speed);
    }
    HRESULT STDMETHODCALLTYPE SetTickerSpeed(int index, int s) override {
        Record("SetTickerSpeed", index, s);
        return result[18];
    }
    // Takes no index, so only the pixel count is recorded.
    HRESULT STDMETHODCALLTYPE SetTickerMargin(int pixels) override {
        Record("SetTickerMargin", pixels);
        return result[19];
    }
    HRESULT STDMETHODCALLTYPE IsTextShown(int index, bool* shown) override {
        return Get("IsTextShown", 20, index, shown, textShown);
    }
    HRESULT STDMETHODCALLTYPE RenderText(int index, bool show) override {
        Record("RenderText", index, show);
        return result[21];
    }
    HRESULT STDMETHODCALLTYPE GetCaptionPosition(int* x, int* y) override {
        Record("GetCaptionPosition", Ptr(x), Ptr(y));
        // Each coordinate is written on its own, so either out pointer may be null.
        if (x) *x = captionX;
        if (y) *y = captionY;
        return result[22];
    }
    HRESULT STDMETHODCALLTYPE SetCaptionPosition(int x, int y) override {
        Record("SetCaptionPosition", x, y);
        return result[23];
    }
    HRESULT STDMETHODCALLTYPE GetImageFile(int slot, char* buffer, int size) override {
        Record("GetImageFile", slot, Ptr(buffer), size);
        if (buffer && size > 0) {
            // Copies the same way as GetText, with at most size bytes and no terminating zero.
            std::memcpy(buffer, file.data(), std::min<size_t>(size, file.size()));
        }
        return result[24];
    }
    HRESULT STDMETHODCALLTYPE LoadImageFile(int slot, const char* path) override {
        Record("LoadImageFile", slot, Str(path));
        return result[25];
    }
    HRESULT STDMETHODCALLTYPE GetImagePosition(int slot, int* x, int* y) override {
        Record("GetImagePosition", slot, Ptr(x), Ptr(y));
        if (x) *x = imageX;
        if (y) *y = imageY;
        return result[26];
    }
    HRESULT STDMETHODCALLTYPE SetImagePosition(int slot, int x, int y) override {
        Record("SetImagePosition", slot, x, y);
        return result[27];
    }
    HRESULT STDMETHODCALLTYPE GetImageScale(int slot, int* p) override {
        return Get("GetImageScale", 28, slot, p, scale);
    }
    HRESULT STDMETHODCALLTYPE SetImageScale(int slot, int p) override {
        Record("SetImageScale", slot, p);
        return result[29];
    }
    HRESULT STDMETHODCALLTYPE GetImageOpacity(int slot, int* o) override {
        return Get("GetImageOpacity", 30, slot, o, opacity);
    }
    HRESULT STDMETHODCALLTYPE SetImageOpacity(int slot, int o) override {
        Record("SetImageOpacity", slot, o);
        return result[31];
    }
    HRESULT STDMETHODCALLTYPE IsImageShown(int slot, bool* shown) override {
        return Get("IsImageShown", 32, slot, shown, imageShown);
    }
    HRESULT STDMETHODCALLTYPE RenderImage(int slot, bool show) override {
        Record("RenderImage", slot, show);
        return result[33];
    }
    // The pen getters take no index, so they cannot use Get, which always records one. They do the
    // record-write-return steps inline.
    HRESULT STDMETHODCALLTYPE GetPenColor(COLORREF* c) override {
        Record("GetPenColor", Ptr(c));
        if (c) *c = penColor;
        return result[34];
    }
    HRESULT STDMETHODCALLTYPE GetPenOpacity(int* a) override {
        Record("GetPenOpacity", Ptr(a));
        if (a) *a = penOpacity;
        return result[35];
    }
    HRESULT STDMETHODCALLTYPE SetPenOpacity(int a) override {
        Record("SetPenOpacity", a);
        return result[36];
    }
    HRESULT STDMETHODCALLTYPE GetPenMode(int* k) override {
        Record("GetPenMode", Ptr(k));
        if (k) *k = penMode;
        return result[37];
    }
    HRESULT STDMETHODCALLTYPE SetPen(COLORREF c, int kind) override {
        Record("SetPen", Hex(c), kind);
        return result[38];
    }
    HRESULT STDMETHODCALLTYPE SetPenSize(int radius) override {
        Record("SetPenSize", radius);
        return result[39];
    }
    HRESULT STDMETHODCALLTYPE PenDown(float x, float y) override {
        // Floats are printed with the stream's default format, so 1.5f is recorded as "1.5" and
        // 2.0f as "2".
        Record("PenDown", x, y);
        return result[40];
    }
    HRESULT STDMETHODCALLTYPE PenMove(float x, float y) override {
        Record("PenMove", x, y);
        return result[41];
    }
    HRESULT STDMETHODCALLTYPE EraserDown(float x, float y) override {
        Record("EraserDown", x, y);
        return result[42];
    }
    HRESULT STDMETHODCALLTYPE EraserMove(float x, float y) override {
        Record("EraserMove", x, y);
        return result[43];
    }
    HRESULT STDMETHODCALLTYPE ClearDrawing() override {
        Record("ClearDrawing");
        return result[44];
    }
    HRESULT STDMETHODCALLTYPE IsDrawingShown(bool* shown) override {
        Record("IsDrawingShown", Ptr(shown));
        if (shown) *shown = drawingShown;
        return result[45];
    }
    HRESULT STDMETHODCALLTYPE ShowDrawing(bool show) override {
        Record("ShowDrawing", show);
        return result[46];
    }
    HRESULT STDMETHODCALLTYPE SetEraserCursor(float x, float y) override {
        Record("SetEraserCursor", x, y);
        return result[47];
    }

  private:
    // Arguments that are already rendered as text.
    struct Text {
        std::string s;
    };

    // Shared by AddRef and QueryInterface. Only AddRef adds a record.
    ULONG AddRefQuietly() { return ++refCount; }

    // out and value must have the same type T, for example COLORREF* with a COLORREF field. slot
    // must be below 48, the size of result.
    template <typename T>
    HRESULT Get(const char* name, int slot, int index, T* out, T value) {
        Record(name, index, Ptr(out));
        if (out) *out = value;
        return result[slot];
    }

    // Records only whether the pointer is null and never the address, so the recorded strings are
    // the same on every run.
    static Text Ptr(const void* p) { return {p ? "ptr" : "null"}; }
    // Quotes the string without escaping it. A null pointer is recorded as a bare null, which
    // keeps it apart from the text "null", which would appear in quotes.
    static Text Str(const char* s) {
        if (!s) return {"null"};
        std::string quoted = "\"";  // built up by appends: GCC 12 warns wrongly on "x" + string
        quoted += s;
        quoted += '"';
        return {quoted};
    }
    static Text Hex(COLORREF c) {
        char buf[16];
        // Always prints eight upper-case hex digits, so 0xFF is recorded as "0x000000FF". The 10
        // characters and the terminator fit in buf.
        std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(c));
        return {buf};
    }
    static Text Iid(REFIID iid) { return {GuidToString(iid)}; }
    // Prints every LOGFONTA field. The BYTE fields are cast to int so they appear as numbers, not
    // characters. strnlen stops the face name at LF_FACESIZE even if it has no terminator.
    static Text Font(const LOGFONTA* f) {
        if (!f) return {"null"};
        std::ostringstream o;
        o << "{h=" << f->lfHeight << " w=" << f->lfWidth << " esc=" << f->lfEscapement
          << " ori=" << f->lfOrientation << " weight=" << f->lfWeight
          << " italic=" << int(f->lfItalic) << " underline=" << int(f->lfUnderline)
          << " strike=" << int(f->lfStrikeOut) << " charset=" << int(f->lfCharSet)
          << " out=" << int(f->lfOutPrecision) << " clip=" << int(f->lfClipPrecision)
          << " quality=" << int(f->lfQuality) << " pitch=" << int(f->lfPitchAndFamily) << " face=\""
          << std::string(f->lfFaceName, strnlen(f->lfFaceName, LF_FACESIZE)) << "\"}";
        return {o.str()};
    }

    // These overloads are the only argument types Record can print. Any other type must convert to
    // one of them.
    static void Put(std::ostringstream& o, const Text& t) { o << t.s; }
    static void Put(std::ostringstream& o, bool b) { o << (b ? "true" : "false"); }
    static void Put(std::ostringstream& o, int i) { o << i; }
    static void Put(std::ostringstream& o, float f) { o << f; }

    template <typename... Args>
    void Record(const char* name, const Args&... args) {
        std::ostringstream o;
        o << name << "(";
        [[maybe_unused]] const char* sep = "";
        ((o << sep, Put(o, args), sep = ", "), ...);
        o << ")";
        calls.push_back(o.str());
    }
};
