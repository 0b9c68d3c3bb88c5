/*
 * Tests the text form of the registry and the in-memory RegistryTree behind it. FormatRegistry and
 * ParseRegistry must round-trip a tree exactly, and key and value names match regardless of case.
 * Create refuses malformed paths, and malformed text fails with an error that starts with its line
 * number. The text begins with kRegistryFileHeader, followed by bracketed key lines, each followed
 * by its quoted-name value lines.
 */
#include "platform/registry/registry_text.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(RegistryText, RoundTripKeepsNamesValuesAndEmptyKeys) {
    RegistryTree tree;
    // Create makes every missing key along the path and returns the deepest one, or null for an
    // invalid path.
    RegistryKey* server = tree.Create("HKEY_CLASSES_ROOT\\CLSID\\{006C39B6}\\InprocServer32");
    ASSERT_NE(server, nullptr);
    server->SetValue("", RegistryValue::String("/opt/lib/libqxfilter.so"));
    server->SetValue("ThreadingModel", RegistryValue::String("Both"));
    server->SetValue("Merit", RegistryValue::Dword(0x00200000));
    // 0xFFFFFFFF checks that the largest DWORD survives formatting and parsing unchanged.
    server->SetValue("Max", RegistryValue::Dword(0xFFFFFFFF));
    // Everything that needs escaping, UTF-8 kept as bytes, a name with '=' and ']' in it.
    server->SetValue("we\"ird]=name\\",
                     RegistryValue::String("a\\b\"c\nd\re\tf\x01g\x7Fh \xED\x95\x9C"));
    // A key with no values must still appear in the text. The ']' inside its name must not end the
    // key header early.
    tree.Create("HKEY_CLASSES_ROOT\\Empty\\Key]With Bracket");
    tree.Create("HKEY_LOCAL_MACHINE")->SetValue("", RegistryValue::String("root value"));

    const std::string text = FormatRegistry(tree);
    RegistryTree parsed;
    std::string error;
    ASSERT_TRUE(ParseRegistry(text, &parsed, &error)) << error << "\n" << text;
    EXPECT_TRUE(parsed == tree) << text;
    // Formatting the parsed tree again must give the same text, so repeated saves of an unchanged
    // tree never change the file.
    EXPECT_EQ(FormatRegistry(parsed), text);
    EXPECT_NE(parsed.Find("HKEY_CLASSES_ROOT\\Empty\\Key]With Bracket"), nullptr);
}

TEST(RegistryText, NamesCompareWithoutCase) {
    RegistryTree tree;
    tree.Create("HKEY_CLASSES_ROOT\\CLSID\\Abc")->SetValue("Value", RegistryValue::Dword(1));
    // A second spelling of the same path reaches the same key and overwrites the same value. The
    // result is one value holding the new number 2 under the first name "Value", and children keep
    // their first spelling too.
    tree.Create("hkey_classes_root\\clsid\\ABC")->SetValue("VALUE", RegistryValue::Dword(2));
    const RegistryKey* key = tree.Find("HKEY_CLASSES_ROOT\\CLSID\\abc");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->values().size(), 1u);
    EXPECT_EQ(key->values().begin()->first, "Value");  // first spelling kept
    EXPECT_EQ(key->FindValue("value")->number, 2u);
    EXPECT_EQ(tree.Find("HKEY_CLASSES_ROOT\\CLSID")->children().begin()->first, "Abc");
}

TEST(RegistryText, InvalidPathsAreRefused) {
    RegistryTree tree;
    for (const char* path :
         {"", "HKEY_NOWHERE\\A", "HKEY_CLASSES_ROOT\\\\A", "HKEY_CLASSES_ROOT\\A\\",
          "\\HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT\\A\nB"}) {
        // Refused paths: an empty one, an unknown root, an empty component from a doubled,
        // trailing or leading separator, and one holding a newline.
        EXPECT_EQ(tree.Create(path), nullptr) << path;
    }
    // A root key itself cannot be deleted, and deleting a missing key returns false.
    EXPECT_FALSE(tree.DeleteTree("HKEY_CLASSES_ROOT"));  // roots stay
    EXPECT_FALSE(tree.DeleteTree("HKEY_CLASSES_ROOT\\Missing"));
}

TEST(RegistryText, DeleteTreeRemovesEverythingBelow) {
    RegistryTree tree;
    tree.Create("HKEY_CLASSES_ROOT\\A\\B\\C")->SetValue("", RegistryValue::String("x"));
    tree.Create("HKEY_CLASSES_ROOT\\A2");
    // Lowercase "a" matches key A, and its whole subtree goes with it, while A2, which only shares
    // a prefix, stays.
    EXPECT_TRUE(tree.DeleteTree("HKEY_CLASSES_ROOT\\a"));
    EXPECT_EQ(tree.Find("HKEY_CLASSES_ROOT\\A\\B"), nullptr);
    EXPECT_NE(tree.Find("HKEY_CLASSES_ROOT\\A2"), nullptr);
}

TEST(RegistryText, CorruptTextIsRefusedWithItsLine) {
    const std::string header = std::string(kRegistryFileHeader) + "\n";
    struct Case {
        std::string text;
        const char* where;
    } cases[] = {
        {"garbage\n", "line 1:"},
        {"qxfilter registry 2\n", "line 1:"},
        {header + "@=\"value before any key\"\n", "line 2:"},
        {header + "[HKEY_NOWHERE\\A]\n", "line 2:"},
        {header + "[HKEY_CLASSES_ROOT\\A\n", "line 2:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n[hkey_classes_root\\a]\n", "line 3:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n\"x\"=\"1\"\n\"X\"=\"2\"\n", "line 4:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n\"unterminated=\"1\"\n", "line 3:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n\"x\"=\"1\" trailing\n", "line 3:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n\"x\"\n", "line 3:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n\"x\"=dword:\n", "line 3:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n\"x\"=dword:123456789\n", "line 3:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n\"x\"=dword:12G4\n", "line 3:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n\"x\"=\"bad \\q escape\"\n", "line 3:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n\"x\"=\"nul \\x00\"\n", "line 3:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n\"x\"=\"cut \\x4\"\n", "line 3:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n\"x\"=\"tab\tinside\"\n", "line 3:"},
        {header + "[HKEY_CLASSES_ROOT\\A]\n\"x\"=\"ends with backslash\\", "line 3:"},
    };
    // Among the refusals: a second header for the same key in other case, a value name repeated in
    // other case, a DWORD of nine digits or with a non-hex digit, a \x00 escape, a one-digit \x
    // escape, a raw tab inside quotes, and text ending inside an escape with no final newline.
    for (const Case& c : cases) {
        RegistryTree tree;
        std::string error;
        EXPECT_FALSE(ParseRegistry(c.text, &tree, &error)) << c.text;
        // rfind with position 0 only matches at the start, so the error must begin with "line N:".
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.text << " -> " << error;
    }
}

// CR LF line ends, a comment line starting with ';' and blank lines are all accepted.
// dword:0000002a is hexadecimal and reads as 42.
TEST(RegistryText, CommentsBlankLinesAndCrLfAreAccepted) {
    const std::string text =
        std::string(kRegistryFileHeader) +
        "\r\n; a note\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=dword:0000002a\r\n";
    RegistryTree tree;
    std::string error;
    ASSERT_TRUE(ParseRegistry(text, &tree, &error)) << error;
    EXPECT_EQ(tree.Find("HKEY_CURRENT_USER\\A")->FindValue("x")->number, 42u);
}

}  // namespace
}  // namespace qx
