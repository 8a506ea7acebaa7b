/*
 * Paints the particle and sky pictures in code and writes them as bitmaps under the data folder.
 * WriteEffectImages walks sets, countries and image indices, takes each file name from
 * EffectImageName and the pixels from MakeEffectPicture, then goes through the table of sky files
 * with MakeSkySprite. Both makers only choose colours, sizes and seeds; a few shape painters do
 * the drawing, with a palette from Ramp and each pixel set through Put. Variation comes from Noise
 * alone, a hash without state, so the same arguments give the same picture.
 */
#include "mkdata/effectimages.h"

#include "game/fx/effectimages.h"
#include "game/fx/sky.h"
#include "mkdata/qvpr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <set>

namespace mkdata {

namespace {

constexpr int kColours = 64;
// Must match the rows of kCountryLooks: a country without a row would get zero-filled colours,
// which is black.
constexpr int kCountries = 9;
constexpr int kParticleSide = 32;
constexpr int kSmallSide = 16;
constexpr double kPi = std::numbers::pi;

// Shades from dark to light of one colour; colour 0 is the transparent black.
std::vector<PALETTEENTRY> Ramp(Rgb dark, Rgb light)
{
    // Entry 0 stays black; the other 63 run evenly from dark to light. t is 0 at i = 1 and 62 / 62
    // = 1 at i = 63, so both end colours are met exactly.
    std::vector<PALETTEENTRY> palette(kColours, PALETTEENTRY{0, 0, 0, 0});
    for (int i = 1; i < kColours; ++i) {
        const double t = (i - 1) / double(kColours - 2);
        const auto mix = [t](int a, int b) { return static_cast<BYTE>(std::lround(a + (b - a) * t)); };
        palette[i] = {mix(dark.r, light.r), mix(dark.g, light.g), mix(dark.b, light.b), 0};
    }
    return palette;
}

Rgb Shade(Rgb colour, double factor)
{
    // The clamp keeps a factor above 1 from wrapping the byte: 232 * 1.15 rounds to 267 and is
    // stored as 255.
    const auto scale = [factor](int v) { return static_cast<std::uint8_t>(std::clamp<long>(std::lround(v * factor), 0, 255)); };
    return {scale(colour.r), scale(colour.g), scale(colour.b)};
}

Picture Blank(int side, Rgb colour)
{
    Picture picture;
    picture.width = picture.height = side;
    picture.palette = Ramp(Shade(colour, 0.55), Shade(colour, 1.15));
    picture.pixels.assign(static_cast<std::size_t>(side) * side, 0);
    return picture;
}

// A repeatable value in 0..1 for a pixel and a seed.
double Noise(int x, int y, int seed)
{
    // Unsigned arithmetic wraps in a defined way, so the value is the same on every run. The
    // shifts fold high bits into the low 16, the only ones kept; 0xFFFF gives exactly 1.0.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFF) / 65535.0;
}

// Paints a pixel with a brightness of 0..1; 0 would be the transparent colour, so it is never used.
void Put(Picture& picture, int x, int y, double brightness)
{
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
        return;
    // Maps brightness onto shades 1 to 63: 0.0 gives 1, 0.5 gives 32 and 1.0 gives 63. The clamp
    // lets painters add noise that goes past either end.
    const int index = 1 + static_cast<int>(std::lround(std::clamp(brightness, 0.0, 1.0) * (kColours - 2)));
    picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = static_cast<std::uint8_t>(index);
}

// A cloud that spreads and thins out over its frames, its edge broken up.
Picture Puff(Rgb colour, int frame, int frames, int seed)
{
    Picture picture = Blank(kParticleSide, colour);
    picture.palette = Ramp(Shade(colour, 0.85), Shade(colour, 1.2));
    // Age runs from 0 at the first frame to 1 at the last; a single frame stays at 0 instead of
    // dividing by zero. Meanwhile the radius grows from 12 to 16 pixels and the density falls from
    // 1 to 0.45.
    const double age = frames > 1 ? frame / double(frames - 1) : 0.0;
    const double radius = kParticleSide / 2.0 * (0.75 + 0.25 * age);
    const double density = 1.0 - 0.55 * age;
    const double middle = (kParticleSide - 1) / 2.0;
    for (int y = 0; y < kParticleSide; ++y) {
        for (int x = 0; x < kParticleSide; ++x) {
            // The distance is 1 at the rim, shifted by up to 0.15 either way in 3 x 3 blocks. That
            // noise leaves the frame out, so the ragged outline doesn't flicker.
            const double d = std::hypot(x - middle, y - middle) / radius + 0.3 * (Noise(x / 3, y / 3, seed) - 0.5);
            // Beyond 0.6 pixels drop out at random, drawn anew for each frame. At d = 0.8 the
            // limit is 0.8 in the first frame, so about a fifth go, and 0.36 in the last, so about
            // two thirds go.
            const bool edge = d > 0.6 && Noise(x, y, seed + frame) > density * (1.6 - d);
            if (d >= 1.0 || edge)
                continue;
            Put(picture, x, y, 1.0 - 0.5 * d + 0.2 * (Noise(x, y, seed * 7) - 0.5));
        }
    }
    return picture;
}

// A lump (clod, stone) turned a little further each frame, lit from above.
Picture Lump(Rgb colour, int side, int frame, int seed)
{
    Picture picture = Blank(side, colour);
    constexpr int kCorners = 8;
    double radii[kCorners];
    // Corners lie 0.22 to 0.42 of the side from the middle, about 7 to 13 pixels for a side of 32,
    // so the lump fits at any turn. They don't depend on the frame, which keeps one shape
    // throughout.
    for (int i = 0; i < kCorners; ++i)
        radii[i] = side * (0.22 + 0.2 * Noise(i, seed, 3));
    // A frame turns the lump by 45 degrees, one of its eight corners, so the outline repeats after
    // eight frames. The shading below uses the unturned y, so the light stays above.
    const double turn = frame * kPi / 4.0;
    const double middle = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double angle = std::atan2(y - middle, x - middle) - turn;
            const double turns = angle / (2 * kPi);
            // The angle as a place among the corners. Taking off the floor wraps negative angles:
            // -45 degrees is -0.125 turns, which becomes 0.875 and then 7, between corners 7 and
            // 0. Rounding can lift a tiny negative angle to exactly 8, which the remainder below
            // brings back to corner 0.
            const double step = (turns - std::floor(turns)) * kCorners;
            const int i = static_cast<int>(step) % kCorners;
            const double t = step - std::floor(step);
            const double edge = radii[i] + (radii[(i + 1) % kCorners] - radii[i]) * t;
            const double d = std::hypot(x - middle, y - middle);
            if (d < edge)
                Put(picture, x, y, 0.85 - 0.5 * (y / double(side)) + 0.25 * (Noise(x, y, seed) - 0.5));
        }
    }
    return picture;
}

// A blade of grass or a leaf spinning as it flies: a bent strip, or a broad one for leaves.
Picture Blade(Rgb colour, int frame, double width, int seed)
{
    Picture picture = Blank(kSmallSide, colour);
    const double turn = frame * kPi / 8.0 + seed;
    const double middle = (kSmallSide - 1) / 2.0;
    for (int y = 0; y < kSmallSide; ++y) {
        for (int x = 0; x < kSmallSide; ++x) {
            const double u = (x - middle) * std::cos(turn) + (y - middle) * std::sin(turn);
            const double v = -(x - middle) * std::sin(turn) + (y - middle) * std::cos(turn);
            const double bend = 0.04 * u * u;
            // The strip tapers from width at its middle towards 0 eight pixels out, and is cut off
            // at seven. At u = 4 a width of 1.2 leaves 0.6 to either side, and the bend has
            // shifted it by 0.64.
            const double half = width * (1.0 - std::fabs(u) / (kSmallSide / 2.0));
            if (std::fabs(u) < kSmallSide / 2.0 - 1 && std::fabs(v - bend) < half)
                Put(picture, x, y, 0.5 + 0.5 * (u / kSmallSide + 0.5) + 0.1 * Noise(x, y, seed));
        }
    }
    return picture;
}

// Water thrown sideways from a wheel: droplets fanning out from the left edge, fewer as it ages.
Picture Splash(int frame, int frames)
{
    Picture picture = Blank(kParticleSide, {200, 215, 232});
    // Needs at least two frames, because the age divides by frames - 1.
    const double age = frame / double(frames - 1);
    constexpr int kDrops = 90;
    for (int i = 0; i < kDrops; ++i) {
        // The first frame keeps all 90 drops, as no noise value is below 0; the last loses about
        // 80 percent.
        if (Noise(i, frame, 11) < age * 0.8)
            continue;
        // These draws leave the frame out, so each drop keeps its own path. Age alone carries it
        // outwards, to x = 19 at most in the first frame and 31 in the last, and down by 6.
        const double along = Noise(i, 1, 5);
        const double x = along * (kParticleSide - 2) * (0.6 + 0.4 * age) + 1;
        const double spread = (0.15 + 0.8 * along) * kParticleSide / 2;
        const double y = kParticleSide / 2.0 + (Noise(i, 2, 5) - 0.5) * 2 * spread + age * 6;
        const int size = Noise(i, 3, 5) > 0.7 ? 2 : 1;
        for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx)
                Put(picture, static_cast<int>(x) + dx, static_cast<int>(y) + dy, 0.6 + 0.4 * Noise(i, 4, 5));
    }
    return picture;
}

// The rows of kCountryLooks are filled in the order of these fields. All share one type, so
// swapping two fields would swap their colours without a compile error.
struct COUNTRY_LOOK {
    Rgb dust;
    Rgb redDust;
    Rgb mulch;
    Rgb dryMud;
    Rgb gravel;
};

constexpr COUNTRY_LOOK kCountryLooks[kCountries] = {
    {{214, 198, 166}, {222, 176, 140}, {104, 82, 46}, {158, 122, 74}, {150, 146, 138}},
    {{226, 214, 186}, {226, 172, 136}, {118, 92, 52}, {170, 134, 84}, {176, 168, 150}},
    {{210, 204, 196}, {218, 170, 140}, {96, 80, 54}, {150, 124, 92}, {158, 154, 150}},
    {{226, 180, 140}, {230, 166, 124}, {120, 78, 40}, {176, 110, 62}, {170, 120, 90}},
    {{230, 226, 220}, {224, 180, 156}, {92, 84, 66}, {146, 132, 110}, {170, 170, 170}},
    {{214, 194, 160}, {222, 172, 134}, {112, 90, 50}, {164, 128, 78}, {156, 146, 126}},
    {{204, 174, 140}, {214, 156, 120}, {96, 70, 40}, {148, 104, 64}, {140, 120, 100}},
    {{190, 182, 166}, {206, 160, 132}, {86, 74, 50}, {132, 108, 76}, {128, 126, 120}},
    {{218, 208, 190}, {222, 172, 136}, {106, 86, 52}, {160, 130, 88}, {162, 156, 146}},
};

// Quarter sprites: the sprite's centre lies at texel (0, 0). The flare's sprites add their light
// and take their strength from their shades; the sun and its halo are laid over the sky, so their
// soft parts are stippled instead: a pixel is there as often as it is bright, and always where it
// is fully bright, so that the sun's core is solid white.
Picture Quarter(int side, Rgb colour, const std::function<double(double)>& brightness, bool stippled = false)
{
    Picture picture;
    picture.width = picture.height = side;
    picture.palette = Ramp({0, 0, 0}, colour);
    picture.pixels.assign(static_cast<std::size_t>(side) * side, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double b = brightness(std::hypot(x, y) / side);
            // Faint pixels stay transparent; Put would give even brightness 0 a visible palette
            // index.
            if (b <= 0.02)
                continue;
            if (!stippled)
                Put(picture, x, y, b);
            else if (b >= 1.0 || Noise(x, y, side) < b)
                Put(picture, x, y, 1.0);
        }
    }
    return picture;
}

double Disc(double d, double radius, double soft)
{
    // 1 up to radius, then a straight fall to 0 at radius + soft, which must be above 0. The sun's
    // 0.5 and 0.35 give 1 at d = 0.5, a half at 0.675 and 0 from 0.85.
    return std::clamp((radius + soft - d) / soft, 0.0, 1.0);
}

double Ring(double d, double radius, double width)
{
    return std::clamp(1.0 - std::fabs(d - radius) / width, 0.0, 1.0);
}

// Draws the full disc about the picture's middle, unlike Quarter. Seed 0 means one flat shade;
// other seeds mottle it in 2 x 2 blocks. The star's side of 4 and radius of 1.6 leave out just the
// four corner pixels, 2.12 from the middle.
Picture Whole(int side, Rgb colour, double radius, int seed)
{
    Picture picture;
    picture.width = picture.height = side;
    picture.palette = Ramp(Shade(colour, 0.6), colour);
    picture.pixels.assign(static_cast<std::size_t>(side) * side, 0);
    const double middle = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (std::hypot(x - middle, y - middle) <= radius)
                Put(picture, x, y, seed == 0 ? 1.0 : 0.75 + 0.25 * Noise(x / 2, y / 2, seed));
    return picture;
}

bool WritePicture(const std::filesystem::path& folder, const char* gameName, const Picture& picture)
{
    // One spelling of every folder: the game asks for some in capitals and some not, and finds
    // either way what lies on the disc in small letters.
    std::string relative = gameName;
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values other than EOF.
    for (char& c : relative)
        c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return WriteFileInFolders(folder / relative, picture.Bmp());
}

constexpr struct {
    SkySprite sprite;
    const char* name;
} kSkyFiles[] = {
    {SkySprite::Sun, "images\\lensflr\\sun.bmp"},     {SkySprite::Halo, "images\\lensflr\\sunhalo.bmp"},
    {SkySprite::Flare1, "images\\lensflr\\1.bmp"},    {SkySprite::Flare2, "images\\lensflr\\2.bmp"},
    {SkySprite::Flare3, "images\\lensflr\\3.bmp"},    {SkySprite::Flare4, "images\\lensflr\\4.bmp"},
    {SkySprite::Flare5, "images\\lensflr\\5.bmp"},    {SkySprite::Flare6, "images\\lensflr\\6.bmp"},
    {SkySprite::Flare7, "images\\lensflr\\7.bmp"},    {SkySprite::Moon, "images\\lensflr\\moon.bmp"},
    {SkySprite::Star, "images\\lensflr\\star.bmp"},   {SkySprite::Craft, "images\\lensflr\\alien.bmp"},
    {SkySprite::Flake, "images\\snow.bmp"},
};

}  // namespace

// A country outside the table gets the colours of country 0, while the seeds take its number as
// given. Seed bases are spaced for nine countries: dry mud uses 60 to 68, grey gravel 70 to 78.
Picture MakeEffectPicture(int set, int index, int country)
{
    const COUNTRY_LOOK& look = kCountryLooks[country >= 0 && country < kCountries ? country : 0];
    const int frames = EffectImageCount(set);
    switch (set) {
    case IMAGES_DUST:
        return Puff(look.dust, index, frames, 1 + country);
    case IMAGES_RED_GRAVEL_DUST:
        return Puff(look.redDust, index, frames, 20 + country);
    case IMAGES_GREY_GRAVEL_DUST:
        return Puff({170, 166, 158}, index, frames, 40);
    case IMAGES_CAR_DUST:
        return Puff({180, 160, 126}, 0, 1, 41);
    case IMAGES_LOOSE_SAND:
        return Puff({222, 202, 150}, index, frames, 42);
    case IMAGES_DRY_SNOW:
        return Puff({236, 240, 248}, index, frames, 43);
    case IMAGES_SNOW_CLOUD:
        return Puff({226, 232, 244}, index, frames, 44);
    // The clods of set A are also the car dirt's 32 x 32 brushes.
    case IMAGES_CLOD_A:
        return Lump({84, 56, 30}, kParticleSide, index, 50);
    case IMAGES_CLOD_B:
        return Lump({104, 70, 38}, kParticleSide, index, 51);
    case IMAGES_DRY_MUD:
        return Lump(look.dryMud, kSmallSide, index, 60 + country);
    case IMAGES_GREY_GRAVEL:
        return Lump(look.gravel, kSmallSide, index, 70 + country);
    case IMAGES_RED_GRAVEL:
        return Lump({176, 100, 66}, kSmallSide, index, 80 + country);
    case IMAGES_WATER_SPLASH:
        return Splash(index, frames);
    case IMAGES_GRASS1:
    case IMAGES_GRASS2:
        return Blade({76, 136, 44}, index, 1.2, 90);
    case IMAGES_YELLOW_GRASS:
        return Blade({196, 176, 76}, index, 1.2, 91);
    case IMAGES_LEAVES:
        return Blade({156, 96, 34}, index, 3.0, 92);
    case IMAGES_MULCH:
        return Lump(look.mulch, kSmallSide, index, 100 + country);
    default:
        return Blank(kSmallSide, {0, 0, 0});
    }
}

Picture MakeSkySprite(SkySprite sprite)
{
    switch (sprite) {
    case SkySprite::Sun:
        return Quarter(32, {255, 255, 255}, [](double d) { return Disc(d, 0.5, 0.35); }, true);
    case SkySprite::Halo:
        return Quarter(64, {255, 255, 255}, [](double d) { return d < 0.3 ? 0.0 : 0.35 * Disc(d, 0.35, 0.6); }, true);
    case SkySprite::Flare1:
        // A ring around a dark middle, so that the flare adds nothing where the sun's pixel is
        // read back. The image is drawn whole about the sun, so its corners stay empty.
        return Quarter(128, {255, 236, 200}, [](double d) { return 0.55 * Ring(d, 0.68, 0.22); });
    case SkySprite::Flare2:
        return Quarter(32, {150, 190, 255}, [](double d) { return 0.8 * Disc(d, 0.6, 0.15); });
    case SkySprite::Flare3:
        return Quarter(32, {160, 255, 170}, [](double d) { return Ring(d, 0.7, 0.2); });
    case SkySprite::Flare4:
        return Quarter(32, {255, 190, 120}, [](double d) { return 0.7 * Disc(d, 0.3, 0.6); });
    case SkySprite::Flare5:
        return Quarter(32, {220, 170, 255}, [](double d) { return 0.8 * Ring(d, 0.75, 0.12); });
    case SkySprite::Flare6:
        return Quarter(64, {255, 240, 210}, [](double d) { return 0.5 * Disc(d, 0.2, 0.7); });
    case SkySprite::Flare7:
        return Quarter(64, {180, 220, 255}, [](double d) { return 0.6 * Ring(d, 0.8, 0.1); });
    case SkySprite::Moon:
        return Whole(16, {236, 236, 224}, 7.5, 7);
    case SkySprite::Star:
        return Whole(4, {255, 255, 255}, 1.6, 0);
    case SkySprite::Craft:
    case SkySprite::Flake:
        return Whole(8, {255, 255, 255}, 3.8, 0);
    }
    return Blank(kSmallSide, {0, 0, 0});
}

bool WriteEffectImages(const std::string& dataFolder)
{
    const std::filesystem::path folder = dataFolder;
    // Names already painted. Where several countries, indices or sets lead to one name, the first
    // to reach it decides the picture, so a name shared by all countries gets the colours of
    // country 0.
    std::set<std::string> written;
    char name[128];
    for (int set = 0; set < kEffectImageSets; ++set) {
        for (int country = 0; country < kCountries; ++country) {
            for (int i = 0; i < EffectImageCount(set); ++i) {
                for (bool fallback : {false, true}) {
                    if (!EffectImageName(name, sizeof name, set, i, country, fallback) ||
                        !written.insert(name).second)
                        continue;
                    // The first failed write ends the run and leaves the files written before it
                    // in place.
                    if (!WritePicture(folder, name, MakeEffectPicture(set, i, country)))
                        return false;
                }
            }
        }
    }
    for (const auto& file : kSkyFiles) {
        if (!WritePicture(folder, file.name, MakeSkySprite(file.sprite)))
            return false;
    }
    return true;
}

}  // namespace mkdata
