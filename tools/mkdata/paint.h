// The demo's procedural pictures as 8-bit images: the ground of a track block with its road
// painted in, the sky, the hills of the horizon ring, the car's paint, glass, lamps and tyres,
// and the scenery's boards. Every picture is a palette of shade ramps and one index a pixel,
// the same on every run.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace mkdata {

struct Rgb {
    std::uint8_t r, g, b;
};

// 256 colours and one palette index a pixel, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<PALETTEENTRY> palette;
    std::vector<std::uint8_t> pixels;

    // The picture as an 8-bit BMP.
    std::vector<std::uint8_t> Bmp() const;
};

// The colour a share t of the way from a to b.
Rgb Mix(Rgb a, Rgb b, double t);

// A horizon's look by day: the sky from the zenith down to the haze over the land, the distant
// fields, the wooded ridge before the hills, the hills' own colour, how high the far hills rise
// (a share of the ring's height) and how far down their tops lie under snow (a share of their
// height, 0 for none). The horizon is drawn in the stage's grey light level, so its colours are
// as bright as they go.
struct HorizonLook {
    Rgb zenith;
    Rgb haze;
    Rgb land;
    Rgb forest;
    Rgb hills;
    double hillHeight;
    double snowCaps;
};
constexpr HorizonLook kMeadowHorizon = {{48, 118, 255}, {196, 222, 255}, {92, 140, 62}, {58, 100, 52},
                                        {82, 128, 59},  0.4,             0.0};
// The meadow horizon over fields of another colour.
constexpr HorizonLook MeadowHorizon(Rgb land)
{
    HorizonLook look = kMeadowHorizon;
    look.land = land;
    return look;
}

// The colours of a stage's ground by its road surface.
struct GroundLook {
    Rgb road;
    Rgb ruts;    // the wheel tracks worn into the road
    Rgb verge;   // the strip just off the road
    Rgb grass;
    Rgb bank;    // the banks along the barriers
    Rgb lines;   // painted edge lines and centre dashes, drawn only when `edgeLines` is set
    bool edgeLines;
};

// A road on the ground: its centre line's x for every z, and the half width that the surface
// data gives it across x. The banks lie `bankOffset` from the centre line, measured square to it.
// A long road may change its look along z (each track block takes the look at its middle) and
// take ground pictures of fewer texels, every block far from the road sharing one picture. The
// road, its verges and banks lie between two z; beyond them is grass.
struct RoadPlan {
    std::function<double(double z)> centreX;
    double halfWidth;
    double bankOffset;
    GroundLook look;
    std::function<GroundLook(double z)> lookAlong = nullptr;
    int texels = 0;
    double firstZ = -std::numeric_limits<double>::infinity();
    double lastZ = std::numeric_limits<double>::infinity();
};

// A square of ground `size` units wide whose corner of least x and greatest z is (x0, z0): texel
// (i, j) shows the point (x0 + i s, z0 - j s) with s = size / (texels - 1), so that the outer
// texels' centres lie on the square's edges and neighbouring squares meet without a seam.
Picture MakeGroundPicture(const RoadPlan& road, double x0, double z0, double size, int texels);
// Whether any point of that square lies on the road.
bool GroundHasRoad(const RoadPlan& road, double x0, double z0, double size);

// The sky from the horizon (bottom row) to the zenith (top row): the look's by day, dark at night.
Picture MakeSkyPicture(const HorizonLook& look, bool night = false);
// One section of the horizon ring, bottom row on the ground: distant fields, a wooded ridge and
// hills against a hazy sky whose top row is the sky picture's bottom row. Sections of every
// variant join one another at their sides.
Picture MakeHillsPicture(const HorizonLook& look, int variant, bool night = false);

// The car's small pictures; each is mapped whole on every side of a part.
enum class CarPaint { Glass, Headlamp, Grille, Underside };
Picture MakeCarPicture(CarPaint paint);

// A rectangle of a picture in texels, right and bottom edges excluded.
struct TexelRect {
    int left, top, right, bottom;
};

// Where the body's sides take their paint in the car's 256 x 256 body picture: the dirt regions
// of the region file (the sides, the floor pan and the tail) and the plain paint and the roof.
namespace car_body {
constexpr int kSide = 256;
constexpr TexelRect kPlain = {0, 0, 256, 16};
constexpr TexelRect kRightSide = {10, 20, 110, 60};
constexpr TexelRect kLeftSide = {130, 20, 230, 60};
constexpr TexelRect kRoof = {0, 64, 256, 96};
constexpr TexelRect kFloorPan = {0, 100, 256, 160};
constexpr TexelRect kTail = {0, 200, 256, 256};
}  // namespace car_body

// Each car type's paint, by car type: the menus' showroom and turning car and the stage car's
// body wear the same colour, so the car chosen is the car driven.
constexpr Rgb kCarBodyPaints[] = {{232, 28, 24},  {30, 80, 200},   {240, 200, 30}, {30, 160, 70},  {240, 240, 240},
                                  {140, 30, 160}, {240, 120, 20},  {30, 30, 30},   {120, 200, 240}, {200, 60, 120},
                                  {100, 100, 110}, {20, 120, 120}, {250, 80, 60},  {60, 200, 160}};

// The paint with a band along the sides and over the roof (white, or dark on a pale paint), a
// dark floor pan, and a tail with a lamp cluster at each end.
Picture MakeCarBodyPicture(Rgb paint);

// A tyre seen from the side, clean, muddy or dusty; low-profile tyres have larger hubs, and the
// blurred pictures show the wheel spinning.
enum class TyreLook { Clean, Muddy, Dusty };
Picture MakeTyrePicture(TyreLook look, bool lowProfile, bool blurred);
// The tread texture of a wheel model: four tiles (in 128ths of the 128 x 128 picture, left,
// right, top, bottom), each muddier than the one before, on dark rubber.
Picture MakeTreadPicture(const TexelRect (&tiles)[4]);
// A round glow of one colour, brightest in the middle and black (clear) at its edge.
Picture MakeGlowPicture(Rgb colour);

// A bend marker board: white chevrons on red pointing left or right.
Picture MakeChevronPicture(bool left);
// Barrier tape: red and white stripes slanting along it.
Picture MakeTapePicture();
// A finish banner: "FINISH" in white on red between rows of black and white squares.
Picture MakeFinishBannerPicture();
// A small picture of one colour in speckled shades: bark, leaves, straw, paint, distant land. (The
// game draws untextured faces of models black, so every face carries a texture.)
Picture MakeSpeckledPicture(Rgb colour);
// One of `frames` pictures of rippling water: bands of light and dark blue that move a share of
// their spacing from each frame to the next.
Picture MakeWaterPicture(int frame, int frames);

}  // namespace mkdata
