/*
 * Feed cuts the bytes at each '\n' and appends each piece to m_partial until a '\n' completes it.
 * Complete drops a trailing '\r', checks the length, zero bytes and UTF-8, and emits one
 * ControlLine. Once a line overflows, m_skipping discards its bytes, across reads, up to its '\n'.
 */
#include "tools/qxrun/live/line_splitter.h"

namespace qxrun {

void LineSplitter::Feed(std::string_view bytes, std::vector<ControlLine>* lines) {
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!m_skipping) {
            // One byte more than a line may hold, for the '\r' that may end it.
            const size_t room = kMaxControlLine + 1 - m_partial.size();
            if (piece.size() > room) {
                m_partial.clear();
                m_skipping = true;
                lines->push_back({"", LineFault::kTooLong});
            } else {
                m_partial.append(piece);
            }
        }
        if (end == std::string_view::npos) return;
        if (m_skipping) {
            m_skipping = false;
        } else {
            Complete(lines);
        }
        bytes.remove_prefix(end + 1);
    }
}

void LineSplitter::Finish(std::vector<ControlLine>* lines) {
    if (!m_skipping && !m_partial.empty()) Complete(lines);
    m_partial.clear();
    m_skipping = false;
}

void LineSplitter::Complete(std::vector<ControlLine>* lines) {
    if (!m_partial.empty() && m_partial.back() == '\r') m_partial.pop_back();
    ControlLine line;
    // A line of kMaxControlLine + 1 bytes gets through Feed but is refused here, unless its last
    // byte was the '\r' just dropped.
    if (m_partial.size() > kMaxControlLine) {
        line.fault = LineFault::kTooLong;
    } else if (m_partial.find('\0') != std::string::npos) {
        line.fault = LineFault::kZeroByte;
    } else if (!IsValidUtf8(m_partial)) {
        line.fault = LineFault::kBadUtf8;
    } else {
        line.text = std::move(m_partial);
    }
    m_partial.clear();
    lines->push_back(std::move(line));
}

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned lowest = 0, code = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1, lowest = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, lowest = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, lowest = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its `more` continuation bytes must all lie before end.
        if (end - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Example: E2 82 AC builds 2, then 0x82, then 0x20AC, which is at least 0x800, so it
        // passes; C0 80 builds 0, below 0x80, so that overlong form fails.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += more + 1;
    }
    return true;
}

}  // namespace qxrun
