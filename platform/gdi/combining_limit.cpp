/*
 * Filters a UTF-32 string in place: each class-0 character resets the mark count, and each mark
 * beyond kMaxCombiningRun in a run is skipped.
 */
#include "platform/gdi/combining_limit.h"

#include <hb.h>

namespace qxgdi {

void LimitCombiningRuns(std::u32string& text) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    size_t run = 0;
    size_t kept = 0;
    for (const char32_t cp : text) {
        if (hb_unicode_combining_class(unicode, cp) == HB_UNICODE_COMBINING_CLASS_NOT_REORDERED) {
            run = 0;
        } else if (++run > kMaxCombiningRun) {
            continue;
        }
        // kept never passes the read position, so no unread character is overwritten.
        text[kept++] = cp;
    }
    text.resize(kept);
}

}  // namespace qxgdi
