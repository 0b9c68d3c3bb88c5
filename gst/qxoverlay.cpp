#include "gst/qxoverlay.h"

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <new>
#include <string>
#include <vector>

#include "gst/element_properties.h"
#include "gst/overlay_element.h"

GST_DEBUG_CATEGORY_STATIC(qx_overlay_debug);
#define GST_CAT_DEFAULT qx_overlay_debug

struct GstQxOverlay {
    GstVideoFilter parent;
    OverlayElement* element;  // owned; made in init, deleted in finalize
};

struct GstQxOverlayClass {
    GstVideoFilterClass parent_class;
    // The `command` action signal's handler.
    gchar* (*command)(GstQxOverlay* self, const gchar* line);
};

G_DEFINE_TYPE(GstQxOverlay, gst_qx_overlay, GST_TYPE_VIDEO_FILTER)

namespace {

#define QX_OVERLAY(obj) (reinterpret_cast<GstQxOverlay*>(obj))

constexpr const char* kCaps =
    "video/x-raw, format=(string)YUY2, width=(int)[1, 32768], "
    "height=(int)[1, 32768], framerate=(fraction)[0/1, 2147483647/1]";

enum : guint { kSignalCommand, kSignals };
enum : guint { kPropertyControl = kSettingProperties };
guint g_signals[kSignals];

// An image file that cannot be shown is the pipeline's business, not a reason to stop it.
void PostImageFailures(GstQxOverlay* self, const std::vector<ImageFailure>& failures) {
    for (const ImageFailure& failure : failures) {
        GST_ELEMENT_WARNING(self, RESOURCE, OPEN_READ,
                            ("Could not load the image \"%s\".", failure.location.c_str()),
                            ("%s: %s", failure.location.c_str(), failure.reason.c_str()));
    }
}

void SetControl(GstQxOverlay* self, const GValue* value) {
    const char* address = g_value_get_string(value);
    bool outside = false;
    std::string error;
    if (!self->element->SetControl(address != nullptr ? address : "", &outside, &error)) {
        g_warning("qxoverlay %s: value refused for property \"control\": %s", GST_OBJECT_NAME(self),
                  error.c_str());
        return;
    }
    if (outside) {
        g_warning(
            "qxoverlay %s: control %s is reachable from other machines, with no password: "
            "whoever reaches it controls the overlays and can have the element read any "
            "bitmap this user may read",
            GST_OBJECT_NAME(self), self->element->ControlAddress().c_str());
    }
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    GstQxOverlay* self = QX_OVERLAY(object);
    if (id == kPropertyControl) {
        SetControl(self, value);
        return;
    }
    if (!IsSettingProperty(id)) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    std::string refusal;
    if (!self->element->SetProperty(id, value, &refusal)) {
        g_warning("qxoverlay %s: value refused for property \"%s\": %s", GST_OBJECT_NAME(self),
                  pspec->name, refusal.c_str());
    }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    GstQxOverlay* self = QX_OVERLAY(object);
    if (id == kPropertyControl) {
        const std::string address = self->element->ControlAddress();
        g_value_set_string(value, address.empty() ? nullptr : address.c_str());
        return;
    }
    if (!IsSettingProperty(id)) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    self->element->GetProperty(id, value);
}

void Finalize(GObject* object) {
    GstQxOverlay* self = QX_OVERLAY(object);
    delete self->element;
    self->element = nullptr;
    G_OBJECT_CLASS(gst_qx_overlay_parent_class)->finalize(object);
}

gboolean SetInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo* in, GstCaps*, GstVideoInfo*) {
    GstQxOverlay* self = QX_OVERLAY(filter);
    const int width = GST_VIDEO_INFO_WIDTH(in), height = GST_VIDEO_INFO_HEIGHT(in);
    if (!self->element->SetFormat(width, height, GST_VIDEO_INFO_FPS_N(in),
                                  GST_VIDEO_INFO_FPS_D(in))) {
        GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, (nullptr),
                          ("qxoverlay cannot take %dx%d YUY2: the width must be even and the "
                           "picture at most 134217727 pixels",
                           width, height));
        return FALSE;
    }
    return TRUE;
}

// Before every frame, passed through or not: the control bindings' values, then every change
// recorded since the last frame, then whether this frame needs the layers at all.
void BeforeTransform(GstBaseTransform* trans, GstBuffer* buffer) {
    GstQxOverlay* self = QX_OVERLAY(trans);
    const GstClockTime streamTime =
        gst_segment_to_stream_time(&trans->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (GST_CLOCK_TIME_IS_VALID(streamTime)) gst_object_sync_values(GST_OBJECT(trans), streamTime);
    PostImageFailures(self, self->element->BeforeFrame());
    const bool passthrough = !self->element->AnyLayerShown();
    // Output buffers are only allocated outside pass-through, so the pool is chosen (with
    // downstream, on the next buffer) once pass-through ends.
    if (!passthrough && gst_base_transform_is_passthrough(trans)) {
        gst_base_transform_reconfigure_src(trans);
    }
    gst_base_transform_set_passthrough(trans, passthrough);
}

// Whether `buffer` can be written where it lies: it is writable and so is each of its memories.
// Memory shared with another buffer (a shallow copy's, a sub-buffer's) or marked read-only is
// copied by GStreamer when it is mapped for writing.
bool WritableInPlace(GstBuffer* buffer) {
    if (!gst_buffer_is_writable(buffer)) return false;
    for (guint i = 0, n = gst_buffer_n_memory(buffer); i < n; ++i) {
        GstMemory* memory = gst_buffer_peek_memory(buffer, i);
        if (GST_MEMORY_IS_READONLY(memory) ||
            !gst_mini_object_is_writable(GST_MINI_OBJECT_CAST(memory))) {
            return false;
        }
    }
    return true;
}

// A frame writable in place is drawn in place. Any other is not copied first, as GStreamer does
// for an in-place element (the whole buffer when another element holds it, the memory when it
// is shared): the output buffer is allocated (from the negotiated pool, with the input's
// metadata) and the layers go from the input frame into it, so the picture crosses memory once
// each way.
GstFlowReturn PrepareOutputBuffer(GstBaseTransform* trans, GstBuffer* input, GstBuffer** output) {
    if (!gst_base_transform_is_passthrough(trans) && WritableInPlace(input)) {
        *output = input;
        return GST_FLOW_OK;
    }
    return GST_BASE_TRANSFORM_CLASS(gst_qx_overlay_parent_class)
        ->prepare_output_buffer(trans, input, output);
}

// Where output buffers come from, decided with downstream once a frame needs one: downstream's
// pool when it offers one, else a video pool of the element's own, so frame after frame reuses
// the same few buffers instead of allocating (and faulting in) a new one.
gboolean DecideAllocation(GstBaseTransform* trans, GstQuery* query) {
    GstCaps* caps = nullptr;
    gst_query_parse_allocation(query, &caps, nullptr);
    GstVideoInfo info;
    if (gst_query_get_n_allocation_pools(query) == 0 && caps != nullptr &&
        gst_video_info_from_caps(&info, caps)) {
        GstBufferPool* pool = gst_video_buffer_pool_new();
        gst_query_add_allocation_pool(query, pool, static_cast<guint>(GST_VIDEO_INFO_SIZE(&info)),
                                      0, 0);
        gst_object_unref(pool);
    }
    return GST_BASE_TRANSFORM_CLASS(gst_qx_overlay_parent_class)->decide_allocation(trans, query);
}

// What upstream allocates from: what downstream offers, as for an element that only draws in
// place, so a frame drawn in place goes on in downstream's own memory.
gboolean ProposeAllocation(GstBaseTransform* trans, GstQuery*, GstQuery* query) {
    return GST_BASE_TRANSFORM_CLASS(gst_qx_overlay_parent_class)
        ->propose_allocation(trans, nullptr, query);
}

// GstVideoFilter maps the frames: one frame read and written for TransformFrameIp, or the input
// read and the output written for TransformFrame.
GstFlowReturn Transform(GstBaseTransform* trans, GstBuffer* input, GstBuffer* output) {
    GstBaseTransformClass* parent = GST_BASE_TRANSFORM_CLASS(gst_qx_overlay_parent_class);
    return input == output ? parent->transform_ip(trans, output)
                           : parent->transform(trans, input, output);
}

GstFlowReturn TransformFrameIp(GstVideoFilter* filter, GstVideoFrame* frame) {
    GstQxOverlay* self = QX_OVERLAY(filter);
    auto* pixels = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
    self->element->Composite(GST_VIDEO_FRAME_WIDTH(frame), GST_VIDEO_FRAME_HEIGHT(frame), pixels,
                             stride, pixels, stride);
    return GST_FLOW_OK;
}

GstFlowReturn TransformFrame(GstVideoFilter* filter, GstVideoFrame* input, GstVideoFrame* output) {
    GstQxOverlay* self = QX_OVERLAY(filter);
    self->element->Composite(GST_VIDEO_FRAME_WIDTH(input), GST_VIDEO_FRAME_HEIGHT(input),
                             static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(input, 0)),
                             GST_VIDEO_FRAME_PLANE_STRIDE(input, 0),
                             static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(output, 0)),
                             GST_VIDEO_FRAME_PLANE_STRIDE(output, 0));
    return GST_FLOW_OK;
}

gchar* Command(GstQxOverlay* self, const gchar* line) {
    std::vector<ImageFailure> failures;
    const std::string reply = self->element->Command(line != nullptr ? line : "", &failures);
    PostImageFailures(self, failures);
    return g_strdup(reply.c_str());
}

}  // namespace

static void gst_qx_overlay_class_init(GstQxOverlayClass* klass) {
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = SetProperty;
    objectClass->get_property = GetProperty;
    objectClass->finalize = Finalize;
    InstallSettingProperties(objectClass);
    g_object_class_install_property(
        objectClass, kPropertyControl,
        g_param_spec_string(
            "control", "control",
            "Listen for live control clients (qxrun --send) at unix:PATH, tcp:PORT or "
            "tcp:HOST:PORT, as qxrun --control; reads back where it listens. Unset: no channel",
            nullptr,
            static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                     GST_PARAM_MUTABLE_PLAYING)));

    // reply = command(line): one line of qxrun's control script, its reply text.
    klass->command = Command;
    g_signals[kSignalCommand] =
        g_signal_new("command", G_TYPE_FROM_CLASS(klass),
                     static_cast<GSignalFlags>(G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION),
                     G_STRUCT_OFFSET(GstQxOverlayClass, command), nullptr, nullptr, nullptr,
                     G_TYPE_STRING, 1, G_TYPE_STRING);

    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(
        elementClass, "QX overlay", "Filter/Effect/Video",
        "Draws two images, a caption, a scrolling ticker and a free-hand drawing layer on YUY2 "
        "video, controlled through properties or the qxrun control language",
        "qxfilter developers");
    GstCaps* caps = gst_caps_from_string(kCaps);
    gst_element_class_add_pad_template(
        elementClass, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_element_class_add_pad_template(
        elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);

    GstBaseTransformClass* transformClass = GST_BASE_TRANSFORM_CLASS(klass);
    transformClass->before_transform = BeforeTransform;
    transformClass->prepare_output_buffer = PrepareOutputBuffer;
    transformClass->decide_allocation = DecideAllocation;
    transformClass->propose_allocation = ProposeAllocation;
    transformClass->transform = Transform;
    // In pass-through the frame is not even mapped.
    transformClass->transform_ip_on_passthrough = FALSE;

    GstVideoFilterClass* filterClass = GST_VIDEO_FILTER_CLASS(klass);
    filterClass->set_info = SetInfo;
    filterClass->transform_frame_ip = TransformFrameIp;
    filterClass->transform_frame = TransformFrame;

    GST_DEBUG_CATEGORY_INIT(qx_overlay_debug, "qxoverlay", 0, "QX overlay");
}

static void gst_qx_overlay_init(GstQxOverlay* self) {
    // Without its engine the element cannot exist; GObject offers no way to fail here.
    self->element = new OverlayElement();
    // Not GStreamer's in-place mode, which copies a frame it may not write before drawing on
    // it: PrepareOutputBuffer decides between in place and an output buffer.
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), FALSE);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}

gboolean gst_qx_overlay_register(GstPlugin* plugin) {
    return gst_element_register(plugin, "qxoverlay", GST_RANK_NONE, GST_TYPE_QX_OVERLAY);
}
