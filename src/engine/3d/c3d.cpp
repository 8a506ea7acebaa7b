/*
 * Turns a 3D file held in memory into textures, models, actors, fixed models or track blocks,
 * depending on the load type. The header and the position of each record are checked first, so a
 * refused file builds nothing. Textures are then loaded ahead of the objects, because faces name
 * them by their number in the file and need the engine slot instead. Objects follow in file order,
 * since a parent must already exist and a matrix set by one object can place the next. The state
 * of one load travels in a Load record, while device and texture work goes through a replaceable
 * service table.
 */
#include "engine/3d/c3d.h"

#include "engine/3d/c3dservices.h"
#include "engine/3d/cameras.h"
#include "engine/3d/drawprim.h"
#include "engine/3d/light.h"
#include "engine/3d/mats.h"
#include "engine/3d/matrixop.h"
#include "engine/3d/tblk.h"
#include "engine/sys/debug.h"
#include "engine/sys/heap.h"
#include "host/d3d/d3dcore.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/C3d";
// Upper bound of the slot scan in QvFindTexture, which usually ends sooner by counting the
// textures it has met.
constexpr int kTextureTableSize = 2048;
constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr std::uint8_t kBlack[3] = {0, 0, 0};
constexpr std::uint8_t kNightCarLight[4] = {40, 40, 40, 150};
constexpr std::uint8_t kDayCarLight[4] = {150, 150, 150, 150};
constexpr std::uint8_t kSceneryAlpha = 150;
constexpr float kMaterialPower = 20.0f;
constexpr int kMaterialRampSize = 16;
constexpr int kTimImageFlags = QV_IMAGE_TIM | QV_IMAGE_KEEP_SOURCE;
constexpr int kBmpImageFlags = QV_IMAGE_BMP | QV_IMAGE_KEEP_SOURCE;

// Null means the program's own services are used; see QvGetC3dServices.
const QV_C3D_SERVICES* gpServices;
// When set, day track, scenery and SHT faces keep the colours stored in the file instead of taking
// the ambient colour.
int gboDefaultColours;
int gboFileRefused;

// The file image; records are read only where the layout has checked that they fit.
struct Image {
    // The bytes are borrowed, so the caller's buffer must outlive the load.
    const std::uint8_t* bytes;
    std::uint64_t size;

    // Written without adding offset and length, so a huge value cannot wrap round and pass. With
    // size 100 and offset 90, a length of 20 fails because only 10 bytes are left. The offset test
    // must come first, or the subtraction could go below zero.
    bool Fits(std::uint64_t offset, std::uint64_t length) const { return offset <= size && length <= size - offset; }

    // Copies instead of casting the pointer, because records can start at addresses that are not
    // aligned for their type. The caller must have checked the range with Fits.
    template <typename T>
    T Read(std::uint64_t offset) const
    {
        T value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
};

struct TextureRecord {
    C3D_TEXTURE_ENTRY entry;
    std::uint64_t dataOffset;
};

struct ShapeRecord {
    C3D_SHAPE header;
    // Offset of the shape header. The vertices follow it directly, and the faces follow the
    // vertices.
    std::uint64_t offset;
};

struct ObjectRecord {
    C3D_OBJECT header;
    int numLevels;  // at most four
    std::uint16_t shapes[QV_MAX_DETAIL_LEVELS];
};

// Where every record of the file lies, each one checked to fit in the image.
struct Layout {
    C3D_HEADER header;
    std::vector<TextureRecord> textures;
    std::vector<ShapeRecord> shapes;
    std::vector<ObjectRecord> objects;
};

// Returns false so that a check can report and fail in one statement; the line is passed in so
// that the report points at the check itself.
bool Refuse(const char* message, int line)
{
    QvTryBoolFailed(message, line, kSource);
    return false;
}

bool IsTrack(int type)
{
    return type == QV_C3D_TRACK_DAY || type == QV_C3D_TRACK_NIGHT;
}

// A range test, so it depends on the car load types having consecutive values.
bool IsCar(int type)
{
    return type >= QV_C3D_CAR_SHARED_COURSE && type <= QV_C3D_FRONT_END_CAR;
}

// For these types a shape whose name is already loaded is shared by BuildLevel instead of being
// built again.
bool SharesShapes(int type)
{
    return type == QV_C3D_SCENERY || type == QV_C3D_HORIZON || type == QV_C3D_HEAD || type == QV_C3D_FACING;
}

// A 12-character name as a terminated string.
struct Name {
    // The extra zero byte ends a name that fills all 12 characters.
    char text[QV_C3D_NAME_LENGTH + 1] = {};

    explicit Name(const char* name12) { std::memcpy(text, name12, QV_C3D_NAME_LENGTH); }
};

bool IsAnimation(const Image& image, std::uint64_t data, std::int32_t size)
{
    // The size test guards the read of the first byte, as an empty entry may sit at the very end
    // of the image.
    return size > 0 && image.bytes[data] == QV_C3D_ANIMATION_TAG;
}

// The description and the frames that are read (at most 16) lie inside the entry.
bool AnimationFits(const Image& image, std::uint64_t data, std::int32_t size)
{
    if (static_cast<std::uint32_t>(size) < sizeof(C3D_ANIMATION))
        return false;
    // Clamped the same way as in LoadAnimatedTexture, so an entry that claims 20 frames needs room
    // for just the 16 that will be read.
    const int frames = std::min<int>(image.Read<C3D_ANIMATION>(data).uNumFrames, QV_MAX_ANIMATION_FRAMES);
    return static_cast<std::uint32_t>(size) >= sizeof(C3D_ANIMATION) + frames * sizeof(C3D_ANIMATION_FRAME);
}

bool ReadTextureRecords(const Image& image, Layout& layout)
{
    // A negative offset turns into a large positive one here. The loop tests the signed value, so
    // a file with no textures may carry any offset.
    std::uint64_t offset = static_cast<std::uint32_t>(layout.header.nTextureOffset);
    for (int i = 0; i < layout.header.uNumTextures; ++i) {
        if (layout.header.nTextureOffset < 0 || !image.Fits(offset, sizeof(C3D_TEXTURE_ENTRY)))
            return Refuse(QvFormatString("ERROR (Loading C3D File): Texture entry %d is outside the file", i),
                          __LINE__);
        const auto entry = image.Read<C3D_TEXTURE_ENTRY>(offset);
        const std::uint64_t data = offset + sizeof(C3D_TEXTURE_ENTRY);
        // The sign is tested before the cast, since a size of -1 would otherwise become
        // 4294967295.
        if (entry.nSize < 0 || !image.Fits(data, static_cast<std::uint32_t>(entry.nSize)))
            return Refuse(QvFormatString("ERROR (Loading C3D File): Texture entry %d runs past the end of the file", i),
                          __LINE__);
        if (IsAnimation(image, data, entry.nSize) && !AnimationFits(image, data, entry.nSize))
            return Refuse(QvFormatString("ERROR (Loading C3D File): Animated texture %d is cut short", i), __LINE__);
        layout.textures.push_back({entry, data});
        // Entries lie end to end. The size covers the data alone, whereas the lengths of shapes
        // and objects include their headers.
        offset = data + static_cast<std::uint32_t>(entry.nSize);
    }
    return true;
}

bool ReadShapeRecords(const Image& image, Layout& layout)
{
    // This is a report and not a refusal: the records go into a vector, which grows to the number
    // in the file.
    if (layout.header.uNumShapes > MAX_SHAPES)
        QvTryBoolFailed("MAX_SHAPES too small for this C3D object file!", __LINE__, kSource);
    std::uint64_t offset = static_cast<std::uint32_t>(layout.header.nShapeOffset);
    for (int k = 0; k < layout.header.uNumShapes; ++k) {
        if (layout.header.nShapeOffset < 0 || !image.Fits(offset, sizeof(C3D_SHAPE)))
            return Refuse(QvFormatString("ERROR (Loading C3D File): Shape %d is outside the file", k), __LINE__);
        const auto shape = image.Read<C3D_SHAPE>(offset);
        // Worked out in 64 bits so that large counts cannot wrap to a small sum and pass the
        // length test.
        const std::uint64_t needed = sizeof(C3D_SHAPE) + std::uint64_t{shape.uNumVertices} * sizeof(C3D_VERTEX) +
                                     std::uint64_t{shape.uNumFaces} * sizeof(C3D_FACE);
        // A length above the needed size is accepted; the step to the next shape then skips the
        // surplus bytes.
        if (shape.nLength < 0 || static_cast<std::uint64_t>(shape.nLength) < needed ||
            !image.Fits(offset, static_cast<std::uint32_t>(shape.nLength)))
            return Refuse(QvFormatString("ERROR (Loading C3D File): Shape %d does not fit its length", k), __LINE__);
        layout.shapes.push_back({shape, offset});
        offset += static_cast<std::uint32_t>(shape.nLength);
    }
    return true;
}

bool ReadObjectRecords(const Image& image, Layout& layout)
{
    std::uint64_t offset = static_cast<std::uint32_t>(layout.header.nObjectOffset);
    for (int j = 0; j < layout.header.uNumObjects; ++j) {
        if (layout.header.nObjectOffset < 0 || !image.Fits(offset, sizeof(C3D_OBJECT)))
            return Refuse(QvFormatString("ERROR (Loading C3D File): Object %d is outside the file", j), __LINE__);
        ObjectRecord record{};
        record.header = image.Read<C3D_OBJECT>(offset);
        if (record.header.uNumLevels > QV_MAX_DETAIL_LEVELS)
            QvTryBoolFailed(QvFormatString("QvProcessC3dObject(): Detail level too high!%d", record.header.uNumLevels),
                            __LINE__, kSource);
        // Surplus levels are dropped, not refused. The length test and the reads below use this
        // clamped count, so they agree with each other and with the array size.
        record.numLevels = std::min<int>(record.header.uNumLevels, QV_MAX_DETAIL_LEVELS);
        const std::uint64_t needed = sizeof(C3D_OBJECT) + record.numLevels * sizeof(std::uint16_t);
        if (record.header.nLength < 0 || static_cast<std::uint64_t>(record.header.nLength) < needed ||
            !image.Fits(offset, static_cast<std::uint32_t>(record.header.nLength)))
            return Refuse(QvFormatString("ERROR (Loading C3D File): Object %d does not fit its length", j), __LINE__);
        // The shape numbers are not compared with the shape count here; BuildLevel does that when
        // it uses them.
        for (int level = 0; level < record.numLevels; ++level)
            record.shapes[level] = image.Read<std::uint16_t>(offset + sizeof(C3D_OBJECT) + level * sizeof(std::uint16_t));
        layout.objects.push_back(record);
        offset += static_cast<std::uint32_t>(record.header.nLength);
    }
    return true;
}

// One load: the caller's choices and what the file has built so far.
struct Load {
    Load(const QV_C3D_SERVICES& services, const Image& file, const Layout& records, int loadType, QV_ACTOR* parentActor,
         int transparentFlag, int flags)
        : s(services), image(file), layout(records), type(loadType), parent(parentActor),
          transparent(transparentFlag), loadFlags(flags)
    {
        // Starting from identity leaves fixed-model and track vertices where the file has them
        // until an object supplies a matrix.
        MatrixIdentity(&current);
    }

    // Services, image and layout are held by reference and must outlive this record.
    const QV_C3D_SERVICES& s;
    const Image& image;
    const Layout& layout;
    int type;
    QV_ACTOR* parent;
    int transparent;
    int loadFlags;
    // Indexed by the entry number in the file, not by engine slot. Null marks an entry that has
    // not loaded.
    std::vector<QV_TEXTURE*> textures;
    bool materialMade = false;
    std::uint8_t previousColour[4] = {};
    // Set by the first object without a parent and never cleared during the load; from then on
    // objects become actors.
    bool actorMode = false;
    // The matrix applied to vertices as they are built, where PlacesByMatrix says so.
    QV_MATRIX current{};
    // The actor count just before the first object, used to turn a parent number in the file into
    // a slot in the actor table.
    std::uint32_t actorBase = 0;
    // The newest actor of this load; its scale goes into the bounding radius of the model being
    // built.
    QV_ACTOR* lastActor = nullptr;
};

int NewImageFlags(const Load& load)
{
    int flags = kBmpImageFlags;
    if (load.transparent && !IsCar(load.type))
        flags |= QV_IMAGE_TRANSPARENT;
    // Three outcomes: types outside the listed cars get option 20, the front-end car gets neither
    // option, and the two remaining cars get option 40 unless the medium-detail car is in use.
    if (load.type != QV_C3D_CAR_SHARED_COURSE && load.type != QV_C3D_CAR && load.type != QV_C3D_FRONT_END_CAR)
        flags |= QV_IMAGE_OPTION_20;
    else if (load.type != QV_C3D_FRONT_END_CAR && !load.s.MediumDetailCar())
        flags |= QV_IMAGE_OPTION_40;
    if (load.loadFlags & QV_C3D_IMAGE_OPTION_10)
        flags |= QV_IMAGE_OPTION_10;
    const int hardwareClass = load.s.HardwareClass();
    // Option 80 is limited to scenery and SHT objects, and needs both a hardware class outside the
    // four excluded ones and a device that does not report Z-bufferless removal.
    if ((load.type == QV_C3D_SCENERY || load.type == QV_C3D_SHT_OBJECTS) && hardwareClass != 0 &&
        hardwareClass != 2 && hardwareClass != 3 && hardwareClass != 4 && !load.s.IsZBufferlessHSR())
        flags |= QV_IMAGE_OPTION_80;
    return flags;
}

// Flags for converting an image whose name is already loaded. No car test is needed, because
// LoadTextures does not look up earlier textures for cars.
int RepeatImageFlags(const Load& load)
{
    int flags = kBmpImageFlags;
    if (load.transparent)
        flags |= QV_IMAGE_TRANSPARENT;
    if (load.loadFlags & QV_C3D_IMAGE_OPTION_10)
        flags |= QV_IMAGE_OPTION_10;
    return flags;
}

// The texture of an earlier frame entry, or null after a report.
QV_TEXTURE* FrameTexture(const Load& load, int entry, const C3D_ANIMATION_FRAME& frame)
{
    // Entries load in file order, so a frame can refer only to a lower entry number: entry 5 may
    // use 0 to 4. A higher one would still be null, and the entry's own number is refused too.
    if (frame.uTexture >= entry) {
        QvTryBoolFailed("ERROR : Frame has higher index in c3d texture list than Animated Texture", __LINE__, kSource);
        return nullptr;
    }
    QV_TEXTURE* texture = load.textures[frame.uTexture];
    if (!texture)
        QvTryBoolFailed(QvFormatString("ERROR : Frame texture %d of animated texture %d did not load", frame.uTexture,
                                       entry),
                        __LINE__, kSource);
    return texture;
}

QV_TEXTURE* LoadAnimatedTexture(Load& load, int entry, const Name& name, QV_TEXTURE* earlier)
{
    // An earlier texture of this name is taken as it is, without comparing frames or adding a
    // second animation row.
    if (earlier)
        return earlier;
    const QV_C3D_SERVICES& s = load.s;
    // Tested before the texture is created, so a full table does not cost a texture slot.
    if (s.NumAnimatedTextures() >= QV_MAX_ANIMATED_TEXTURES) {
        QvTryBoolFailed("Can't load any more animated textures", __LINE__, kSource);
        return nullptr;
    }
    // It has no image of its own and borrows the handle of the frame it shows.
    QV_TEXTURE* texture = s.CreateImagelessTexture();
    if (!texture) {
        QvTryBoolFailed("Animation Texture : Unable to allocate memory for the Texture struct", __LINE__, kSource);
        return nullptr;
    }
    const std::uint64_t data = load.layout.textures[entry].dataOffset;
    const auto header = load.image.Read<C3D_ANIMATION>(data);
    if (header.uNumFrames > QV_MAX_ANIMATION_FRAMES)
        QvTryBoolFailed(QvFormatString("ERROR : Animated texture '%s' has more than 16 frames", name.text), __LINE__,
                        kSource);
    const int frames = std::min<int>(header.uNumFrames, QV_MAX_ANIMATION_FRAMES);

    QV_C3D_ANIMATION animation{};
    std::memcpy(animation.Name, name.text, sizeof name.text);
    animation.uTextureSlot = static_cast<std::uint16_t>(s.TextureSlot(texture));
    for (int f = 0; f < frames; ++f) {
        const auto frame =
            load.image.Read<C3D_ANIMATION_FRAME>(data + sizeof(C3D_ANIMATION) + f * sizeof(C3D_ANIMATION_FRAME));
        QV_TEXTURE* frameTexture = FrameTexture(load, entry, frame);
        // Skipped frames leave no gap, because the kept ones are numbered separately: if the
        // second of three frames fails, the third is stored at index 1 and the count ends at 2.
        if (!frameTexture)
            continue;
        const int n = animation.uNumFrames++;
        int width = 0;
        int height = 0;
        s.TextureSurfaceSize(frameTexture, &width, &height);
        // The frame's own slot: an entry that shares an earlier file's texture is not at base + index.
        animation.FrameSlot[n] = static_cast<std::uint16_t>(s.TextureSlot(frameTexture));
        animation.FrameHandle[n] = s.TextureHandle(frameTexture);
        // Sizes are kept in one byte, so a width of 256 becomes 0. The resize step takes 0 as no
        // known size and leaves the quad's axis alone.
        animation.FrameWidth[n] = static_cast<std::uint8_t>(width);
        animation.FrameHeight[n] = static_cast<std::uint8_t>(height);
        animation.FrameDuration[n] = frame.uDuration;
    }
    s.AddAnimatedTexture(&animation);
    // The first frame is put up here because the display pass acts on a change of frame, and a new
    // row already counts frame 0 as shown.
    if (animation.uNumFrames > 0)
        s.SetTextureHandle(texture, animation.FrameHandle[0]);
    return texture;
}

QV_TEXTURE* ConvertImage(const Load& load, const Name& name, const std::uint8_t* data, std::uint32_t size,
                         int bmpFlags)
{
    // The first byte chooses the format. A TIM image gets its own fixed flags, so the transparency
    // and option bits chosen by the caller reach BMP images only.
    const bool tim = size > 0 && data[0] == QV_C3D_TIM_TAG;
    if (tim)
        QvTryBoolFailed(QvFormatString("WARNING: Texture '%s' is in TIM format", name.text), __LINE__, kSource);
    QV_TEXTURE* texture = load.s.ImageToTexture(data, size, tim ? kTimImageFlags : bmpFlags);
    if (!texture)
        QvTryBoolFailed(QvFormatString("Error loading Texture : %s", name.text), __LINE__, kSource);
    return texture;
}

QV_TEXTURE* LoadImageTexture(Load& load, int entry, const Name& name, QV_TEXTURE* earlier)
{
    const QV_C3D_SERVICES& s = load.s;
    const TextureRecord& record = load.layout.textures[entry];
    const std::uint8_t* data = load.image.bytes + record.dataOffset;
    const auto size = static_cast<std::uint32_t>(record.entry.nSize);

    // Equal names do not prove equal pictures. The image is converted again and its source
    // compared: a match keeps the earlier texture, a difference uses the new one for this file,
    // and a failed conversion falls back on the earlier one.
    if (earlier) {
        QV_TEXTURE* again = ConvertImage(load, name, data, size, RepeatImageFlags(load));
        if (!again)
            return earlier;
        return s.SameSourceImage(again, earlier) ? earlier : again;
    }

    QV_TEXTURE* texture = ConvertImage(load, name, data, size, NewImageFlags(load));
    if (!texture)
        return nullptr;
    // Matches the capital letters anywhere in the name, so GRASS01 counts. If several textures
    // match, the last one loaded stays.
    if (IsTrack(load.type) && std::strstr(name.text, "GRASS"))
        gpGrassTexture = texture;
    s.SetTextureName(texture, name.text);
    // NewImageFlags gives cars no transparency flag, so for the shared-course car the black colour
    // key takes its place.
    if (load.transparent && (load.type == QV_C3D_CAR_SHARED_COURSE || load.type == QV_C3D_HEAD))
        s.SetBlackColourKey(texture);
    // One material per load: the first image texture to reach this point on a hardware device gets
    // it, and later ones are passed over.
    if (s.IsHardwareDevice() && !load.materialMade) {
        const std::int16_t material =
            s.CreateMaterial(texture, 1, kWhite, kWhite, kBlack, kMaterialPower, kMaterialRampSize);
        s.SetTextureMaterial(texture, material);
        load.materialMade = true;
    }
    return texture;
}

void LoadTextures(Load& load)
{
    // Sized in advance with nulls, so that entry numbers work as indices while the list is still
    // filling.
    load.textures.assign(load.layout.textures.size(), nullptr);
    for (std::size_t i = 0; i < load.layout.textures.size(); ++i) {
        const TextureRecord& record = load.layout.textures[i];
        const Name name(record.entry.Name);
        // Cars skip the lookup and load their own textures, so two cars using the same names do
        // not end up sharing a picture.
        QV_TEXTURE* earlier = IsCar(load.type) ? nullptr : QvFindTexture(record.entry.Name);
        const bool animated = IsAnimation(load.image, record.dataOffset, record.entry.nSize);
        load.textures[i] = animated ? LoadAnimatedTexture(load, static_cast<int>(i), name, earlier)
                                    : LoadImageTexture(load, static_cast<int>(i), name, earlier);
    }
}

// The length of a matrix row is the scale along that axis, whatever the rotation. A row of 0,
// 131072, 0 stands for a scale of 2.0, since 65536 is one.
std::int32_t RowLength(const QV_MATRIX& m, int row)
{
    const QV_VECTOR v{m.m[row][0], m.m[row][1], m.m[row][2]};
    return static_cast<std::int32_t>(QvVecLength(&v));
}

QV_ACTOR* ParentActorFor(const Load& load, int parent)
{
    if (parent == -1)
        return load.parent;
    // With 10 actors present before the load, parent 2 means slot 12. A slot beyond the count
    // falls back on the last counted slot, and a null result is reported but still returned.
    const std::uint32_t slot = load.actorBase + static_cast<std::uint32_t>(parent);
    QV_ACTOR* actor = nullptr;
    if (slot < guNumActors)
        actor = gpActors[slot];
    else if (guNumActors > 0)
        actor = gpActors[guNumActors - 1];
    if (!actor)
        QvTryBoolFailed("Will link to a NULL actor", __LINE__, kSource);
    return actor;
}

// The object's actor and, with levels, its model; null when the actor table is full.
QV_ACTOR* CreateObjectActor(Load& load, int j, const ObjectRecord& object, QV_MODEL** model)
{
    int parent = object.header.nParent;
    // Only an earlier object can be a parent, which rules out loops and links to actors not yet
    // made. Any other number is reported and replaced by -1, hanging the object under the caller's
    // parent.
    if (parent < -1 || parent >= j) {
        QvTryBoolFailed(QvFormatString("ERROR (Loading C3D File): Object %d names parent %d, which is not an "
                                       "earlier object",
                                       j, parent),
                        __LINE__, kSource);
        parent = -1;
    }
    QV_ACTOR* actor = QvCreateActor(ParentActorFor(load, parent));
    if (!actor)
        return nullptr;
    *model = object.numLevels > 0 ? QvCreateModel() : nullptr;
    // An object without levels, or whose model could not be made, still becomes an actor, so that
    // its children have something to hang from.
    if (*model)
        QvSetActorModel(actor, QV_ACTOR_MODEL, *model);
    else
        QvSetActorModel(actor, QV_ACTOR_DUMMY, nullptr);
    actor->uId = object.header.uId;
    actor->uDrawFlag = object.header.uDrawFlag;
    actor->uDetailClass = object.header.uDetailClass;
    actor->FileMatrix = object.header.Matrix;
    // Both matrices start equal. Later movement changes the local one, while the file matrix stays
    // as the starting point for positioning.
    actor->LocalMatrix = object.header.Matrix;
    for (int axis = 0; axis < 3; ++axis)
        actor->Scale[axis] = RowLength(object.header.Matrix, axis);
    // BuildVertices reads this actor's scale, so it must be set before the levels are built.
    load.lastActor = actor;
    return actor;
}

// Copies pointers and not data: both models then use the same vertices, faces and draw groups, so
// changing them through one shows in the other. The level number must be the same in both. The
// shape name is not copied, as it marks the level that built the lists.
void ShareLevel(QV_MODEL* model, const QV_MODEL* shared, int level)
{
    model->pVertexList = shared->pVertexList;
    model->uNumVertices = shared->uNumVertices;
    model->uNumFaces = shared->uNumFaces;
    model->pFaces = shared->pFaces;
    model->uEBVertexPosition = shared->uEBVertexPosition;
    model->Detail[level].uFlags = shared->Detail[level].uFlags;
    model->Detail[level].nVertexKind = shared->Detail[level].nVertexKind;
    model->Detail[level].pFirstGroup = shared->Detail[level].pFirstGroup;
    model->Centre = shared->Centre;
    model->Extent = shared->Extent;
    model->nBoundingRadius = shared->nBoundingRadius;
}

void* Allocate(std::uint64_t size, const char* what)
{
    // The heap takes a 32-bit size. A larger request is treated as a failure, because the cast
    // would cut it down to a block that is too small.
    void* block = size <= UINT32_MAX ? QvHeapAlloc(static_cast<DWORD>(size)) : nullptr;
    if (!block)
        QvTryBoolFailed(QvFormatString("ERROR (Loading C3D File): Unable to allocate the %s", what), __LINE__, kSource);
    return block;
}

// Track pieces, SHT objects and fixed models have their place baked into the vertices. Other
// models made for actors keep local coordinates, since the actor's matrix places them and baking
// would move them twice.
bool PlacesByMatrix(const Load& load)
{
    return IsTrack(load.type) || load.type == QV_C3D_SHT_OBJECTS || !load.actorMode;
}

// Fills a new vertex list from the file and hands it to the model once complete. BuildLevel has
// already turned away shapes with no vertices, so the count is above zero here.
bool BuildVertices(const Load& load, const ShapeRecord& shape, QV_MODEL* model)
{
    const int count = shape.header.uNumVertices;
    auto* vertices = static_cast<D3DVERTEX*>(Allocate(std::uint64_t{sizeof(D3DVERTEX)} * count, "vertex list"));
    if (!vertices)
        return false;
    // Without an actor the scale is one, so the radius comes straight from the file's coordinates.
    const std::int32_t sx = load.lastActor ? load.lastActor->Scale[0] : QV_FIXED_ONE;
    const std::int32_t sz = load.lastActor ? load.lastActor->Scale[2] : QV_FIXED_ONE;
    const bool byMatrix = PlacesByMatrix(load);
    std::uint32_t radius = 0;
    for (int i = 0; i < count; ++i) {
        const auto in = load.image.Read<C3D_VERTEX>(shape.offset + sizeof(C3D_SHAPE) + i * sizeof(C3D_VERTEX));
        QV_VECTOR point{in.x, in.y, in.z};
        if (byMatrix)
            QvApplyMatrixToVector(&point, &point, &load.current);
        D3DVERTEX& out = vertices[i];
        // Coordinates are 16.16 fixed point: 98304 becomes 1.5.
        out.x = point.x / 65536.0f;
        out.y = point.y / 65536.0f;
        out.z = point.z / 65536.0f;
        out.nx = in.nx / 65536.0f;
        out.ny = in.ny / 65536.0f;
        out.nz = in.nz / 65536.0f;
        out.tu = in.u / 65536.0f;
        // Brings a coordinate just past one back into range: 1.25 becomes 0.25, while exactly 1.0
        // stays.
        if (out.tu > 1.0f)
            out.tu -= 1.0f;
        // Shifts v up by one, so -0.25 in the file becomes 0.75.
        out.tv = in.v / 65536.0f + 1.0f;
        // The radius is measured in the ground plane, so height is left out, and from the file's
        // own point rather than the placed one, so that it stays relative to the model's origin.
        const QV_VECTOR scaled{QvFixedMul(sx, in.x), 0, QvFixedMul(sz, in.z)};
        radius = std::max(radius, QvVecLength(&scaled));
    }
    // Track and SHT vertices are baked into place, and their models are left without this radius.
    if (!IsTrack(load.type) && load.type != QV_C3D_SHT_OBJECTS)
        model->nBoundingRadius = static_cast<std::int32_t>(radius);
    model->pVertexList = vertices;
    model->uNumVertices = static_cast<std::uint32_t>(count);
    return true;
}

void KeepVertexCopy(const Load& load, QV_MODEL* model, int level)
{
    // Copies are kept for cars alone, and for levels 0 and 1. This must run after BuildVertices,
    // whose list it duplicates; if memory runs out the load carries on without the copy.
    if (!IsCar(load.type) || level > 1)
        return;
    const std::uint64_t bytes = std::uint64_t{sizeof(D3DVERTEX)} * model->uNumVertices;
    void* copy = Allocate(bytes, "saved vertex list");
    if (!copy)
        return;
    std::memcpy(copy, model->pVertexList, bytes);
    model->pSavedVertexLists[level] = copy;
}

bool FaceIsSound(const ShapeRecord& shape, int index, const C3D_FACE& face)
{
    // A shape with 8 vertices accepts numbers 0 to 7. One bad corner drops the whole face, while
    // the rest of the shape is kept.
    for (std::uint16_t v : face.uVertex) {
        if (v < shape.header.uNumVertices)
            continue;
        QvTryBoolFailed(QvFormatString("ERROR (Loading C3D File): Face %d of shape '%s' names vertex %d, beyond "
                                       "the shape's %d",
                                       index, Name(shape.header.Name).text, v, shape.header.uNumVertices),
                        __LINE__, kSource);
        return false;
    }
    return true;
}

void SetFaceColours(const Load& load, const C3D_FACE& in, QV_FACE& out)
{
    const int type = load.type;
    const QV_C3D_SERVICES& s = load.s;
    const std::uint8_t* colour = nullptr;
    if (gboDefaultColours && (type == QV_C3D_TRACK_DAY || type == QV_C3D_SCENERY || type == QV_C3D_SHT_OBJECTS)) {
        std::memcpy(out.Colour, in.Colour, sizeof out.Colour);
    } else if (type == QV_C3D_TRACK_DAY) {
        colour = s.AmbientColour(QV_AMBIENT_TRACK);
    } else if (type == QV_C3D_SCENERY) {
        colour = s.AmbientColour(QV_AMBIENT_SCENERY);
    } else if (type == QV_C3D_SHT_OBJECTS) {
        colour = s.AmbientColour(QV_AMBIENT_SHT);
    } else if (type == QV_C3D_HORIZON) {
        colour = s.AmbientColour(QV_AMBIENT_HORIZON);
    } else if (type >= QV_C3D_CAR_SHARED_COURSE && type <= QV_C3D_HEAD) {
        // The night flag comes from the track load, so the track has to be loaded before the car
        // for the right light to be picked. The light must be set before the ambient colour is
        // read on the next step.
        const std::uint8_t* light = gboNightTrack ? kNightCarLight : kDayCarLight;
        s.SetCarAmbientLight(light, light);
        colour = s.AmbientColour(QV_AMBIENT_CAR);
    }
    // All corners get the same colour, so the face is flat until something else lights it.
    if (colour)
        for (auto& vertexColour : out.Colour)
            std::memcpy(vertexColour, colour, 4);
    // Comes last because either colour source above also writes the alpha byte and would undo this
    // one.
    if (type == QV_C3D_SCENERY)
        for (auto& vertexColour : out.Colour)
            vertexColour[3] = kSceneryAlpha;
}

// Coloured faces get a material of their colour; a run of faces of one colour shares it.
void MakeColouredMaterial(Load& load, const QV_FACE& face, bool& firstColoured)
{
    // The first corner's colour stands for the whole face.
    const std::uint8_t* colour = face.Colour[0];
    // Just the previous colour is remembered, so red, red, blue, red makes three materials. The
    // first coloured face of a shape makes one even if the colour matches the shape before.
    if (!firstColoured && std::memcmp(colour, load.previousColour, 4) == 0)
        return;
    firstColoured = false;
    std::memcpy(load.previousColour, colour, 4);
    std::uint8_t ambient[4];
    std::uint8_t specular[3];
    // Ambient is half the face colour, alpha included: 200 becomes 100.
    for (int i = 0; i < 4; ++i)
        ambient[i] = static_cast<std::uint8_t>(colour[i] / 2);
    for (int i = 0; i < 3; ++i)
        specular[i] = static_cast<std::uint8_t>(colour[i] * 2);
    load.s.CreateMaterial(nullptr, 0, colour, ambient, specular, kMaterialPower, kMaterialRampSize);
}

// Turns a texture number from the file into an engine slot. A number the file does not have, or a
// texture that failed to load, gives -1 as well, so the face is drawn in its plain colour.
std::int32_t FaceTextureSlot(const Load& load, const ShapeRecord& shape, int index, std::int16_t entry)
{
    if (entry == -1)
        return -1;
    if (entry < -1 || static_cast<std::size_t>(entry) >= load.textures.size()) {
        QvTryBoolFailed(QvFormatString("ERROR (Loading C3D File): Face %d of shape '%s' names texture %d, which "
                                       "the file does not have",
                                       index, Name(shape.header.Name).text, entry),
                        __LINE__, kSource);
        return -1;
    }
    const QV_TEXTURE* texture = load.textures[static_cast<std::size_t>(entry)];
    return texture ? load.s.TextureSlot(texture) : -1;
}

bool BuildFaces(Load& load, const ShapeRecord& shape, QV_MODEL* model)
{
    // Sound faces are gathered first, because the size of the final list is not known until the
    // bad ones are out.
    std::vector<C3D_FACE> faces;
    const std::uint64_t first = shape.offset + sizeof(C3D_SHAPE) + std::uint64_t{shape.header.uNumVertices} * sizeof(C3D_VERTEX);
    for (int f = 0; f < shape.header.uNumFaces; ++f) {
        const auto face = load.image.Read<C3D_FACE>(first + f * sizeof(C3D_FACE));
        if (FaceIsSound(shape, f, face))
            faces.push_back(face);
    }
    // A shape left with no faces ends the level here, before it is named or given draw groups.
    if (faces.empty())
        return false;
    // Without a hardware device, SHT faces are stored twice, the copy with its corners in the
    // opposite order, so that both sides have a face.
    const bool doubled = load.type == QV_C3D_SHT_OBJECTS && !load.s.IsHardwareDevice();
    const std::size_t count = faces.size();
    auto* list = static_cast<QV_FACE*>(
        Allocate(std::uint64_t{sizeof(QV_FACE)} * count * (doubled ? 2 : 1), "face list"));
    if (!list)
        return false;
    bool firstColoured = true;
    for (std::size_t f = 0; f < count; ++f) {
        const C3D_FACE& in = faces[f];
        QV_FACE& out = list[f];
        std::memcpy(out.uVertex, in.uVertex, sizeof out.uVertex);
        // Must come before the material step below, which reads the colour written here.
        SetFaceColours(load, in, out);
        if (IsTrack(load.type))
            out.uTrackValue = in.uTrackValue;
        out.nTexture = FaceTextureSlot(load, shape, static_cast<int>(f), in.nTexture);
        if (out.nTexture == -1)
            MakeColouredMaterial(load, out, firstColoured);
    }
    // Runs after the originals are complete, so the copies carry finished colours and textures and
    // make no further materials. With 10 faces, the copy of face 3 is number 13.
    if (doubled)
        for (std::size_t f = 0; f < count; ++f) {
            list[count + f] = list[f];
            std::swap(list[count + f].uVertex[0], list[count + f].uVertex[1]);
        }
    model->pFaces = list;
    model->uNumFaces = static_cast<std::uint32_t>(doubled ? 2 * count : count);
    return true;
}

void AttachFacingAnimation(const Load& load, QV_MODEL* model)
{
    const QV_C3D_SERVICES& s = load.s;
    // The first face speaks for the whole model, which suits a facing object made of a single
    // quad.
    const int slot = model->pFaces[0].nTexture;
    QV_TEXTURE* texture = slot >= 0 ? s.TextureInSlot(slot) : nullptr;
    // An animated texture has no device texture of its own, so one that has is an ordinary picture
    // and is not looked up.
    const int row = texture && !s.HasDeviceTexture(texture) ? s.FindAnimatedTexture(slot) : -1;
    const QV_MATERIAL_GROUP* group = model->Detail[0].pFirstGroup;
    if (row < 0 || !group) {
        QvTryBoolFailed("(1 LOD FACING),  Animated object doesn't have animated texture", __LINE__, kSource);
        return;
    }
    // Hands over the quad's vertices so that the display pass can resize them as frames change.
    // They come from the draw group, which is why this runs after QvCreateDrawPrimModel.
    s.SetAnimatedTextureVertices(group->pVertices, row);
}

// Builds one detail level, or leaves it empty when the file marks no shape, names a missing one,
// or the shape has no vertices or faces. The order is fixed: sharing is tried first, then
// vertices, saved copy, faces, name and finally draw groups.
void BuildLevel(Load& load, QV_MODEL* model, int level, std::uint16_t shapeIndex)
{
    if (shapeIndex == QV_C3D_NO_SHAPE)
        return;
    if (shapeIndex >= load.layout.shapes.size()) {
        QvTryBoolFailed(QvFormatString("ERROR (Loading C3D File): A level names shape %d, which the file does not "
                                       "have",
                                       shapeIndex),
                        __LINE__, kSource);
        return;
    }
    const ShapeRecord& shape = load.layout.shapes[shapeIndex];
    if (shape.header.uNumVertices == 0 || shape.header.uNumFaces == 0)
        return;
    if (SharesShapes(load.type))
        if (const QV_MODEL* shared = QvFindModelByShapeName(shape.header.Name)) {
            ShareLevel(model, shared, level);
            return;
        }
    // The model has one set of bounds for all levels, taken from level 0.
    if (level == 0) {
        model->Centre = shape.header.Centre;
        model->Extent = shape.header.Extent;
    }
    if (!BuildVertices(load, shape, model))
        return;
    KeepVertexCopy(load, model, level);
    if (!BuildFaces(load, shape, model))
        return;
    if (load.loadFlags & QV_C3D_DAYLIGHT_CAR)
        gboDaylightCarLoaded = 1;
    // Named only after both lists exist, so a later lookup cannot share a level whose lists
    // failed.
    std::memcpy(model->Detail[level].szShapeName, Name(shape.header.Name).text, QV_C3D_NAME_LENGTH + 1);
    int kind = QV_VERTEX_KIND_VERTEX;
    // Without this flag the level uses the other vertex kind, and a track load also records
    // whether it is day or night. With the flag set, the night state stays as it was.
    if (!(load.loadFlags & QV_C3D_VERTEX_KIND_1)) {
        if (load.type == QV_C3D_TRACK_DAY)
            gboNightTrack = 0;
        else if (load.type == QV_C3D_TRACK_NIGHT)
            gboNightTrack = 1;
        kind = QV_VERTEX_KIND_LVERTEX;
    }
    // The model has a single vertex list and face list, which the next level replaces, so the draw
    // groups have to be made from them now.
    QvCreateDrawPrimModel(model, level, kind, shape.header.uRenderFlags);
    if (load.type == QV_C3D_FACING)
        AttachFacingAnimation(load, model);
}

QV_VECTOR Translation(const QV_MATRIX& m)
{
    // The fourth row of the matrix holds the position.
    return QV_VECTOR{m.m[3][0], m.m[3][1], m.m[3][2]};
}

// A new block at the object's place; false when the table is full.
bool StartTrackBlock(const ObjectRecord& object)
{
    if (guNumTrackBlocks >= MAXTRACKBLOCKS) {
        QvTryBoolFailed("ERROR (Loading C3D File): More than 4096 track blocks", __LINE__, kSource);
        return false;
    }
    // Fills the next slot without raising the count; LoadTrackObject does that once the levels are
    // built. The slot is cleared because a new track reuses the table from the start.
    QV_TRACK_BLOCK& block = gTrackBlocks[guNumTrackBlocks];
    block = QV_TRACK_BLOCK{};
    block.Centre = Translation(object.header.Matrix);
    block.nFirstWallLine = QV_TRACK_BLOCK_NONE;
    return true;
}

// Builds one track object as models without actors. Unlike a scene object, it gets a separate
// model for each level.
void LoadTrackObject(Load& load, int j, const ObjectRecord& object)
{
    bool block = false;
    // The first object makes no track block and keeps the identity matrix, though its levels are
    // still built.
    if (j > 0) {
        load.current = object.header.Matrix;
        if (!StartTrackBlock(object))
            return;
        block = true;
    }
    QV_MODEL* model = nullptr;
    for (int level = 0; level < object.numLevels; ++level) {
        model = QvCreateModel();
        if (!model)
            continue;
        // Repeated for each level, so the block ends up with the last model made.
        if (block)
            gTrackBlocks[guNumTrackBlocks].pModel = model;
        BuildLevel(load, model, level, object.shapes[level]);
    }
    // Raised after the levels so that they write to the slot just started. An object without
    // levels still counts as a block.
    if (block)
        ++guNumTrackBlocks;
    if (model) {
        model->uNumDetails = static_cast<std::uint8_t>(object.numLevels);
        model->uCurrentDetail = 0;
    }
}

void LoadSceneObject(Load& load, int j, const ObjectRecord& object)
{
    // The first object without a parent switches the rest of the load to actors. Until then, an
    // object without levels sets the matrix and one with levels becomes a fixed model placed by
    // it.
    if (object.header.nParent == -1)
        load.actorMode = true;
    QV_MODEL* model = nullptr;
    if (load.actorMode) {
        // When the actor table is full the object is skipped and the load goes on with the next.
        if (!CreateObjectActor(load, j, object, &model))
            return;
    } else if (object.numLevels == 0) {
        load.current = object.header.Matrix;
    } else {
        QV_FIXED_MODEL* fixed = QvCreateFixedModel();
        if (!fixed || !fixed->pModel) {
            QvTryBoolFailed("ERROR (QvProcessC3DObject): The Fixed Model is NULL", __LINE__, kSource);
            return;
        }
        // The vertices are moved by this same matrix, so the centre lies where the model's origin
        // ends up.
        fixed->Centre = Translation(load.current);
        model = fixed->pModel;
    }
    // SHT vertices are baked with their own object's matrix even when they belong to an actor, so
    // it has to be in place before the levels are built.
    if (load.type == QV_C3D_SHT_OBJECTS)
        load.current = object.header.Matrix;
    // Objects that only carry a matrix or a dummy actor have nothing to build.
    if (!model)
        return;
    for (int level = 0; level < object.numLevels; ++level)
        BuildLevel(load, model, level, object.shapes[level]);
    model->uNumDetails = static_cast<std::uint8_t>(object.numLevels);
    model->uCurrentDetail = 0;
}

bool ReadLayout(const Image& image, Layout& layout)
{
    // The first table that is refused stops the rest from being read.
    return ReadTextureRecords(image, layout) && ReadShapeRecords(image, layout) && ReadObjectRecords(image, layout);
}

bool HeaderIsSound(const std::uint8_t* image, std::uint32_t size, C3D_HEADER* header)
{
    if (!image)
        return Refuse("FILE DOESN'T EXIST", __LINE__);
    // Four bytes are enough to recognise the file, so a short file of another kind is reported as
    // such and not as a cut-off header.
    if (size < 4 || std::memcmp(image, "QV3D", 4) != 0)
        return Refuse("*** Identifier not QV3D!", __LINE__);
    if (size < sizeof(C3D_HEADER))
        return Refuse("ERROR (Loading C3D File): The header is cut short", __LINE__);
    std::memcpy(header, image, sizeof *header);
    if (header->nVersion != QV_C3D_VERSION)
        return Refuse("ERROR (Loading C3D File): Incorrect c3d version", __LINE__);
    return true;
}

// The table is taken by reference to its array type, so the slot count comes from the declaration.
// The message must hold one %d for the slot.
template <typename Record, std::size_t Slots>
void ReportOccupied(Record* const (&table)[Slots], const char* message)
{
    for (std::size_t slot = 0; slot < Slots; ++slot)
        if (table[slot])
            QvTryBoolFailed(QvFormatString(message, static_cast<int>(slot)), __LINE__, kSource);
}

}  // namespace

// Written by track loads and read when cars and heads are coloured, so it carries over from one
// load to the next.
std::int32_t gboNightTrack;
// Raised when a level is built under the daylight-car flag; nothing in the loader lowers it again.
std::int32_t gboDaylightCarLoaded;
QV_TEXTURE* gpGrassTexture;

void QvSetC3dServices(const QV_C3D_SERVICES* services)
{
    // Just the pointer is kept, so the table must stay alive while it is set. Passing null returns
    // to the program's services.
    gpServices = services;
}

const QV_C3D_SERVICES* QvGetC3dServices()
{
    return gpServices ? gpServices : QvGetProgramC3dServices();
}

void QvSetC3dDefaultColours(int on)
{
    gboDefaultColours = on;
}

// Loads one file and returns the actor in the first slot after those in use before the objects
// were built. Null can also mean that the load made no actors, so ask QvC3dFileRefused whether the
// file itself was turned down.
QV_ACTOR* QvProcessC3dObject(const std::uint8_t* image, std::uint32_t size, int loadType, QV_ACTOR* parent,
                             int transparent, int loadFlags)
{
    gboFileRefused = 0;
    // A bad load type is the caller's mistake, so the refused flag stays 0.
    if (loadType < QV_C3D_TRACK_DAY || loadType > QV_C3D_FACING) {
        QvTryBoolFailed(QvFormatString("QvProcessC3dObject(): Unknown load type %d", loadType), __LINE__, kSource);
        return nullptr;
    }
    const QV_C3D_SERVICES& s = *QvGetC3dServices();
    const bool converted = loadType == QV_C3D_CAR_CONVERTED;
    // A new track replaces the old blocks. This happens before the file is checked, so a refused
    // track leaves the block count at zero.
    if (IsTrack(loadType))
        guNumTrackBlocks = 0;

    Layout layout{};
    const Image file{image, size};
    // The layout is read only if the header is sound, since it relies on the header's counts and
    // offsets.
    gboFileRefused = !HeaderIsSound(image, size, &layout.header) || !ReadLayout(file, layout);
    if (gboFileRefused)
        return nullptr;

    // The flag is lowered again after the objects; an early return added between the two would
    // leave it on for later loads.
    if (converted)
        s.SetImageConversionFlag(1);
    Load load(s, file, layout, loadType, parent, transparent, loadFlags);
    LoadTextures(load);
    // Taken before the first object is built, because parent numbers and the returned actor both
    // count from here.
    load.actorBase = guNumActors;
    for (std::size_t j = 0; j < layout.objects.size(); ++j) {
        if (IsTrack(loadType))
            LoadTrackObject(load, static_cast<int>(j), layout.objects[j]);
        else
            LoadSceneObject(load, static_cast<int>(j), layout.objects[j]);
    }
    if (converted)
        s.SetImageConversionFlag(0);
    s.PumpMessages();
    // If the table was already full, the base equals its size and there is no slot to read.
    return load.actorBase < MAXACTORS ? gpActors[load.actorBase] : nullptr;
}

// Tells a refused file from a load that gave no actor for another reason. It describes the latest
// call to QvProcessC3dObject.
int QvC3dFileRefused()
{
    return gboFileRefused;
}

QV_TEXTURE* QvFindTexture(const char* name12)
{
    const QV_C3D_SERVICES& s = *QvGetC3dServices();
    const std::uint32_t total = s.NumTextures();
    std::uint32_t seen = 0;
    // The table can have gaps, so the scan ends when as many textures have been met as exist, not
    // at the first empty slot.
    for (int slot = 0; slot < kTextureTableSize && seen < total; ++slot) {
        QV_TEXTURE* texture = s.TextureInSlot(slot);
        if (!texture)
            continue;
        ++seen;
        // Case matters here, unlike in the shape lookup. At most 12 characters count, so the name
        // passed in needs no terminator if it fills them.
        if (std::strncmp(s.TextureName(texture), name12, QV_C3D_NAME_LENGTH) == 0)
            return texture;
    }
    return nullptr;
}

QV_MODEL* QvFindModelByShapeName(const char* name12)
{
    const Name name(name12);
    std::uint32_t seen = 0;
    for (QV_MODEL* model : gpModels) {
        if (!model)
            continue;
        if (++seen >= guNumModels)
            return nullptr;
        // Unnamed levels are skipped, or a shape with an empty name would match any level not yet
        // built. Upper and lower case are treated as equal.
        for (const QV_DETAIL_LEVEL& level : model->Detail)
            if (level.szShapeName[0] && strncasecmp(level.szShapeName, name.text, sizeof level.szShapeName) == 0)
                return model;
    }
    return nullptr;
}

// Reports what is left over when the scene should be empty; it frees nothing. Counters and tables
// are checked separately, because a counter can read zero while a slot is still filled.
void QvCheckSceneEmpty()
{
    const struct {
        std::uint32_t count;
        const char* message;
    } counts[] = {
        {guNumActors, "guNumActors != 0"},         {guNumModels, "guNumModels != 0"},
        {guNumFixedModels, "guNumFixedModels != 0"}, {guNumTrackBlocks, "guNumTrackBlocks != 0"},
        {guNumCameras, "guNumCameras != 0"},       {guNumLights, "guNumLights != 0"},
        {guNumTextures, "guNumTextures != 0"},     {guNumMaterials, "guNumMaterials != 0"},
    };
    for (const auto& entry : counts)
        if (entry.count != 0)
            QvTryBoolFailed(entry.message, __LINE__, kSource);
    ReportOccupied(gpActors, "Actor %d is not NULL");
    ReportOccupied(gpLights, "Light %d is not NULL");
    ReportOccupied(gpModels, "Model %d is not NULL");
    ReportOccupied(gpCameras, "Camera %d is not NULL");
}
