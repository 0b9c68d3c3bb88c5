// The element's properties: their definitions (names in GStreamer's way, ranges, defaults, flags)
// and the mapping between GValues and ElementSettings. A value the filter cannot take is refused
// with a warning and changes nothing.
#pragma once

#include <glib-object.h>

#include <cstdint>
#include <string>

#include "gst/element_settings.h"

// Property ids 1 .. kSettingProperties - 1 map onto ElementSettings; the ids from
// kSettingProperties on are the element's own (see qxoverlay.cpp).
enum : guint { kSettingProperties = 40 };

// Installs the setting properties on the element's class.
void InstallSettingProperties(GObjectClass* klass);

// Stores `value` for property `id` into `settings` and adds the groups it changed to *changes
// (none when the value is the one held). False, with *refusal saying why and nothing stored,
// when the filter cannot take the value.
bool SetSettingProperty(ElementSettings* settings, guint id, const GValue* value, uint64_t* changes,
                        std::string* refusal);
// Writes property `id` of `settings` into `value`.
void GetSettingProperty(const ElementSettings& settings, guint id, GValue* value);
// Whether `id` is one of the setting properties.
bool IsSettingProperty(guint id);
