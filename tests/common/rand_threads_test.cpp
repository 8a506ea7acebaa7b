/*
 * Checks that each thread keeps its own random state: two threads seeded alike and drawing at the
 * same time must both get the sequence that one thread draws alone.
 */
#include "engine/sys/rand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(RandThreads, EachThreadDrawsItsOwnStream)
{
    QvSrand(5);
    std::vector<int> alone;
    for (int i = 0; i < 100; ++i)
        alone.push_back(QvRand());

    QvSrand(5);
    std::vector<int> mainDraws;
    std::vector<int> otherDraws;
    std::thread other([&] {
        QvSrand(5);
        for (int i = 0; i < 100; ++i)
            otherDraws.push_back(QvRand());
    });
    for (int i = 0; i < 100; ++i)
        mainDraws.push_back(QvRand());
    other.join();

    EXPECT_EQ(mainDraws, alone);
    EXPECT_EQ(otherDraws, alone);
}
