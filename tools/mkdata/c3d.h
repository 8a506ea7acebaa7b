// Writes `.c3d` model files from a simple description (textures, shapes with vertices and faces,
// objects with their detail levels), and generates the demo models: a track of a full
// rectangular grid of blocks, scenery, a horizon and a car.
#pragma once

#include "engine/3d/c3d.h"
#include "mkdata/paint.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct C3dTextureSpec {
    std::string name;  // at most 12 characters
    std::vector<std::uint8_t> data;  // a BMP or TIM image, or an animation (MakeC3dAnimation)
};

struct C3dShapeSpec {
    std::string name;  // at most 12 characters
    std::uint8_t renderFlags = 0;
    QV_VECTOR centre{};
    QV_VECTOR extent{};
    std::vector<C3D_VERTEX> vertices;
    std::vector<C3D_FACE> faces;
};

struct C3dObjectSpec {
    std::int16_t parent = -1;
    QV_MATRIX matrix{};
    std::uint32_t id = 0;
    std::uint8_t drawFlag = 0;
    std::uint8_t detailClass = 0;
    std::vector<std::uint16_t> levels;  // shape indices, QV_C3D_NO_SHAPE for none
};

struct C3dModelSpec {
    std::vector<C3dTextureSpec> textures;
    std::vector<C3dShapeSpec> shapes;
    std::vector<C3dObjectSpec> objects;
};

struct C3dFrameSpec {
    std::uint16_t texture;  // an earlier entry of the same file
    std::uint8_t duration;
};

// The file image: header, texture entries, shapes, then objects.
std::vector<std::uint8_t> WriteC3d(const C3dModelSpec& model);
// Returns whether all bytes were written.
bool WriteC3dFile(const char* path, const C3dModelSpec& model);

// An 8-bit BMP of a two-colour check pattern with a grey-ramp palette.
std::vector<std::uint8_t> MakeC3dBmp(int width, int height, std::uint8_t colourA, std::uint8_t colourB);
std::vector<std::uint8_t> MakeC3dAnimation(const std::vector<C3dFrameSpec>& frames);

QV_MATRIX C3dPlacement(std::int32_t x, std::int32_t y, std::int32_t z);

// The share of a colour each side of a box keeps, in the order +z, -z, +x, -x, +y, -y: even, or as
// daylight from above leaves it.
using C3dSideLight = std::array<double, 6>;
constexpr C3dSideLight kC3dEvenLight = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
constexpr C3dSideLight kC3dDaylight = {0.8, 0.62, 0.9, 0.7, 1.0, 0.5};
// Adds a box centred on `centre` with the given half sizes (16.16) to a shape: four vertices and
// two faces a side, every face textured with the given texture entry (-1 = coloured), its colour
// the side's share of `colour`.
void AddC3dBox(C3dShapeSpec& shape, QV_VECTOR centre, QV_VECTOR half, std::int16_t texture,
               const std::uint8_t colour[4], const C3dSideLight& light);
// What one side of a box shows: a texture entry and the part of its picture, as shares of the
// picture's width and height. The part's left edge lies at the side's left as seen from outside
// (for the upright sides; the top and bottom sides have their left towards the front, +x, and
// their top towards -z and +z); a right below the left mirrors it.
struct C3dBoxSide {
    std::int16_t texture;
    double left, top, right, bottom;
};
using C3dBoxSides = std::array<C3dBoxSide, 6>;
void AddC3dPaintedBox(C3dShapeSpec& shape, QV_VECTOR centre, QV_VECTOR half, const C3dBoxSides& sides,
                      const std::uint8_t colour[4], const C3dSideLight& light);
// Adds a quad facing up over four corners given clockwise as seen from above, its texture laid
// once over it from the first corner (left, top) to the third (right, bottom).
void AddC3dGroundQuad(C3dShapeSpec& shape, const QV_VECTOR (&corners)[4], std::int16_t texture,
                      const std::uint8_t colour[4]);
// Sets a shape's centre and extent to the box round its vertices.
void FitC3dBounds(C3dShapeSpec& shape);
// A box centred on the origin with the given half sizes (16.16), evenly coloured.
C3dShapeSpec MakeC3dBox(const std::string& name, QV_VECTOR half, std::int16_t texture, const std::uint8_t colour[4]);

// The track: `columns` x `rows` blocks of `blockSize` (16.16), row by row from the highest z
// down, each row from the lowest x up; block (row, column) is centred at
// (column x size, 0, (rows - 1 - row) x size), both moved by the road track's first centre. Object 0 is the track's root; each block is one
// object with one level. The ground rises by 1/8 of z. The plain track checks its two outer
// columns as grass and the others as road; the road track gives every block a texture of its
// own with the road painted on it, about two texels a unit, and full-bright faces.
constexpr std::uint16_t kC3dTrackRoadValue = 0;
constexpr std::uint16_t kC3dTrackGrassValue = 1;
C3dModelSpec MakeTrackC3d(int columns, int rows, std::int32_t blockSize);
C3dModelSpec MakeRoadTrackC3d(int columns, int rows, std::int32_t blockSize, const mkdata::RoadPlan& road,
                              std::int32_t firstCentre = 0);

// Scenery: two fixed models first (an object without levels places them), then actors from the
// first object whose parent is -1: a sign post with a child board, and a second post that
// shares the first one's shape by name.
constexpr std::uint32_t kC3dSceneryPostId = 20;
constexpr std::uint32_t kC3dSceneryBoardId = 21;
C3dModelSpec MakeSceneryC3d();

// The horizon: one actor whose single level closes round the camera above the ground: a ring of
// 16 upright sections of distant land and hills, and the sky over them; all of it tilted to climb
// by `grade` along z, as the ground does.
constexpr int kC3dHorizonQuads = 16;
C3dModelSpec MakeHorizonC3d(double grade = 0.0, const mkdata::HorizonLook& look = mkdata::kMeadowHorizon,
                            bool night = false);

// The car: a root, the body (id 5) whose children are the damageable parts (ids 6 to 16, each
// with its drawn, fully damaged and undamaged shapes at levels 0, 1 and 2), and the four wheels
// (ids 1 to 4) under the root, each with a shape of its own. Its colours are in its textures,
// since the game lights a car's faces with one grey: a body in its car type's paint with a band,
// glass, lamps, a grille and black tyres; each car family's cabin has a shape of its own. The
// body picture's regions lie on the body's sides, floor pan and tail as the dirt regions say;
// each wheel shows the sharp tyre picture outside, the blurred one inside, and its car type's
// tread texture round its rim, mapped on the tread tile of a wheel without mud.
constexpr std::uint32_t kC3dCarBodyId = 5;
constexpr std::uint32_t kC3dCarFirstPartId = 6;
constexpr int kC3dCarParts = 11;
constexpr int kC3dCarWheels = 4;
// The car's texture entries by purpose.
enum C3dCarTexture : std::int16_t { kC3dCarBody, kC3dCarTyre, kC3dCarTyreBlur, kC3dCarTread, kC3dCarGlass,
                                    kC3dCarHeadlamp, kC3dCarGrille, kC3dCarUnderside };
C3dModelSpec MakeCarC3d(int carType = 0);
// The top face of a car type's roof in the car's own frame: its centre and half sizes (16.16).
struct C3dRoof {
    QV_VECTOR centre;
    QV_VECTOR half;
};
C3dRoof CarRoofOf(int carType);
