// What tests need to see of the GDI implementation: how many objects are alive.
#pragma once

#include <cstddef>

// Device contexts, bitmaps, brushes and fonts alive now, stock objects not counted.
size_t GdiLiveObjectCount();
