// Marks the functions a module exports to its host. On Windows the module's .def file names its
// exports and this is empty; elsewhere everything is hidden by default and this makes it visible.
#pragma once

#if defined(_WIN32)
#define QX_MODULE_EXPORT
#else
#define QX_MODULE_EXPORT __attribute__((visibility("default")))
#endif
