/*
 * Drives the Windows file calls against a temporary home folder, in which each drive letter is a
 * folder of its own, so c:\error.txt is c/error.txt there. Each test gets a new home from the
 * fixture, and files are put in place or read back directly through it, so the calls are checked
 * against the disk and not just against each other.
 */
#include "host/win32/file.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class Files : public testing::Test {
protected:
    TempHome home;
};

TEST_F(Files, WrittenBytesReadBackAfterSeeking)
{
    HANDLE file = CreateFile("c:\\error.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    EXPECT_TRUE(WriteFile(file, "line\r\n", 6, &count, nullptr));
    EXPECT_EQ(count, 6u);
    EXPECT_TRUE(FlushFileBuffers(file));
    // The returned value is the new position. Reading from byte 2 then gives the remaining 4 of 6
    // bytes, and asking for 16 still succeeds, with the count telling how many arrived.
    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
    char buffer[16] = {};
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "ne\r\n");
    EXPECT_EQ(GetFileSize(file, nullptr), 6u);
    EXPECT_TRUE(CloseHandle(file));
    // The carriage return is still there, so the bytes reach the disk without any change of line
    // endings.
    EXPECT_EQ(home.Read("c/error.txt"), "line\r\n");
}

TEST_F(Files, DispositionsFollowWhetherTheFileExists)
{
    home.Write("c/there.txt", "old");
    struct Case {
        const char* name;
        DWORD disposition;
        bool opens;
    };
    // The rows run in order in the same home, so each name that must be missing is used for one
    // row only. 99 is no known disposition and is refused even though the file exists.
    const Case cases[] = {
        {"c:\\there.txt", CREATE_NEW, false},     {"c:\\there.txt", OPEN_EXISTING, true},
        {"c:\\missing.txt", OPEN_EXISTING, false}, {"c:\\fresh.txt", CREATE_NEW, true},
        {"c:\\other.txt", OPEN_ALWAYS, true},     {"c:\\missing2.txt", TRUNCATE_EXISTING, false},
        {"c:\\there.txt", 99, false},
    };
    for (const Case& c : cases) {
        HANDLE file = CreateFile(c.name, GENERIC_WRITE, 0, nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.name << " disposition " << c.disposition;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    // The file was opened for writing by one row and refused by two others, and none of them may
    // have emptied it.
    EXPECT_EQ(home.Read("c/there.txt"), "old");
}

TEST_F(Files, ClosedAndMadeUpHandlesAreRefused)
{
    HANDLE file = CreateFile("c:\\a.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_TRUE(CloseHandle(file));
    // Starts at 99 so the check below shows that a refused write sets the count to 0.
    DWORD count = 99;
    char byte = 0;
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_FALSE(WriteFile(file, &byte, 1, &count, nullptr));
    EXPECT_EQ(count, 0u);
    // The address of a local variable stands for a handle that no call ever returned.
    EXPECT_FALSE(ReadFile(&byte, &byte, 1, &count, nullptr));
    EXPECT_EQ(SetFilePointer(nullptr, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST_F(Files, FindMatchesNamesAndPatternsWithoutCase)
{
    home.Write("n/Error01.TXT", "12345");
    home.Write("n/error02.txt");
    home.Write("n/other.dat");
    WIN32_FIND_DATA found;
    // A search without a wildcard finds at most one file. It gives the name as the disk spells it,
    // not as the caller typed it.
    HANDLE search = FindFirstFile("n:\\ERROR01.txt", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(found.cFileName, "Error01.TXT");
    EXPECT_EQ(found.nFileSizeLow, 5u);
    EXPECT_FALSE(FindNextFile(search, &found));
    EXPECT_TRUE(FindClose(search));

    // Collected in a set because the order in which matches arrive is not part of the check.
    std::set<std::string> names;
    search = FindFirstFile("n:\\error*.txt", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // The first match comes from FindFirstFile itself, so it is taken before the search moves on.
    do {
        names.insert(found.cFileName);
    } while (FindNextFile(search, &found));
    FindClose(search);
    EXPECT_EQ(names, (std::set<std::string>{"Error01.TXT", "error02.txt"}));

    EXPECT_EQ(FindFirstFile("n:\\error03.txt", &found), INVALID_HANDLE_VALUE);
}

TEST_F(Files, DeleteRemovesOnlyFiles)
{
    home.Write("c/save/slot.qvs");
    EXPECT_TRUE(DeleteFile("C:\\SAVE\\SLOT.QVS"));
    EXPECT_FALSE(DeleteFile("c:\\save\\slot.qvs"));
    // Its one file is gone by now, so the folder is refused for being a folder and not for having
    // something in it.
    EXPECT_FALSE(DeleteFile("c:\\save"));
}

}  // namespace
