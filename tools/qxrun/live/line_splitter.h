// Splits a control connection's bytes into lines and checks each one before it is parsed: a line
// ends at '\n' (a '\r' before it is dropped, so telnet and `nc -C` work), holds at most
// kMaxControlLine bytes, no zero byte, and is UTF-8. The bytes kept between reads never exceed
// one line, whatever a client sends: a line that grows too long is reported once and skipped up
// to its end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qxrun {

inline constexpr size_t kMaxControlLine = 65536;

enum class LineFault { kNone, kTooLong, kZeroByte, kBadUtf8 };

struct ControlLine {
    std::string text;  // empty unless fault is kNone
    LineFault fault = LineFault::kNone;
};

class LineSplitter {
  public:
    // Appends received bytes; each line they complete goes to `lines`.
    void Feed(std::string_view bytes, std::vector<ControlLine>* lines);
    // The end of the input: an unterminated last line counts as a line.
    void Finish(std::vector<ControlLine>* lines);

  private:
    void Complete(std::vector<ControlLine>* lines);

    std::string m_partial;
    bool m_skipping = false;  // inside a line already reported as too long
};

// Well-formed UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace qxrun
