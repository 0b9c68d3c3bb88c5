/*
 * Checks conversion between GUIDs and their braced registry text: output is upper case, lower-case
 * input is accepted, and a round trip gives the same GUID. Text without braces, with a short last
 * group, a wrong separator or a non-hex digit is refused.
 */
#include "platform/win32/guid.h"

#include <gtest/gtest.h>

#include "platform/dshow/uuids.h"

TEST(Guid, FormatsAndParsesRegistryForm) {
    EXPECT_EQ(GuidToString(MEDIASUBTYPE_YUY2), "{32595559-0000-0010-8000-00AA00389B71}");
    const auto parsed = GuidFromString("{05589f80-c356-11ce-bf01-00aa0055595a}");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, FORMAT_VideoInfo);
    EXPECT_EQ(GuidFromString(GuidToString(CLSID_OverlayMixer)), CLSID_OverlayMixer);
}

TEST(Guid, RefusesMalformedText) {
    for (const char* text :
         {"", "{}", "05589F80-C356-11CE-BF01-00AA0055595A", "{05589F80-C356-11CE-BF01-00AA0055595}",
          "{05589F80+C356-11CE-BF01-00AA0055595A}", "{05589G80-C356-11CE-BF01-00AA0055595A}"}) {
        EXPECT_FALSE(GuidFromString(text)) << text;
    }
}
