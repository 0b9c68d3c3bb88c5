#include "kernels/composite_rows.h"

#include "kernels/c/composite_c.h"
#include "kernels/x86/composite_x86.h"

constinit CompositeRowKernels g_compositeRows = {CompositeKeyedRow_C, CompositeAlphaRow_C};

void SelectCompositeRowKernels(CpuFeatures f) {
    CompositeKeyedRowFn keyed = CompositeKeyedRow_C;
    CompositeAlphaRowFn alpha = CompositeAlphaRow_C;
    if (f & kCpuAvx512) {
        keyed = CompositeKeyedRow_AVX512;
        alpha = CompositeAlphaRow_AVX512;
    } else if (f & kCpuAvx2) {
        keyed = CompositeKeyedRow_AVX2;
        alpha = CompositeAlphaRow_AVX2;
    } else if (f & kCpuSse2) {
        keyed = CompositeKeyedRow_SSE2;
        alpha = CompositeAlphaRow_SSE2;
    }
    g_compositeRows.keyed.store(keyed, std::memory_order_relaxed);
    g_compositeRows.alpha.store(alpha, std::memory_order_relaxed);
}

namespace {
const bool g_compositeRowsSelected = [] {
    SelectCompositeRowKernels(DetectKernelFeatures() & CpuMaskFromEnvironment());
    return true;
}();
}  // namespace
