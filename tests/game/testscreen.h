// A test's own screen in a test program that runs every test in one process: what the test
// registers with the destructor list is unwound when it leaves, newest first down to the mark it
// took on entering, and the main heap is wiped, as a screen change does in the game. The trig
// tables and the main heap, which the program sets up once (car/environment_test.cpp), stay.
#pragma once

#include "engine/3d/mats.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "engine/sys/language.h"

class TestScreen {
public:
    TestScreen() = default;
    TestScreen(const TestScreen&) = delete;
    TestScreen& operator=(const TestScreen&) = delete;
    ~TestScreen() { Leave(); }

    void Enter()
    {
        Leave();
        m_mark = QvAddDestructor(Entered, "Test screen");
    }

    void Leave()
    {
        if (m_mark < 0)
            return;
        QvCallDestructorsDownTo(m_mark);
        m_mark = -1;
        // The text table lies in the main heap: as a screen change does, it goes before the wipe,
        // so that the next screen finds none rather than one in the wiped heap.
        QvFreeLanguageText();
        QvResetHeap();
    }

private:
    static int Entered() { return 1; }
    int m_mark = -1;
};

// Materials made without the 3D set-up (the lines', the shadows', the track grid's) are taken by
// the clean-ups registered after this, as the 3D set-up's own clean-up takes them in the game.
inline void RegisterMaterialCleanUp()
{
    QvAddDestructor(MaterialDestructor, "MaterialDestructor");
}
