#include "mkdata/c3d.h"

#include "game/fx/muddywheels.h"
#include "mkdata/bmp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::uint8_t kGrey[4] = {128, 128, 128, 255};
constexpr std::uint8_t kWhiteColour[4] = {255, 255, 255, 255};

template <typename T>
void Append(std::vector<std::uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

void CopyName(char* field, const std::string& name)
{
    std::memset(field, 0, QV_C3D_NAME_LENGTH);
    std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), QV_C3D_NAME_LENGTH));
}

void AppendTexture(std::vector<std::uint8_t>& out, const C3dTextureSpec& texture)
{
    C3D_TEXTURE_ENTRY entry{};
    CopyName(entry.Name, texture.name);
    entry.nSize = static_cast<std::int32_t>(texture.data.size());
    Append(out, entry);
    out.insert(out.end(), texture.data.begin(), texture.data.end());
}

void AppendShape(std::vector<std::uint8_t>& out, const C3dShapeSpec& shape)
{
    C3D_SHAPE header{};
    CopyName(header.Name, shape.name);
    header.nLength = static_cast<std::int32_t>(sizeof(C3D_SHAPE) + shape.vertices.size() * sizeof(C3D_VERTEX) +
                                               shape.faces.size() * sizeof(C3D_FACE));
    header.uNumVertices = static_cast<std::uint16_t>(shape.vertices.size());
    header.uNumFaces = static_cast<std::uint16_t>(shape.faces.size());
    header.uRenderFlags = shape.renderFlags;
    header.Centre = shape.centre;
    header.Extent = shape.extent;
    Append(out, header);
    for (const C3D_VERTEX& vertex : shape.vertices)
        Append(out, vertex);
    for (const C3D_FACE& face : shape.faces)
        Append(out, face);
}

void AppendObject(std::vector<std::uint8_t>& out, const C3dObjectSpec& object)
{
    C3D_OBJECT header{};
    header.nLength = static_cast<std::int32_t>(sizeof(C3D_OBJECT) + object.levels.size() * sizeof(std::uint16_t));
    header.nParent = object.parent;
    header.Matrix = object.matrix;
    header.uId = object.id;
    header.uNumLevels = static_cast<std::uint8_t>(object.levels.size());
    header.uDrawFlag = object.drawFlag;
    header.uDetailClass = object.detailClass;
    Append(out, header);
    for (std::uint16_t level : object.levels)
        Append(out, level);
}

std::int32_t Fixed(double value)
{
    return static_cast<std::int32_t>(std::lround(value * kOne));
}

C3D_FACE MakeFace(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::int16_t texture, const std::uint8_t colour[4],
                  std::uint16_t trackValue = 0)
{
    C3D_FACE face{};
    face.uVertex[0] = a;
    face.uVertex[1] = b;
    face.uVertex[2] = c;
    face.nTexture = texture;
    for (auto& vertexColour : face.Colour)
        std::memcpy(vertexColour, colour, 4);
    face.uTrackValue = trackValue;
    return face;
}

// Texture v runs from -1.0 to 0; the loader adds 1.0.
C3D_VERTEX MakeVertex(std::int32_t x, std::int32_t y, std::int32_t z, double u, double v, double nx, double ny,
                      double nz)
{
    return C3D_VERTEX{x, y, z, Fixed(u), Fixed(v - 1.0), Fixed(nx), Fixed(ny), Fixed(nz)};
}

// Two faces over four corners given clockwise as seen from the front: the side the device's
// default culling (counter-clockwise faces culled) draws.
void AddQuad(C3dShapeSpec& shape, const C3D_VERTEX corners[4], std::int16_t texture, const std::uint8_t colour[4],
             std::uint16_t trackValue = 0)
{
    const auto first = static_cast<std::uint16_t>(shape.vertices.size());
    shape.vertices.insert(shape.vertices.end(), corners, corners + 4);
    shape.faces.push_back(MakeFace(first, first + 1, first + 2, texture, colour, trackValue));
    shape.faces.push_back(MakeFace(first, first + 2, first + 3, texture, colour, trackValue));
}

std::int32_t TrackHeight(std::int64_t, std::int64_t z)
{
    return static_cast<std::int32_t>(z / 8);
}

// How one block of a track looks: its texture entry, its faces' track value and colour, how far
// its texture coordinates keep inside the texture's edges, and how many cells across and down its
// ground is laid in.
struct TrackBlockLook {
    std::int16_t texture;
    std::uint16_t trackValue;
    const std::uint8_t* colour;
    double inset;
    int cells = 1;
};

C3dShapeSpec MakeTrackBlockShape(int index, std::int32_t cx, std::int32_t cz, std::int32_t half,
                                 const TrackBlockLook& look)
{
    C3dShapeSpec shape;
    char name[16];
    std::snprintf(name, sizeof name, "BLK%04d", index);
    shape.name = name;
    shape.extent = QV_VECTOR{half, 0, half};
    // A grid of (cells + 1) x (cells + 1) points from the far left corner, row by row towards -z;
    // each cell is two faces over its corners clockwise from the front, as AddQuad lays them.
    const int cells = look.cells;
    const double low = look.inset;
    const double span = 1.0 - 2 * look.inset;
    for (int row = 0; row <= cells; ++row) {
        for (int column = 0; column <= cells; ++column) {
            const std::int32_t x = -half + static_cast<std::int32_t>(std::int64_t{2} * half * column / cells);
            const std::int32_t z = half - static_cast<std::int32_t>(std::int64_t{2} * half * row / cells);
            shape.vertices.push_back(MakeVertex(x, TrackHeight(std::int64_t{cx} + x, std::int64_t{cz} + z), z,
                                                low + span * column / cells, low + span * row / cells, 0.0, 1.0, 0.0));
        }
    }
    const auto at = [cells](int row, int column) { return static_cast<std::uint16_t>(row * (cells + 1) + column); };
    for (int row = 0; row < cells; ++row) {
        for (int column = 0; column < cells; ++column) {
            const std::uint16_t corners[4] = {at(row, column), at(row, column + 1), at(row + 1, column + 1),
                                              at(row + 1, column)};
            shape.faces.push_back(MakeFace(corners[0], corners[1], corners[2], look.texture, look.colour, look.trackValue));
            shape.faces.push_back(MakeFace(corners[0], corners[2], corners[3], look.texture, look.colour, look.trackValue));
        }
    }
    return shape;
}

C3dObjectSpec MakeObject(std::int16_t parent, const QV_MATRIX& matrix, std::uint32_t id,
                         std::vector<std::uint16_t> levels)
{
    C3dObjectSpec object;
    object.parent = parent;
    object.matrix = matrix;
    object.id = id;
    object.levels = std::move(levels);
    return object;
}

struct CarPartPlace {
    double x, y, z;
    double hx, hy, hz;
};

// Index = id - 6: body, side window A, side window B, roof, windscreen, rear window, gearbox,
// front, headlight A, headlight B, rear. The car's nose points along +x and its width lies
// along z, as the physics' car axes have it. The body (id 6) is centred on the model's origin:
// the game takes its half height as the model's, so the ground lies that far below the origin.
constexpr CarPartPlace kCarParts[kC3dCarParts] = {
    {0.0, 0.0, 0.0, 1.9, 0.4, 0.8},     {0.0, 0.6, 0.7, 0.9, 0.2, 0.03},  {0.0, 0.6, -0.7, 0.9, 0.2, 0.03},
    {0.0, 0.82, 0.0, 0.95, 0.03, 0.72}, {0.9, 0.6, 0.0, 0.03, 0.2, 0.7},  {-0.9, 0.6, 0.0, 0.03, 0.2, 0.7},
    {0.6, -0.1, 0.0, 0.3, 0.15, 0.3},   {1.95, 0.0, 0.0, 0.05, 0.3, 0.8}, {2.0, 0.1, 0.5, 0.05, 0.08, 0.15},
    {2.0, 0.1, -0.5, 0.05, 0.08, 0.15}, {-1.95, 0.0, 0.0, 0.05, 0.3, 0.8},
};

// The cabin (parts 1 to 5: the side windows, the roof and both screens) of each car family, as
// a shift forward and shares of the first family's length and of its height above the body; the
// panes keep their thickness. The body, the wheels and everything the physics reads stay alike.
struct CarCabin {
    double shift, length, height;
};
constexpr int kFirstCabinPart = 1;
constexpr int kLastCabinPart = 5;
constexpr double kCabinFloor = 0.4;
constexpr double kPane = 0.03;
constexpr CarCabin kCarCabins[] = {
    {0.0, 1.0, 1.0},    {-0.15, 0.9, 1.1},  {-0.1, 0.85, 1.05}, {-0.2, 0.8, 0.85}, {0.05, 1.05, 0.95},
    {0.05, 1.05, 0.95}, {0.1, 0.95, 1.0},   {-0.2, 0.85, 1.12}, {-0.1, 0.8, 0.8},  {0.05, 1.0, 0.92},
    {0.05, 1.05, 0.95}, {-0.15, 0.9, 1.08}, {0.0, 0.9, 0.88},   {0.05, 1.0, 0.92},
};

CarPartPlace CarPartOf(int part, const CarCabin& cabin)
{
    CarPartPlace p = kCarParts[part];
    if (part < kFirstCabinPart || part > kLastCabinPart)
        return p;
    p.x = cabin.shift + p.x * cabin.length;
    p.y = kCabinFloor + (p.y - kCabinFloor) * cabin.height;
    if (p.hx > kPane)
        p.hx *= cabin.length;
    if (p.hy > kPane)
        p.hy *= cabin.height;
    return p;
}

// Wheel w sits at the physics' box corner w: front wheels first, wheels 0 and 2 on the +z side,
// each touching the ground below the body.
constexpr double kWheelPlaces[kC3dCarWheels][3] = {
    {1.3, -0.05, 0.85}, {1.3, -0.05, -0.85}, {-1.3, -0.05, 0.85}, {-1.3, -0.05, -0.85}};

QV_VECTOR Half(double x, double y, double z)
{
    return QV_VECTOR{Fixed(x), Fixed(y), Fixed(z)};
}

}  // namespace

std::vector<std::uint8_t> WriteC3d(const C3dModelSpec& model)
{
    std::vector<std::uint8_t> textures;
    for (const C3dTextureSpec& texture : model.textures)
        AppendTexture(textures, texture);
    std::vector<std::uint8_t> shapes;
    for (const C3dShapeSpec& shape : model.shapes)
        AppendShape(shapes, shape);
    std::vector<std::uint8_t> objects;
    for (const C3dObjectSpec& object : model.objects)
        AppendObject(objects, object);

    C3D_HEADER header{};
    std::memcpy(header.Magic, "QV3D", 4);
    header.nVersion = QV_C3D_VERSION;
    header.uNumObjects = static_cast<std::uint16_t>(model.objects.size());
    header.uNumShapes = static_cast<std::uint16_t>(model.shapes.size());
    header.uNumTextures = static_cast<std::uint16_t>(model.textures.size());
    header.nTextureOffset = static_cast<std::int32_t>(sizeof(C3D_HEADER));
    header.nShapeOffset = static_cast<std::int32_t>(header.nTextureOffset + textures.size());
    header.nObjectOffset = static_cast<std::int32_t>(header.nShapeOffset + shapes.size());

    std::vector<std::uint8_t> out;
    Append(out, header);
    out.insert(out.end(), textures.begin(), textures.end());
    out.insert(out.end(), shapes.begin(), shapes.end());
    out.insert(out.end(), objects.begin(), objects.end());
    return out;
}

bool WriteC3dFile(const char* path, const C3dModelSpec& model)
{
    const std::vector<std::uint8_t> image = WriteC3d(model);
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    return std::fclose(file) == 0 && written;
}

std::vector<std::uint8_t> MakeC3dBmp(int width, int height, std::uint8_t colourA, std::uint8_t colourB)
{
    std::vector<PALETTEENTRY> greys(256);
    for (int i = 0; i < 256; ++i) {
        const auto grey = static_cast<std::uint8_t>(i);
        greys[static_cast<std::size_t>(i)] = PALETTEENTRY{grey, grey, grey, 0};
    }
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(((x / 4 + y / 4) & 1) ? colourA : colourB);
    return mkdata::MakeBmp(width, height, 8, greys, pixels);
}

std::vector<std::uint8_t> MakeC3dAnimation(const std::vector<C3dFrameSpec>& frames)
{
    std::vector<std::uint8_t> out;
    C3D_ANIMATION header{};
    header.cTag = QV_C3D_ANIMATION_TAG;
    header.uNumFrames = static_cast<std::uint8_t>(frames.size());
    Append(out, header);
    for (const C3dFrameSpec& frame : frames)
        Append(out, C3D_ANIMATION_FRAME{frame.texture, frame.duration, 0});
    return out;
}

QV_MATRIX C3dPlacement(std::int32_t x, std::int32_t y, std::int32_t z)
{
    QV_MATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = kOne;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

void AddC3dBox(C3dShapeSpec& shape, QV_VECTOR centre, QV_VECTOR half, std::int16_t texture,
               const std::uint8_t colour[4], const C3dSideLight& light)
{
    const C3dBoxSide whole{texture, 0.0, 0.0, 1.0, 1.0};
    AddC3dPaintedBox(shape, centre, half, {whole, whole, whole, whole, whole, whole}, colour, light);
}

void AddC3dPaintedBox(C3dShapeSpec& shape, QV_VECTOR centre, QV_VECTOR half, const C3dBoxSides& sides,
                      const std::uint8_t colour[4], const C3dSideLight& light)
{
    // One quad per side, its corners clockwise seen from outside: the front side that the
    // device's default culling keeps.
    constexpr int kSides[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    // Seen from outside the corners run clockwise from the bottom right, and so do the picture's.
    constexpr double kCornerUV[4][2] = {{1.0, 1.0}, {0.0, 1.0}, {0.0, 0.0}, {1.0, 0.0}};
    for (std::size_t s = 0; s < std::size(kSides); ++s) {
        const auto& side = kSides[s];
        const double nx = (side[0][0] + side[2][0]) / 2.0;
        const double ny = (side[0][1] + side[2][1]) / 2.0;
        const double nz = (side[0][2] + side[2][2]) / 2.0;
        const C3dBoxSide& paint = sides[s];
        C3D_VERTEX corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = MakeVertex(centre.x + side[i][0] * half.x, centre.y + side[i][1] * half.y,
                                    centre.z + side[i][2] * half.z,
                                    paint.left + kCornerUV[i][0] * (paint.right - paint.left),
                                    paint.top + kCornerUV[i][1] * (paint.bottom - paint.top), nx, ny, nz);
        std::uint8_t lit[4];
        for (int c = 0; c < 3; ++c)
            lit[c] = static_cast<std::uint8_t>(std::lround(colour[c] * light[s]));
        lit[3] = colour[3];
        AddQuad(shape, corners, paint.texture, lit);
    }
}

void AddC3dGroundQuad(C3dShapeSpec& shape, const QV_VECTOR (&corners)[4], std::int16_t texture,
                      const std::uint8_t colour[4])
{
    constexpr double kU[4] = {0.0, 1.0, 1.0, 0.0};
    constexpr double kV[4] = {0.0, 0.0, 1.0, 1.0};
    C3D_VERTEX vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = MakeVertex(corners[i].x, corners[i].y, corners[i].z, kU[i], kV[i], 0.0, 1.0, 0.0);
    AddQuad(shape, vertices, texture, colour);
}

void FitC3dBounds(C3dShapeSpec& shape)
{
    if (shape.vertices.empty())
        return;
    QV_VECTOR low{shape.vertices[0].x, shape.vertices[0].y, shape.vertices[0].z};
    QV_VECTOR high = low;
    for (const C3D_VERTEX& v : shape.vertices) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    shape.centre = {low.x + (high.x - low.x) / 2, low.y + (high.y - low.y) / 2, low.z + (high.z - low.z) / 2};
    shape.extent = {(high.x - low.x) / 2, (high.y - low.y) / 2, (high.z - low.z) / 2};
}

C3dShapeSpec MakeC3dBox(const std::string& name, QV_VECTOR half, std::int16_t texture, const std::uint8_t colour[4])
{
    C3dShapeSpec shape;
    shape.name = name;
    AddC3dBox(shape, QV_VECTOR{0, 0, 0}, half, texture, colour, kC3dEvenLight);
    FitC3dBounds(shape);
    return shape;
}

namespace {

template <typename BlockLookAt>
C3dModelSpec MakeTrackGrid(int columns, int rows, std::int32_t blockSize, BlockLookAt lookAt, std::int32_t firstCentre = 0)
{
    C3dModelSpec model;
    model.objects.push_back(MakeObject(-1, C3dPlacement(0, 0, 0), 0, {}));
    const std::int32_t half = blockSize / 2;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = row * columns + column;
            const std::int32_t cx = firstCentre + column * blockSize;
            const std::int32_t cz = firstCentre + (rows - 1 - row) * blockSize;
            model.shapes.push_back(MakeTrackBlockShape(index, cx, cz, half, lookAt(model, index, column, cx, cz)));
            model.objects.push_back(
                MakeObject(-1, C3dPlacement(cx, 0, cz), static_cast<std::uint32_t>(index), {static_cast<std::uint16_t>(index)}));
        }
    }
    return model;
}

// A texture side for a painted block: about two texels a unit, a power of two from 16 to 128.
int GroundTexels(std::int32_t blockSize)
{
    int texels = 16;
    while (texels < 128 && texels < 2 * blockSize / kOne)
        texels *= 2;
    return texels;
}

}  // namespace

C3dModelSpec MakeTrackC3d(int columns, int rows, std::int32_t blockSize)
{
    auto checks = [&](C3dModelSpec&, int, int column, std::int32_t, std::int32_t) {
        const bool grass = column == 0 || column == columns - 1;
        return TrackBlockLook{static_cast<std::int16_t>(grass ? 1 : 0),
                              grass ? kC3dTrackGrassValue : kC3dTrackRoadValue, kGrey, 0.0};
    };
    C3dModelSpec model = MakeTrackGrid(columns, rows, blockSize, checks);
    model.textures = {{"ROAD", MakeC3dBmp(32, 32, 90, 110)}, {"GRASS", MakeC3dBmp(32, 32, 60, 70)}};
    return model;
}

// At night the cars' lamps light the ground vertex by vertex in a pool 44 units across: a block the
// road crosses is laid in cells of a quarter of that, so that the pool finds points to light on the
// road ahead.
constexpr double kLitCellSize = 11.0;

C3dModelSpec MakeRoadTrackC3d(int columns, int rows, std::int32_t blockSize, const mkdata::RoadPlan& road,
                              std::int32_t firstCentre)
{
    const int texels = road.texels > 0 ? road.texels : GroundTexels(blockSize);
    const double size = static_cast<double>(blockSize) / kOne;
    const int roadCells = std::max(1, static_cast<int>(std::ceil(size / kLitCellSize)));
    mkdata::RoadPlan banks = road;
    banks.halfWidth = road.bankOffset + 1.0;
    std::int16_t bareGround = -1;
    return MakeTrackGrid(columns, rows, blockSize,
                         [&](C3dModelSpec& model, int index, int, std::int32_t cx, std::int32_t cz) {
                             const double x0 = static_cast<double>(cx) / kOne - size / 2;
                             const double z0 = static_cast<double>(cz) / kOne + size / 2;
                             const bool onRoad = mkdata::GroundHasRoad(road, x0, z0, size);
                             const bool bare = road.lookAlong != nullptr && !mkdata::GroundHasRoad(banks, x0, z0, size);
                             if (!bare || bareGround < 0) {
                                 mkdata::RoadPlan here = road;
                                 if (road.lookAlong != nullptr)
                                     here.look = road.lookAlong(z0 - size / 2);
                                 char name[16];
                                 std::snprintf(name, sizeof name, "GRND%04d", index);
                                 model.textures.push_back(
                                     {name, mkdata::MakeGroundPicture(here, x0, z0, size, texels).Bmp()});
                                 if (bare)
                                     bareGround = static_cast<std::int16_t>(model.textures.size() - 1);
                             }
                             const auto texture = bare ? bareGround : static_cast<std::int16_t>(model.textures.size() - 1);
                             return TrackBlockLook{texture, onRoad ? kC3dTrackRoadValue : kC3dTrackGrassValue,
                                                   kWhiteColour, 0.5 / texels, onRoad ? roadCells : 1};
                         },
                         firstCentre);
}

C3dModelSpec MakeSceneryC3d()
{
    C3dModelSpec model;
    model.textures.push_back({"SIGN", MakeC3dBmp(16, 16, 200, 30)});
    model.shapes.push_back(MakeC3dBox("TREE", Half(1.0, 4.0, 1.0), -1, kGrey));
    model.shapes.push_back(MakeC3dBox("POST", Half(0.1, 1.5, 0.1), -1, kWhiteColour));
    model.shapes.push_back(MakeC3dBox("BOARD", Half(1.0, 0.5, 0.05), 0, kWhiteColour));
    // Until an object names parent -1 the file makes fixed models, placed by the last object
    // without levels.
    model.objects.push_back(MakeObject(0, C3dPlacement(Fixed(50), 0, Fixed(50)), 0, {}));
    model.objects.push_back(MakeObject(0, C3dPlacement(0, 0, 0), 0, {0}));
    model.objects.push_back(MakeObject(0, C3dPlacement(Fixed(80), 0, Fixed(20)), 0, {}));
    model.objects.push_back(MakeObject(0, C3dPlacement(0, 0, 0), 0, {0}));
    model.objects.push_back(MakeObject(-1, C3dPlacement(Fixed(30), 0, Fixed(30)), kC3dSceneryPostId, {1}));
    model.objects.push_back(MakeObject(4, C3dPlacement(0, Fixed(1.5), 0), kC3dSceneryBoardId, {2}));
    model.objects.push_back(MakeObject(-1, C3dPlacement(Fixed(60), 0, Fixed(10)), kC3dSceneryPostId, {1}));
    return model;
}

namespace {

constexpr double kHorizonRadius = 500.0;
constexpr double kHorizonRingHeight = 100.0;
// How far the land reaches below the hills: far enough to meet the track's ground from any place
// on it, and no further, since the ground hides nearly all of it.
constexpr double kHorizonSkirt = 60.0;
// The sky's rings, as heights above the ring's top in shares of the radius; the last is the
// zenith.
constexpr double kSkyRings[] = {0.0, 0.25, 0.55, 0.85, 1.0};

struct HorizonBuilder {
    C3dShapeSpec shape;
    double grade;

    // A point at angle a round the ring (0 along +z), `reach` of the radius out and `height` up,
    // tilted with the ground; its normal points to the middle of the ring's top.
    C3D_VERTEX Point(double a, double reach, double height, double u, double v) const
    {
        const double x = kHorizonRadius * reach * std::sin(a);
        const double z = kHorizonRadius * reach * std::cos(a);
        const double y = height + grade * z;
        const double up = kHorizonRingHeight - y;
        const double length = std::max(1.0, std::sqrt(x * x + up * up + z * z));
        return MakeVertex(Fixed(x), Fixed(y), Fixed(z), u, v, -x / length, up / length, -z / length);
    }

    void Quad(const C3D_VERTEX (&corners)[4], std::int16_t texture) { AddQuad(shape, corners, texture, kWhiteColour); }

    void Triangle(const C3D_VERTEX& a, const C3D_VERTEX& b, const C3D_VERTEX& c, std::int16_t texture)
    {
        const auto first = static_cast<std::uint16_t>(shape.vertices.size());
        shape.vertices.insert(shape.vertices.end(), {a, b, c});
        shape.faces.push_back(MakeFace(first, first + 1, first + 2, texture, kWhiteColour));
    }
};

}  // namespace

C3dModelSpec MakeHorizonC3d(double grade, const mkdata::HorizonLook& look, bool night)
{
    enum : std::int16_t { kSky, kHillsA, kHillsB, kLand };
    C3dModelSpec model;
    model.textures = {{"SKY", mkdata::MakeSkyPicture(look, night).Bmp()},
                      {"HILLS0", mkdata::MakeHillsPicture(look, 0, night).Bmp()},
                      {"HILLS1", mkdata::MakeHillsPicture(look, 1, night).Bmp()},
                      {"LAND", mkdata::MakeSpeckledPicture(look.land).Bmp()}};
    HorizonBuilder b{{}, grade};
    b.shape.name = "HORIZON";
    const double step = 2.0 * std::numbers::pi / kC3dHorizonQuads;
    for (int q = 0; q < kC3dHorizonQuads; ++q) {
        const double a0 = q * step;
        const double a1 = (q + 1) * step;
        // Every face is clockwise seen from the centre, where the camera stands: the ring faces
        // inwards. The land below the hills reaches down where the track's ground ends.
        b.Quad({b.Point(a0, 1, -kHorizonSkirt, 0, 1), b.Point(a0, 1, 0, 0, 0), b.Point(a1, 1, 0, 1, 0),
                b.Point(a1, 1, -kHorizonSkirt, 1, 1)},
               kLand);
        b.Quad({b.Point(a0, 1, 0, 0, 1), b.Point(a0, 1, kHorizonRingHeight, 0, 0),
                b.Point(a1, 1, kHorizonRingHeight, 1, 0), b.Point(a1, 1, 0, 1, 1)},
               q % 2 == 0 ? kHillsA : kHillsB);
        // The sky: rings closing over the top, the texture's top row at the zenith.
        for (std::size_t r = 0; r + 1 < std::size(kSkyRings); ++r) {
            auto ring = [&](std::size_t i, double a) {
                const double rise = kSkyRings[i];
                return b.Point(a, std::sqrt(1.0 - rise * rise), kHorizonRingHeight + kHorizonRadius * rise, 0.5,
                               1.0 - std::asin(rise) / (std::numbers::pi / 2));
            };
            if (r + 2 < std::size(kSkyRings))
                b.Quad({ring(r, a0), ring(r + 1, a0), ring(r + 1, a1), ring(r, a1)}, kSky);
            else
                b.Triangle(ring(r, a0), ring(r + 1, a0), ring(r, a1), kSky);
        }
    }
    FitC3dBounds(b.shape);
    model.shapes.push_back(b.shape);
    model.objects.push_back(MakeObject(-1, C3dPlacement(0, 0, 0), 0, {0}));
    return model;
}

namespace {

// A part of the body picture as a box side's share of it; flipped, its left and right swap.
C3dBoxSide BodyPaint(const mkdata::TexelRect& r, bool flipped = false)
{
    const double side = mkdata::car_body::kSide;
    const double left = (flipped ? r.right : r.left) / side;
    const double right = (flipped ? r.left : r.right) / side;
    return {kC3dCarBody, left, r.top / side, right, r.bottom / side};
}

// The body-painted parts' sides, in the order +z, -z, +x, -x, +y, -y: the body carries the left
// side (+z), the right side, the roof and the floor pan; the roof part its top; the tail part the
// tail, seen from behind with the car's right (-z) on the right; the cabin's sides plain paint.
C3dBoxSides BodySides(int part)
{
    using namespace mkdata::car_body;
    const C3dBoxSide plain = BodyPaint(kPlain);
    switch (part) {
    case 0:
        return {BodyPaint(kLeftSide), BodyPaint(kRightSide), plain, BodyPaint(kTail, true), BodyPaint(kRoof),
                BodyPaint(kFloorPan)};
    case 3:
        return {plain, plain, plain, plain, BodyPaint(kRoof), plain};
    case 10:
        return {plain, plain, plain, BodyPaint(kTail, true), plain, plain};
    default:
        return {plain, plain, plain, plain, plain, plain};
    }
}

// A wheel's sides: the sharp tyre outside (+z for wheels 0 and 2, -z for the others), the blurred
// one inside, and the tread on the tile of the given level round the rim.
C3dBoxSides WheelSides(int wheel, const TREAD_TILE& tile)
{
    const C3dBoxSide tread{kC3dCarTread, tile.lowU / double(kTreadTileScale), tile.lowV / double(kTreadTileScale),
                           tile.highU / double(kTreadTileScale), tile.highV / double(kTreadTileScale)};
    const C3dBoxSide sharp{kC3dCarTyre, 0.0, 0.0, 1.0, 1.0};
    const C3dBoxSide blurred{kC3dCarTyreBlur, 0.0, 0.0, 1.0, 1.0};
    const bool outsideAtPlusZ = wheel % 2 == 0;
    return {outsideAtPlusZ ? sharp : blurred, outsideAtPlusZ ? blurred : sharp, tread, tread, tread, tread};
}

mkdata::Picture TreadPictureOf(const TREAD_LAYOUT& layout)
{
    mkdata::TexelRect tiles[kTreadLevels];
    for (int k = 0; k < kTreadLevels; ++k)
        tiles[k] = {layout.tiles[k].lowU, layout.tiles[k].lowV, layout.tiles[k].highU, layout.tiles[k].highV};
    return mkdata::MakeTreadPicture(tiles);
}

}  // namespace

C3dRoof CarRoofOf(int carType)
{
    constexpr int kRoofPart = 3;
    const CarPartPlace roof = CarPartOf(kRoofPart, kCarCabins[static_cast<std::size_t>(carType) % std::size(kCarCabins)]);
    return {Half(roof.x, roof.y + roof.hy, roof.z), Half(roof.hx, 0, roof.hz)};
}

C3dModelSpec MakeCarC3d(int carType)
{
    using mkdata::CarPaint;
    using mkdata::TyreLook;
    const TREAD_LAYOUT& layout = kTreadLayouts[static_cast<std::size_t>(carType) % std::size(kTreadLayouts)];
    const auto look = static_cast<std::size_t>(carType) % std::size(kCarCabins);
    static_assert(std::size(kCarCabins) == std::size(mkdata::kCarBodyPaints));
    C3dModelSpec model;
    model.textures = {
        {"CARBODY", mkdata::MakeCarBodyPicture(mkdata::kCarBodyPaints[look]).Bmp()},
        {"WHLNORM", mkdata::MakeTyrePicture(TyreLook::Clean, false, false).Bmp()},
        {"WHLNORMB", mkdata::MakeTyrePicture(TyreLook::Clean, false, true).Bmp()},
        {layout.name1, TreadPictureOf(layout).Bmp()},
        {"GLASS", mkdata::MakeCarPicture(CarPaint::Glass).Bmp()},
        {"HEADLAMP", mkdata::MakeCarPicture(CarPaint::Headlamp).Bmp()},
        {"GRILLE", mkdata::MakeCarPicture(CarPaint::Grille).Bmp()},
        {"UNDERSIDE", mkdata::MakeCarPicture(CarPaint::Underside).Bmp()},
    };
    // The texture of each part that is not body-painted, in the order of kCarParts; the cabin's
    // sides carry the body paint, as the car's dirt set-up finds the body texture on id 7.
    constexpr std::int16_t kPartPaint[kC3dCarParts] = {kC3dCarBody,     kC3dCarBody,     kC3dCarBody,
                                                       kC3dCarBody,     kC3dCarGlass,    kC3dCarGlass,
                                                       kC3dCarUnderside, kC3dCarGrille,  kC3dCarHeadlamp,
                                                       kC3dCarHeadlamp, kC3dCarBody};
    model.objects.push_back(MakeObject(-1, C3dPlacement(0, 0, 0), 0, {}));
    model.objects.push_back(MakeObject(0, C3dPlacement(0, 0, 0), kC3dCarBodyId, {}));
    // Each part's levels: drawn (0), fully damaged (1), undamaged (2). The damage code reads the
    // shapes' vertices in the car's own frame, so each part stands at the car's origin with its
    // box where it belongs; fully damaged, the box is crushed to half its height and pushed in,
    // and broken glass shows the dark of the car's inside.
    for (int part = 0; part < kC3dCarParts; ++part) {
        const CarPartPlace p = CarPartOf(part, kCarCabins[look]);
        const auto first = static_cast<std::uint16_t>(model.shapes.size());
        const std::int16_t paint = kPartPaint[part];
        char name[16];
        for (const char* kind : {"D", "X", "U"}) {
            const bool crushed = kind[0] == 'X';
            const double squash = crushed ? 0.5 : 1.0;
            const double shrink = crushed ? 0.85 : 1.0;
            const double drop = crushed ? 0.3 * p.hy : 0.0;
            std::snprintf(name, sizeof name, "PART%02d%s", part, kind);
            C3dShapeSpec shape;
            shape.name = name;
            const QV_VECTOR centre = Half(p.x, p.y - drop, p.z);
            const QV_VECTOR half = Half(p.hx * shrink, p.hy * squash, p.hz * shrink);
            if (paint == kC3dCarBody)
                AddC3dPaintedBox(shape, centre, half, BodySides(part), kWhiteColour, kC3dEvenLight);
            else
                AddC3dBox(shape, centre, half, crushed && paint == kC3dCarGlass ? std::int16_t{kC3dCarUnderside} : paint,
                          kWhiteColour, kC3dEvenLight);
            FitC3dBounds(shape);
            model.shapes.push_back(shape);
        }
        model.objects.push_back(MakeObject(1, C3dPlacement(0, 0, 0), kC3dCarFirstPartId + static_cast<std::uint32_t>(part),
                                           {first, static_cast<std::uint16_t>(first + 1),
                                            static_cast<std::uint16_t>(first + 2)}));
    }
    // The wheels hang from the loader's parent, the car's body dummy, which follows the physics
    // box while the car actor above the body leans and lags. Each has its own shape, so that its
    // look can change alone.
    constexpr int kCleanTreadLevel = 1;
    for (int w = 0; w < kC3dCarWheels; ++w) {
        const auto shapeIndex = static_cast<std::uint16_t>(model.shapes.size());
        C3dShapeSpec shape;
        shape.name = "WHEEL" + std::to_string(w);
        AddC3dPaintedBox(shape, QV_VECTOR{}, Half(0.35, 0.35, 0.12), WheelSides(w, layout.tiles[kCleanTreadLevel]),
                         kWhiteColour, kC3dEvenLight);
        FitC3dBounds(shape);
        model.shapes.push_back(shape);
        const double* place = kWheelPlaces[w];
        model.objects.push_back(MakeObject(-1, C3dPlacement(Fixed(place[0]), Fixed(place[1]), Fixed(place[2])),
                                           static_cast<std::uint32_t>(w + 1), {shapeIndex}));
    }
    return model;
}
