/*
 * Turns a result into a string of decimal digits. GenerateHiScoreString picks the packing function
 * for the kind, which lays the result's fields over a filler word, and mixes in a random number
 * that also goes partly into an extra byte. EncodeHiScoreCode then adds key bytes to the word and
 * the extra byte, and HiScoreCodeToDigits adds a checksum, binds the entrant number and writes the
 * digits. The bit positions, the key bytes and the order of these steps together form the code's
 * format, so a change to one of them changes the codes.
 */
#include "game/hud/hiscore.h"

#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "game/hud/catseyes.h"
#include "game/hud/endstage.h"

#include <array>
#include <cstring>

namespace {

constexpr std::uint32_t kFillerWord = 0x5A5A5A5A;

// The key texts in their zero-padded fields; only their bytes are used.
constexpr std::array<BYTE, 16> kKey1 = {'m', 'j', 'u', 'y', '7', 'n', 'h', 'b', 'g'};
constexpr std::array<BYTE, 16> kKey2 = {'.', ',', ';', '#', '~', '}', '{', '?', '+', 'V'};
constexpr std::array<BYTE, 12> kKey3 = {'~', '?', '{', 'V', 'F', 'R', '$', 'T', 'G', 'B'};

constexpr int kCheckDigits = 5;
constexpr int kDriverSlots = 16;

// A field of the data word: its width, and where its bits go.
struct FIELD {
    int shift;
    int width;
};

// Clears the field's bits of the filler and puts the value's low bits there.
void Put(std::uint32_t& word, FIELD field, std::uint32_t value)
{
    // The width must stay below 32 for the shift to be defined. A value too wide for its field
    // loses its high bits and cannot spill into the neighbours.
    const std::uint32_t mask = ((1u << field.width) - 1) << field.shift;
    word = (word & ~mask) | ((value << field.shift) & mask);
}

struct RESULT_TIME {
    std::uint32_t minutes;
    std::uint32_t seconds;
    std::uint32_t hundredths;
};

// Splits hundredths: 12345 gives 2 minutes, 3 seconds and 45 hundredths. Minutes wrap at 64, so a
// total of 65 minutes is stored as 1.
RESULT_TIME SplitTime(std::int32_t t)
{
    return {static_cast<std::uint32_t>(t / 6000) & 0x3F, static_cast<std::uint32_t>((t / 100) % 60) & 0x3F,
            static_cast<std::uint32_t>(t % 100) & 0x7F};
}

std::uint32_t PlayerWins(int player)
{
    // A row outside the driver table counts as no wins, and 16 wins would wrap to 0 in the four
    // bits.
    const int slot = gnPlayerDriverRow[player];
    const signed char wins = slot >= 0 && slot < kDriverSlots ? gpGame_Data->aEntrants[slot].nTieBreak : 0;
    return static_cast<std::uint32_t>(wins) & 0xF;
}

BYTE Byte(std::uint32_t word, int i)
{
    return static_cast<BYTE>(word >> (8 * i));
}

}  // namespace

// The fields fill bits 0 to 29; bits 30 and 31 keep the filler.
std::uint32_t StageCodeWord(int country, int stage, std::uint32_t car, std::uint32_t gearbox, std::int32_t time)
{
    const RESULT_TIME t = SplitTime(time);
    std::uint32_t word = kFillerWord;
    Put(word, {0, 6}, t.minutes);
    Put(word, {6, 3}, static_cast<std::uint32_t>(country) & 7);
    Put(word, {9, 3}, static_cast<std::uint32_t>(stage) & 7);
    Put(word, {12, 4}, car);
    Put(word, {16, 6}, t.seconds);
    Put(word, {22, 7}, t.hundredths);
    Put(word, {29, 1}, gearbox);
    return word;
}

// Without a stage field the later fields sit lower than in the stage word, and bits 27 to 31 keep
// the filler.
std::uint32_t RallyCodeWord(int country, std::uint32_t car, std::uint32_t gearbox, std::int32_t time)
{
    const RESULT_TIME t = SplitTime(time);
    std::uint32_t word = kFillerWord;
    Put(word, {0, 6}, t.minutes);
    Put(word, {6, 3}, static_cast<std::uint32_t>(country) & 7);
    Put(word, {9, 4}, car);
    Put(word, {13, 1}, gearbox);
    Put(word, {14, 6}, t.seconds);
    Put(word, {20, 7}, t.hundredths);
    return word;
}

std::uint32_t ChampionshipCodeWord(std::uint32_t car, std::uint32_t gearbox, std::uint32_t wins, std::uint32_t points,
                                   std::uint32_t skill)
{
    std::uint32_t word = kFillerWord;
    Put(word, {0, 4}, car);
    Put(word, {4, 1}, gearbox);
    Put(word, {5, 4}, wins & 0xF);
    Put(word, {9, 7}, points & 0x7F);
    Put(word, {16, 2}, skill);
    return word;
}

BYTE HiScoreExtra(int kind, int random)
{
    // For random 5 the upper part is 5 << 2 = 20, so a stage gives 0x14, a rally 0x15 and a
    // championship 0x16.
    return static_cast<BYTE>((random & 0x3F) << 2 | (HISCORE_STAGE - kind));
}

std::uint32_t MixHiScoreWord(std::uint32_t data, int random)
{
    // The multiplication copies one byte into all four: random 5 gives 0x0A0A0A0A. XOR undoes
    // itself, so mixing again with the same number restores the word.
    const std::uint32_t mix = static_cast<std::uint32_t>(random * 2) & 0xFF;
    return data ^ mix * 0x01010101u;
}

// The buffer needs kHiScoreCodeSize bytes. A secret stage event yields a single space, and an
// unknown kind is logged and leaves the buffer untouched.
void GenerateHiScoreString(int kind, int player, std::int32_t value, char* out, int entrant)
{
    if (gpGame_Data->uMode & MODE_SECRET_STAGE_EVENT) {
        std::strcpy(out, " ");
        return;
    }
    const PLAYER_INFO& record = gpGame_Data->aPlayers[player & 1];
    const std::uint32_t car = record.uCarType & PLAYER_CAR_TYPE_MASK;
    const std::uint32_t gearbox = (record.uCarType & PLAYER_GEARBOX_BIT) != 0 ? 1 : 0;
    std::uint32_t data = 0;
    switch (kind) {
    case HISCORE_STAGE:
        data = StageCodeWord(RallyOf(gpGame_Data->uRallyStage), StageOf(gpGame_Data->uRallyStage), car, gearbox, value);
        break;
    case HISCORE_RALLY:
        data = RallyCodeWord(RallyOf(gpGame_Data->uRallyStage), car, gearbox, value);
        break;
    case HISCORE_CHAMPIONSHIP:
        data = ChampionshipCodeWord(car, gearbox, PlayerWins(player & 1), static_cast<std::uint32_t>(value), CurrentSkill());
        break;
    default:
        QvLog("ERROR - invalid switch case - GenerateHiScoreString()");
        return;
    }
    // The extra byte and the mixing below must use the same random number, since the byte carries
    // its low six bits.
    const BYTE extra = HiScoreExtra(kind, nRandom);
    QvLog(QvFormatString("nType = %d", HISCORE_STAGE - kind));
    QvLog(QvFormatString("nRandom = %d", nRandom));
    QvLog(QvFormatString("data = %08X, extra = %02X", data, extra));
    EncodeHiScoreCode(entrant, MixHiScoreWord(data, nRandom), extra, out);
}

void EncodeHiScoreCode(int entrant, std::uint32_t data, BYTE extra, char* out)
{
    QvLog(QvFormatString("data = %08X, extra = %02X", data, extra));
    std::uint32_t word = 0;
    // Each byte is summed on its own and cut to eight bits, so no carry reaches the next one. The
    // last key index runs from 10 down to 7 and reads the zero padding first, so the first key's
    // array must keep its full size.
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<BYTE>(Byte(data, i) + kKey1[i] + kKey2[i] + kKey3[i] + 3 * kKey1[10 - i]);
        word |= static_cast<std::uint32_t>(b) << (8 * i);
    }
    const auto scrambled =
        static_cast<BYTE>(extra + kKey1[4] + kKey2[4] + kKey3[4] + kKey1[6] + kKey2[6] + kKey3[6]);
    HiScoreCodeToDigits(entrant, word, scrambled, out);
}

void HiScoreCodeToDigits(int entrant, std::uint32_t word, BYTE extra, char* out)
{
    QvLog(QvFormatString("data = %08X, extra = %02X", word, extra));
    // The checksum is taken before the entrant number is mixed in, so it covers the unbound
    // values.
    const auto check = static_cast<BYTE>(Byte(word, 0) + Byte(word, 1) + Byte(word, 2) + Byte(word, 3) + extra + 2);
    if (entrant > 0) {
        word ^= static_cast<std::uint32_t>(entrant);
        extra ^= static_cast<BYTE>(entrant & 0xFF);
    }
    int length = 0;
    // Digits come out lowest first, so 1234 is written as 4321. The count varies up to ten, and a
    // zero word writes none.
    for (; word != 0; word /= 10)
        out[length++] = static_cast<char>('0' + word % 10);
    std::uint32_t checkWord = static_cast<std::uint32_t>(extra) * 256 + check;
    // Five digits are written even for small values, so this part can be split off from the end.
    // Extra 20 and check 7 make 5127, written as 72150. The highest value, 65535, still fits.
    for (int digit = 0; digit < kCheckDigits; ++digit, checkWord /= 10)
        out[length++] = static_cast<char>('0' + checkWord % 10);
    out[length] = '\0';
    QvLog(QvFormatString("Password = %s", out));
}
