/*
 * Checks the model files, bitmap and animation that the data maker generates. One test writes a
 * car model to bytes and walks them beside the specification it came from, so that any gap,
 * overlap or wrong length shows. Others look at the specifications before writing: the indices and
 * texture coordinates of faces, the side a face fronts, and what the car types share or vary. The
 * last reads single fields of the bitmap and the animation at fixed offsets.
 */
#include "mkdata/c3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Copies the bytes out because a record may start at an offset its type is not aligned for. There
// is no bounds check: offset plus the size of T must lie within the image, and T must be plain
// data.
template <typename T>
T ReadAt(const std::vector<std::uint8_t>& image, std::size_t offset)
{
    T value;
    std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}

// Walks the records the way a reader does and checks that they tile the file exactly.
TEST(C3dWriter, RecordsFollowOneAnotherFromTheHeaderOffsets)
{
    const C3dModelSpec spec = MakeCarC3d();
    const std::vector<std::uint8_t> image = WriteC3d(spec);
    const auto header = ReadAt<C3D_HEADER>(image, 0);
    EXPECT_EQ(std::memcmp(header.Magic, "QV3D", 4), 0);
    EXPECT_EQ(header.nVersion, QV_C3D_VERSION);
    ASSERT_EQ(header.uNumTextures, spec.textures.size());
    ASSERT_EQ(header.uNumShapes, spec.shapes.size());
    ASSERT_EQ(header.uNumObjects, spec.objects.size());

    // Only the start comes from the header. After that the position moves by record sizes alone,
    // so its agreement with the next section's offset proves that nothing lies between them.
    std::size_t at = static_cast<std::size_t>(header.nTextureOffset);
    for (const C3dTextureSpec& texture : spec.textures) {
        const auto entry = ReadAt<C3D_TEXTURE_ENTRY>(image, at);
        // A name that fills its whole field has no terminating zero, so the length is bounded by
        // the field.
        EXPECT_EQ(std::string(entry.Name, strnlen(entry.Name, QV_C3D_NAME_LENGTH)), texture.name);
        EXPECT_EQ(static_cast<std::size_t>(entry.nSize), texture.data.size());
        at += sizeof entry + texture.data.size();
    }
    EXPECT_EQ(at, static_cast<std::size_t>(header.nShapeOffset));
    for (const C3dShapeSpec& shape : spec.shapes) {
        const auto record = ReadAt<C3D_SHAPE>(image, at);
        EXPECT_EQ(record.uNumVertices, shape.vertices.size());
        EXPECT_EQ(record.uNumFaces, shape.faces.size());
        // A record is 48 bytes, then 32 for a vertex and 24 for a face: three vertices and one
        // face make 48 + 96 + 24 = 168.
        EXPECT_EQ(static_cast<std::size_t>(record.nLength), 48 + 32 * shape.vertices.size() + 24 * shape.faces.size());
        at += static_cast<std::size_t>(record.nLength);
    }
    EXPECT_EQ(at, static_cast<std::size_t>(header.nObjectOffset));
    for (const C3dObjectSpec& object : spec.objects) {
        const auto record = ReadAt<C3D_OBJECT>(image, at);
        EXPECT_EQ(record.nParent, object.parent);
        EXPECT_EQ(record.uId, object.id);
        ASSERT_EQ(record.uNumLevels, object.levels.size());
        // The list of levels starts 80 bytes into the object's record with two bytes an entry, so
        // level 1 is read at 82.
        for (std::size_t level = 0; level < object.levels.size(); ++level)
            EXPECT_EQ(ReadAt<std::uint16_t>(image, at + 80 + 2 * level), object.levels[level]);
        at += static_cast<std::size_t>(record.nLength);
    }
    // The last record must end where the file does, with no bytes left over.
    EXPECT_EQ(at, image.size());
}

TEST(C3dWriter, GeneratedFacesNameTheirShapesVerticesAndTheFilesTextures)
{
    for (const C3dModelSpec& spec : {MakeTrackC3d(3, 2, 10 * QV_FIXED_ONE), MakeSceneryC3d(), MakeHorizonC3d(), MakeCarC3d()})
        for (const C3dShapeSpec& shape : spec.shapes) {
            EXPECT_LE(shape.name.size(), static_cast<std::size_t>(QV_C3D_NAME_LENGTH));
            for (const C3D_FACE& face : shape.faces) {
                for (std::uint16_t v : face.uVertex)
                    EXPECT_LT(v, shape.vertices.size()) << shape.name;
                // A texture of -1 is allowed beside the indices of the model's own list; anything
                // lower is not.
                EXPECT_GE(face.nTexture, -1);
                EXPECT_LT(face.nTexture, static_cast<int>(spec.textures.size()));
            }
            for (const C3D_VERTEX& vertex : shape.vertices) {
                // The v coordinate runs from minus one to zero in fixed point, so a face stays
                // within one height of its texture.
                EXPECT_GE(vertex.v, -QV_FIXED_ONE) << shape.name;
                EXPECT_LE(vertex.v, 0) << shape.name;
            }
        }
}

// The front of a face is the side from which its corners run clockwise (the device culls
// counter-clockwise faces by default); in this left-handed space that is the side the cross
// product (b - a) x (c - a) points to. Every generated face's front must agree with the normals
// written at its corners: outwards for boxes and the car, inwards for the horizon ring, up for
// the track.
TEST(C3dWriter, EveryGeneratedFaceFrontsTheSideItsNormalsPointTo)
{
    for (const C3dModelSpec& spec : {MakeTrackC3d(3, 2, 10 * QV_FIXED_ONE), MakeSceneryC3d(), MakeHorizonC3d(), MakeCarC3d()})
        for (const C3dShapeSpec& shape : spec.shapes)
            for (const C3D_FACE& face : shape.faces) {
                const C3D_VERTEX& a = shape.vertices[face.uVertex[0]];
                const C3D_VERTEX& b = shape.vertices[face.uVertex[1]];
                const C3D_VERTEX& c = shape.vertices[face.uVertex[2]];
                // The edges are taken in doubles so that neither the differences nor the products
                // below can overflow an integer.
                const double e1[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
                const double e2[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
                // Edges (0,0,1) and (1,0,0), for example, give (0,1,0), a face that fronts up;
                // swapping them gives (0,-1,0).
                const double front[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                         e1[0] * e2[1] - e1[1] * e2[0]};
                // A positive dot product means less than a right angle between front and normal. A
                // face without area has a zero front and fails too.
                for (const C3D_VERTEX* corner : {&a, &b, &c})
                    EXPECT_GT(front[0] * corner->nx + front[1] * corner->ny + front[2] * corner->nz, 0.0)
                        << shape.name;
            }
}

// Compares positions in order and nothing else, so shapes with the same corners but other normals
// or texture coordinates still count as the same.
bool SameCorners(const C3dShapeSpec& a, const C3dShapeSpec& b)
{
    if (a.vertices.size() != b.vertices.size())
        return false;
    for (std::size_t i = 0; i < a.vertices.size(); ++i)
        if (a.vertices[i].x != b.vertices[i].x || a.vertices[i].y != b.vertices[i].y || a.vertices[i].z != b.vertices[i].z)
            return false;
    return true;
}

// Every car type stands on the first car's body and wheels, which the physics and the damage read;
// the families' cabins differ and each stays on its body: above its top, within its length.
TEST(C3dWriter, EveryCarTypeSetsItsOwnCabinOnTheSameBodyAndWheels)
{
    const C3dModelSpec first = MakeCarC3d(0);
    std::set<std::int32_t> roofTops;
    for (int type = 0; type < static_cast<int>(std::size(mkdata::kCarBodyPaints)); ++type) {
        SCOPED_TRACE(type);
        const C3dModelSpec car = MakeCarC3d(type);
        // The loops below use one index for both cars, so the counts must agree before they run;
        // shapes and objects are also expected in the same order.
        ASSERT_EQ(car.shapes.size(), first.shapes.size());
        ASSERT_EQ(car.objects.size(), first.objects.size());
        const C3dShapeSpec* body = nullptr;
        for (std::size_t i = 0; i < car.shapes.size(); ++i) {
            const C3dShapeSpec& shape = car.shapes[i];
            if (shape.name.starts_with("PART00") || shape.name.starts_with("WHEEL")) {
                EXPECT_TRUE(SameCorners(shape, first.shapes[i])) << shape.name;
            }
            if (shape.name == "PART00D")
                body = &shape;
        }
        for (std::size_t i = 0; i < car.objects.size(); ++i) {
            EXPECT_EQ(car.objects[i].id, first.objects[i].id);
            // A byte comparison, so the matrices must agree exactly and not just nearly.
            EXPECT_EQ(std::memcmp(&car.objects[i].matrix, &first.objects[i].matrix, sizeof(QV_MATRIX)), 0);
        }
        ASSERT_NE(body, nullptr);
        for (const C3dShapeSpec& shape : car.shapes) {
            // Names are compared as text: "PART00D" sorts before the range and "WHEEL" after it,
            // which leaves the parts from "PART01" to "PART05U".
            if (shape.name < "PART01" || shape.name > "PART05U")
                continue;
            // The extent is half the size, so centre minus extent is the part's lowest point,
            // which may touch the body's top but not sink below it. The two checks after it do the
            // same for both ends along x.
            EXPECT_GE(shape.centre.y - shape.extent.y, body->centre.y + body->extent.y) << shape.name;
            EXPECT_LE(shape.centre.x + shape.extent.x, body->centre.x + body->extent.x) << shape.name;
            EXPECT_GE(shape.centre.x - shape.extent.x, body->centre.x - body->extent.x) << shape.name;
            if (shape.name == "PART03D")
                roofTops.insert(shape.centre.y + shape.extent.y);
        }
    }
    // The set keeps equal heights once, so types may share a roof height as long as eight
    // different ones remain.
    EXPECT_GE(roofTops.size(), 8u) << "the families' cabins differ";
}

TEST(C3dWriter, TheBmpAndTheAnimationCarryTheirSizes)
{
    const std::vector<std::uint8_t> bmp = MakeC3dBmp(6, 3, 1, 2);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(ReadAt<std::uint32_t>(bmp, 2), bmp.size());
    EXPECT_EQ(ReadAt<std::int32_t>(bmp, 18), 6);
    EXPECT_EQ(ReadAt<std::int32_t>(bmp, 22), 3);
    EXPECT_EQ(ReadAt<std::uint16_t>(bmp, 28), 8);
    // A row of 6 one-byte pixels is padded to 8, so three rows take 24 bytes and the file 14 + 40
    // + 1024 + 24 = 1102.
    EXPECT_EQ(bmp.size(), 14u + 40 + 1024 + 8 * 3);  // rows padded to 4 bytes

    const std::vector<std::uint8_t> animation = MakeC3dAnimation({{0, 4}, {2, 8}});
    ASSERT_EQ(animation.size(), 16u);
    EXPECT_EQ(animation[0], 'A');
    EXPECT_EQ(animation[4], 2);
    // The second entry, {2, 8}, starts at byte 12: its first number fills two bytes and its second
    // follows at 14.
    EXPECT_EQ(ReadAt<std::uint16_t>(animation, 12), 2);
    EXPECT_EQ(animation[14], 8);
}

}  // namespace
