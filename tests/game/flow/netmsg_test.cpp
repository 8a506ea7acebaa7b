// The network messages as bytes on the wire: each type read from a hand-made message at the
// offsets the machines agree on, every message that is short, long, of no type the game sends or
// out of its ranges dropped with a report, and every set-up a host with fresh settings can send
// taken.
#include "game/flow/netmsg.h"

#include "engine/sys/play.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Writes four bytes in the machine's own byte order. The copy goes through memcpy because an
// offset in a byte buffer need not be aligned for a 32-bit store. Nothing checks the range, so at
// + 4 must not pass the end of the buffer.
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Signed fields are cast to unsigned by the caller and keep their bits: -1 goes out as 0xFFFF and
// must be read back as -1.
void Put16(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// All bytes after the type are zero, so a test sets only the fields it is about and texts copied
// in without their terminator still end.
Bytes Message(std::uint32_t type, std::size_t size)
{
    Bytes bytes(size, 0);
    // A buffer shorter than four bytes cannot hold the type, and writing it would run past the
    // end.
    if (size >= 4)
        Put32(bytes, 0, type);
    return bytes;
}

// One row of the layout table: fill writes raw bytes at literal offsets and check reads the parsed
// fields. The offsets are written out by hand, so a field that moves in the structures fails here
// instead of moving both sides together.
struct LayoutCase {
    const char* name;
    std::uint32_t type;
    std::size_t size;
    std::function<void(Bytes&)> fill;
    std::function<void(const NET_MESSAGE&)> check;
};

// A car state's fields from the given offset of its message: position, motion, rotation step,
// and the rows of the x and y axes.
void FillCarState(Bytes& bytes, std::size_t at)
{
    // Relative to the start of the state, position takes bytes 0 to 11, motion 12 to 23, the
    // 16-bit rotation steps 24 to 29, and the two axis rows start at 32 and 44. Bytes 30 and 31
    // stay zero, and the state ends at 56. Each component gets its own value, so swapped axes
    // show.
    for (int i = 0; i < 3; ++i) {
        Put32(bytes, at + 4 * i, 0x10000 * (i + 1));
        Put32(bytes, at + 12 + 4 * i, 0x100 * (i + 1));
        Put16(bytes, at + 24 + 2 * i, static_cast<std::uint16_t>(-(i + 1)));
        // The rows are the unturned axes (1.0, 0, 0) and (0, 1.0, 0), with 0x10000 as 1.0, which
        // keeps them inside the axis limit the reader applies.
        Put32(bytes, at + 32 + 4 * i, i == 0 ? 0x10000 : 0);
        Put32(bytes, at + 44 + 4 * i, i == 1 ? 0x10000 : 0);
    }
}

// The expected values are those FillCarState writes, so the two must change together. The same
// check serves types 7, 8 and 9, whose states differ only in where they start: byte 4, or byte 8
// for the paused one.
void CheckCarState(const NET_CAR_STATE& state)
{
    EXPECT_EQ(state.vPosition.x, 0x10000);
    EXPECT_EQ(state.vPosition.z, 0x30000);
    EXPECT_EQ(state.vMotion.y, 0x200);
    EXPECT_EQ(state.anRotationStep[0], -1);
    EXPECT_EQ(state.anRotationStep[2], -3);
    EXPECT_EQ(state.avRow[0].x, 0x10000);
    EXPECT_EQ(state.avRow[1].y, 0x10000);
}

const std::vector<LayoutCase>& LayoutCases()
{
    static const std::vector<LayoutCase> cases = {
        {"player record", 1, 160,
         [](Bytes& b) {
             std::memcpy(b.data() + 4, "DRIVER", 6);
             // Offsets written as 4 + n count from the start of the record, after the type word.
             // The player id at 144 is therefore byte 140 of the record.
             b[4 + 138] = 7;
             Put32(b, 144, 42);
             Put32(b, 148, 1);
         },
         [](const NET_MESSAGE& m) {
             EXPECT_STREQ(m.PlayerInfo.Player.szName, "DRIVER");
             EXPECT_EQ(m.PlayerInfo.Player.uCarType, 7);
             EXPECT_EQ(m.PlayerInfo.Player.uPlayerId, 42u);
             EXPECT_EQ(m.PlayerInfo.Player.uActive, 1u);
         }},
        {"game set-up", 2, 1444,
         [](Bytes& b) {
             // The stage sets start 312 bytes into the set-up and take two bytes each, the mask
             // and then the count. Set 3 is at 318 and 319.
             b[4 + 312 + 2 * 3] = 0x04;
             b[4 + 312 + 2 * 3 + 1] = 6;
             // The game mode is in the low two bits with the stage counter above it: mode 1 on
             // counter 2 gives 9. The next byte holds the country in its low four bits and the
             // stage in the high four: country 3, stage 2 gives 0x23.
             b[4 + 332] = 1 | 2 << 2;
             b[4 + 333] = 3 | 2 << 4;
             b[4 + 334] = 0x10;
             b[4 + 1436] = 5;
             b[4 + 1437] = 9;
         },
         [](const NET_MESSAGE& m) {
             const NET_GAME_SETUP& s = m.GameSetup.Setup;
             EXPECT_EQ(s.aStageSets[3].uStageMask, 0x04);
             EXPECT_EQ(s.aStageSets[3].uStageCount, 6);
             EXPECT_EQ(s.uMode, 1 | 2 << 2);
             EXPECT_EQ(s.uRallyStage, 3 | 2 << 4);
             EXPECT_EQ(s.uArrangement, 0x10);
             EXPECT_EQ(s.NetPlayers.uNetOptions, 5);
             EXPECT_EQ(s.NetPlayers.uNetRate, 9);
         }},
        {"lobby ready", 4, 16, [](Bytes&) {}, [](const NET_MESSAGE& m) { EXPECT_EQ(m.uType, 4u); }},
        {"chat", 6, 280, [](Bytes& b) { std::memcpy(b.data() + 4, "AL: HI", 7); },
         [](const NET_MESSAGE& m) { EXPECT_STREQ(m.Chat.szText, "AL: HI"); }},
        {"car state", 7, 60, [](Bytes& b) { FillCarState(b, 4); },
         [](const NET_MESSAGE& m) { CheckCarState(m.CarState.State); }},
        {"paused car state", 8, 64, [](Bytes& b) { FillCarState(b, 8); },
         [](const NET_MESSAGE& m) { CheckCarState(m.CarStatePaused.State); }},
        {"car state with a split", 9, 68,
         [](Bytes& b) {
             // The state fills bytes 4 to 59, so the split line follows at 60 and the time at 64,
             // which makes up the 68 bytes.
             FillCarState(b, 4);
             Put32(b, 60, 17);
             Put32(b, 64, 4321);
         },
         [](const NET_MESSAGE& m) {
             CheckCarState(m.CarStateSplit.State);
             EXPECT_EQ(m.CarStateSplit.nSplitLine, 17);
             EXPECT_EQ(m.CarStateSplit.uSplitTime, 4321u);
         }},
        {"split time", 16, 12,
         [](Bytes& b) {
             // The split row is 16 bits wide but the time starts at 8, so bytes 6 and 7 are left
             // over. Row 8 is the last one the reader takes.
             Put16(b, 4, 8);
             Put32(b, 8, 98765);
         },
         [](const NET_MESSAGE& m) {
             EXPECT_EQ(m.SplitTime.nSplit, 8);
             EXPECT_EQ(m.SplitTime.uTime, 98765u);
         }},
        {"stage end", 17, 20, [](Bytes& b) { Put32(b, 4, 12345); },
         [](const NET_MESSAGE& m) { EXPECT_EQ(m.StageEnd.uStageTime, 12345u); }},
        {"stage choice", 21, 12,
         [](Bytes& b) {
             Put32(b, 4, 9);
             Put32(b, 8, 6);
         },
         [](const NET_MESSAGE& m) {
             EXPECT_EQ(m.StageChoice.uCountry, 9u);
             EXPECT_EQ(m.StageChoice.uStage, 6u);
         }},
        {"end-of-stage quit", 22, 16, [](Bytes&) {}, [](const NET_MESSAGE& m) { EXPECT_EQ(m.uType, 22u); }},
    };
    return cases;
}

TEST(NetMessages, EveryTypeIsReadFromItsOffsets)
{
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.name);
        Bytes bytes = Message(c.type, c.size);
        c.fill(bytes);
        NET_MESSAGE message{};
        // A refusal ends the whole test here, since check would otherwise compare fields that were
        // never read.
        ASSERT_TRUE(NetMsg_Read(bytes.data(), static_cast<DWORD>(bytes.size()), &message));
        EXPECT_EQ(message.uType, c.type);
        c.check(message);
    }
}

TEST(NetMessages, TheStateMessagesAreSixteenBytesOfTheirType)
{
    for (std::uint32_t type : {4u, 5u, 10u, 11u, 12u, 13u, 14u, 18u, 19u, 20u, 22u}) {
        NET_MESSAGE message{};
        const Bytes bytes = Message(type, 16);
        EXPECT_TRUE(NetMsg_Read(bytes.data(), 16, &message)) << type;
        // The size table is indexed by type, so its entries are held to the same 16 bytes as the
        // messages.
        EXPECT_EQ(kNetMessageSize[type], 16u) << type;
    }
}

struct Refusal {
    const char* name;
    Bytes bytes;
};

// The split time stays zero, so the row alone decides whether the message is taken.
Bytes WithSplit(std::int16_t split)
{
    Bytes bytes = Message(16, 12);
    Put16(bytes, 4, static_cast<std::uint16_t>(split));
    return bytes;
}

Bytes WithChoice(std::uint32_t country, std::uint32_t stage)
{
    Bytes bytes = Message(21, 12);
    Put32(bytes, 4, country);
    Put32(bytes, 8, stage);
    return bytes;
}

// A set-up message with one byte set at its offset in the set-up.
Bytes WithSetupByte(std::size_t at, BYTE value)
{
    // The offset counts from the start of the set-up, hence the added 4. A set-up of zeros is
    // within its ranges, so a refusal comes from the one byte set.
    Bytes bytes = Message(2, 1444);
    bytes[4 + at] = value;
    return bytes;
}

Bytes WithSetup(BYTE rallyStage)
{
    return WithSetupByte(333, rallyStage);
}

// A car state of the type with one 32-bit word set at its offset in the message.
Bytes WithCarWord(std::uint32_t type, std::size_t at, std::int32_t value)
{
    // Here the offset counts from the start of the message, unlike in WithSetupByte. The size
    // comes from the table, so only the word can be at fault. In type 8 each state field lies four
    // bytes further on than in types 7 and 9: position z is at 12 in type 7 and at 16 in type 8.
    Bytes bytes = Message(type, kNetMessageSize[type]);
    Put32(bytes, at, static_cast<std::uint32_t>(value));
    return bytes;
}

TEST(NetMessages, ShortLongUnknownAndOutOfRangeMessagesAreDroppedWithAReport)
{
    // Sizes must match exactly, in both directions. The range rows go one step past a limit or to
    // the ends of the 32-bit range; INT32_MIN has no positive counterpart, so a limit check that
    // negated the value would overflow on it. Mode 3 is tried with a stage counter too, 3 | 5 << 2
    // being 23, because the mode must be masked out before it is judged.
    const std::vector<Refusal> refusals = {
        {"no bytes", {}},
        {"less than a type", {1, 0, 0}},
        {"type 0", Message(0, 16)},
        {"type 3, never sent", Message(3, 16)},
        {"type 15, never sent", Message(15, 16)},
        {"type 23", Message(23, 16)},
        {"a huge type", Message(0xFFFFFFFF, 16)},
        {"short player record", Message(1, 159)},
        {"long player record", Message(1, 161)},
        {"short set-up", Message(2, 1440)},
        {"short state", Message(12, 4)},
        {"long state", Message(14, 17)},
        {"chat without its text", Message(6, 40)},
        {"short car state", Message(7, 56)},
        {"type 7 at type 9's size", Message(7, 68)},
        {"short split car state", Message(9, 60)},
        {"long stage end", Message(17, 24)},
        {"split row below the start", WithSplit(-1)},
        {"split row past the finish", WithSplit(9)},
        {"stage choice of country 10", WithChoice(10, 0)},
        {"stage choice of stage 7", WithChoice(0, 7)},
        {"set-up of country 10", WithSetup(10)},
        {"set-up of stage 7", WithSetup(7 << 4)},
        {"set-up of game mode 3", WithSetupByte(332, 3)},
        {"set-up of game mode 3 on stage counter 5", WithSetupByte(332, 3 | 5 << 2)},
        {"set-up of a first rally of 8 stages", WithSetupByte(312 + 1, 8)},
        {"set-up of a secret rally of 15 stages", WithSetupByte(312 + 2 * 9 + 1, 0x0F)},
        {"car beyond the world", WithCarWord(7, 4, kNetCarPositionLimit + 1)},
        {"car beyond the world below", WithCarWord(7, 12, -kNetCarPositionLimit - 1)},
        {"car at the most negative place", WithCarWord(7, 8, INT32_MIN)},
        {"paused car beyond the world", WithCarWord(8, 16, kNetCarPositionLimit + 1)},
        {"split car beyond the world", WithCarWord(9, 4, INT32_MAX)},
        {"motion of more than a reset", WithCarWord(7, 20, kNetCarMotionLimit + 1)},
        {"paused motion of more than a reset", WithCarWord(8, 28, -kNetCarMotionLimit - 1)},
        {"x axis longer than 2.0", WithCarWord(7, 36, kNetCarRowLimit + 1)},
        {"y axis longer than 2.0", WithCarWord(9, 56, -kNetCarRowLimit - 1)},
        {"paused y axis longer than 2.0", WithCarWord(8, 60, INT32_MIN)},
        {"marker before the none", WithCarWord(9, 60, -2)},
        {"marker beyond 16.16", WithCarWord(9, 60, kNetLastMarker + 1)},
        {"marker far beyond", WithCarWord(9, 60, INT32_MAX)},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // The capture is made anew for each row, so every refused message has to raise its own
        // report.
        ReportCapture reports;
        NET_MESSAGE message{};
        // An empty message is passed as a null pointer with size 0, because data() of an empty
        // vector may or may not be null.
        EXPECT_FALSE(NetMsg_Read(refusal.bytes.empty() ? nullptr : refusal.bytes.data(),
                                 static_cast<DWORD>(refusal.bytes.size()), &message));
        EXPECT_TRUE(reports.Has("Network message dropped"));
    }
}

TEST(NetMessages, TheFirstStageOfTheNextRallyAndTheEdgesOfTheRangesAreTaken)
{
    NET_MESSAGE message{};
    // Stage 7 is refused as a stage number, yet kNetNextRallyStage is taken in the same four bits,
    // so the stage check needs this value as an exception.
    const Bytes nextRally = WithSetup(static_cast<BYTE>(5 | kNetNextRallyStage << 4));
    EXPECT_TRUE(NetMsg_Read(nextRally.data(), 1444, &message));
    // The last row sets the high four bits of a stage count byte: only the low four hold the
    // count, and the others must not cause a refusal.
    for (const Bytes& bytes : {WithSplit(0), WithSplit(8), WithChoice(9, 6), WithSetup(9 | 6 << 4),
                               WithSetupByte(332, GAME_MODE_TIME_TRIAL | STAGE_COUNTER_MASK << 2),
                               WithSetupByte(312 + 2 * 9 + 1, 0xF0 | kStagesPerRally)})
        EXPECT_TRUE(NetMsg_Read(bytes.data(), static_cast<DWORD>(bytes.size()), &message));
    // These are the limits themselves, with both signs, matching the refusals one step beyond
    // them. Marker -1 stands for none and is taken, while -2 is not.
    const Bytes carEdges[] = {
        WithCarWord(7, 4, kNetCarPositionLimit),  WithCarWord(8, 16, -kNetCarPositionLimit),
        WithCarWord(7, 24, kNetCarMotionLimit),   WithCarWord(9, 16, -kNetCarMotionLimit),
        WithCarWord(7, 44, kNetCarRowLimit),      WithCarWord(8, 52, -kNetCarRowLimit),
        WithCarWord(9, 60, -1),                   WithCarWord(9, 60, kNetLastMarker),
    };
    for (const Bytes& bytes : carEdges)
        EXPECT_TRUE(NetMsg_Read(bytes.data(), static_cast<DWORD>(bytes.size()), &message));
}

// The set-up a lobby's host sends: its game record from its first player on.
Bytes HostSetup(const GAME_INFO& info)
{
    Bytes bytes = Message(2, 1444);
    // One block is copied from aPlayers on, so the fields of GAME_INFO from there must lie in the
    // order of NET_GAME_SETUP. That structure must also fit in the 1440 bytes after the type.
    std::memcpy(bytes.data() + 4, &info.aPlayers, sizeof(NET_GAME_SETUP));
    return bytes;
}

TEST(NetMessages, EverySetUpAHostWithFreshSettingsCanSendIsTaken)
{
    // Clearing the record before initialising it keeps settings left by other tests out of the
    // set-ups.
    std::memset(&gGameInfo, 0, sizeof gGameInfo);
    InitialiseGameInfo(pGameInfo);
    GAME_INFO& info = *pGameInfo;
    for (const int mode : {GAME_MODE_CHAMPIONSHIP, GAME_MODE_SINGLE_RALLY, GAME_MODE_TIME_TRIAL}) {
        for (int country = 0; country <= kNetLastCountry; ++country) {
            for (int stage = 0; stage <= kNetLastStage; ++stage) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", country " << country << ", stage " << stage);
                // Only the mode bits are replaced; the stage counter in the same byte stays as the
                // initialisation left it.
                info.uMode = static_cast<BYTE>((info.uMode & ~MODE_GAME_MASK) | mode);
                info.uRallyStage = static_cast<BYTE>(country | stage << 4);
                // The mask has one bit per stage, so stage 2 gives 0x04. Countries already visited
                // keep the mask of their last stage, so later set-ups carry those as well.
                info.aStageSets[country].uStageMask = static_cast<BYTE>(1 << stage);
                const Bytes setup = HostSetup(info);
                NET_MESSAGE message{};
                EXPECT_TRUE(NetMsg_Read(setup.data(), static_cast<DWORD>(setup.size()), &message));
            }
        }
    }
}

TEST(NetMessages, TextsThatFillTheirFieldsAreEndedWithinThem)
{
    Bytes chat = Message(6, 280);
    // The 276 letters fill everything after the type and leave no terminator. The reader gives up
    // the last letter for one, which leaves 275.
    std::memset(chat.data() + 4, 'X', 276);
    NET_MESSAGE message{};
    ASSERT_TRUE(NetMsg_Read(chat.data(), 280, &message));
    EXPECT_EQ(std::strlen(message.Chat.szText), 275u);

    Bytes record = Message(1, 160);
    // Sixteen letters run through the name and on into the short name, so each must be ended
    // within its own field, or the name would read on into its neighbour.
    std::memset(record.data() + 4, 'N', 16);
    ASSERT_TRUE(NetMsg_Read(record.data(), 160, &message));
    EXPECT_EQ(std::string(message.PlayerInfo.Player.szName), std::string(kPlayerNameSize - 1, 'N'));
    EXPECT_EQ(std::string(message.PlayerInfo.Player.szShortName), "NNN");

    Bytes setup = Message(2, 1444);
    // The first network player's name starts 344 bytes into the set-up. Twelve letters fill it,
    // and eleven remain once it is ended.
    std::memset(setup.data() + 4 + 336 + 8, 'S', 12);
    ASSERT_TRUE(NetMsg_Read(setup.data(), 1444, &message));
    EXPECT_EQ(std::strlen(message.GameSetup.Setup.NetPlayers.aPlayers[0].szName), 11u);
}

TEST(NetMessages, ASystemMessageNamesItsPlayerOnlyWhenItHoldsOne)
{
    DWORD type = 0;
    DWORD player = 0;
    // The system message has its type at 0 and the player's id at 8, so it needs all 12 bytes
    // before the id can be read.
    Bytes destroyed(12, 0);
    Put32(destroyed, 0, DPSYS_DESTROYPLAYERORGROUP);
    Put32(destroyed, 8, 77);
    ASSERT_TRUE(NetMsg_ReadSystem(destroyed.data(), 12, &type, &player));
    EXPECT_EQ(type, DPSYS_DESTROYPLAYERORGROUP);
    EXPECT_EQ(player, 77u);

    Bytes lost(4, 0);
    Put32(lost, 0, DPSYS_SESSIONLOST);
    ASSERT_TRUE(NetMsg_ReadSystem(lost.data(), 4, &type, &player));
    EXPECT_EQ(type, DPSYS_SESSIONLOST);
    // The variable still held 77 from the message before, so the reader has to set it to zero when
    // a message names no player.
    EXPECT_EQ(player, 0u);

    ReportCapture reports;
    // Eleven bytes cut the id short and three cut the type short. Both are refused, and each adds
    // its own report to the count of two.
    EXPECT_FALSE(NetMsg_ReadSystem(destroyed.data(), 11, &type, &player));
    EXPECT_FALSE(NetMsg_ReadSystem(lost.data(), 3, &type, &player));
    EXPECT_EQ(reports.Occurrences("Network message dropped"), 2);
}

}  // namespace
