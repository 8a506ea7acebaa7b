/*
 * Checks how files are loaded, saved and looked up by DOS-style path, on a temporary home whose
 * folders c and d play the drives. A test writes files there, calls the Qv functions with a name
 * and a path kind, and compares the bytes, the reports and the quit flag. The paths, a given-up
 * disc and the name of a cut-short file live in the file layer between calls, so the fixture
 * resets it before and after. CD loads also depend on a particular file being on the disc; without
 * it they wait at a prompt.
 */
#include "engine/sys/file.h"

#include "engine/sys/cdprompt.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "engine/sys/main.h"
#include "support/disc_wait.h"
#include "support/heap_bytes.h"
#include "support/report_capture.h"
#include "host/backend/headless.h"
#include "host/win32/clock.h"
#include "host/win32/file.h"
#include "host/win32/keyboard.h"
#include "host/win32/registry.h"
#include "host/win32/window.h"
#include "mkdata/qvpr.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The size of each of the two heaps, 65536 bytes, which leaves room for the largest payload used
// here, 20000 bytes.
constexpr DWORD kHeapSize = 1 << 16;

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The multiple of 7 alone would repeat every 256 bytes; the slow second term breaks that up. Byte
// 0 is 0 but byte 256 is 1, so data taken from the wrong block doesn't compare equal.
Bytes Pattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Each test starts as a run of the program does, and leaves no path, given-up disc or quit behind.
class FileLayer : public testing::Test {
protected:
    void SetUp() override
    {
        // An Escape still down or a quit still queued from an earlier test would end a wait for
        // the disc before it began.
        HostSetKeyState(VK_ESCAPE, false);
        MSG quit;
        // Only WM_QUIT is taken out; other messages stay in the queue.
        while (PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0) {
        }
        QvResetFileLayer();
        QvInitialiseTempHeap(kHeapSize);
        QvInitialiseHeap(kHeapSize);
    }
    void TearDown() override
    {
        QvCallAllDestructors();
        QvResetFileLayer();
        gfQuitProgram = 0;
    }

    // A failed load gives the marker text, which keeps it apart from an empty file, whose pointer
    // is valid and whose size is 0. The size belongs to the last load, so it is read before
    // another one can happen.
    Bytes Loaded(const char* name, int kind)
    {
        const auto* data = static_cast<const std::uint8_t*>(QvMallocLoadFile(name, kind));
        if (!data)
            return BytesOf("<none>");
        return Bytes(data, data + QvGetLastFileSize());
    }

    TempHome home;
};

TEST_F(FileLayer, LoadsEveryStorageAsTheBareData)
{
    struct Case {
        const char* what;
        const char* file;
        Bytes content;
        bool gzip;
        Bytes expected;
    };
    const Bytes payload = Pattern(3000);
    const Bytes plain = BytesOf("a plain file without the magic");
    const Bytes qvpr = mkdata::MakeQvpr(payload);
    // The header is the four letters followed by a four-byte size, and it counts only at the very
    // start of the file. A file shorter than these eight bytes is plain data.
    const Case cases[] = {
        {"gzip QVPR", "c/data/a.hpc", qvpr, true, payload},
        {"stored QVPR", "c/data/b.hpc", qvpr, false, payload},
        {"empty QVPR", "c/data/c.hpc", mkdata::MakeQvpr({}), true, {}},
        {"plain", "c/data/d.txt", plain, false, plain},
        {"plain shorter than the header", "c/data/e.txt", BytesOf("abc"), false, BytesOf("abc")},
        {"empty plain", "c/data/f.txt", {}, false, {}},
        {"QVPR after the first byte", "c/data/g.txt", BytesOf("xQVPR\4\0\0\0abcd"), false,
         BytesOf("xQVPR\4\0\0\0abcd")},
    };
    for (const Case& c : cases) {
        const std::string path = home.Make(c.file);
        ASSERT_TRUE(c.gzip ? mkdata::WriteGzip(path, c.content) : mkdata::WriteBytes(path, c.content));
        // Skipping two characters drops the "c/", so c/data/a.hpc is asked for as c:\data/a.hpc,
        // with a backslash after the drive and a forward slash further on.
        const std::string name = std::string("c:\\") + (c.file + 2);
        ReportCapture reports;
        EXPECT_EQ(Loaded(name.c_str(), QV_PATH_FULL), c.expected) << c.what;
        EXPECT_EQ(QvGetLastFileSize(), c.expected.size()) << c.what;
        EXPECT_EQ(reports.Count(), 0) << c.what;
    }
}

TEST_F(FileLayer, GzipWithoutTheHeaderComesBackStillCompressed)
{
    const std::string path = home.Make("c/packed.bin");
    ASSERT_TRUE(mkdata::WriteGzip(path, BytesOf("no header here, just text")));
    // The expected bytes are read back from the file itself: without the header inside, the gzip
    // data is handed over as it lies on the disc.
    const Bytes onDisc = BytesOf(home.Read("c/packed.bin"));
    EXPECT_EQ(Loaded("c:\\packed.bin", QV_PATH_FULL), onDisc);
}

// A file that is there but cannot be read whole is also named as cut short, for the loaders that
// tell it from a missing one.
TEST_F(FileLayer, RefusesBrokenFilesWithAReport)
{
    struct Case {
        const char* what;
        const char* name;
        const char* report;
        bool cutShort;
    };
    const Bytes qvpr = mkdata::MakeQvpr(Pattern(20000));
    // The file is compressed whole and then halved, so the gzip stream ends early. How much of it
    // unpacks depends on the compression, which is why the expected report stops before the
    // number.
    ASSERT_TRUE(mkdata::WriteGzip(home.Make("c/cut.hpc"), qvpr));
    const std::string whole = home.Read("c/cut.hpc");
    home.Write("c/cut.hpc", whole.substr(0, whole.size() / 2));
    // 108 bytes are the 8-byte header and 100 of the 20000 bytes it promises, the two numbers in
    // the report.
    ASSERT_TRUE(mkdata::WriteBytes(home.Make("c/short.hpc"), Bytes(qvpr.begin(), qvpr.begin() + 108)));
    home.Write("c/bad.hpc", std::string("QVPR\xFF\xFF\xFF\xFF", 8));
    // Three characters of drive and 257 more make 260, which is MAX_PATH and leaves no room for
    // the terminating zero.
    const std::string tooLong = "c:\\" + std::string(MAX_PATH - 3, 'x');

    const Case cases[] = {
        {"gzip body cut short", "c:\\cut.hpc", "QvMallocLoadFile() : Only read", true},
        {"stored body cut short", "c:\\short.hpc", "QvMallocLoadFile() : Only read 100 bytes of 20000", true},
        {"size that can't be", "c:\\bad.hpc", "QvMallocLoadFile() : Error getting file size", true},
        {"missing file", "c:\\none.hpc", "*** Error opening file 'c:\\none.hpc' for input.", false},
        {"full path of 260 characters", tooLong.c_str(), "QvMallocLoadFile() : Filename too long", false},
    };
    for (const Case& c : cases) {
        // A name, once noted, stays until it is forgotten, so without this a later case would see
        // the one before it.
        QvForgetCutShortFile();
        ReportCapture reports;
        EXPECT_EQ(QvMallocLoadFile(c.name, QV_PATH_FULL), nullptr) << c.what;
        EXPECT_TRUE(reports.Has(c.report)) << c.what << "\n" << reports.Text();
        EXPECT_EQ(QvCutShortFile() != nullptr ? std::string(QvCutShortFile()) : "", c.cutShort ? c.name : "")
            << c.what;
    }
    // The first stays named until it is forgotten.
    QvForgetCutShortFile();
    QvMallocLoadFile("c:\\short.hpc", QV_PATH_FULL);
    QvMallocLoadFile("c:\\cut.hpc", QV_PATH_FULL);
    ASSERT_NE(QvCutShortFile(), nullptr);
    EXPECT_STREQ(QvCutShortFile(), "c:\\short.hpc");
    QvForgetCutShortFile();
    EXPECT_EQ(QvCutShortFile(), nullptr);
}

TEST_F(FileLayer, NamesMatchFoldersAndFilesWhateverTheirCase)
{
    home.Write("c/QvRally/Save/ZEVURUD.CFG", "settings");
    // This file has two parts to play: it is the one loaded below, and its presence is what lets a
    // CD load go ahead without waiting for the disc.
    home.Write("d/Game/Objects/Cars/kestra.c3d", "car");
    EXPECT_EQ(Loaded("C:\\qvrally\\SAVE\\zeVurud.cfg", QV_PATH_FULL), BytesOf("settings"));
    QvSetHardDrivePath("c:\\QVRALLY");
    EXPECT_EQ(Loaded("save\\zeVurud.cfg", QV_PATH_HARD_DRIVE), BytesOf("settings"));

    home.Write(kRegistryFileName, "CDPath = d:\\\n");
    QvSetCDPath("d:\\game");
    EXPECT_EQ(Loaded("OBJECTS\\CARS\\KESTRA.C3D", QV_PATH_CD), BytesOf("car"));
}

TEST_F(FileLayer, ConvertedKindsShareTheTemporaryBlock)
{
    home.Write("c/one.C3D", "first model");
    home.Write("c/two.bmp", "image");
    home.Write("c/tone.wav", "sample");
    const auto* first = static_cast<const char*>(QvMallocLoadFile("c:\\one.C3D", QV_PATH_FULL));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first, 11), "first model");
    const auto* second = static_cast<const char*>(QvMallocLoadFile("c:\\two.bmp", QV_PATH_FULL));
    // The same address means the second load overwrote the first, so a caller has to finish with a
    // converted file before loading the next.
    EXPECT_EQ(second, first);
    LetTestReadHeap(first, 8);
    // The second file is 5 bytes long. The three after it, which held part of "first model", are
    // now zero.
    EXPECT_EQ(std::string(first, 8), std::string("image\0\0\0", 8)) << "the first file is gone";
    const auto* sample = static_cast<const char*>(QvMallocLoadFile("c:\\tone.wav", QV_PATH_FULL));
    EXPECT_NE(sample, first);
    EXPECT_EQ(std::string(first, 5), "image") << "a main-heap load leaves the scratch block alone";
    // A plain request to the temporary heap is given this address too, so it would overwrite the
    // loaded file just as another load does.
    EXPECT_EQ(QvTempHeapAlloc(4), first);
}

TEST_F(FileLayer, EscapeAtTheDiscPromptGivesUpEveryCDLoad)
{
    // The script presses its key at a time on the virtual clock, so the test can't run against the
    // real one.
    if (!HostClockIsVirtual())
        GTEST_SKIP() << "Escape comes from the headless script";
    GameDiscPrompt prompt;
    home.Write(kRegistryFileName, "CDPath = d:\\\n");
    home.Write("d/game/data.txt", "on the disc");
    QvSetCDPath("d:\\game");
    // The clock counts nanoseconds and the script milliseconds. The key goes down 500 ms from now,
    // well after the wait has begun.
    const std::int64_t escapeAt = HostClockNanoseconds() / 1000000 + 500;
    HeadlessSetScript({{escapeAt, ScriptAction::KeyDown, VK_ESCAPE, ""}});
    {
        ReportCapture output;
        EXPECT_EQ(QvMallocLoadFile("data.txt", QV_PATH_CD), nullptr);
        EXPECT_EQ(output.Occurrences("PLEASE INSERT QUORVEL RALLY CD-ROM INTO DRIVE OR PRESS ESCAPE TO EXIT"), 1)
            << "the box shown on every pass stays up until Escape: written once";
    }
    // Shows that the load really waited for the key instead of failing straight away.
    EXPECT_GE(HostClockNanoseconds() / 1000000, escapeAt);
    EXPECT_NE(gfQuitProgram.load(), 0);

    HostSetKeyState(VK_ESCAPE, false);
    // The disc is now in place, so the failure that follows can only come from the remembered
    // refusal.
    home.Write("d/game/objects/cars/kestra.c3d", "car");
    ReportCapture output;
    EXPECT_EQ(QvMallocLoadFile("data.txt", QV_PATH_CD), nullptr);
    EXPECT_FALSE(output.Has("PLEASE INSERT")) << "no second wait";
    EXPECT_EQ(Loaded("d:\\game\\data.txt", QV_PATH_FULL), BytesOf("on the disc")) << "other kinds still load";
}

TEST_F(FileLayer, AQuitMessageAtTheDiscPromptGivesUpTheWaitAndStaysQueued)
{
    GameDiscPrompt prompt;
    home.Write(kRegistryFileName, "CDPath = d:\\\n");
    QvSetCDPath("d:\\game");
    // Queued before the load, so the wait meets it without a key being pressed.
    PostQuitMessage(3);
    {
        ReportCapture output;
        EXPECT_EQ(QvMallocLoadFile("data.txt", QV_PATH_CD), nullptr);
    }
    EXPECT_NE(gfQuitProgram.load(), 0);
    MSG message;
    // The wait must see the message without using it up, or the exit code 3 would be lost to
    // whoever reads the queue next.
    ASSERT_NE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
}

// The disc is put in while each wait shows its prompt; the second wait's prompt is the same box
// as the first's, and shows again all the same.
TEST_F(FileLayer, EveryWaitForTheDiscShowsItsPrompt)
{
    home.Write(kRegistryFileName, "CDPath = d:\\\n");
    home.Write("d/game/data.txt", "on the disc");
    QvSetCDPath("d:\\game");
    // The prompt function captures nothing, so it reaches this test's home through a static
    // pointer.
    static TempHome* disc = nullptr;
    disc = &home;
    GameDiscPrompt prompt([] {
        // The prompt is shown before the disc appears, so one wait gives one prompt.
        ShowInsertCdPrompt();
        disc->Write("d/game/objects/cars/kestra.c3d", "car");
    });
    ReportCapture output;
    for (int wait = 0; wait < 2; ++wait) {
        // Takes the disc out again, so the second load has to wait as the first did.
        std::filesystem::remove(home.Make("d/game/objects/cars/kestra.c3d"));
        EXPECT_EQ(Loaded("data.txt", QV_PATH_CD), BytesOf("on the disc")) << wait;
    }
    EXPECT_EQ(output.Occurrences("PLEASE INSERT QUORVEL RALLY CD-ROM INTO DRIVE OR PRESS ESCAPE TO EXIT"), 2);
}

// A test whose home lacks the disc fails at once, naming the home, where the game would wait for
// a key; the wait is not given up for what the test does next.
TEST_F(FileLayer, ATestThatMeetsTheDiscWaitFailsAtOnce)
{
    home.Write(kRegistryFileName, "CDPath = d:\\\n");
    home.Write("d/game/data.txt", "on the disc");
    QvSetCDPath("d:\\game");
    try {
        QvMallocLoadFile("data.txt", QV_PATH_CD);
        // Reached only if the load returns; the wait is expected to end in an exception.
        ADD_FAILURE() << "the load went on without the disc";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find(home.path()), std::string::npos) << failure.what();
    }
    // The exception must leave no quit and no given-up disc behind, so the same load works once
    // the disc is there.
    EXPECT_EQ(gfQuitProgram.load(), 0);
    home.Write("d/game/objects/cars/kestra.c3d", "car");
    EXPECT_EQ(Loaded("data.txt", QV_PATH_CD), BytesOf("on the disc"));
}

TEST_F(FileLayer, SaveWritesTheWholeFileAndReplacesTheOld)
{
    QvSetHardDrivePath("c:\\qvrally\\");
    // The name on the disc differs in case from the one saved under, so the save has to find and
    // replace this file instead of adding a second.
    home.Write("c/qvrally/save/ZEVURUD.CFG", "old settings, longer than the new");
    const Bytes data = Pattern(7712);
    EXPECT_NE(QvSaveFile("save\\zeVurud.cfg", QV_PATH_HARD_DRIVE, data.data(), data.size()), 0);
    EXPECT_EQ(BytesOf(home.Read("c/qvrally/save/ZEVURUD.CFG")), data);
    EXPECT_EQ(QvGetFileSize("save\\zeVurud.cfg", QV_PATH_HARD_DRIVE), data.size());
    ReportCapture reports;
    EXPECT_EQ(QvGetFileSize("save\\other.cfg", QV_PATH_HARD_DRIVE), 0u);
    EXPECT_TRUE(reports.Has("QvGetFileSize() : Couldn't open file c:\\qvrally\\save\\other.cfg"));
    // A single entry means that neither a temporary file nor a second spelling of the name was
    // left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path() + "/c/qvrally/save"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(FileLayer, AFailedSaveReportsZeroAndKeepsTheOldFile)
{
    home.Write("c/keep.cfg", "old");
    // The save writes to the name with .tmp added before it replaces the old file. Linking that
    // name to /dev/full makes the write fail for lack of space, at a point where keep.cfg is still
    // untouched.
    std::filesystem::create_symlink("/dev/full", home.Make("c/keep.cfg.tmp"));
    const Bytes data = Pattern(100);
    struct Case {
        const char* what;
        const char* name;
        int kind;
        const char* report;
    };
    const std::string tooLong = "c:\\" + std::string(MAX_PATH - 3, 'x');
    const Case cases[] = {
        {"write fails", "c:\\keep.cfg", QV_PATH_FULL, "QvSaveFile() : WriteFile() call failed"},
        {"no such folder", "c:\\missing\\keep.cfg", QV_PATH_FULL, "QvSaveFile() : Could not create file"},
        {"CD path kind", "keep.cfg", QV_PATH_CD, "QvSaveFile() : Incorrect save type"},
        {"null name", nullptr, QV_PATH_FULL, "QvSaveFile() : NULL filename"},
        {"full path of 260 characters", tooLong.c_str(), QV_PATH_FULL, "Filename is longer than MAX_PATH"},
    };
    for (const Case& c : cases) {
        ReportCapture reports;
        EXPECT_EQ(QvSaveFile(c.name, c.kind, data.data(), data.size()), 0) << c.what;
        EXPECT_TRUE(reports.Has(c.report)) << c.what << "\n" << reports.Text();
    }
    EXPECT_EQ(home.Read("c/keep.cfg"), "old");
}

TEST_F(FileLayer, PathSettersEndInABackslash)
{
    struct Case {
        void (*set)(const char*);
        char* (*get)();
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {QvSetCDPath, QvGetCDPath, "D:", "D:\\"},
        {QvSetCDPath, QvGetCDPath, "D:\\", "D:\\\\"},
        {QvSetCDPath, QvGetCDPath, "", "\\"},
        {QvSetHardDrivePath, QvGetHardDrivePath, "c:\\qvrally\\", "c:\\qvrally\\"},
        {QvSetHardDrivePath, QvGetHardDrivePath, "c:\\qvrally", "c:\\qvrally\\"},
        {QvSetHardDrivePath, QvGetHardDrivePath, "", "\\"},
    };
    for (const Case& c : cases) {
        c.set(c.path);
        ASSERT_NE(c.get(), nullptr) << c.path;
        EXPECT_STREQ(c.get(), c.expected);
    }
}

TEST_F(FileLayer, PathSettersRefuseWhatTheyCannotHold)
{
    // After the reset in SetUp() neither path is set, and the getters return null rather than an
    // empty string.
    EXPECT_EQ(QvGetCDPath(), nullptr);
    EXPECT_EQ(QvGetHardDrivePath(), nullptr);
    // The longest CD path taken is 258 characters, and the longest hard drive path below is 260,
    // both before the added backslash.
    QvSetCDPath(std::string(258, 'd').c_str());
    EXPECT_EQ(std::string(QvGetCDPath()), std::string(258, 'd') + "\\");
    QvSetHardDrivePath(std::string(260, 'c').c_str());
    EXPECT_EQ(std::string(QvGetHardDrivePath()), std::string(260, 'c') + "\\");

    ReportCapture reports;
    // One character past each limit is refused with a report. The earlier path stays in force and
    // the program isn't asked to quit.
    QvSetCDPath(std::string(259, 'x').c_str());
    QvSetHardDrivePath(std::string(261, 'x').c_str());
    EXPECT_EQ(std::string(QvGetCDPath()), std::string(258, 'd') + "\\");
    EXPECT_EQ(std::string(QvGetHardDrivePath()), std::string(260, 'c') + "\\");
    EXPECT_TRUE(reports.Has("QvSetCDPath() : String too long"));
    EXPECT_TRUE(reports.Has("QvSetHardDrivePath() : String too long"));
    EXPECT_EQ(gfQuitProgram.load(), 0);
}

TEST_F(FileLayer, AMissingPathQuits)
{
    ReportCapture reports;
    // Unlike a path that is too long, a null CD path counts as a fatal setup error and sets the
    // quit flag.
    QvSetCDPath(nullptr);
    EXPECT_TRUE(reports.Has("QvSetCDPath() : NULL string"));
    EXPECT_TRUE(reports.Has("Error : No CD path specified"));
    EXPECT_EQ(QvGetCDPath(), nullptr);
    EXPECT_NE(gfQuitProgram.load(), 0);
}

}  // namespace
