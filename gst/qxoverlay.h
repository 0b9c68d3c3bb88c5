// qxoverlay: the overlay filter's layers on YUY2 video in a GStreamer pipeline. A GstVideoFilter
// that draws in place on writable frames, from a frame it may not write into a new one
// otherwise, and passes frames through untouched while no layer is shown.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

GType gst_qx_overlay_get_type(void);
#define GST_TYPE_QX_OVERLAY (gst_qx_overlay_get_type())

// Registers the element "qxoverlay" with `plugin` (null: a static registration, for tests).
gboolean gst_qx_overlay_register(GstPlugin* plugin);

G_END_DECLS
