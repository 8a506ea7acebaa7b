#include "mkdata/c3d.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {

constexpr std::int32_t kOne = QV_FIXED_ONE;
constexpr std::uint32_t kBmpHeaderSize = 14 + 40;
constexpr std::uint32_t kBmpPaletteSize = 256 * 4;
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

C3dShapeSpec MakeTrackBlockShape(int index, std::int32_t cx, std::int32_t cz, std::int32_t half, bool grass)
{
    C3dShapeSpec shape;
    char name[16];
    std::snprintf(name, sizeof name, "BLK%04d", index);
    shape.name = name;
    shape.extent = QV_VECTOR{half, 0, half};
    const std::int32_t xs[4] = {-half, half, half, -half};
    const std::int32_t zs[4] = {half, half, -half, -half};
    const double us[4] = {0.0, 1.0, 1.0, 0.0};
    const double vs[4] = {0.0, 0.0, 1.0, 1.0};
    C3D_VERTEX corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = MakeVertex(xs[i], TrackHeight(std::int64_t{cx} + xs[i], std::int64_t{cz} + zs[i]), zs[i], us[i],
                                vs[i], 0.0, 1.0, 0.0);
    const std::int16_t texture = grass ? 1 : 0;
    AddQuad(shape, corners, texture, kGrey, grass ? kC3dTrackGrassValue : kC3dTrackRoadValue);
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
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) & ~3u;
    const std::uint32_t pixels = stride * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> out;
    Append(out, std::uint16_t{0x4D42});  // "BM"
    Append(out, kBmpHeaderSize + kBmpPaletteSize + pixels);
    Append(out, std::uint32_t{0});
    Append(out, kBmpHeaderSize + kBmpPaletteSize);
    Append(out, std::uint32_t{40});
    Append(out, std::int32_t{width});
    Append(out, std::int32_t{height});
    Append(out, std::uint16_t{1});
    Append(out, std::uint16_t{8});
    Append(out, std::uint32_t{0});
    Append(out, pixels);
    Append(out, std::int32_t{0});
    Append(out, std::int32_t{0});
    Append(out, std::uint32_t{256});
    Append(out, std::uint32_t{0});
    for (int i = 0; i < 256; ++i) {
        const auto grey = static_cast<std::uint8_t>(i);
        const std::uint8_t entry[4] = {grey, grey, grey, 0};
        Append(out, entry);
    }
    for (int y = height - 1; y >= 0; --y)
        for (std::uint32_t x = 0; x < stride; ++x)
            out.push_back(((x / 4 + static_cast<std::uint32_t>(y) / 4) & 1) ? colourA : colourB);
    return out;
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

C3dShapeSpec MakeC3dBox(const std::string& name, QV_VECTOR half, std::int16_t texture, const std::uint8_t colour[4])
{
    C3dShapeSpec shape;
    shape.name = name;
    shape.extent = half;
    // One quad per side, its corners clockwise seen from outside: the front side that the
    // device's default culling keeps.
    constexpr int kSides[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    constexpr double kCornerUV[4][2] = {{0.0, 1.0}, {1.0, 1.0}, {1.0, 0.0}, {0.0, 0.0}};
    for (const auto& side : kSides) {
        const double nx = (side[0][0] + side[2][0]) / 2.0;
        const double ny = (side[0][1] + side[2][1]) / 2.0;
        const double nz = (side[0][2] + side[2][2]) / 2.0;
        C3D_VERTEX corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = MakeVertex(side[i][0] * half.x, side[i][1] * half.y, side[i][2] * half.z, kCornerUV[i][0],
                                    kCornerUV[i][1], nx, ny, nz);
        AddQuad(shape, corners, texture, colour);
    }
    return shape;
}

C3dModelSpec MakeTrackC3d(int columns, int rows, std::int32_t blockSize)
{
    C3dModelSpec model;
    model.textures.push_back({"ROAD", MakeC3dBmp(32, 32, 90, 110)});
    model.textures.push_back({"GRASS", MakeC3dBmp(32, 32, 60, 70)});
    model.objects.push_back(MakeObject(-1, C3dPlacement(0, 0, 0), 0, {}));
    const std::int32_t half = blockSize / 2;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = row * columns + column;
            const std::int32_t cx = column * blockSize;
            const std::int32_t cz = (rows - 1 - row) * blockSize;
            const bool grass = column == 0 || column == columns - 1;
            model.shapes.push_back(MakeTrackBlockShape(index, cx, cz, half, grass));
            model.objects.push_back(
                MakeObject(-1, C3dPlacement(cx, 0, cz), static_cast<std::uint32_t>(index), {static_cast<std::uint16_t>(index)}));
        }
    }
    return model;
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

C3dModelSpec MakeHorizonC3d()
{
    C3dModelSpec model;
    model.textures.push_back({"SKY", MakeC3dBmp(64, 32, 180, 220)});
    C3dShapeSpec ring;
    ring.name = "HORIZON";
    constexpr double kRadius = 500.0;
    constexpr double kHeight = 60.0;
    ring.extent = Half(kRadius, kHeight, kRadius);
    const double step = 2.0 * std::numbers::pi / kC3dHorizonQuads;
    for (int q = 0; q < kC3dHorizonQuads; ++q) {
        const double a0 = q * step;
        const double a1 = (q + 1) * step;
        const double u0 = static_cast<double>(q) / kC3dHorizonQuads;
        const double u1 = static_cast<double>(q + 1) / kC3dHorizonQuads;
        // Clockwise seen from the centre, where the camera stands: the ring faces inwards.
        const C3D_VERTEX corners[4] = {
            MakeVertex(Fixed(kRadius * std::sin(a0)), 0, Fixed(kRadius * std::cos(a0)), u0, 1.0, -std::sin(a0), 0,
                       -std::cos(a0)),
            MakeVertex(Fixed(kRadius * std::sin(a0)), Fixed(kHeight), Fixed(kRadius * std::cos(a0)), u0, 0.0,
                       -std::sin(a0), 0, -std::cos(a0)),
            MakeVertex(Fixed(kRadius * std::sin(a1)), Fixed(kHeight), Fixed(kRadius * std::cos(a1)), u1, 0.0,
                       -std::sin(a1), 0, -std::cos(a1)),
            MakeVertex(Fixed(kRadius * std::sin(a1)), 0, Fixed(kRadius * std::cos(a1)), u1, 1.0, -std::sin(a1), 0,
                       -std::cos(a1)),
        };
        AddQuad(ring, corners, 0, kWhiteColour);
    }
    model.shapes.push_back(ring);
    model.objects.push_back(MakeObject(-1, C3dPlacement(0, 0, 0), 0, {0}));
    return model;
}

C3dModelSpec MakeCarC3d()
{
    C3dModelSpec model;
    model.textures.push_back({"CARBODY", MakeC3dBmp(32, 32, 40, 200)});
    model.textures.push_back({"WHEEL", MakeC3dBmp(16, 16, 10, 30)});
    model.objects.push_back(MakeObject(-1, C3dPlacement(0, 0, 0), 0, {}));
    model.objects.push_back(MakeObject(0, C3dPlacement(0, 0, 0), kC3dCarBodyId, {}));
    // Each part's levels: drawn (0), fully damaged (1, squashed to 70% of its height), undamaged (2).
    for (int part = 0; part < kC3dCarParts; ++part) {
        const CarPartPlace& p = kCarParts[part];
        const auto first = static_cast<std::uint16_t>(model.shapes.size());
        char name[16];
        for (const char* kind : {"D", "X", "U"}) {
            const double squash = kind[0] == 'X' ? 0.7 : 1.0;
            std::snprintf(name, sizeof name, "PART%02d%s", part, kind);
            model.shapes.push_back(MakeC3dBox(name, Half(p.hx, p.hy * squash, p.hz), 0, kWhiteColour));
        }
        model.objects.push_back(MakeObject(1, C3dPlacement(Fixed(p.x), Fixed(p.y), Fixed(p.z)),
                                           kC3dCarFirstPartId + static_cast<std::uint32_t>(part),
                                           {first, static_cast<std::uint16_t>(first + 1),
                                            static_cast<std::uint16_t>(first + 2)}));
    }
    const auto wheel = static_cast<std::uint16_t>(model.shapes.size());
    model.shapes.push_back(MakeC3dBox("WHEEL", Half(0.35, 0.35, 0.12), 1, kWhiteColour));
    // The wheels hang from the loader's parent, the car's body dummy, which follows the physics
    // box while the car actor above the body leans and lags.
    for (int w = 0; w < kC3dCarWheels; ++w) {
        const double* place = kWheelPlaces[w];
        model.objects.push_back(MakeObject(-1, C3dPlacement(Fixed(place[0]), Fixed(place[1]), Fixed(place[2])),
                                           static_cast<std::uint32_t>(w + 1), {wheel}));
    }
    return model;
}
