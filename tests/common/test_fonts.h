// Text tests render with the private font configuration (tests/common/test_fonts.cmake).
#pragma once

#include <gtest/gtest.h>

#include "platform/gdi/gdi_diagnostics.h"

inline void UseTestFonts() {
    ASSERT_TRUE(GdiUseFontConfiguration(QX_TEST_FONTS_CONF)) << QX_TEST_FONTS_CONF;
}
