// libgstqxoverlay.so: the plugin that holds the qxoverlay element.
#include <gst/gst.h>

#include "gst/qxoverlay.h"

namespace {

gboolean PluginInit(GstPlugin* plugin) {
    return gst_qx_overlay_register(plugin);
}

}  // namespace

// PACKAGE and QX_VERSION come from the build.
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, qxoverlay,
                  "The qxfilter overlay layers as a GStreamer element", PluginInit, QX_VERSION,
                  "unknown", PACKAGE, "qxfilter")
