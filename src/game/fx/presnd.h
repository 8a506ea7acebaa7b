// The spoken start count-down: sample n says n, sample 0 says go; played on the co-driver's
// channel. The rally school has its own from its second task on, and none before.
#pragma once

constexpr int kCountdownSamples = 6;
constexpr int kSchoolCountdownSamples = 4;
constexpr int kFirstSchoolCountdownTask = 2;

// Under "<speech folder>countdwn\", and under the school's sound folder.
constexpr const char* kCountdownSampleNames[kCountdownSamples] = {"go!.wav", "1.wav", "2.wav",
                                                                  "3.wav",   "4.wav", "5.wav"};
constexpr const char* kSchoolCountdownSampleNames[kSchoolCountdownSamples] = {
    "intro2\\go.wav", "intro2\\one.wav", "intro2\\two.wav", "intro2\\three.wav"};

void PreSnd_Load();
void PreSnd_Init();
int PreSnd_Destroy();
// Count-down sample n once; nothing for a sample this stage has not loaded.
void PreSnd_Play(int number, int player);
