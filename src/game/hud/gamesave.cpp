/*
 * Runs a prompt as a state machine that a caller steps with UpdateGameSavePrompt and shows with
 * DrawGameSavePrompt. A tick reads the first player's input, acts on the current state and may set
 * the next one; messages and questions are states of their own that remember where to go
 * afterwards. The usual path is question, slot list, an overwrite question for a used slot, a
 * short message, the write and a last message before the update returns 0. The state lives in
 * file-level variables, so one prompt runs at a time.
 */
#include "game/hud/gamesave.h"

#include "common/gamedata.h"
#include "engine/sys/debug.h"
#include "engine/sys/input.h"
#include "engine/sys/language.h"
#include "engine/sys/menu.h"
#include "engine/sys/questionbox.h"
#include "game/flow/gameservices.h"
#include "game/flow/race.h"
#include "game/flow/saveslots.h"
#include "game/hud/endpages.h"

namespace {

enum SaveState {
    kAsk = 0,
    kEnded = 1,
    kMessage = 2,
    kQuestion = 3,
    kLoadSlots = 5,
    kChooseSlot = 6,
    kSave = 7,
    kOverwriteYes = 8,
    kOverwriteNo = 9,
};

// The row after the last slot cancels, so gnSelected runs from 0 to kSaveSlots inclusive.
constexpr int kCancelEntry = kSaveSlots;
constexpr int kListEntries = kSaveSlots + 1;
constexpr int kWaitForReturn = -1;
constexpr int kShortMessageTicks = 4;
// The questions stand above the line at 0.45 of the screen.
constexpr std::int32_t kQuestionY = 0x7333;
constexpr int kQuestionFlags = 0x32;

constexpr int kTextSaved = 73;
constexpr int kTextSaveQuestion = 74;
constexpr int kTextNotSaved = 79;
constexpr int kTextOverwriteQuestion = 88;
constexpr int kTextSaving = 89;


int gnState = kAsk;
int gnLastDrawn = -1;
int gnSelected = 0;
const char* gpMessage = "";
int gnMessageTimer = 0;
int gnAfterMessage = kAsk;
int gnAfterFirstAnswer = kAsk;
int gnAfterSecondAnswer = kAsk;
QV_QUESTION_BOX gSaveQuestion = {};
QV_QUESTION_BOX gOverwriteQuestion = {};

DWORD ReadInput()
{
    const PLAYER_CONTROLS& controls = gpGame_Data->aPlayers[0].Controls;
    DWORD buttons = 0;
    if (controls.uControllerNumber != 0) {
        if (const QV_CONTROLLER* controller = QvGetController(controls.uControllerNumber))
            buttons = controller->uNewButtons;
    }
    return ReadMenuKeys(buttons);
}

// Leaving the list by any of its three ways frees what kLoadSlots loaded, so a new list must pass
// through kLoadSlots again. Validity is asked before the free, while the slots are still loaded.
void ChooseSlot(DWORD input)
{
    if (input & QV_MENU_UP) {
        if (gnSelected > 0)
            --gnSelected;
    } else if (input & QV_MENU_DOWN) {
        if (gnSelected < kCancelEntry)
            ++gnSelected;
    }
    if (!(input & QV_MENU_SELECT))
        return;
    if (gnSelected == kCancelEntry) {
        SaveSlots_Free();
        QvLog("GAMESAVE: Cancel chosen");
        ShowGameSaveMessage(kAsk, 2, QvGetText(kTextNotSaved));
    } else if (SaveSlots_IsValid(gnSelected)) {
        SaveSlots_Free();
        SetUpResultQuestion(&gOverwriteQuestion, kTextOverwriteQuestion, kQuestionY, kQuestionFlags, 0);
        AskGameSaveQuestion(&gOverwriteQuestion, kOverwriteYes, kOverwriteNo);
    } else {
        // The write waits behind a message state, so the text can be on the screen before saving
        // starts.
        SaveSlots_Free();
        ShowGameSaveMessage(kSave, 0, QvGetText(kTextSaving));
    }
}

}  // namespace

int UpdateGameSavePrompt()
{
    const DWORD input = ReadInput();
    switch (gnState) {
    case kAsk:
        SetUpResultQuestion(&gSaveQuestion, kTextSaveQuestion, kQuestionY, kQuestionFlags, 1);
        AskGameSaveQuestion(&gSaveQuestion, kLoadSlots, kEnded);
        break;
    case kEnded:
        gnState = kAsk;
        gnLastDrawn = -1;
        return 0;
    case kMessage:
        // A timer of 4 counts 3, 2, 1, 0 and the state changes on the fourth update.
        if (gnMessageTimer == kWaitForReturn) {
            if (input & QV_MENU_SELECT)
                gnState = gnAfterMessage;
        } else if (--gnMessageTimer <= 0) {
            gnState = gnAfterMessage;
        }
        break;
    case kQuestion:
        if (QvProcessQuestionBox(static_cast<int>(input)))
            gnState = QvIsQuestionBoxOnFirst() ? gnAfterFirstAnswer : gnAfterSecondAnswer;
        break;
    case kLoadSlots:
        SaveSlots_LoadAll();
        QvLog("MOVING TO SLOT SELECTION STATE.");
        gnState = kChooseSlot;
        break;
    case kChooseSlot:
        ChooseSlot(input);
        break;
    case kSave:
        QvLog("GAMESAVE: Saving game...");
        // A slot that could not be written is not reported saved: the player is asked again.
        if (SaveSlots_Save(gnSelected))
            ShowGameSaveMessage(kEnded, 2, QvGetText(kTextSaved));
        else
            ShowGameSaveMessage(kAsk, 2, QvGetText(kTextNotSaved));
        break;
    case kOverwriteYes:
        ShowGameSaveMessage(kSave, 0, QvGetText(kTextSaving));
        break;
    case kOverwriteNo:
        ShowGameSaveMessage(kAsk, 2, QvGetText(kTextNotSaved));
        break;
    default:
        QvLog(QvFormatString("GAMESAVE: no state %d", gnState));
        // An unknown state closes the prompt on the next tick instead of hanging it.
        gnState = kEnded;
        break;
    }
    return 1;
}

void DrawGameSavePrompt()
{
    // The first draw in a new state shows nothing, so a state that is gone by the next draw, such
    // as kLoadSlots, does not reach the default case below.
    if (gnState != gnLastDrawn) {
        gnLastDrawn = gnState;
        return;
    }
    switch (gnState) {
    case kMessage:
        SaveSlots_DrawMessage(gpMessage, gnMessageTimer == kWaitForReturn);
        break;
    case kQuestion:
        QvDrawQuestionBox();
        break;
    case kChooseSlot:
        SaveSlots_DrawMenu(gnSelected, kListEntries);
        break;
    default:
        QvLog("NOTHING TO DISPLAY???");
        break;
    }
}

void ShowGameSaveMessage(int nextState, int halfSeconds, const char* text)
{
    // The pointer is kept, not the characters, so the text must stay valid until the message is
    // over.
    gpMessage = text != nullptr ? text : "";
    // At 60 ticks a second, 2 half-seconds give 2 * 30 = 60 ticks.
    if (halfSeconds > 0)
        gnMessageTimer = halfSeconds * (TicksPerSecond() / 2);
    else if (halfSeconds == 0)
        gnMessageTimer = kShortMessageTicks;
    else
        gnMessageTimer = kWaitForReturn;
    gnAfterMessage = nextState;
    gnState = kMessage;
}

void AskGameSaveQuestion(QV_QUESTION_BOX* box, int firstAnswerState, int secondAnswerState)
{
    if (box != nullptr)
        QvInitQuestionBox(box);
    gnAfterFirstAnswer = firstAnswerState;
    gnAfterSecondAnswer = secondAnswerState;
    gnState = kQuestion;
}

int GameSaveSelectedSlot()
{
    // After a cancel this equals kCancelEntry, which is not a slot number.
    return gnSelected;
}
