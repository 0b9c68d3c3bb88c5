// The registry's limits (key depth, key and value name lengths, value sizes), as a table of files
// at and just past each limit, and the hostile deep-nesting file that once overflowed the stack.
#include <gtest/gtest.h>

#include "platform/registry/com_activation.h"
#include "platform/registry/registry_store.h"
#include "platform/registry/registry_text.h"
#include "platform/registry/winreg.h"
#include "temp_registry.h"

namespace qx {
namespace {

const std::string kHeader = std::string(kRegistryFileHeader) + "\n";

// "[HKEY_CLASSES_ROOT\name\name...]" with `depth` names below the root.
std::string DeepSection(size_t depth, const std::string& name) {
    std::string line = "[HKEY_CLASSES_ROOT";
    // Each level adds a backslash and the name; the 2 is for "]\n". DeepSection(2, "a") is
    // "[HKEY_CLASSES_ROOT\a\a]\n".
    line.reserve(line.size() + depth * (name.size() + 1) + 2);
    for (size_t i = 0; i < depth; ++i) line += "\\" + name;
    return line + "]\n";
}

std::string Repeat(const std::string& unit, size_t count) {
    std::string text;
    text.reserve(unit.size() * count);
    for (size_t i = 0; i < count; ++i) text += unit;
    return text;
}

// 256 of these are 768 bytes, so the key-name cases show the limit counts characters, not bytes.
const std::string kHangul = "\xED\x95\x9C";  // one character, three bytes

TEST(RegistryLimits, FilesAtAndPastEachLimit) {
    const std::string key = "[HKEY_CLASSES_ROOT\\K]\n";
    struct Case {
        const char* what;
        std::string text;
        const char* refusal;  // null: accepted
    } cases[] = {
        {"512 levels", kHeader + DeepSection(512, "a"), nullptr},
        {"513 levels", kHeader + DeepSection(513, "a"), "line 2: a key nested deeper than 512"},
        {"200,000 levels", kHeader + "\n" + DeepSection(200000, "a"),
         "line 3: a key nested deeper than 512"},
        {"key name of 255 characters", kHeader + DeepSection(1, std::string(255, 'k')), nullptr},
        {"key name of 256 characters", kHeader + DeepSection(1, std::string(256, 'k')),
         "line 2: a key name longer than 255 characters"},
        {"key name of 255 three-byte characters", kHeader + DeepSection(1, Repeat(kHangul, 255)),
         nullptr},
        {"key name of 256 three-byte characters", kHeader + DeepSection(1, Repeat(kHangul, 256)),
         "line 2: a key name longer than 255 characters"},
        {"value name of 16383 characters",
         kHeader + key + "\"" + std::string(16383, 'v') + "\"=dword:1\n", nullptr},
        {"value name of 16384 characters",
         kHeader + key + "\"" + std::string(16384, 'v') + "\"=dword:1\n",
         "line 3: a value name longer than 16383 characters"},
        {"string of 1 MiB with its NUL",
         kHeader + key + "@=\"" + std::string(kMaxValueDataBytes - 1, 's') + "\"\n", nullptr},
        {"string of 1 MiB without its NUL",
         kHeader + key + "@=\"" + std::string(kMaxValueDataBytes, 's') + "\"\n",
         "line 3: a value larger than 1048576 bytes"},
        {"escaped string of 1 MiB without its NUL",
         kHeader + key + "@=\"" + Repeat("\\x01", kMaxValueDataBytes) + "\"\n",
         "line 3: a value larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        RegistryTree tree;
        std::string error;
        const bool parsed = ParseRegistry(c.text, &tree, &error);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(parsed) << c.what << ": " << error;
            // What is accepted is written back in a form that is accepted again.
            RegistryTree again;
            // The formatted tree must parse again and equal the first parse.
            EXPECT_TRUE(ParseRegistry(FormatRegistry(tree), &again, &error)) << c.what << error;
            EXPECT_TRUE(again == tree) << c.what;
        } else {
            EXPECT_FALSE(parsed) << c.what;
            // The refusal must begin the error, line number included.
            EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << c.what << ": " << error;
        }
    }
}

TEST(RegistryLimits, TreeCallsKeepToTheLimits) {
    RegistryTree tree;
    const std::string root = "HKEY_CLASSES_ROOT";
    // substr drops the "[" and keeps the root plus 512 "\a" pairs, 17 + 1024 characters, leaving
    // off "]\n".
    const std::string deepest = DeepSection(512, "a").substr(1, root.size() + 512 * 2);
    EXPECT_NE(tree.Create(deepest), nullptr);
    // One level past the limit can be neither created nor found.
    EXPECT_EQ(tree.Create(deepest + "\\a"), nullptr);
    EXPECT_EQ(tree.Find(deepest + "\\a"), nullptr);
    EXPECT_NE(tree.Create(root + "\\" + std::string(255, 'k')), nullptr);
    EXPECT_EQ(tree.Create(root + "\\" + std::string(256, 'k')), nullptr);
    EXPECT_TRUE(IsValidValueName(std::string(16383, 'v')));
    EXPECT_FALSE(IsValidValueName(std::string(16384, 'v')));
    EXPECT_TRUE(IsValidValue(RegistryValue::String(std::string(kMaxValueDataBytes - 1, 's'))));
    EXPECT_FALSE(IsValidValue(RegistryValue::String(std::string(kMaxValueDataBytes, 's'))));
}

// The deepest, longest path the limits allow is written back in about the size it was read in:
// keys that only lead to others are implied by their descendants' sections, not spelled out once
// per level (which would make the file grow with the square of its depth).
TEST(RegistryLimits, DeepestTreeIsWrittenBackInLinearSize) {
    // One section line with the most levels, each name as long as the limit allows.
    const std::string line = DeepSection(kMaxKeyDepth, std::string(kMaxKeyNameChars, 'n'));
    RegistryTree tree;
    std::string error;
    ASSERT_TRUE(ParseRegistry(kHeader + line, &tree, &error)) << error;
    const std::string text = FormatRegistry(tree);
    // Under twice the input line, where one section per level would be quadratic.
    EXPECT_LT(text.size(), 2 * line.size());
    RegistryTree copy(tree);  // copies and destroys without recursion
    EXPECT_TRUE(copy == tree);
}

using RegistryLimitsStore = TempRegistry;

TEST_F(RegistryLimitsStore, DeepFileIsRefusedByEveryReader) {
    const std::string deep = kHeader + DeepSection(200000, "a");
    WriteFileText(deep);
    RegistryTree tree;
    const RegistryStatus read = RegistryStore(m_file).Read(&tree);
    // The store, RegOpenKeyExA and FindInprocServer each report ERROR_BADDB for the same file.
    EXPECT_EQ(read.code, ERROR_BADDB);
    EXPECT_NE(read.message.find("line 2"), std::string::npos) << read.message;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "a", 0, KEY_READ, &key), ERROR_BADDB);
    std::string module;
    EXPECT_EQ(FindInprocServer(GUID_NULL, &module), HRESULT_FROM_WIN32(ERROR_BADDB));
    // No refused read rewrites the file.
    EXPECT_EQ(FileText(), deep);
}

TEST_F(RegistryLimitsStore, WinregCallsRefuseWhatTheFileCouldNotHold) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CLASSES_ROOT, "K", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const std::string big(kMaxValueDataBytes, 's');
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(big.c_str()),
                             static_cast<DWORD>(big.size() + 1)),
              ERROR_INVALID_PARAMETER);
    const std::string longName(16384, 'v');
    const DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(key, longName.c_str(), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&one), sizeof one),
              ERROR_INVALID_PARAMETER);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(key, std::string(256, 'k').c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &sub, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // A change made below the path calls, key by key, is checked before it is written.
    const std::string before = FileText();
    const RegistryStatus status = RegistryStore(m_file).Update([](RegistryTree& tree) {
        RegistryKey* k = tree.Create("HKEY_CLASSES_ROOT\\K");
        // K is level 1 and the loop adds kMaxKeyDepth more, so the tree reaches 513 levels, one
        // past the limit.
        for (size_t i = 0; i < kMaxKeyDepth; ++i) k = &k->CreateChild("d");
        return ERROR_SUCCESS;
    });
    EXPECT_EQ(status.code, ERROR_INVALID_PARAMETER);
    EXPECT_NE(status.message.find("deeper than 512"), std::string::npos) << status.message;
    // The refused change leaves the file as it was.
    EXPECT_EQ(FileText(), before);
}

}  // namespace
}  // namespace qx
