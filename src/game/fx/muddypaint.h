// Mud, snow and dust painted into a player car's body texture. The game tick adds what each
// wheel threw up to its corner's accumulators; the passes, run from the painting driver on
// displayed frames, turn the amounts into splats: 32 x 32 brush stamps placed at random along
// the side, rear and floor-pan regions, further along the side the harder the wheel drove. Mud
// stamps copy the brush; snow and dust stamps move the texels one step towards their colour.
#pragma once

#include <cstdint>

struct CAR_DYNAMICS;
struct CAR_MECHANICS;
struct QV_SURFACE;

constexpr int kMudBrushes = 8;

// What a tint stamp moves the texels towards.
enum MUDDY_TINT { TINT_DUST = 0, TINT_SNOW = 1 };

// A stamp's rectangle in the body texture, in texels.
struct MUDDY_STAMP {
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
};

// The game tick's side: the amount is added to the corner's mud, snow or dust and the steer
// value (16.16, larger throws the dirt further) replaces the last one.
void MuddyUp_AddBodyDirt(int car, int wheel, int count, std::int32_t spin);
void MuddyUp_AddSprayDirt(int car, int wheel, int amount, std::int32_t spin);
void MuddyUp_AddWheelDirt(int car, int wheel, int amount, std::int32_t spin);

// One pass for one slot. Only the gear is read of the mechanics (reverse throws the other way).
void MuddyUp_PaintMud(CAR_MECHANICS* mechanics, CAR_DYNAMICS* dynamics, int player);
void MuddyUp_PaintSnow(CAR_MECHANICS* mechanics, CAR_DYNAMICS* dynamics, int player);
void MuddyUp_PaintDust(CAR_MECHANICS* mechanics, CAR_DYNAMICS* dynamics, int player);
// The device texture reloaded from the painted system-memory copy.
void MuddyUp_UploadBodyTexture(int player);

// The stamps, clipped to the texture, to the top and bottom limits and to the brush; brush texel
// 0 is transparent and the body's protected texels are never changed. The rear stamps mostly drop
// or thin out where they cross the band strictly between bandLow and bandHigh.
void MuddyUp_StampMud(QV_SURFACE* brush, int player, const MUDDY_STAMP& stamp, int bottom);
void MuddyUp_StampMudRear(QV_SURFACE* brush, int player, const MUDDY_STAMP& stamp, int top, int bandLow,
                          int bandHigh, int bottom);
void MuddyUp_StampTint(QV_SURFACE* brush, int player, const MUDDY_STAMP& stamp, int bottom, MUDDY_TINT tint);
void MuddyUp_StampTintRear(QV_SURFACE* brush, int player, const MUDDY_STAMP& stamp, int top, int bandLow,
                           int bandHigh, int bottom, MUDDY_TINT tint);
