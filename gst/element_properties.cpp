/*
 * Maps GObject properties of the element onto fields of an ElementSettings record through one
 * table, in which each row gives a property's name, kind, change bit and an accessor returning a
 * reference to its field. InstallSettingProperties turns every row into a GParamSpec whose default
 * is read through the same accessor from a default-constructed ElementSettings. SetSettingProperty
 * converts an incoming GValue by the row's kind, refuses values the filter cannot take, stores
 * only real changes and ORs the row's change bit into the caller's mask. GetSettingProperty does
 * the reverse conversion, so colours travel as 0xAARRGGBB outside and COLORREF inside, and fonts
 * travel as control-script text.
 */
#include "gst/element_properties.h"

#include <gst/gst.h>

#include <cstring>
#include <type_traits>
#include <variant>
#include <vector>

#include "control/argument_forms.h"
#include "gst/argb_color.h"

namespace {

// Changeable in every state; the controllable ones are synced from their control bindings before
// each frame.
constexpr GParamFlags kFlags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                        GST_PARAM_MUTABLE_PLAYING);
// Used only for rows whose controllable flag is set: the positions and the opacities.
constexpr GParamFlags kControllable = static_cast<GParamFlags>(kFlags | GST_PARAM_CONTROLLABLE);

// The kind picks the GParamSpec type, the GValue conversion and the Field alternative: text 0,
// font 1, the three colours 2, int and the three enums 3, bool 4, seed 5.
enum class Kind {
    kText,         // string
    kFont,         // string in the control script's font form
    kColor,        // 0xAARRGGBB, opaque only
    kColorOrNone,  // 0xAARRGGBB, opaque or alpha 0 (none)
    kBackColor,    // as kColorOrNone; black itself is refused by the filter
    kInt,
    kBool,
    kAlignment,  // GEnum
    kDirection,  // GEnum
    kPenKind,    // GEnum
    kSeed,       // int64, -1 or 0..4294967295
};

using Field = std::variant<std::string& (*)(ElementSettings&), LOGFONTA& (*)(ElementSettings&),
                           uint32_t& (*)(ElementSettings&), int32_t& (*)(ElementSettings&),
                           bool& (*)(ElementSettings&), int64_t& (*)(ElementSettings&)>;

// change is the bit reported in *changes when this property's value really changes; min and max
// bound only kInt specs, and every other kind ignores them.
struct Property {
    const char* name;
    const char* blurb;
    Kind kind;
    uint64_t change;
    Field field;
    int32_t min = 0;
    int32_t max = 0;
    bool controllable = false;
};

// Registered once, on the first call, by the function-local static; the values array is static
// too, since a registered enum keeps pointing at it, and it ends with the all-null entry that
// g_enum_register_static needs.
GType AlignmentType() {
    static const GEnumValue values[] = {
        {0, "Left", "left"}, {1, "Centre", "center"}, {2, "Right", "right"}, {0, nullptr, nullptr}};
    static const GType type = g_enum_register_static("GstQxOverlayAlignment", values);
    return type;
}

// The nicks ("horizontal", "vertical") are the strings gst-launch and gst-inspect show; the
// numbers are what is stored in the int32 field.
GType DirectionType() {
    static const GEnumValue values[] = {{0, "Right to left", "horizontal"},
                                        {1, "Bottom to top", "vertical"},
                                        {0, nullptr, nullptr}};
    static const GType type = g_enum_register_static("GstQxOverlayTickerDirection", values);
    return type;
}

// Values 0 to 4 are stored unchanged in drawing.penKind.
GType PenKindType() {
    static const GEnumValue values[] = {{0, "Filled disc", "round"},
                                        {1, "Square", "square"},
                                        {2, "Square (second kind)", "square-2"},
                                        {3, "Spray of random dots", "spray"},
                                        {4, "Square, showing the eraser cursor", "square-cursor"},
                                        {0, nullptr, nullptr}};
    static const GType type = g_enum_register_static("GstQxOverlayPenKind", values);
    return type;
}

// The unary + turns the captureless lambda into a plain function pointer, and the declared return
// type chooses which Field alternative it fills.
#define QX_FIELD(type, expr) +[](ElementSettings& s) -> type& { return expr; }

// Id i + 1 is kProperties[i].
const std::vector<Property>& Properties() {
    // Built once; the row order fixes the property ids, so moving a row renumbers every property
    // after it. The table has 34 rows, ids 1 to 34, which the static_assert in
    // InstallSettingProperties relies on.
    static const std::vector<Property> properties = {
        {"caption-text", "The caption's text (a line feed breaks lines); empty hides the caption",
         Kind::kText, kCaptionText, QX_FIELD(std::string, s.caption.text)},
        {"caption-font",
         "The caption's font as the control script writes it: \"Face\" HEIGHT [bold] [italic] "
         "[key=value ...]",
         Kind::kFont, kCaptionFont, QX_FIELD(LOGFONTA, s.caption.style.font)},
        {"caption-color", "The caption's text colour, 0xAARRGGBB (opaque)", Kind::kColor,
         kCaptionColors, QX_FIELD(uint32_t, s.caption.style.textColor)},
        {"caption-background-color",
         "The caption's background box, 0xAARRGGBB; alpha 0: no box (pure black is 0xFF000001)",
         Kind::kBackColor, kCaptionColors, QX_FIELD(uint32_t, s.caption.style.backColor)},
        {"caption-outline-color", "The caption's outline, 0xAARRGGBB; alpha 0: no outline",
         Kind::kColorOrNone, kCaptionColors, QX_FIELD(uint32_t, s.caption.style.outlineColor)},
        {"caption-alignment", "How the caption's lines are aligned", Kind::kAlignment,
         kCaptionAlign, QX_FIELD(int32_t, s.caption.style.align)},
        {"caption-x", "The caption's place in percent of the free width", Kind::kInt,
         kCaptionPosition, QX_FIELD(int32_t, s.caption.x), 0, 100, true},
        {"caption-y", "The caption's place in percent of the free height", Kind::kInt,
         kCaptionPosition, QX_FIELD(int32_t, s.caption.y), 0, 100, true},

        {"ticker-text", "The ticker's text; empty hides the ticker", Kind::kText, kTickerText,
         QX_FIELD(std::string, s.ticker.text)},
        {"ticker-font", "The ticker's font, as caption-font", Kind::kFont, kTickerFont,
         QX_FIELD(LOGFONTA, s.ticker.style.font)},
        {"ticker-color", "The ticker's text colour, 0xAARRGGBB (opaque)", Kind::kColor,
         kTickerColors, QX_FIELD(uint32_t, s.ticker.style.textColor)},
        {"ticker-background-color",
         "The ticker's background band, 0xAARRGGBB; alpha 0: none (pure black is 0xFF000001)",
         Kind::kBackColor, kTickerColors, QX_FIELD(uint32_t, s.ticker.style.backColor)},
        {"ticker-outline-color", "The ticker's outline, 0xAARRGGBB; alpha 0: no outline",
         Kind::kColorOrNone, kTickerColors, QX_FIELD(uint32_t, s.ticker.style.outlineColor)},
        {"ticker-alignment", "How the ticker's lines are aligned", Kind::kAlignment, kTickerAlign,
         QX_FIELD(int32_t, s.ticker.style.align)},
        {"ticker-speed", "The ticker's speed in tenths of a pixel per frame", Kind::kInt,
         kTickerMotion, QX_FIELD(int32_t, s.ticker.speed), 0, 100000},
        {"ticker-pause", "Seconds between two passes of the ticker (with ticker-repeat)",
         Kind::kInt, kTickerMotion, QX_FIELD(int32_t, s.ticker.pause), 0, 86400},
        {"ticker-repeat", "The ticker runs pass after pass; otherwise it stops after one pass",
         Kind::kBool, kTickerMotion, QX_FIELD(bool, s.ticker.repeat)},
        {"ticker-direction", "The way the ticker scrolls", Kind::kDirection, kTickerMotion,
         QX_FIELD(int32_t, s.ticker.direction)},

        {"image0-location", "The BMP file of image slot 0 (beneath the texts); empty hides it",
         Kind::kText, kImage0Location, QX_FIELD(std::string, s.images[0].location)},
        {"image0-x", "Image slot 0's place in percent of the free width", Kind::kInt,
         kImage0Placement, QX_FIELD(int32_t, s.images[0].placement.posX), 0, 100, true},
        {"image0-y", "Image slot 0's place in percent of the free height", Kind::kInt,
         kImage0Placement, QX_FIELD(int32_t, s.images[0].placement.posY), 0, 100, true},
        {"image0-scale", "Image slot 0's size in percent of the bitmap's", Kind::kInt,
         kImage0Placement, QX_FIELD(int32_t, s.images[0].placement.scale), 0, 100},
        {"image0-opacity",
         "Image slot 0's blend weight in 256ths; 0 draws it opaque, without blending", Kind::kInt,
         kImage0Placement, QX_FIELD(int32_t, s.images[0].placement.opacity), 0, 255, true},
        {"image1-location", "The BMP file of image slot 1 (above every layer); empty hides it",
         Kind::kText, kImage1Location, QX_FIELD(std::string, s.images[1].location)},
        {"image1-x", "Image slot 1's place in percent of the free width", Kind::kInt,
         kImage1Placement, QX_FIELD(int32_t, s.images[1].placement.posX), 0, 100, true},
        {"image1-y", "Image slot 1's place in percent of the free height", Kind::kInt,
         kImage1Placement, QX_FIELD(int32_t, s.images[1].placement.posY), 0, 100, true},
        {"image1-scale", "Image slot 1's size in percent of the bitmap's", Kind::kInt,
         kImage1Placement, QX_FIELD(int32_t, s.images[1].placement.scale), 0, 100},
        {"image1-opacity",
         "Image slot 1's blend weight in 256ths; 0 draws it opaque, without blending", Kind::kInt,
         kImage1Placement, QX_FIELD(int32_t, s.images[1].placement.opacity), 0, 255, true},

        {"pen-color", "The drawing pen's colour, 0xAARRGGBB (opaque)", Kind::kColor, kPen,
         QX_FIELD(uint32_t, s.drawing.penColor)},
        {"pen-kind", "The drawing pen's brush", Kind::kPenKind, kPen,
         QX_FIELD(int32_t, s.drawing.penKind)},
        {"pen-size", "The radius of the pen and the eraser in pixels", Kind::kInt, kPen,
         QX_FIELD(int32_t, s.drawing.penSize), 0, 4096},
        {"pen-opacity", "The drawing pen's alpha; 0 makes it erase", Kind::kInt, kPen,
         QX_FIELD(int32_t, s.drawing.penOpacity), 0, 255, true},
        {"drawing-shown", "Whether the drawing layer is shown", Kind::kBool, kDrawingShown,
         QX_FIELD(bool, s.drawing.shown)},
        {"seed",
         "Seed of the spray's random dots, so a run can be repeated byte for byte; -1: from the "
         "time",
         Kind::kSeed, kSeed, QX_FIELD(int64_t, s.seed)},
    };
    // A reference to the static is returned, so PropertyFor may hand out pointers into it for the
    // life of the process.
    return properties;
}

#undef QX_FIELD

// Id 0 is never a valid GObject property id, and ids above the table's size belong to the element
// itself, so both give nullptr; e.g. id 1 gives "caption-text", id 34 gives "seed".
const Property* PropertyFor(guint id) {
    const auto& properties = Properties();
    if (id == 0 || id > properties.size()) return nullptr;
    return &properties[id - 1];
}

// The colour specs span the whole 0..G_MAXUINT32 range, so alpha is checked in SetSettingProperty
// rather than by GObject; their defaults are the stored COLORREFs converted to 0xAARRGGBB.
GParamSpec* SpecFor(const Property& p, ElementSettings& defaults) {
    const GParamFlags flags = p.controllable ? kControllable : kFlags;
    switch (p.kind) {
        case Kind::kText:
            return g_param_spec_string(p.name, p.name, p.blurb,
                                       std::get<0>(p.field)(defaults).c_str(), flags);
        // The default font is shown in the same text form that SetSettingProperty parses back.
        case Kind::kFont:
            return g_param_spec_string(
                p.name, p.name, p.blurb,
                qxcontrol::FormatFont(std::get<1>(p.field)(defaults)).c_str(), flags);
        case Kind::kColor:
        case Kind::kColorOrNone:
        case Kind::kBackColor:
            return g_param_spec_uint(p.name, p.name, p.blurb, 0, G_MAXUINT32,
                                     ArgbFromColorRef(std::get<2>(p.field)(defaults)), flags);
        case Kind::kInt:
            return g_param_spec_int(p.name, p.name, p.blurb, p.min, p.max,
                                    std::get<3>(p.field)(defaults), flags);
        case Kind::kBool:
            return g_param_spec_boolean(p.name, p.name, p.blurb, std::get<4>(p.field)(defaults),
                                        flags);
        case Kind::kAlignment:
            return g_param_spec_enum(p.name, p.name, p.blurb, AlignmentType(),
                                     std::get<3>(p.field)(defaults), flags);
        case Kind::kDirection:
            return g_param_spec_enum(p.name, p.name, p.blurb, DirectionType(),
                                     std::get<3>(p.field)(defaults), flags);
        case Kind::kPenKind:
            return g_param_spec_enum(p.name, p.name, p.blurb, PenKindType(),
                                     std::get<3>(p.field)(defaults), flags);
        case Kind::kSeed:
            // int64 so that both -1 and every 32-bit seed up to 4294967295 fit.
            return g_param_spec_int64(p.name, p.name, p.blurb, -1, G_MAXUINT32,
                                      std::get<5>(p.field)(defaults), flags);
    }
    // Reached only for a Kind value outside the enumerators handled above.
    return nullptr;
}

// The font named in the control script's form, or what is wrong with it.
std::string ParseFontText(const char* text, LOGFONTA* font) {
    // A null string is tokenized as empty and so ends as "no font given" rather than a parser
    // error.
    std::vector<qxcontrol::Token> tokens;
    std::string error = qxcontrol::Tokenize(text != nullptr ? text : "", &tokens);
    if (!error.empty()) return error;
    if (tokens.empty()) return "no font given";
    return qxcontrol::ParseFont(tokens, font);
}

// Stores `value` into `field`; whether that changed it.
template <class T>
bool Assign(T& field, const T& value) {
    // LOGFONTA is compared byte by byte, so any differing byte, even past the face name's
    // terminating zero, counts as a change.
    if constexpr (std::is_same_v<T, LOGFONTA>) {
        if (std::memcmp(&field, &value, sizeof(T)) == 0) return false;
    } else {
        if (field == value) return false;
    }
    field = value;
    return true;
}

}  // namespace

void InstallSettingProperties(GObjectClass* klass) {
    // The table takes ids 1 to 34, so the element's own property ids must start above them.
    static_assert(kSettingProperties > 34, "the setting properties' ids run into the element's");
    // A default-constructed record, used only to read each property's default value.
    ElementSettings defaults;
    const auto& properties = Properties();
    g_assert(properties.size() < kSettingProperties);
    for (guint i = 0; i < properties.size(); ++i) {
        // Row i is installed as id i + 1, matching PropertyFor.
        g_object_class_install_property(klass, i + 1, SpecFor(properties[i], defaults));
    }
}

// Lets the element's own set and get handlers route an id here or handle it themselves.
bool IsSettingProperty(guint id) {
    return PropertyFor(id) != nullptr;
}

// Returns false for an unknown id without touching *refusal, and false with *refusal set for a
// value the filter cannot take; in both cases the settings and *changes stay as they were.
bool SetSettingProperty(ElementSettings* settings, guint id, const GValue* value, uint64_t* changes,
                        std::string* refusal) {
    const Property* p = PropertyFor(id);
    if (p == nullptr) return false;
    // A value equal to the one held changes nothing (a control binding sets its properties
    // before every frame, moving or not).
    bool changed = false;
    switch (p->kind) {
        case Kind::kText: {
            // A null string is stored as an empty one, which hides the caption, the ticker or the
            // image.
            const char* text = g_value_get_string(value);
            changed = Assign(std::get<0>(p->field)(*settings), std::string(text ? text : ""));
            break;
        }
        case Kind::kFont: {
            // Parsed into a zeroed record, so the bytes a parse leaves unset are 0 before the
            // bytewise comparison in Assign.
            LOGFONTA font{};
            const std::string error = ParseFontText(g_value_get_string(value), &font);
            if (!error.empty()) {
                *refusal = error;
                return false;
            }
            changed = Assign(std::get<1>(p->field)(*settings), font);
            break;
        }
        case Kind::kColor:
        case Kind::kColorOrNone:
        case Kind::kBackColor: {
            const uint32_t argb = g_value_get_uint(value);
            // E.g. 0x00000000 is refused for a text colour but becomes the "none" COLORREF
            // 0xFF000000 for an outline; 0x80FFFFFF is refused for both.
            const auto color = ColorRefFromArgb(
                argb, p->kind == Kind::kColor ? NoneColor::kRefused : NoneColor::kAllowed);
            if (!color) {
                *refusal = p->kind == Kind::kColor
                               ? "the colour must be opaque (alpha 0xFF)"
                               : "the colour must be opaque (alpha 0xFF) or none (alpha 0)";
                return false;
            }
            // The filter takes a background of COLORREF 0 for "unset" and refuses it.
            if (p->kind == Kind::kBackColor && *color == 0) {
                *refusal = "pure black cannot be a background; use 0xFF000001";
                return false;
            }
            changed = Assign(std::get<2>(p->field)(*settings), *color);
            break;
        }
        case Kind::kInt:
            changed = Assign(std::get<3>(p->field)(*settings), g_value_get_int(value));
            break;
        case Kind::kBool:
            // The gboolean is narrowed to a plain bool, so any non-zero value compares equal to a
            // stored true.
            changed = Assign(std::get<4>(p->field)(*settings), g_value_get_boolean(value) != FALSE);
            break;
        case Kind::kAlignment:
        case Kind::kDirection:
        case Kind::kPenKind:
            // The enum's number is stored as the int32 field, with no mapping between the two.
            changed = Assign(std::get<3>(p->field)(*settings), g_value_get_enum(value));
            break;
        case Kind::kSeed:
            changed = Assign(std::get<5>(p->field)(*settings), int64_t{g_value_get_int64(value)});
            break;
    }
    // Bits are ORed in rather than assigned, so one mask can gather several sets before the caller
    // acts on it.
    if (changed) *changes |= p->change;
    return true;
}

void GetSettingProperty(const ElementSettings& settings, guint id, GValue* value) {
    const Property* p = PropertyFor(id);
    if (p == nullptr) return;
    // The accessors take a mutable record; nothing is written through them here.
    auto& s = const_cast<ElementSettings&>(settings);
    switch (p->kind) {
        case Kind::kText:
            g_value_set_string(value, std::get<0>(p->field)(s).c_str());
            break;
        case Kind::kFont:
            g_value_set_string(value, qxcontrol::FormatFont(std::get<1>(p->field)(s)).c_str());
            break;
        case Kind::kColor:
        case Kind::kColorOrNone:
        case Kind::kBackColor:
            // A "none" colour reads back as 0, so any alpha-0 value that was set, such as
            // 0x00123456, comes back as 0.
            g_value_set_uint(value, ArgbFromColorRef(std::get<2>(p->field)(s)));
            break;
        case Kind::kInt:
            g_value_set_int(value, std::get<3>(p->field)(s));
            break;
        case Kind::kBool:
            // Stored as a C++ bool and handed out as TRUE or FALSE.
            g_value_set_boolean(value, std::get<4>(p->field)(s) ? TRUE : FALSE);
            break;
        case Kind::kAlignment:
        case Kind::kDirection:
        case Kind::kPenKind:
            g_value_set_enum(value, std::get<3>(p->field)(s));
            break;
        case Kind::kSeed:
            // Returns the stored seed as is, including -1.
            g_value_set_int64(value, std::get<5>(p->field)(s));
            break;
    }
}
