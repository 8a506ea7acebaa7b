// Height data loaded the way a stage loads it: the load registers its clean-up, and leaving the
// stage unwinds the clean-ups registered since the stage began.
#pragma once

#include "engine/sys/destruct.h"
#include "game/car/heightdata.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class HeightStage {
public:
    HeightStage() = default;
    HeightStage(const HeightStage&) = delete;
    HeightStage& operator=(const HeightStage&) = delete;
    ~HeightStage() { Leave(); }

    int Load(const std::vector<std::uint8_t>& bytes) { return Load(bytes.data(), bytes.size()); }

    int Load(const void* block, std::size_t size)
    {
        Leave();
        m_mark = QvAddDestructor(StageBegan, "Test stage");
        return HeightData_Init(block, size);
    }

    void Leave()
    {
        if (m_mark >= 0)
            QvCallDestructorsDownTo(m_mark);
        m_mark = -1;
    }

private:
    static int StageBegan() { return 1; }
    int m_mark = -1;
};
