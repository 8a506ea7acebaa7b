/*
 * Requests palettes by group and index, applies the pending one, and reads the result back through
 * the group lookup and the primary surface. The flag test lets the drawing make the request itself
 * and moves a virtual clock to step the frames. Both tests rest on state kept between calls, so
 * request, apply and check must stay in that order.
 */
#include "frontend/palettebank.h"

#include "frontend_fixture.h"

#include <gtest/gtest.h>

namespace {

using frontend_fixture::FrontendTest;

// The bank's 33 palettes by group: none 0, flags 1-10, main-menu objects 11-16, options 17,
// cars 18-31, network 32.
TEST_F(FrontendTest, ARequestNamesTheBankPaletteOfItsGroupAndIsAppliedOnce)
{
    StartOnMainMenu();
    Draw();
    const struct {
        int index;
        int group;
        int bank;
    } kCases[] = {
        {5, PALETTE_GROUP_NONE, 5},    {3, PALETTE_GROUP_FLAGS, 4},   {2, PALETTE_GROUP_OBJECTS, 13},
        {0, PALETTE_GROUP_OPTIONS, 17}, {13, PALETTE_GROUP_CARS, 31}, {9, PALETTE_GROUP_NETWORK, 32},
        {4, 9, 4},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(RequestPalette(c.index, c.group), c.bank) << c.group << "/" << c.index;
        ApplyPendingPalette();
        EXPECT_EQ(GetPaletteInGroup(PALETTE_GROUP_NONE), c.bank);
    }
    // The last case, group 9 with index 4, left bank palette 4 current. The lookup subtracts the
    // group's start, 18 for the cars, so a palette from before the group gives a negative index,
    // here -14.
    EXPECT_EQ(GetPaletteInGroup(PALETTE_GROUP_CARS), 4 - 18);

    RequestPalette(13, PALETTE_GROUP_CARS);
    ApplyPendingPalette();
    RequestPalette(13, PALETTE_GROUP_CARS);
    // Changes the bank's own entry in place, so that a second copy to the surface would show up as
    // red 1.
    PALETTEENTRY& shown = const_cast<PALETTEENTRY*>(GetBankPalette(31))[1];
    const PALETTEENTRY kept = shown;
    shown.peRed = 1;
    ApplyPendingPalette();
    EXPECT_NE(d2d->PrimarySurface.Palette[1].peRed, 1) << "the current palette is not applied again";
    ForgetCurrentPalette();
    RequestPalette(13, PALETTE_GROUP_CARS);
    ApplyPendingPalette();
    EXPECT_EQ(d2d->PrimarySurface.Palette[1].peRed, 1) << "a forgotten palette is applied again";
    shown = kept;
    EXPECT_EQ(GetPaletteInGroup(PALETTE_GROUP_CARS), 13);
}

// A flag shown for the first time, or again after a car, asks for its palette; its frames step
// every 50 ms of the wall clock.
TEST_F(FrontendTest, AFlagRequestsItsPaletteWhenItReplacesAnotherPictureAndWaves)
{
    StartOnMainMenu();
    SetShownFlagAndCar(NO_FLAG_SHOWN, NO_CAR_SHOWN);
    DrawFlag(3, 0);
    ApplyPendingPalette();
    EXPECT_EQ(GetPaletteInGroup(PALETTE_GROUP_FLAGS), 3);
    EXPECT_EQ(GetShownFlag(), 3);
    RequestPalette(2, PALETTE_GROUP_CARS);
    SetShownFlagAndCar(NO_FLAG_SHOWN, 2);
    ApplyPendingPalette();
    DrawFlag(3, 0);
    ApplyPendingPalette();
    EXPECT_EQ(GetPaletteInGroup(PALETTE_GROUP_FLAGS), 3);
    EXPECT_EQ(GetShownCar(), NO_CAR_SHOWN);

    const int frame = GetFlagFrame();
    // One move of 30 ms falls short of a 50 ms step; the two together make 60 ms, enough for one
    // step.
    HostSetVirtualClock(HostClockNanoseconds() + 30000000);
    DrawFlag(3, 0);
    HostSetVirtualClock(HostClockNanoseconds() + 30000000);
    DrawFlag(3, 0);
    EXPECT_EQ(GetFlagFrame(), (frame + 1) % FLAG_FRAMES);
}

}  // namespace
