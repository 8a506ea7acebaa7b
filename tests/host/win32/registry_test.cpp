/*
 * Checks the registry calls, which here keep one game key in a text file of name = value lines in
 * the home folder. Opening a key leads to a handle, and values are then read or set through it;
 * setting one rewrites the file. The later tests look at the file itself: which texts count as
 * damaged, and how a damaged file is moved out of the way. The file has to be in place before a
 * key is opened, so the fixture writes it first.
 */
#include "host/win32/registry.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace {

class Registry : public testing::Test {
protected:
    // Written unevenly on purpose: missing blanks around the equals sign, trailing blanks, one
    // Windows line ending and a note. Reading must see through all of it.
    void SetUp() override { home.Write(kRegistryFileName, "CDPath = d:\\\nLanguage=FRENCH  \r\n# a note\nHDPath =c:\\qvrally\\\n"); }

    HKEY OpenGameKey(const char* path = "SOFTWARE\\Ostrevane\\Rally\\1.00")
    {
        HKEY key = nullptr;
        // A check that does not stop the test, because the fatal kind cannot be used in a function
        // that returns a value. If opening fails the key stays null.
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_SUCCESS);
        return key;
    }

    // Any failure reads as <missing>, whatever the error code. On success it also checks that the
    // size counts the terminator, so FRENCH gives 7.
    std::string Query(HKEY key, const char* name)
    {
        char text[100] = {};
        DWORD size = sizeof text;
        DWORD type = 0;
        if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
            return "<missing>";
        EXPECT_EQ(type, REG_SZ);
        EXPECT_EQ(size, std::strlen(text) + 1);
        return text;
    }

    TempHome home;
};

TEST_F(Registry, KeyOpensLevelByLevelOrAtOnceIgnoringCase)
{
    // The first entry is the predefined root and each further one is opened from the entry before
    // it, so entry 4 is the game key itself.
    std::array<HKEY, 5> keys{HKEY_LOCAL_MACHINE};
    constexpr std::array<const char*, 4> kLevels = {"Software", "OSTREVANE", "rally", "1.00"};
    for (std::size_t i = 0; i < kLevels.size(); ++i)
        ASSERT_EQ(RegOpenKeyEx(keys[i], kLevels[i], 0, KEY_READ, &keys[i + 1]), ERROR_SUCCESS) << kLevels[i];
    EXPECT_EQ(Query(keys[4], "cdpath"), "d:\\");
    EXPECT_EQ(Query(keys[3], "CDPath"), "<missing>") << "values live in the last level only";
    // Closes from the deepest level upwards and stops before entry 0, the predefined root, which
    // this test did not open.
    for (std::size_t i = 4; i > 0; --i)
        EXPECT_EQ(RegCloseKey(keys[i]), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(keys[4]), ERROR_INVALID_HANDLE) << "a closed key is gone";

    HKEY key = OpenGameKey("software\\ostrevane\\RALLY\\1.00");
    EXPECT_EQ(Query(key, "Language"), "FRENCH");
    EXPECT_EQ(Query(key, "HDPath"), "c:\\qvrally\\");
    // Asked for by its full text, the note still does not count as a value.
    EXPECT_EQ(Query(key, "# a note"), "<missing>");
    RegCloseKey(key);
}

TEST_F(Registry, KeysOutsideTheGameKeyOrWithoutTheFileDoNotOpen)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // One level below the game key is refused too, so a path must end at the game key or at one of
    // the levels above it.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrevane\\Rally\\1.00\\More", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // Without the file even the first level does not open.
    std::remove(home.Make(kRegistryFileName).c_str());
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, QueryGivesTheSizeAndRefusesASmallBuffer)
{
    HKEY key = OpenGameKey();
    DWORD size = 0;
    // With no buffer the call succeeds and only reports the size: six letters and the terminator.
    // The trailing blanks and the carriage return in the file are not counted.
    EXPECT_EQ(RegQueryValueEx(key, "Language", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 7u);
    // One byte short of the 7 needed. The filler shows that a refused query leaves the buffer as
    // it was and does not store a shortened value.
    char text[6] = "xxxxx";
    size = sizeof text;
    EXPECT_EQ(RegQueryValueEx(key, "Language", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_STREQ(text, "xxxxx");
    RegCloseKey(key);
}

TEST_F(Registry, SetValueRewritesTheFileKeepingTheOthers)
{
    HKEY key = OpenGameKey();
    EXPECT_EQ(RegSetValueEx(key, "Initialised", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_SUCCESS);
    // Matches the existing Language line without regard to case. The line keeps its place and its
    // spelling, and only the value changes.
    EXPECT_EQ(RegSetValueEx(key, "LANGUAGE", 0, REG_SZ, reinterpret_cast<const BYTE*>("GERMAN"), 7), ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "Initialised"), "1");
    // The rewritten file has even spacing and plain line endings, the note is gone, and the new
    // value comes last.
    EXPECT_EQ(home.Read(kRegistryFileName),
              "CDPath = d:\\\nLanguage = GERMAN\nHDPath = c:\\qvrally\\\nInitialised = 1\n");
    // No temporary file may stay behind after the rewrite.
    EXPECT_FALSE(home.Exists(std::string(kRegistryFileName) + ".tmp"));

    // Neither text would survive the file: a line break would split the value over two lines, and
    // blanks at its start are dropped on reading. They are refused and nothing is stored.
    constexpr const char* kRefused[] = {"two\nlines", " padded"};
    for (const char* text : kRefused) {
        EXPECT_EQ(RegSetValueEx(key, "Note", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                static_cast<DWORD>(std::strlen(text) + 1)),
                  ERROR_INVALID_PARAMETER)
            << text;
    }
    EXPECT_EQ(Query(key, "Note"), "<missing>");
    RegCloseKey(key);
}

TEST_F(Registry, CreateKeyMakesTheFileOnlyForTheGameKey)
{
    std::remove(home.Make(kRegistryFileName).c_str());
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Only the game key can be created; another path is denied, and the ASSERT below shows that
    // the same call works for the right one.
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Elsewhere", 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrevane\\Rally\\1.00", 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegSetValueEx(key, "Hardware", 0, REG_SZ, reinterpret_cast<const BYTE*>("6"), 2), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(home.Read(kRegistryFileName), "Hardware = 6\n");
    // The same call again, now that the file exists, reports an opened key and not a created one.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrevane\\Rally\\1.00", 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
}

// Every file the game, its data writer or a hand in an editor makes is taken; a file with a
// byte or a line none of them writes is damaged.
TEST(RegistryFileCheck, TextFilesOfNameValueLinesOnly)
{
    // The size is kept beside the text because one case holds a zero byte, where strlen would stop
    // early.
    struct Case {
        const char* text;
        std::size_t size;
        const char* damage;
    };
    const auto text = [](const char* t, const char* damage = "") { return Case{t, std::strlen(t), damage}; };
    // The accepted rows cover an empty file, both note signs, tabs, bytes above 0x7F and a last
    // line with neither value nor line end. A carriage return is accepted before a line feed but
    // is a control character on its own. The last row is 15 bytes: a 13-byte line, the zero byte
    // and a line feed.
    const Case kCases[] = {
        text(""),
        text("CDPath = d:\\\nHDPath = c:\\qvrally\\\nLanguage = ENGLISH\nHardware = 0\nInitialised = 1\n"),
        text("; edited by hand\r\n\r\n  # a note\r\nCDPath=e:\\\r\n\tHDPath =\t/home/jos\xC3\xA9/\r\nLanguage ="),
        text("CDPath = d:\\\nno value here\n", "a line that is not name = value in line 2"),
        text(" = value\n", "a line that is not name = value in line 1"),
        text("CDPath = d:\\\x7F\n", "a control character in line 1"),
        text("CDPath = d:\\\rHDPath = c:\\\n", "a control character in line 1"),
        Case{"CDPath = d:\\\n\0\n", 15, "a control character in line 2"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(HostRegistryTextDamage(std::string_view(c.text, c.size)), c.damage) << c.text;
}

TEST(RegistryFileCheck, ADamagedFileIsKeptBesideAndASoundOneLeftAlone)
{
    TempHome home;
    const std::string path = home.Make(kRegistryFileName);
    home.Write(kRegistryFileName, "CDPath = d:\\\n");
    // An empty answer means there was nothing to report, and the file stays in place unchanged.
    EXPECT_EQ(HostSetAsideDamagedRegistryFile(path), "");
    EXPECT_EQ(home.Read(kRegistryFileName), "CDPath = d:\\\n");

    const std::string damaged("CDPath = d:\\\n\x01\x02garbage", 22);
    home.Write(kRegistryFileName, damaged);
    EXPECT_EQ(HostSetAsideDamagedRegistryFile(path),
              path + " is damaged (a control character in line 2); it is kept as " + path + ".bad");
    // The file is moved, not copied, so the original name is free again and the next check finds
    // no file.
    EXPECT_FALSE(home.Exists(kRegistryFileName));
    EXPECT_EQ(home.Read(std::string(kRegistryFileName) + ".bad"), damaged);
    EXPECT_EQ(HostSetAsideDamagedRegistryFile(path), "") << "no file is no damage";

    // The name ending in .bad is taken by the first damaged file, so this one goes to .bad2 and
    // does not overwrite it.
    home.Write(kRegistryFileName, "\x03");
    EXPECT_EQ(HostSetAsideDamagedRegistryFile(path),
              path + " is damaged (a control character in line 1); it is kept as " + path + ".bad2");
    EXPECT_EQ(home.Read(std::string(kRegistryFileName) + ".bad"), damaged) << "the first copy is kept too";
}

}  // namespace
