// Writes the settings file: the whole game record image, exactly as the game saves it.
#pragma once

#include "common/gameinfo.h"
#include "game/flow/saveslots.h"

#include <string>
#include <vector>

// Readers of the test options: a whole number within the bounds, and a stage named as its folder
// is ("IN3": the third stage of the seventh country) as the game record's country and stage byte.
bool ReadNumber(const std::string& text, long low, long high, long* value);
bool ReadStage(const std::string& text, long* rallyStage);

// Returns whether all bytes were written.
bool WriteSettingsFile(const char* path, const GAME_INFO& info);

// The settings a first run starts with, changed by options of the form name=value: mode (the game
// played: championship, rally or timetrial, the default), skill (the skill level 0 to 2), screen (the
// resolution option 0 to 3), car (player one's car 0 to 13), view (player one's preferred view:
// 0 near chase, 1 far chase, 2 driver's eye, 3 bonnet, 4 cockpit), display (the display detail 0 to 2)
// stage (the stage chosen last, named as its folder is: "IN3"), night (1: the night bonus on),
// open (the first 1 to 8 countries opened at every skill, as finishing their rallies opens them),
// players (the players' arrangement 0 to 5: 4 hosts a network game, 5 joins one), name (player
// one's name, at most 11 characters), record (seven split times and the stage time in hundredths, comma-separated: the stored
// record of the first country's first stage) and school (a rally-school lesson "<level>,<task>", counted from 0: every lesson
// up to it opened and the school's menus on it). False with a message on a bad option.
bool MakeTestSettings(const std::vector<std::string>& options, GAME_INFO* info);

// A championship saved after a stage, as the save prompt writes its slot, for one player named
// "DRIVER" with the first run's set-up, changed by options: country (0 to 7) and stage (0 to 6)
// of the stage just driven, or stage named as its folder is ("NZ1") for both, name (up to eleven
// characters), skill (0 to 2), car (0 to 13), points=<row>:<points> (driver row 0 to
// 15 scores that many points in every rally before the country; repeatable) and
// repair=<group>,<condition>,<minutes> (a repair group 0 to 4 left at that condition, its repair
// taking that many minutes, its damage carried; repeatable). False with a message on a bad option.
bool MakeTestSlot(const std::vector<std::string>& options, SaveSlotRecord* record);
