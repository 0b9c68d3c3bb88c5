// The spray generator's seed: QX_SEED when it holds a number, the time otherwise.
#include <gtest/gtest.h>

#include "overlay/spray_seed.h"

namespace {

TEST(SpraySeedTest, TakesQxSeedOnlyWhenItIsADecimalNumber) {
    const struct {
        const char* value;
        uint32_t expected;
    } cases[] = {
        {nullptr, 777},      {"0", 0},     {"42", 42},    {"4294967295", 4294967295u},
        {"4294967296", 777}, {"", 777},    {"-1", 777},   {"+1", 777},
        {"12abc", 777},      {" 12", 777}, {"0x10", 777},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpraySeedFrom(c.value, 777), c.expected) << (c.value ? c.value : "(unset)");
    }
}

}  // namespace
