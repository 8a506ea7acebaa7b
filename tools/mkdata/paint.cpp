/*
 * Computes the game's 8-bit textures from formulas: ground, sky, hills, car surfaces, tyres,
 * signs, glows and water. A maker starts from an all-black Blank picture, gives it a palette, then
 * picks an index for each pixel, mostly through Fill; Picture::Bmp hands the result to the BMP
 * writer. Most palettes are ramps, so SetRamp and Shade must agree on the layout, while the sky
 * and the glow lay out their palettes their own way. Grain and patches come from hashed noise with
 * no stored state, so equal arguments give equal pictures.
 */
#include "mkdata/paint.h"

#include "mkdata/bmp.h"
#include "mkdata/fon.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace mkdata {

namespace {

// A palette is cut into ramps of 32 shades of one colour, from darker to lighter.
constexpr int kShades = 32;
// Shade k of a ramp has brightness 0.8 + 0.4 * k / 31, so a ramp runs from 0.8 to 1.2 times its
// colour and k = 16 is very nearly the colour itself.
constexpr double kDarkest = 0.8;
constexpr double kShadeSpan = 0.4;

constexpr Rgb kNightZenith = {4, 6, 18};
constexpr Rgb kNightHaze = {22, 28, 52};
constexpr Rgb kWhite = {240, 240, 236};

std::uint8_t Channel(double value)
{
    // Rounds before clamping, so a bright shade saturates instead of wrapping: 240 * 1.2 = 288
    // becomes 255, not 32.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

Rgb Scaled(Rgb c, double factor)
{
    return {Channel(c.r * factor), Channel(c.g * factor), Channel(c.b * factor)};
}

PALETTEENTRY Entry(Rgb c)
{
    return PALETTEENTRY{c.r, c.g, c.b, 0};
}

Picture Blank(int width, int height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    // All 256 entries start black and all pixels start at index 0, so entries a maker leaves unset
    // stay black.
    picture.palette.assign(256, PALETTEENTRY{0, 0, 0, 0});
    picture.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return picture;
}

// Fills entries ramp * 32 to ramp * 32 + 31. The ramp must be 0 to 7, since eight ramps use up the
// 256 entries.
void SetRamp(Picture& picture, int ramp, Rgb colour)
{
    for (int k = 0; k < kShades; ++k)
        picture.palette[static_cast<std::size_t>(ramp * kShades + k)] =
            Entry(Scaled(colour, kDarkest + kShadeSpan * k / (kShades - 1)));
}

std::uint8_t Shade(int ramp, double shade)
{
    // The clamp keeps a shade of 1.0 or more, or one below 0, inside its own ramp: 1.0 gives 32,
    // which without it would be the first shade of the next ramp's colour.
    const int k = std::clamp(static_cast<int>(shade * kShades), 0, kShades - 1);
    return static_cast<std::uint8_t>(ramp * kShades + k);
}

// Rows are stored one after another with no padding. The caller keeps x and y inside the picture.
void Put(Picture& picture, int x, int y, std::uint8_t index)
{
    picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = index;
}

template <typename IndexAt>
void Fill(Picture& picture, IndexAt indexAt)
{
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            Put(picture, x, y, indexAt(x, y));
}

// A board's picture in a ground colour, the red of signs unless given, and white: ramps 0 and 1.
Picture SignPicture(int width, int height, Rgb ground = Rgb{214, 30, 24})
{
    Picture picture = Blank(width, height);
    SetRamp(picture, 0, ground);
    SetRamp(picture, 1, kWhite);
    return picture;
}

// Mixes a lattice point and a seed into 32 well-spread bits. The casts keep the low 32 bits of
// each product, so negative coordinates work too, and different seeds give unrelated patterns.
std::uint32_t Hash(std::int64_t x, std::int64_t z, std::uint32_t seed)
{
    auto h = static_cast<std::uint32_t>(x * 0x27d4eb2dLL) ^ static_cast<std::uint32_t>(z * 0x165667b1LL) ^
             seed * 0x9e3779b9u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// The low 16 bits over 65536 give a value from 0 up to, but not including, 1.
double Lattice(std::int64_t x, std::int64_t z, std::uint32_t seed)
{
    return (Hash(x, z, seed) & 0xFFFF) / 65536.0;
}

// Value noise in [0, 1) that changes smoothly over about `scale` units.
double Noise(double x, double z, double scale, std::uint32_t seed)
{
    const double fx = x / scale;
    const double fz = z / scale;
    // Floor, not truncation, keeps the cells even across zero: x = -1.5 at scale 3 gives fx =
    // -0.5, cell -1 and a fraction of 0.5. Truncating would give cell 0 and a fraction of -0.5,
    // outside the blend's range.
    const auto ix = static_cast<std::int64_t>(std::floor(fx));
    const auto iz = static_cast<std::int64_t>(std::floor(fz));
    // The curve is flat at 0 and 1, so the slope does not jump from one cell to the next and the
    // lattice leaves no visible creases.
    auto smooth = [](double t) { return t * t * (3.0 - 2.0 * t); };
    const double tx = smooth(fx - ix);
    const double tz = smooth(fz - iz);
    const double top = Lattice(ix, iz, seed) + (Lattice(ix + 1, iz, seed) - Lattice(ix, iz, seed)) * tx;
    const double bottom = Lattice(ix, iz + 1, seed) + (Lattice(ix + 1, iz + 1, seed) - Lattice(ix, iz + 1, seed)) * tx;
    return top + (bottom - top) * tz;
}

// Fine grain over coarser patches, the same across neighbouring blocks.
double Grain(double x, double z)
{
    // The weights add up to 1, which keeps the sum in [0, 1) as Shade expects. A change to one
    // weight needs a matching change to the others.
    return 0.5 * Noise(x, z, 0.9, 1) + 0.3 * Noise(x, z, 3.1, 2) + 0.2 * Noise(x, z, 11.0, 3);
}

// These values are palette ramp numbers: GroundIndex picks from them and MakeGroundPicture must
// set a colour for each one.
enum GroundRamp { kGrassRamp, kRoadRamp, kRutsRamp, kVergeRamp, kBankRamp, kLinesRamp };

// Where a point lies against the road: across x, as the surface data measures it, and square to
// the centre line.
struct RoadPlace {
    double dx;
    double across;
    double halfAcross;
};

// Takes the bend's slope from the centre line half a unit before and after z, then divides by the
// stretch to turn a distance across x into one square to the road. With a slope of 0.75 the
// stretch is 1.25, so 5 units across x are 4 square to the road. It runs before the check on the
// road's ends, so centreX is also asked about z beyond them.
RoadPlace PlaceOn(const RoadPlan& road, double x, double z)
{
    const double slope = road.centreX(z + 0.5) - road.centreX(z - 0.5);
    const double stretch = std::sqrt(1.0 + slope * slope);
    const double dx = std::fabs(x - road.centreX(z));
    return {dx, dx / stretch, road.halfWidth / stretch};
}

// The first match wins, from the top layer down: lines, ruts, road, verge, bank, grass. Distances
// are absolute, so a single test paints both sides of the road alike.
std::uint8_t GroundIndex(const RoadPlan& road, double x, double z)
{
    constexpr double kLineWidth = 0.5;
    constexpr double kLineInset = 0.25;
    constexpr double kDash = 4.5;
    constexpr double kRutHalfWidth = 0.8;
    constexpr double kVergeWidth = 0.8;
    constexpr double kBankHalfWidth = 0.7;
    const RoadPlace p = PlaceOn(road, x, z);
    const double grain = Grain(x, z);
    const bool alongRoad = z >= road.firstZ && z <= road.lastZ;
    if (alongRoad && p.dx < road.halfWidth) {
        if (road.look.edgeLines) {
            // With a half width of 4, the edge line covers dx from 3.25 to 3.75 and leaves 0.25 of
            // road outside it.
            const bool edge = p.dx > road.halfWidth - kLineInset - kLineWidth && p.dx < road.halfWidth - kLineInset;
            // The shift of 1000 dashes is 500 whole periods, so it leaves the pattern in place
            // while keeping fmod's argument positive for z above -4500. At z = -2 it gives 4498
            // mod 9 = 7, a gap; fmod of -2 itself would be -2 and paint a dash there.
            const bool dash = p.across < kLineWidth / 2 && std::fmod(z + 1000.0 * kDash, 2 * kDash) < kDash;
            if (edge || dash)
                return Shade(kLinesRamp, 0.5 + 0.5 * grain);
        }
        // Each rut is centred halfway between the centre line and the road's edge and is 1.6 units
        // wide.
        if (std::fabs(p.across - p.halfAcross / 2) < kRutHalfWidth)
            return Shade(kRutsRamp, grain);
        return Shade(kRoadRamp, grain);
    }
    if (alongRoad && p.dx < road.halfWidth + kVergeWidth)
        return Shade(kVergeRamp, grain);
    if (alongRoad && std::fabs(p.across - road.bankOffset) < kBankHalfWidth)
        return Shade(kBankRamp, grain);
    return Shade(kGrassRamp, 0.7 * grain + 0.3 * Noise(x, z, 23.0, 4));
}

// A periodic outline over one section: heights (as shares of the section's height) whose sine
// terms all vanish at both sides, so that any two sections join.
double Ridge(double u, double base, const double (&amplitudes)[4], int variant, int firstWave)
{
    // At u = 0 and u = 1 the height is exactly the base, whatever the variant, so sections of
    // different variants join as long as they share the base.
    double h = base;
    for (int k = 0; k < 4; ++k) {
        const double phase = 1.7 * (variant + 1) * (k + 1) + 0.4 * k;
        // The wave numbers are whole, firstWave plus 0, 1, 3 and 6, so each sine returns to its
        // starting value at u = 1. A fractional one would leave a step at the join.
        const double wave = firstWave + k * (k + 1) / 2;
        h += amplitudes[k] * (std::sin(2.0 * std::numbers::pi * wave * u + phase) - std::sin(phase));
    }
    return h;
}

}  // namespace

// A t of 0 gives a and 1 gives b.
Rgb Mix(Rgb a, Rgb b, double t)
{
    return {Channel(a.r + (b.r - a.r) * t), Channel(a.g + (b.g - a.g) * t), Channel(a.b + (b.b - a.b) * t)};
}

std::vector<std::uint8_t> Picture::Bmp() const
{
    return MakeBmp(width, height, 8, palette, pixels);
}

Picture MakeGroundPicture(const RoadPlan& road, double x0, double z0, double size, int texels)
{
    Picture picture = Blank(texels, texels);
    const GroundLook& look = road.look;
    SetRamp(picture, kGrassRamp, look.grass);
    SetRamp(picture, kRoadRamp, look.road);
    SetRamp(picture, kRutsRamp, look.ruts);
    SetRamp(picture, kVergeRamp, look.verge);
    SetRamp(picture, kBankRamp, look.bank);
    SetRamp(picture, kLinesRamp, look.lines);
    // Dividing by texels - 1 puts the first and last texels right on the block's edges, so
    // neighbouring blocks compute the same colours along a shared edge. A size of 64 with 129
    // texels gives a step of 0.5. It needs at least two texels.
    const double step = size / (texels - 1);
    // Rows run towards smaller z, with row 0 at z0.
    Fill(picture, [&](int i, int j) { return GroundIndex(road, x0 + i * step, z0 - j * step); });
    return picture;
}

// Tests 65 rows from z0 down to z0 - size. Only the road's own width counts: a block that holds
// just the verge or the bank gives false, as does one the road's edge merely touches.
bool GroundHasRoad(const RoadPlan& road, double x0, double z0, double size)
{
    constexpr int kSamples = 64;
    for (int j = 0; j <= kSamples; ++j) {
        const double z = z0 - size * j / kSamples;
        if (z < road.firstZ || z > road.lastZ)
            continue;
        const double centre = road.centreX(z);
        if (centre + road.halfWidth > x0 && centre - road.halfWidth < x0 + size)
            return true;
    }
    return false;
}

Picture MakeSkyPicture(const HorizonLook& look, bool night)
{
    constexpr int kRows = 64;
    const Rgb zenith = night ? kNightZenith : look.zenith;
    const Rgb haze = night ? kNightHaze : look.haze;
    Picture picture = Blank(16, kRows);
    for (int y = 0; y < kRows; ++y) {
        const double t = static_cast<double>(y) / (kRows - 1);
        // Uses one palette entry per row instead of ramps. The cube holds the haze near the
        // horizon: halfway down it is only an eighth of the mix, and the last row is pure haze.
        picture.palette[static_cast<std::size_t>(y)] = Entry(Mix(zenith, haze, std::pow(t, 3.0)));
    }
    Fill(picture, [](int, int y) { return static_cast<std::uint8_t>(y); });
    return picture;
}

// Paints each column from the ground up, testing the nearest layer first so that it hides those
// behind it: fields, trees, near hills, far hills, then haze. The variant shifts the outlines and
// seeds the grain.
Picture MakeHillsPicture(const HorizonLook& look, int variant, bool night)
{
    enum { kFieldRamp, kTreeRamp, kNearRamp, kFarRamp, kSnowRamp, kSkyRamp };
    constexpr int kWidth = 256;
    constexpr int kHeight = 128;
    constexpr double kFieldTop = 0.05;
    constexpr double kHighestHills = 0.95;
    constexpr double kFar[4] = {0.08, 0.05, 0.025, 0.012};
    constexpr double kNear[4] = {0.045, 0.03, 0.015, 0.008};
    constexpr double kNearShare = 0.55;
    constexpr int kTreesPerSection = 48;
    // The outlines are drawn for hills of 0.4 of the ring and scaled to the look's.
    const double scale = look.hillHeight / 0.4;
    double far[4];
    double near[4];
    for (int k = 0; k < 4; ++k) {
        far[k] = kFar[k] * scale;
        near[k] = kNear[k] * scale;
    }
    // At night the land shows as dark shapes against the sky's last glow.
    auto dark = [night](Rgb c) { return night ? Mix(c, kNightZenith, 0.85) : c; };
    const Rgb haze = night ? kNightHaze : look.haze;
    const Rgb fields = dark(look.land);
    const Rgb trees = dark(look.forest);
    const Rgb hills = dark(look.hills);
    Picture picture = Blank(kWidth, kHeight);
    SetRamp(picture, kFieldRamp, fields);
    SetRamp(picture, kTreeRamp, trees);
    SetRamp(picture, kNearRamp, Mix(Mix(fields, hills, 0.5), haze, 0.3));
    SetRamp(picture, kFarRamp, Mix(hills, haze, 0.5));
    SetRamp(picture, kSnowRamp, Mix(dark(kWhite), haze, 0.25));
    // The ramp is flat because SetRamp would darken its first shade to 0.8. This way the haze
    // above the hills equals the last row of MakeSkyPicture.
    for (int k = 0; k < kShades; ++k)
        picture.palette[static_cast<std::size_t>(kSkyRamp * kShades + k)] = Entry(haze);
    for (int x = 0; x < kWidth; ++x) {
        const double u = (x + 0.5) / kWidth;
        // The cap leaves the top six of the 128 rows as haze however high the look's hills are.
        const double farHills = std::min(Ridge(u, look.hillHeight, far, variant, 1), kHighestHills);
        const double nearHills = std::min(Ridge(u, kNearShare * look.hillHeight, near, variant + 3, 2), kHighestHills);
        // snowCaps is the share of the height above the fields that snow covers, from the top
        // down. Far hills of 0.45 with a share of 0.3 have their snow line at 0.45 - 0.3 * 0.4 =
        // 0.33; a share of 0 gives no snow.
        const double snowLine = farHills - look.snowCaps * (farHills - kFieldTop);
        // A whole number of crowns brings the sine to zero at both sides of the section. The
        // square root rounds the crowns and leaves sharp notches between them.
        const double crowns = std::sqrt(std::fabs(std::sin(std::numbers::pi * kTreesPerSection * u)));
        const double treeTops =
            0.1 + 0.025 * crowns + 0.015 * (std::sin(2.0 * std::numbers::pi * 5 * u + variant) - std::sin(variant));
        for (int y = 0; y < kHeight; ++y) {
            // Height runs upward while rows run downward, taken at the texel's centre: the bottom
            // row is 0.5 / 128 and the top row 127.5 / 128.
            const double h = (kHeight - y - 0.5) / kHeight;
            const double grain = Noise(x, y, 3.0, 5 + static_cast<std::uint32_t>(variant));
            std::uint8_t index;
            if (h < kFieldTop)
                index = Shade(kFieldRamp, grain);
            else if (h < treeTops)
                index = Shade(kTreeRamp, grain);
            else if (h < nearHills)
                index = Shade(kNearRamp, 0.3 + 0.4 * grain);
            else if (h < farHills)
                index = Shade(h > snowLine + 0.02 * grain ? kSnowRamp : kFarRamp, 0.4 + 0.3 * grain);
            else
                index = Shade(kSkyRamp, 0.0);
            Put(picture, x, y, index);
        }
    }
    return picture;
}

Picture MakeCarPicture(CarPaint paint)
{
    constexpr int kSize = 32;
    Picture picture = Blank(kSize, kSize);
    switch (paint) {
    case CarPaint::Glass:
        SetRamp(picture, 0, Rgb{40, 52, 74});
        SetRamp(picture, 1, Rgb{120, 140, 170});
        // The light streak is five texels wide, where x - y is 4 to 8; the glass around it
        // lightens from top to bottom.
        Fill(picture, [](int x, int y) { return std::abs(x - y - 6) < 3 ? Shade(1, 0.5) : Shade(0, y / 40.0); });
        break;
    case CarPaint::Headlamp:
        SetRamp(picture, 0, Rgb{255, 250, 226});
        SetRamp(picture, 1, Rgb{190, 190, 184});
        Fill(picture, [](int x, int y) {
            // The smallest of the four distances to the borders is below 4 only in the rim, so the
            // rim is four texels wide on every side.
            return std::min({x, y, kSize - 1 - x, kSize - 1 - y}) < 4 ? Shade(1, 0.5) : Shade(0, 1.0);
        });
        break;
    case CarPaint::Grille:
        SetRamp(picture, 0, Rgb{36, 36, 40});
        SetRamp(picture, 1, Rgb{84, 84, 90});
        // Every car's model shares the grille by its name: its rim keeps the first car's red.
        SetRamp(picture, 2, kCarBodyPaints[0]);
        Fill(picture, [](int x, int y) {
            if (std::min({x, y, kSize - 1 - x, kSize - 1 - y}) < 3)
                return Shade(2, 0.8);
            return y % 4 == 0 ? Shade(1, 0.5) : Shade(0, 0.5);
        });
        break;
    case CarPaint::Underside:
        SetRamp(picture, 0, Rgb{46, 46, 50});
        Fill(picture, [](int x, int y) { return Shade(0, Noise(x, y, 4.0, 7)); });
        break;
    }
    return picture;
}

namespace {

bool Inside(const TexelRect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The body picture's ramps. Ramp 0 stays black and unused: an 8-bit body texture keeps its
// first indices clear of dirt.
enum BodyRamp { kBodyPaint = 1, kBodyBand, kBodyDark, kBodyLamp, kBodyPlate };

// The floor pan and the tail return first, so the bands, sill and shading below apply only to the
// remaining panels.
std::uint8_t BodyIndex(int x, int y)
{
    using namespace car_body;
    if (Inside(kFloorPan, x, y))
        return Shade(kBodyDark, Noise(x, y, 4.0, 7));
    if (Inside(kTail, x, y)) {
        // Measuring from the nearer side edge mirrors the tail, so one test paints both lamps and
        // the plate falls in the middle.
        const int across = std::min(x, kSide - 1 - x);
        if (y >= 214 && y < 240 && across >= 8 && across < 52)
            return Shade(kBodyLamp, 1.0 - (y - 214) / 40.0);
        if (y >= 224 && y < 246 && across >= 100)
            return Shade(kBodyPlate, 0.5);
        return Shade(kBodyPaint, 1.0 - (y - kTail.top) / 90.0);
    }
    // A band along the middle of the sides and over the roof, a darker sill under them.
    const bool side = Inside(kLeftSide, x, y) || Inside(kRightSide, x, y);
    if ((side && y >= 36 && y < 42) || (Inside(kRoof, x, y) && y >= 77 && y < 83))
        return Shade(kBodyBand, 0.8);
    if (side && y >= 55)
        return Shade(kBodyPaint, 0.1);
    // The shade falls from 0.9 to 0.27 over 64 rows and then starts again.
    return Shade(kBodyPaint, 0.9 - (y % 64) / 100.0);
}

}  // namespace

Picture MakeCarBodyPicture(Rgb paint)
{
    constexpr int kPale = 600;
    Picture picture = Blank(car_body::kSide, car_body::kSide);
    SetRamp(picture, kBodyPaint, paint);
    // The band must stand out from the paint: a near-white {240, 240, 236} adds up to 716 and gets
    // the dark band, a red {214, 30, 24} adds up to 268 and gets the white one.
    SetRamp(picture, kBodyBand, paint.r + paint.g + paint.b > kPale ? Rgb{40, 40, 46} : kWhite);
    SetRamp(picture, kBodyDark, Rgb{46, 46, 50});
    SetRamp(picture, kBodyLamp, Rgb{255, 86, 50});
    SetRamp(picture, kBodyPlate, Rgb{60, 14, 12});
    Fill(picture, BodyIndex);
    return picture;
}

// Works by distance and angle from the middle: inside the hub radius lies the rim, outside it the
// rubber, right into the corners. A low-profile tyre has the larger hub, 11 texels against 8.
Picture MakeTyrePicture(TyreLook look, bool lowProfile, bool blurred)
{
    constexpr int kSize = 32;
    constexpr double kMiddle = 15.5;
    const double hub = lowProfile ? 11.0 : 8.0;
    enum { kRubber, kRim, kMud, kDust };
    Picture picture = Blank(kSize, kSize);
    SetRamp(picture, kRubber, Rgb{24, 24, 26});
    SetRamp(picture, kRim, Rgb{160, 160, 166});
    SetRamp(picture, kMud, Rgb{92, 64, 36});
    SetRamp(picture, kDust, Rgb{176, 160, 120});
    Fill(picture, [&](int x, int y) {
        const double r = std::hypot(x - kMiddle, y - kMiddle);
        const double angle = std::atan2(y - kMiddle, x - kMiddle);
        // Spokes show on a still wheel; a spinning one blurs them into an even grey.
        const double spoke = blurred ? 0.5 : 0.5 + 0.5 * std::cos(5.0 * angle);
        const double splash = Noise(x, y, 3.0, 11);
        // The higher limit inside the hub leaves less mud on the rim than on the rubber. Texels
        // below the limit fall through to the plain rim and rubber.
        if (look == TyreLook::Muddy && splash > (r < hub ? 0.6 : 0.35))
            return Shade(kMud, blurred ? 0.5 : splash);
        if (look == TyreLook::Dusty)
            return r < hub ? Shade(kDust, 0.3 + 0.4 * spoke) : Shade(kDust, blurred ? 0.2 : 0.1 + 0.2 * splash);
        // The factor r / hub fades the five spokes out towards the middle of the wheel.
        return r < hub ? Shade(kRim, 0.2 + 0.6 * spoke * r / hub) : Shade(kRubber, 0.5);
    });
    return picture;
}

Picture MakeTreadPicture(const TexelRect (&tiles)[4])
{
    constexpr int kSize = 128;
    enum { kRubber, kMud };
    Picture picture = Blank(kSize, kSize);
    SetRamp(picture, kRubber, Rgb{30, 30, 32});
    SetRamp(picture, kMud, Rgb{96, 68, 40});
    Fill(picture, [&](int x, int y) {
        // The last tile that holds the texel paints it: tiles of equal levels may overlap.
        int level = -1;
        for (int k = 0; k < 4; ++k)
            if (Inside(tiles[k], x, y))
                level = k;
        const std::uint8_t rubber = Shade(kRubber, y % 4 == 0 ? 0.1 : 0.6);
        if (level <= 0)
            return rubber;
        // The tile's number sets the mud: the limits are 0.3, 0.6 and 0.9 for tiles 1 to 3. Tile 0
        // and texels outside all tiles have already returned plain rubber.
        return Noise(x, y, 2.0, 13) < 0.3 * level ? Shade(kMud, Noise(x, y, 1.0, 14)) : rubber;
    });
    return picture;
}

Picture MakeGlowPicture(Rgb colour)
{
    constexpr int kSize = 32;
    constexpr double kMiddle = 15.5;
    Picture picture = Blank(kSize, kSize);
    // Index i is the colour at i / 255 of its brightness, so that index 0 is black.
    for (int i = 0; i < 256; ++i)
        picture.palette[static_cast<std::size_t>(i)] = Entry(Scaled(colour, i / 255.0));
    Fill(picture, [](int x, int y) {
        // Beyond 16 texels the fade would go negative, and its square would light the corners
        // again, so it stops at 0. At 8 texels the fade is 0.5 and the index 64; the outermost
        // texels all round to 0.
        const double fade = std::max(0.0, 1.0 - std::hypot(x - kMiddle, y - kMiddle) / 16.0);
        return static_cast<std::uint8_t>(std::lround(255.0 * fade * fade));
    });
    return picture;
}

namespace {

// White strokes on a colour, where `stroke` says so.
template <typename Stroke>
Picture StrokedPicture(int width, int height, Rgb ground, Stroke stroke)
{
    Picture picture = SignPicture(width, height, ground);
    Fill(picture, [&stroke](int x, int y) { return stroke(x, y) ? Shade(1, 0.8) : Shade(0, 0.8); });
    return picture;
}

}  // namespace

Picture MakeChevronPicture(bool left)
{
    constexpr int kWidth = 32;
    constexpr int kHeight = 16;
    constexpr int kPeriod = 11;
    constexpr int kStroke = 4;
    return StrokedPicture(kWidth, kHeight, Rgb{214, 30, 24}, [left](int x, int y) {
        // The two middle rows have no offset and the top and bottom rows have 7, so the stripes
        // point left. Counting x from the other side mirrors them for the right.
        const int along = (left ? x : kWidth - 1 - x) - std::abs(2 * y - (kHeight - 1)) / 2;
        // The second remainder lifts negative values: at x = 0, y = 0 of a left chevron, -7
        // becomes 4 and stays ground, while a plain -7 would count as a stroke.
        return ((along % kPeriod) + kPeriod) % kPeriod < kStroke;
    });
}

Picture MakeTapePicture()
{
    // Width and height are whole multiples of the period, so the stripes run on unbroken when the
    // picture repeats.
    constexpr int kPeriod = 8;
    // A red a shade duller than the lamps', so that the tape never passes for a lit lamp.
    return StrokedPicture(32, 8, Rgb{200, 84, 64}, [](int x, int y) { return (x + y) % kPeriod < kPeriod / 2; });
}

Picture MakeFinishBannerPicture()
{
    constexpr int kWidth = 128;
    constexpr int kHeight = 32;
    constexpr int kSquare = 8;
    constexpr int kLetterScale = 2;
    Picture picture = SignPicture(kWidth, kHeight);
    SetRamp(picture, 2, Rgb{20, 20, 20});
    // A row of chequered squares lies along the top and bottom, with 16 rows of red between them
    // for the word.
    Fill(picture, [](int x, int y) {
        if (y >= kSquare && y < kHeight - kSquare)
            return Shade(0, 0.8);
        return (x / kSquare + y / kSquare) % 2 == 0 ? Shade(1, 0.8) : Shade(2, 0.8);
    });
    const std::string_view word = "FINISH";
    // The word goes on after Fill, which would otherwise paint over it. Put does not check its
    // position, so a longer word or larger scale must still fit the picture.
    PaintDemoText(word, (kWidth - DemoTextWidth(word, kLetterScale)) / 2,
                  (kHeight - kDemoGlyphRows * kLetterScale) / 2, kLetterScale,
                  [&](int x, int y) { Put(picture, x, y, Shade(1, 0.8)); });
    return picture;
}

Picture MakeSpeckledPicture(Rgb colour)
{
    Picture picture = Blank(16, 16);
    SetRamp(picture, 0, colour);
    Fill(picture, [](int x, int y) { return Shade(0, 0.5 * Noise(x, y, 1.5, 8) + 0.5 * Noise(x, y, 5.0, 9)); });
    return picture;
}

Picture MakeWaterPicture(int frame, int frames)
{
    constexpr int kSize = 32;
    constexpr double kBands = 4.0;
    Picture picture = Blank(kSize, kSize);
    SetRamp(picture, 0, Rgb{40, 96, 168});
    SetRamp(picture, 1, Rgb{150, 196, 236});
    // The frames share out one full turn, so the last leads back into the first. With 8 frames,
    // frame 2 has a phase of a quarter turn, which moves the 8-texel bands 2 texels along x. The
    // max keeps a count of 0 from dividing by zero.
    const double phase = 2.0 * std::numbers::pi * frame / std::max(frames, 1);
    Fill(picture, [phase](int x, int y) {
        // The picture spans four whole waves across and two down, so the bands meet at opposite
        // edges. Another kBands must be even to keep both counts whole.
        const double wave = std::sin(2.0 * std::numbers::pi * kBands * (x + 0.5 * y) / kSize - phase);
        return wave > 0.6 ? Shade(1, 0.5 + 0.3 * Noise(x, y, 3.0, 11)) : Shade(0, 0.5 + 0.4 * wave);
    });
    return picture;
}

}  // namespace mkdata
