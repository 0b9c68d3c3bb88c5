// Everything a filter built on the base classes needs, in one include.
#pragma once

#include "platform/com/critical_section.h"
#include "platform/com/cunknown.h"
#include "platform/com/task_mem.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/base_filter.h"
#include "platform/dshow/base_pin.h"
#include "platform/dshow/cmedia_type.h"
#include "platform/dshow/enumerators.h"
#include "platform/dshow/input_pin.h"
#include "platform/dshow/interfaces.h"
#include "platform/dshow/media_sample.h"
#include "platform/dshow/output_pin.h"
#include "platform/dshow/uuids.h"
