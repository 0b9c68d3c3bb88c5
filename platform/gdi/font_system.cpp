/*
 * Turns a LOGFONTA into fontconfig queries, collects the face files worth opening and the fonts
 * that can cover missing characters, and keeps a small most-recently-used cache of FontInstances.
 * Get builds one FontSystem, which pins fontconfig in memory, starts FreeType and loads the
 * default configuration. UseConfiguration swaps the configuration and empties the cache. Instance
 * looks up the key derived from the LOGFONTA and creates an instance only on a miss.
 */
#include "platform/gdi/font_system.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/font_instance.h"

namespace qxgdi {

namespace {

// The face name, read up to its first zero but never past its 32 bytes.
std::string FaceName(const LOGFONTA& logfont) {
    // strnlen stops at LF_FACESIZE, so a name with no terminating zero is read as its full 32
    // bytes.
    const size_t length = strnlen(logfont.lfFaceName, LF_FACESIZE);
    return std::string(logfont.lfFaceName, length);
}

// FcUtf8Len returns FcFalse for malformed UTF-8, so a face name with stray bytes fails this check
// and is never given to fontconfig as a family.
bool ValidUtf8(const std::string& s) {
    int chars = 0, width = 0;
    return FcUtf8Len(reinterpret_cast<const FcChar8*>(s.c_str()), int(s.size()), &chars, &width) !=
           FcFalse;
}

// The key under which instances are shared: what decides the face, size and quality.
struct InstanceKey {
    std::string face;
    LONG height, width, weight;
    // italic, underline, strikeOut and mono hold only 0 or 1, so lfItalic 1 and lfItalic 255 share
    // one instance; the charset is kept whole.
    BYTE italic, underline, strikeOut, charset, mono;
    bool operator==(const InstanceKey&) const = default;
};

InstanceKey KeyOf(const LOGFONTA& logfont) {
    InstanceKey key;
    key.face = FaceName(logfont);
    key.height = logfont.lfHeight;
    key.width = logfont.lfWidth;
    key.weight = logfont.lfWeight;
    key.italic = logfont.lfItalic != 0;
    key.underline = logfont.lfUnderline != 0;
    key.strikeOut = logfont.lfStrikeOut != 0;
    key.charset = logfont.lfCharSet;
    // Only NONANTIALIASED_QUALITY counts, so every other quality value shares the antialiased
    // instance.
    key.mono = logfont.lfQuality == NONANTIALIASED_QUALITY;
    return key;
}

// The instance cache capacity: a 17th distinct key evicts the least recently used entry.
constexpr size_t kCachedInstances = 16;
// How many face files one font creation tries at most.
constexpr size_t kMaxCandidates = 16;

}  // namespace

struct FontSystem::CacheEntry {
    InstanceKey key;
    std::shared_ptr<FontInstance> instance;
};

FallbackList::~FallbackList() {
    for (FallbackFace& face : faces) FcCharSetDestroy(face.charset);
}

FontSystem& FontSystem::Get() {
    static FontSystem system;  // until the module unloads
    return system;
}

namespace {

// fontconfig keeps process-wide state (program name, default languages, parser leftovers) that it
// gives back only to FcFini, which would pull the ground from under any other fontconfig user in
// the host. So once the module has used it, fontconfig stays loaded for the life of the process:
// unloading the module then loses nothing.
void KeepFontconfigLoaded() {
    // dladdr finds the shared object that defines FcPatternCreate. RTLD_NOLOAD only takes a
    // reference on that already loaded library, and RTLD_NODELETE keeps it mapped after every
    // dlclose.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&FcPatternCreate), &info) != 0 &&
        info.dli_fname != nullptr) {
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

}  // namespace

FontSystem::FontSystem() {
    KeepFontconfigLoaded();
    FT_Library library = nullptr;
    // If FreeType fails to start, m_library stays null. FT_Done_FreeType runs when the last shared
    // reference is dropped.
    if (FT_Init_FreeType(&library) == 0) m_library.reset(library, FT_Done_FreeType);
    // If loading fails, m_config stays null, and Candidates and Fallbacks then return empty
    // results.
    UseConfiguration(nullptr);
}

FontSystem::~FontSystem() {
    m_instances.clear();
    if (m_config != nullptr) FcConfigDestroy(m_config);
}

// The new configuration is fully built before the old one is destroyed, so a failed load leaves
// the current configuration and cache as they were.
bool FontSystem::UseConfiguration(const char* file) {
    FcConfig* config = nullptr;
    if (file == nullptr) {
        config = FcInitLoadConfigAndFonts();
    } else {
        config = FcConfigCreate();
        if (config != nullptr &&
            (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file), FcTrue) ||
             !FcConfigBuildFonts(config))) {
            FcConfigDestroy(config);
            config = nullptr;
        }
    }
    if (config == nullptr) return false;
    if (m_config != nullptr) FcConfigDestroy(m_config);
    m_config = config;
    // Cached instances were resolved under the old configuration, so they are dropped.
    m_instances.clear();
    return true;
}

FcPattern* FontSystem::PatternFor(const LOGFONTA& logfont, const char* family) {
    FcPattern* pattern = FcPatternCreate();
    if (family != nullptr) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    }
    LONG weight = logfont.lfWeight;
    // For example, a weight of 0 becomes 400 and 1200 becomes 1000, and only then is it converted
    // to fontconfig's scale.
    if (weight <= 0) weight = FW_NORMAL;  // FW_DONTCARE and nonsense below it
    weight = std::min<LONG>(weight, 1000);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(int(weight)));
    FcPatternAddInteger(pattern, FC_SLANT, logfont.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Adding the Korean language makes matching prefer fonts that cover Hangul.
    if (logfont.lfCharSet == HANGUL_CHARSET) {
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ko"));
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's substitutions and then the defaults must be applied before FcFontMatch
    // or FcFontSort is given the pattern.
    FcConfigSubstitute(m_config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

std::vector<FaceFile> FontSystem::Candidates(const LOGFONTA& logfont, bool everyFont) {
    std::vector<FaceFile> candidates;
    if (m_config == nullptr) return candidates;
    // requireFamily: the match counts only when it has that family (fontconfig always answers
    // with its best match, which may be any font).
    auto match = [&](const char* family, bool requireFamily) {
        FcPattern* pattern = PatternFor(logfont, family);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(m_config, pattern, &result);
        FcPatternDestroy(pattern);
        if (found == nullptr) return;
        bool familyMatches = !requireFamily;
        FcChar8* name = nullptr;
        // A matched font may list several family names, and any one of them equal to the request,
        // ignoring case, is accepted.
        for (int i = 0;
             requireFamily && FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch;
             ++i) {
            if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) {
                familyMatches = true;
            }
        }
        FcChar8* path = nullptr;
        int index = 0;
        if (familyMatches && FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) {
            // If there is no FC_INDEX, the index stays 0, the first face in the file.
            FcPatternGetInteger(found, FC_INDEX, 0, &index);
            candidates.push_back({reinterpret_cast<const char*>(path), index});
        }
        FcPatternDestroy(found);
    };
    const std::string face = FaceName(logfont);
    if (!face.empty() && ValidUtf8(face)) match(face.c_str(), true);
    // These first three matches may name the same file more than once; only the fonts added after
    // them are checked against the list.
    match(logfont.lfCharSet == HANGUL_CHARSET ? "NanumGothic" : "DejaVu Sans", true);
    match(nullptr, false);
    if (!everyFont) return candidates;
    // Then every other font, in fontconfig's order, for when those files cannot be read.
    std::shared_ptr<FallbackList> all = Fallbacks(logfont);
    for (const FallbackFace& face : all->faces) {
        // The limit counts the first three matches too.
        if (candidates.size() >= kMaxCandidates) break;
        const bool known =
            std::any_of(candidates.begin(), candidates.end(), [&](const FaceFile& f) {
                return f.path == face.file.path && f.index == face.file.index;
            });
        if (!known) candidates.push_back(face.file);
    }
    return candidates;
}

std::shared_ptr<FallbackList> FontSystem::Fallbacks(const LOGFONTA& logfont) {
    auto list = std::make_shared<FallbackList>();
    if (m_config == nullptr) return list;
    FcPattern* pattern = PatternFor(logfont, nullptr);
    FcResult result = FcResultNoMatch;
    // With trim set to FcTrue, fonts that add no new characters to those ahead of them are left
    // out of the sorted set.
    FcFontSet* set = FcFontSort(m_config, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (set == nullptr) return list;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* path = nullptr;
        FcCharSet* charset = nullptr;
        int index = 0;
        // Fonts without a file or a charset cannot serve as fallbacks and are skipped.
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) != FcResultMatch ||
            FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch)
            continue;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        list->faces.push_back(
            {{reinterpret_cast<const char*>(path), index}, FcCharSetCopy(charset)});
    }
    FcFontSetDestroy(set);
    return list;
}

std::shared_ptr<FontInstance> FontSystem::Instance(const LOGFONTA& logfont) {
    const InstanceKey key = KeyOf(logfont);
    for (size_t i = 0; i < m_instances.size(); ++i) {
        if (m_instances[i]->key == key) {
            // On a hit, the entry moves to the back: with A B C cached, a hit on A leaves B C A.
            std::rotate(m_instances.begin() + i, m_instances.begin() + i + 1, m_instances.end());
            return m_instances.back()->instance;
        }
    }
    std::shared_ptr<FontInstance> instance = FontInstance::Create(logfont);
    // A failed creation is not cached, so the next call with the same key tries again.
    if (!instance) return nullptr;
    // The front entry is the least recently used one.
    if (m_instances.size() == kCachedInstances) m_instances.erase(m_instances.begin());
    m_instances.push_back(std::make_unique<CacheEntry>(CacheEntry{key, instance}));
    return instance;
}

}  // namespace qxgdi
