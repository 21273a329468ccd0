/*
 * Checks the registry helpers by writing values and reading them back, each test under a temporary
 * home. The free functions take a key path, a value name and, for numbers, a default, while
 * CRegistryEx keeps a key open and remembers the last result, type and size. Tests that need a key
 * create it first, because readers do not.
 */
#include "messenger/core/persist/registry_access.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace orvi {
namespace {

class RegistryAccessTest : public ::testing::Test {
protected:
    test::TempHome home;
};

TEST_F(RegistryAccessTest, WritingCreatesTheWholeKeyChain) {
    Registry reg = Registry::User();
    // The parent key is absent at first, so finding it after one write shows that the write made
    // the whole chain.
    EXPECT_EQ(reg.OpenKey(kRegVarto), ERROR_FILE_NOT_FOUND);
    WriteRegDword(kRegSettings, "WayMin", 15);
    EXPECT_EQ(reg.OpenKey(kRegVarto), ERROR_SUCCESS);
    EXPECT_EQ(reg.OpenKey(kRegOrvi), ERROR_SUCCESS);
    EXPECT_EQ(ReadRegDword(kRegSettings, "WayMin", 10), 15u);
    WriteRegString(kRegAccount, "LoginID", "hong");
    EXPECT_EQ(ReadRegString(kRegAccount, "LoginID"), "hong");
}

TEST_F(RegistryAccessTest, ReadersNeverCreateKeysAndFallBack) {
    EXPECT_EQ(ReadRegDword(kRegSettings, "WayMin", 10), 10u);
    EXPECT_EQ(ReadRegString(kRegSettings, "FontFace"), "");
    // Checked after the two reads, to show that a failed read left no key behind.
    EXPECT_EQ(Registry::User().OpenKey(kRegSettings), ERROR_FILE_NOT_FOUND);
    CRegistryEx key;
    EXPECT_FALSE(key.Open(kRegSettings));
    EXPECT_EQ(key.LastResult(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.KeyPath(), kRegSettings);
    std::string s;
    EXPECT_FALSE(key.ReadString("x", s));
}

TEST_F(RegistryAccessTest, LongTextsReadInFull) {
    // A long download folder or saved password is never cut or lost.
    const std::string longText = std::string(150, 'a') + u8"한글" + std::string(300, 'b');
    // 452 characters in total, with two Korean ones in the middle so that a cut or a wrong
    // conversion would show.
    WriteRegString(kRegSettings, "DownLoadFolder", longText);
    EXPECT_EQ(ReadRegString(kRegSettings, "DownLoadFolder"), longText);
}

TEST_F(RegistryAccessTest, DwordReadsTakeUpToFourBytesOfAnyType) {
    struct Case {
        const char* name;
        RegValue value;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"dword", RegValue::Dword(42), 42},
        {"sz1", RegValue::String("a"), 97},           // 4 bytes: 'a', 0, 0, 0
        {"sz2", RegValue::String("ab"), 7},            // 6 bytes: too long, the default
        {"bin2", RegValue::Binary("\x01\x02"), 0x0201},  // fewer bytes are zero-extended
        {"qword", RegValue::Qword(5), 7},              // 8 bytes: the default
    };
    EnsureRegKeyChain(kRegSettings);
    Registry reg = Registry::User();
    for (const auto& c : cases) ASSERT_EQ(reg.SetValue(kRegSettings, c.name, c.value), ERROR_SUCCESS);
    // The default of 7 differs from the value of each case that should be read, so a fallback
    // cannot pass for a real read.
    for (const auto& c : cases) EXPECT_EQ(ReadRegDword(kRegSettings, c.name, 7), c.expected) << c.name;
    EXPECT_EQ(ReadRegDword(kRegSettings, "missing", 7), 7u);
}

TEST_F(RegistryAccessTest, AnEmptyTextIsATwoByteString) {
    WriteRegString(kRegSettings, "FontFace", "");
    CRegistryEx key;
    ASSERT_TRUE(key.Open(kRegSettings));
    // Starts non-empty to show that reading an empty text overwrites the output.
    std::string s = "x";
    ASSERT_TRUE(key.ReadString("FontFace", s));
    EXPECT_EQ(s, "");
    EXPECT_EQ(key.ValueType(), REG_SZ);
    // Just the UTF-16 terminator: (0 + 1) x 2.
    EXPECT_EQ(key.ValueSize(), 2u);
    ASSERT_TRUE(key.ReadString("FontFace", s));
    WriteRegString(kRegSettings, "FontFace", u8"굴림");
    // The key opened earlier sees the new value, and the size follows the latest read: (2 + 1) x
    // 2.
    ASSERT_TRUE(key.ReadString("FontFace", s));
    EXPECT_EQ(key.ValueSize(), 6u);  // (characters + 1) x 2
}

}  // namespace
}  // namespace orvi
