// The fonts behind CreateFontIndirectA: fontconfig maps a LOGFONTA to face files, FreeType opens
// them. One process-wide state, used under the GDI lock.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi_types.h"

namespace qxgdi {

class FontInstance;

// A face file and the face's index inside it.
struct FaceFile {
    std::string path;
    int index = 0;
};

// A face that may stand in for characters the chosen face lacks, with the characters it has.
struct FallbackFace {
    FaceFile file;
    FcCharSet* charset = nullptr;  // owned by the list
};

class FallbackList {
  public:
    FallbackList() = default;
    FallbackList(const FallbackList&) = delete;
    FallbackList& operator=(const FallbackList&) = delete;
    ~FallbackList();
    std::vector<FallbackFace> faces;
};

class FontSystem {
  public:
    static FontSystem& Get();

    // The FreeType library; each instance holds a reference, so faces can outlive this object
    // when the module unloads.
    std::shared_ptr<FT_LibraryRec_> Library() const { return m_library; }
    // Faces to try for `logfont`, best first: the named face when it exists, then the fallback
    // of its character set (129: a Korean face; otherwise DejaVu Sans), then fontconfig's best
    // match, and with everyFont the other fonts after them (for when none of those files can be
    // read). Empty when fontconfig has no font at all.
    std::vector<FaceFile> Candidates(const LOGFONTA& logfont, bool everyFont);
    // Every font that may supply a missing character, in fontconfig's order for `logfont`.
    std::shared_ptr<FallbackList> Fallbacks(const LOGFONTA& logfont);
    // A shared instance for the resolved face, size and quality; null when no face opens.
    std::shared_ptr<FontInstance> Instance(const LOGFONTA& logfont);

    // Replaces the font configuration by the one in `file` (null: the default search) and
    // forgets cached instances. Fonts already created keep what they resolved to.
    bool UseConfiguration(const char* file);

    ~FontSystem();
    FontSystem(const FontSystem&) = delete;
    FontSystem& operator=(const FontSystem&) = delete;

  private:
    FontSystem();
    FcPattern* PatternFor(const LOGFONTA& logfont, const char* family);
    FcConfig* m_config = nullptr;
    std::shared_ptr<FT_LibraryRec_> m_library;
    struct CacheEntry;
    std::vector<std::unique_ptr<CacheEntry>> m_instances;  // most recently used last
};

}  // namespace qxgdi
