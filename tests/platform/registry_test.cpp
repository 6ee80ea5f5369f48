/*
 * Runs registry lookups against a text file, registry.ini in the sandbox's machine folder, instead
 * of a real Windows registry. Tests write raw bytes into that file and then query it through the
 * Windows-style calls, mostly by way of ask, which folds open, read and close into one comparable
 * Answer. The content is loaded at the first query and kept, so a rewritten file counts only after
 * resetRegistry.
 */
#include "platform/registry.hpp"
#include "support/sandbox.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace kiv::platform {
namespace {

// The root is left out here because callers pass it as HKEY_LOCAL_MACHINE, while section headings
// in the file spell it out before the key.
constexpr std::string_view v5Key = "SOFTWARE\\Lockheed Martin\\Prepar3D v5";
constexpr std::string_view v6Key = "SOFTWARE\\Lockheed Martin\\Prepar3D v6";

class RegistryTest : public ::testing::Test {
protected:
    // The loaded content outlives a single test, so it is dropped on both sides: no test sees an
    // earlier one's keys or leaves its own behind.
    void SetUp() override { resetRegistry(); }
    void TearDown() override { resetRegistry(); }

    // Binary mode and the explicit size let line ends, byte order marks and zero bytes through
    // unchanged. The stream closes on return, so the file is complete before the next query.
    void writeRegistry(std::string_view bytes) const {
        std::ofstream out(sandbox_.machine() / "registry.ini", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    test::Sandbox sandbox_;
};

// What the installation detection asks: is the key there, and its SetupPath.
struct Answer {
    bool installed = false;
    std::string setupPath;
    // Both members count, so an installed key without a path, {true, ""}, differs from a missing
    // key, Answer{}.
    friend bool operator==(const Answer&, const Answer&) = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
    return out << "{" << a.installed << ", \"" << a.setupPath << "\"}";
}

Answer ask(std::string_view key) {
    Answer answer;
    HKEY opened = nullptr;
    // A key that can't be opened gives the default Answer, and there is no handle to close.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return answer;
    answer.installed = true;
    // The result is not checked: a missing value or one that is no string leaves setupPath empty
    // while installed stays true, as two of the cases below expect.
    RegGetValue(opened, "", "SetupPath", RRF_RT_REG_SZ, nullptr, &answer.setupPath);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile in a
    // function that returns an Answer.
    EXPECT_EQ(RegCloseKey(opened), static_cast<LSTATUS>(ERROR_SUCCESS));
    return answer;
}

constexpr std::string_view header = "Windows Registry Editor Version 5.00\r\n\r\n";

TEST_F(RegistryTest, AnswersWhichSimulatorIsInstalledAndWhere) {
    struct Case {
        const char* name;
        std::string content;
        Answer v5;
        Answer v6;
    };
    const std::string v5 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5]\r\n"
                           "\"SetupPath\"=\"C:\\\\Program Files\\\\Lockheed Martin\\\\Prepar3D v5\\\\\"\r\n";
    // Without quotes the text is taken literally: single backslashes stay, and the one at the end
    // does not join the next line. The quoted v5 path above needs each backslash doubled in the
    // file.
    const std::string v6 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v6]\r\n"
                           "SetupPath=D:\\P3D v6\\\r\n";
    const Answer v5Answer{true, "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\"};
    const Answer v6Answer{true, "D:\\P3D v6\\"};
    const Case cases[] = {
        {"v5 only", std::string(header) + v5, v5Answer, {}},
        {"v6 only, unquoted", std::string(header) + v6, {}, v6Answer},
        {"both", std::string(header) + v6 + "\r\n" + v5, v5Answer, v6Answer},
        {"none",
         std::string(header) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\"SetupPath\"=\"X\"\r\n",
         {},
         {}},
        {"key without SetupPath",
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5]\n\"Other\"=\"x\"\n",
         {true, ""},
         {}},
        {"key names in other case",
         "[hkey_local_machine\\software\\LOCKHEED MARTIN\\prepar3d V5]\n\"setuppath\"=\"C:\\\\P3D\\\\\"\n",
         {true, "C:\\P3D\\"},
         {}},
        {"escaped quote and lone backslash",
         "[HKEY_LOCAL_MACHINE\\" + std::string(v5Key) + "]\n\"SetupPath\"=\"C:\\Sim \\\"5\\\"\\\\\"\n",
         {true, "C:\\Sim \"5\"\\"},
         {}},
        {"dword is no text",
         "[HKEY_LOCAL_MACHINE\\" + std::string(v5Key) + "]\n\"SetupPath\"=dword:00000001\n",
         {true, ""},
         {}},
        {"deleted key section",
         "[-HKEY_LOCAL_MACHINE\\" + std::string(v5Key) + "]\n\"SetupPath\"=\"C:\\\\\"\n",
         {},
         {}},
        {"unterminated string",
         "[HKEY_LOCAL_MACHINE\\" + std::string(v5Key) + "]\n\"SetupPath\"=\"C:\\\\P3D\n",
         {true, ""},
         {}},
        {"comments and a hex value over two lines",
         "; exported\n[HKEY_LOCAL_MACHINE\\" + std::string(v5Key) +
             "]\n\"Blob\"=hex:01,02,\\\n  \"SetupPath\"=\"wrong\"\n\"SetupPath\"=\"C:\\\\P3D\\\\\"\n",
         {true, "C:\\P3D\\"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRegistry(c.content);
        // Without this the second case would still be answered from the first case's content.
        resetRegistry();
        EXPECT_EQ(ask(v5Key), c.v5);
        EXPECT_EQ(ask(v6Key), c.v6);
    }
}

TEST_F(RegistryTest, ReadsTheEncodingsRegeditWrites) {
    const std::string content = std::string(header) + "[HKEY_LOCAL_MACHINE\\" + std::string(v5Key) +
                                "]\r\n\"SetupPath\"=\"C:\\\\Simulatoren\\\\Prepar3D v5 Zürich\\\\\"\r\n";
    const Answer expected{true, "C:\\Simulatoren\\Prepar3D v5 Zürich\\"};

    writeRegistry("\xEF\xBB\xBF" + content);
    EXPECT_EQ(ask(v5Key), expected) << "UTF-8 with BOM";

    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : u"Windows Registry Editor Version 5.00\r\n\r\n"
                               u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5]\r\n"
                               u"\"SetupPath\"=\"C:\\\\Simulatoren\\\\Prepar3D v5 Zürich\\\\\"\r\n") {
        // The loop over a literal also visits its closing zero, which must not get into the file.
        if (unit == 0) break;
        // Little endian puts the low byte first: ü, 0x00FC, becomes FC 00.
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    writeRegistry(utf16);
    resetRegistry();
    EXPECT_EQ(ask(v5Key), expected) << "UTF-16 LE with BOM";

    // The length is given because the literal begins with a zero byte. Read low byte first, the
    // pair is 0xD800.
    writeRegistry(utf16 + std::string("\x00\xD8", 2)); // an unpaired surrogate at the end
    resetRegistry();
    EXPECT_EQ(ask(v5Key), Answer{}) << "a broken file is an empty registry";

    // 0xC3 opens a two-byte sequence, but a quote follows. The good SetupPath line before it is
    // lost too, since the file is refused as a whole.
    writeRegistry(content + "\"Bad\"=\"\xC3\"\n");
    resetRegistry();
    EXPECT_EQ(ask(v5Key), Answer{}) << "invalid UTF-8";
}

TEST_F(RegistryTest, IsReadOnceAndOnlyRead) {
    writeRegistry("[HKEY_LOCAL_MACHINE\\" + std::string(v5Key) + "]\n\"SetupPath\"=\"C:\\\\P3D\\\\\"\n");
    EXPECT_TRUE(ask(v5Key).installed);
    // The file is emptied without a reset, so the next answer can only come from what was loaded
    // before.
    writeRegistry("");
    EXPECT_TRUE(ask(v5Key).installed) << "a change is noticed at the next start only";

    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, v5Key, 0, KEY_WRITE, &key),
              static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(key, nullptr);

    // Parents of a written key exist; values are read relative to an open key too.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Lockheed Martin", 0, KEY_READ, &key),
              static_cast<LSTATUS>(ERROR_SUCCESS));
    // Both outputs start with values no call here would give, so the checks show that they were
    // really overwritten.
    std::string text = "stale";
    DWORD type = 99;
    EXPECT_EQ(RegGetValue(key, "Prepar3D v5", "SetupPath", RRF_RT_REG_SZ, &type, &text),
              static_cast<LSTATUS>(ERROR_SUCCESS));
    EXPECT_EQ(text, "C:\\P3D\\");
    EXPECT_EQ(type, REG_SZ);
    // The parent key has no SetupPath of its own. The failed read also clears the text and type
    // left by the successful one.
    EXPECT_EQ(RegGetValue(key, "", "SetupPath", RRF_RT_REG_SZ, &type, &text),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(text, "");
    EXPECT_EQ(type, REG_NONE);
    EXPECT_EQ(RegCloseKey(key), static_cast<LSTATUS>(ERROR_SUCCESS));
    // Closing does not clear the caller's variable, so the same old handle can be tried again here
    // and in the read below.
    EXPECT_EQ(RegCloseKey(key), static_cast<LSTATUS>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegGetValue(key, "", "SetupPath", RRF_RT_REG_SZ, nullptr, &text),
              static_cast<LSTATUS>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Lockheed", 0, KEY_READ, &key),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND))
        << "a name prefix is no parent key";
}

TEST_F(RegistryTest, AMissingFileIsAnEmptyRegistry) {
    EXPECT_EQ(ask(v5Key), Answer{});
    EXPECT_EQ(ask(v6Key), Answer{});
}

} // namespace
} // namespace kiv::platform
