// The session fuzz target's input, shared with the seed writer: a script of steps, each a byte
// saying which stranger sends where, a byte of length, then that many bytes sent as one packet.
// A step's flags write into its record what a stranger on the network would know or learn: the
// session it found and the game's id, and the machine number and player id the host gave it. A
// step may also come from a stranger hosting a session that a machine of the game's joins.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

constexpr std::size_t kSessionStrangers = 3;
constexpr std::size_t kSessionSteps = 24;
// The stranger is the step byte's low two bits, taken modulo kSessionStrangers.
constexpr std::uint8_t kStepStrangerMask = 3;
// To the joined machine's link rather than the host's.
constexpr std::uint8_t kStepToJoiner = 4;
// A join's or rejoin's session and game written in.
constexpr std::uint8_t kStepSession = 8;
// The stranger's own machine number (joins and rejoins) or player id (data and player records);
// with kStepHosting, the machine number the stranger's join answer gave (player records).
constexpr std::uint8_t kStepOwnIds = 16;
// From the stranger as the host of a session of its own, to a machine of the game's that has
// joined it or waits for the answer to its join: the stranger and kStepToJoiner are not read.
constexpr std::uint8_t kStepHosting = 32;

}  // namespace fuzz
