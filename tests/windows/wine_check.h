// The Windows suite's checks: each case is a function that returns whether every check held, and
// each failed check says where and what.
#pragma once

#include <cstdio>

#define WINE_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            return false;                                                                 \
        }                                                                                 \
    } while (0)

// For an HRESULT that must succeed; prints its value when it does not.
#define WINE_CHECK_HR(expr)                                                                \
    do {                                                                                   \
        const HRESULT wine_check_hr = (expr);                                              \
        if (FAILED(wine_check_hr)) {                                                       \
            std::fprintf(stderr, "%s:%d: %s failed: 0x%08lX\n", __FILE__, __LINE__, #expr, \
                         static_cast<unsigned long>(wine_check_hr));                       \
            return false;                                                                  \
        }                                                                                  \
    } while (0)
