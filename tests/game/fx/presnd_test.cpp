// The spoken count-down: the language's or the helium samples on the co-driver's channel, and
// nothing where a stage has none.
#include "game/fx/presnd.h"

#include "game/fx/codriver.h"
#include "soundfixture.h"

#include <cstring>
#include <string>

namespace {

using namespace sound_fixture;

using CountdownSound = SoundTest;

// Loads the count-down samples into the mixer and reads back how many were added and which one a
// channel holds. Both tests take the sample count before PreSnd_Load, because a number plays as
// that base plus itself: 3 is first + 3. One test varies language and bonus, the other the rally
// school's task, which decides whether samples are loaded.
TEST_F(CountdownSound, EachNumberPlaysItsSampleOnTheCoDriversChannelInTheSpeechFolder)
{
    ASSERT_TRUE(mkdata::WriteSpeechSounds(DataFolder()));
    struct Case {
        int language;
        int bonusByte;
        int bonusBit;
        const char* folder;
    };
    const Case kCases[] = {
        {0, 0, 0, "english\\countdwn\\"},
        {1, 0, 0, "french\\countdwn\\"},
        {4, 0, 0, "italian\\countdwn\\"},
        {2, 38, 5, "helium\\countdwn\\"},
        {0, 37, 2, "helium\\countdwn\\"},
    };
    for (const Case& c : kCases) {
        QvQSoundDestructor();
        QvInitQSound();
        PreSnd_Destroy();
        ClearInGameData(gpGame_Data);
        gpGame_Data->Options.uLanguageSkill = static_cast<BYTE>(c.language);
        // Byte 0 stands for no bonus. The bytes are numbered from 35, so 38 with bit 5 sets 0x20
        // in auBonus[3]. Either bonus is expected to override the language.
        if (c.bonusByte != 0)
            gpGame_Data->auBonus[c.bonusByte - 35] |= static_cast<BYTE>(1 << c.bonusBit);
        QvOpenQChannel(0);
        const int first = QvGetNumQSamples();
        PreSnd_Load();
        ASSERT_EQ(QvGetNumQSamples(), first + 6);
        for (int number = 5; number >= 0; --number) {
            PreSnd_Play(number, 0);
            EXPECT_EQ(QvGetQChannelSample(CoDriver_GetChannel()), first + number);
            const std::string file = QvGetQChannelSampleData(CoDriver_GetChannel());
            const std::string expected = std::string(c.folder) + kCountdownSampleNames[number];
            EXPECT_EQ(file.substr(file.size() - expected.size()), expected) << c.language;
        }
        // The loop ended on number 0, so the channel still holds first; had 6 been played, it
        // would hold another sample.
        PreSnd_Play(6, 0);
        EXPECT_EQ(QvGetQChannelSample(CoDriver_GetChannel()), first) << "no seventh sample";
    }
}

TEST_F(CountdownSound, TheRallySchoolHasNoCountdownBeforeItsSecondTask)
{
    gboInRallySchool = TRUE;
    struct Case {
        int task;
        int samples;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 4}, Case{5, 4}}) {
        PreSnd_Destroy();
        // The task occupies the top three bits of the state: task 5 is stored as 160.
        gpGame_Data->uSchoolState = static_cast<BYTE>(c.task << 5);
        const int first = QvGetNumQSamples();
        PreSnd_Load();
        EXPECT_EQ(QvGetNumQSamples(), first + c.samples) << c.task;
    }
    PreSnd_Destroy();
    gpGame_Data->uSchoolState = 0;
    PreSnd_Load();
    QvOpenQChannel(0);
    QvSetQChannelVolume(0, 0);
    PreSnd_Play(0, 0);
    PreSnd_Play(3, 0);
    EXPECT_FALSE(QvIsQChannelPlaying(0)) << "the numbers would name other modules' samples";
}

}  // namespace
