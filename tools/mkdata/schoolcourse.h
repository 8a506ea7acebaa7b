// The rally school's lesson courses. Each lesson has a drive of its own: key presses of the
// accelerator, brake and steering held for so many ticks, as a pupil's keys are. The drive is
// simulated as the game drives a car, and the course is laid round the path it takes: the school
// lines across it, the cones beside it, the road or the open pad under it and the track markers
// along it. The reference run is the same drive's crossings of those lines, so a pupil who drives
// as the reference driver did meets its times and places.
#pragma once

#include "game/flow/schoollines.h"
#include "mkdata/recordedrun.h"

#include <cstdint>
#include <string>
#include <vector>

struct CAR_START_SET;

namespace mkdata {

// What a lesson asks of the pupil, as the school decides it from level and task.
enum class LessonKind { Stop, Loop, Single };

struct CoursePoint {
    double x, z;
};

// A school line across the course, from one end to the other.
struct CourseLine {
    CoursePoint end0, end1;
};

struct SchoolCourse {
    LessonKind kind = LessonKind::Single;
    std::uint8_t surface = 0;
    // A night lesson is lit by the moon under the night sky.
    bool night = false;
    // An open pad of the surface under the whole grid, or a road of it along the drive's path.
    bool pad = false;
    std::vector<RunLeg> drive;
    // The car's place at every tick of the drive, from its start.
    std::vector<CoursePoint> path;
    // The school lines in the order of their numbers: a looping course's lines in the order a
    // loop crosses them, then its finish line.
    std::vector<CourseLine> lines;
    std::vector<CoursePoint> cones;
    // The reference run's crossings and its time in hundredths, counted from the first tick the
    // accelerator is down.
    std::vector<RALLY_SCHOOL_LINE> crossings;
    std::int32_t time = 0;
    // Whether the drive crossed the lines as the lesson's kind asks; `problem` says how not.
    bool valid = false;
    std::string problem;
};

// The school lends its yellow car for every lesson and pan.
constexpr int kSchoolCarType = 2;
constexpr int kSchoolLoopLines = 6;
// The car's start on every course, nose along +z.
constexpr CoursePoint kSchoolStart = {96.0, 8.0};

// The lesson's course; level 0 to 2, task from 0.
SchoolCourse LessonCourse(int level, int task);
// The ".rsf" file of the course's reference run.
std::vector<std::uint8_t> MakeCourseReference(const SchoolCourse& course);
// Writes every file of the lesson's stage at the base path under the data folder; false with a
// message when the course is not valid or a file can't be written.
bool WriteSchoolCourse(const std::string& dataFolder, const std::string& base, const SchoolCourse& course);

// The ground of the school's grid as its ".hpc" file holds it under a pad of the surface given:
// every course lies on the same heights, so that a pan recorded on it plays alike on all of them.
std::vector<std::uint8_t> SchoolGroundBytes(std::uint8_t surface);
// Where the pans start: a lane beside every course, clear of its lines and cones.
CAR_START_SET SchoolPanStart();

}  // namespace mkdata
