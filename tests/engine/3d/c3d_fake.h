// A recording stand-in for the loader's services: a texture table of its own records, the
// materials, animations and light calls the loader asks for.
#pragma once

#include "engine/3d/c3d.h"
#include "engine/3d/mats.h"
#include "engine/3d/scene.h"
#include "engine/3d/tblk.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "host/d3d/d3dcore.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

// Handed to the loader as an opaque QV_TEXTURE pointer by a plain cast. The two layouts are
// unrelated, so code that reads real QV_TEXTURE fields must not be given one; everything goes
// through the service calls.
struct FakeTexture {
    int slot = -1;
    // Filled by a copy of the full fixed length, so a name that uses every byte has no terminating
    // zero.
    char name[QV_C3D_NAME_LENGTH] = {};
    std::uint32_t handle = 0;
    std::int16_t material = 0;
    int width = 0;
    int height = 0;
    bool hasImage = false;
    bool colourKey = false;
    int imageFlags = 0;
    std::vector<std::uint8_t> image;
    // These three shape the answer of SourceSurfaceFit; a test changes them on a texture already
    // in the table.
    bool keepsSource = true;
    int extraWidth = 0;
    int extraHeight = 0;
};

struct FakeMaterial {
    int textureSlot;  // -1 without a texture
    int textured;
    std::array<std::uint8_t, 4> diffuse;
    std::array<std::uint8_t, 4> ambient;
    std::array<std::uint8_t, 3> specular;
    float power;
    int rampSize;
};

// The service calls are static functions without an object argument, so they reach their state
// through current. Only one instance may live at a time: a second would take over current, and its
// end would unhook the first as well.
class FakeC3dServices {
public:
    static constexpr int kSlots = 2048;
    static inline FakeC3dServices* current = nullptr;

    // Each record is allocated on its own, so its address holds until the slot is cleared or the
    // fake is destroyed.
    std::array<std::unique_ptr<FakeTexture>, kSlots> textures;
    // Counted up in Take only; a test that fills a slot by hand must adjust it itself.
    std::uint32_t numTextures = 0;
    std::vector<FakeMaterial> materials;
    std::vector<QV_C3D_ANIMATION> animations;
    // The vertex pointers are only recorded, neither owned nor read here.
    std::vector<std::pair<void*, int>> attachedVertices;
    std::vector<std::array<std::uint8_t, 4>> carLights;
    // Keeps each value in call order, so a test can see the flag both raised and lowered again.
    std::vector<int> conversionFlag;
    // One row for each ambient kind, used as the index. All bytes differ, so a wrong kind or
    // channel shows up: row 2 gives 9, 10, 11, 12.
    std::array<std::array<std::uint8_t, 4>, 5> ambient = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12},
                                                           {13, 14, 15, 16}, {17, 18, 19, 20}}};
    // The settings from here to failImages are answers for the loader, so a test sets them before
    // it calls Load.
    bool hardware = true;
    int hardwareClass = 1;
    bool zBufferless = false;
    bool mediumDetail = false;
    bool failImages = false;
    int pumps = 0;

    FakeC3dServices()
    {
        current = this;
        QvSetC3dServices(&kTable);
    }
    // The table is unhooked before current is cleared, as a service call with current null would
    // dereference it.
    ~FakeC3dServices()
    {
        QvSetC3dServices(nullptr);
        current = nullptr;
    }

    static FakeTexture* Of(const QV_TEXTURE* texture)
    {
        return reinterpret_cast<FakeTexture*>(const_cast<QV_TEXTURE*>(texture));
    }
    static QV_TEXTURE* As(FakeTexture* texture) { return reinterpret_cast<QV_TEXTURE*>(texture); }

    // The slot must lie in 0 to kSlots - 1, since the index is not checked; an empty slot gives
    // null.
    FakeTexture* Slot(int slot) const { return textures[static_cast<std::size_t>(slot)].get(); }

private:
    // Takes the lowest free slot and derives the handle from it, so slot 3 gets handle 1003 and a
    // test can predict both. Returns null when the table is full.
    FakeTexture* Take()
    {
        for (int slot = 0; slot < kSlots; ++slot) {
            if (textures[slot])
                continue;
            textures[slot] = std::make_unique<FakeTexture>();
            textures[slot]->slot = slot;
            textures[slot]->handle = 1000 + static_cast<std::uint32_t>(slot);
            ++numTextures;
            return textures[slot].get();
        }
        return nullptr;
    }

    // Reads four bytes in the host's byte order, by memcpy because the offset need not be aligned.
    // An image too short for the field gives 0: offset 18 needs at least 22 bytes.
    static std::int32_t BmpField(const std::vector<std::uint8_t>& image, std::size_t offset)
    {
        std::int32_t value = 0;
        if (image.size() >= offset + 4)
            std::memcpy(&value, image.data() + offset, 4);
        return value;
    }

    static std::uint32_t NumTextures() { return current->numTextures; }
    static QV_TEXTURE* TextureInSlot(int slot) { return As(current->Slot(slot)); }
    static QV_TEXTURE* ImageToTexture(const std::uint8_t* image, std::uint32_t size, int flags)
    {
        // Refused before Take, so a failed image uses up no slot and leaves the count as it was.
        if (current->failImages || size == 0)
            return nullptr;
        FakeTexture* texture = current->Take();
        if (!texture)
            return nullptr;
        texture->hasImage = true;
        texture->imageFlags = flags;
        // A copy, so the record stays valid after the caller frees its image, and SameSourceImage
        // can compare the bytes later.
        texture->image.assign(image, image + size);
        // In a BMP file the width lies at offset 18 and the height at 22, after the 14-byte file
        // header and the size field of the info header.
        texture->width = BmpField(texture->image, 18);
        texture->height = BmpField(texture->image, 22);
        return As(texture);
    }
    static QV_TEXTURE* CreateImagelessTexture() { return As(current->Take()); }
    static int TextureSlot(const QV_TEXTURE* texture) { return Of(texture)->slot; }
    static const char* TextureName(const QV_TEXTURE* texture) { return Of(texture)->name; }
    static void SetTextureName(QV_TEXTURE* texture, const char* name12)
    {
        std::memcpy(Of(texture)->name, name12, QV_C3D_NAME_LENGTH);
    }
    static std::uint32_t TextureHandle(const QV_TEXTURE* texture) { return Of(texture)->handle; }
    static void SetTextureHandle(QV_TEXTURE* texture, std::uint32_t handle) { Of(texture)->handle = handle; }
    static void SetTextureMaterial(QV_TEXTURE* texture, std::int16_t material) { Of(texture)->material = material; }
    static int HasDeviceTexture(const QV_TEXTURE* texture) { return Of(texture)->hasImage; }
    static void TextureSurfaceSize(const QV_TEXTURE* texture, int* width, int* height)
    {
        *width = Of(texture)->width;
        *height = Of(texture)->height;
    }
    // Compares contents, not addresses, so two separate loads of the same bytes match. Textures
    // without an image hold empty vectors and match each other too.
    static int SameSourceImage(QV_TEXTURE* a, QV_TEXTURE* b) { return Of(a)->image == Of(b)->image; }
    static void SetBlackColourKey(QV_TEXTURE* texture) { Of(texture)->colourKey = true; }
    static void SetImageConversionFlag(int raised) { current->conversionFlag.push_back(raised); }
    // Diffuse and ambient must point to four bytes, specular to three. The number returned is the
    // index into materials, so a test can look up the record from a texture's material.
    static std::int16_t CreateMaterial(QV_TEXTURE* texture, int textured, const std::uint8_t* diffuse,
                                       const std::uint8_t* ambient, const std::uint8_t* specular, float power,
                                       int rampSize)
    {
        FakeMaterial m{texture ? Of(texture)->slot : -1, textured, {}, {}, {}, power, rampSize};
        std::memcpy(m.diffuse.data(), diffuse, 4);
        std::memcpy(m.ambient.data(), ambient, 4);
        std::memcpy(m.specular.data(), specular, 3);
        current->materials.push_back(m);
        return static_cast<std::int16_t>(current->materials.size() - 1);
    }
    static int NumAnimatedTextures() { return static_cast<int>(current->animations.size()); }
    static void AddAnimatedTexture(const QV_C3D_ANIMATION* animation) { current->animations.push_back(*animation); }
    // Returns the first row with this slot, or -1 when none has it.
    static int FindAnimatedTexture(int slot)
    {
        for (std::size_t row = 0; row < current->animations.size(); ++row)
            if (current->animations[row].uTextureSlot == slot)
                return static_cast<int>(row);
        return -1;
    }
    static void SetAnimatedTextureVertices(void* vertices, int row) { current->attachedVertices.push_back({vertices, row}); }
    static const std::uint8_t* AmbientColour(QV_AMBIENT_KIND kind) { return current->ambient[kind].data(); }
    // Only the first colour is recorded; the second argument is ignored.
    static void SetCarAmbientLight(const std::uint8_t* colour, const std::uint8_t*)
    {
        std::array<std::uint8_t, 4> light;
        std::memcpy(light.data(), colour, 4);
        current->carLights.push_back(light);
    }
    static int IsHardwareDevice() { return current->hardware; }
    static int HardwareClass() { return current->hardwareClass; }
    static int IsZBufferlessHSR() { return current->zBufferless; }
    static int MediumDetailCar() { return current->mediumDetail; }
    // Gives the share of the surface that the source image covers: width 64 with extraWidth 16
    // gives 0.75 across. A size of 0 gives 1 instead of a division by zero. Without a source it
    // returns 0 and leaves both outputs unwritten.
    static int SourceSurfaceFit(const QV_TEXTURE* texture, float* across, float* down)
    {
        const FakeTexture* t = Of(texture);
        if (!t->keepsSource)
            return 0;
        *across = t->width ? static_cast<float>(t->width - t->extraWidth) / static_cast<float>(t->width) : 1.0f;
        *down = t->height ? static_cast<float>(t->height - t->extraHeight) / static_cast<float>(t->height) : 1.0f;
        return 1;
    }
    static void PumpMessages() { ++current->pumps; }

    // Static, so it outlives each fake that installs it. The designators must follow the order in
    // which QV_C3D_SERVICES declares its members, and a member left out would be null.
    static constexpr QV_C3D_SERVICES kTable = {
        .NumTextures = NumTextures,
        .TextureInSlot = TextureInSlot,
        .ImageToTexture = ImageToTexture,
        .CreateImagelessTexture = CreateImagelessTexture,
        .TextureSlot = TextureSlot,
        .TextureName = TextureName,
        .SetTextureName = SetTextureName,
        .TextureHandle = TextureHandle,
        .SetTextureHandle = SetTextureHandle,
        .SetTextureMaterial = SetTextureMaterial,
        .HasDeviceTexture = HasDeviceTexture,
        .TextureSurfaceSize = TextureSurfaceSize,
        .SameSourceImage = SameSourceImage,
        .SetBlackColourKey = SetBlackColourKey,
        .SetImageConversionFlag = SetImageConversionFlag,
        .CreateMaterial = CreateMaterial,
        .NumAnimatedTextures = NumAnimatedTextures,
        .AddAnimatedTexture = AddAnimatedTexture,
        .FindAnimatedTexture = FindAnimatedTexture,
        .SetAnimatedTextureVertices = SetAnimatedTextureVertices,
        .AmbientColour = AmbientColour,
        .SetCarAmbientLight = SetCarAmbientLight,
        .IsHardwareDevice = IsHardwareDevice,
        .HardwareClass = HardwareClass,
        .IsZBufferlessHSR = IsZBufferlessHSR,
        .MediumDetailCar = MediumDetailCar,
        .SourceSurfaceFit = SourceSurfaceFit,
        .PumpMessages = PumpMessages,
    };
};

// A fresh scene with a main heap, empty track blocks and the fake services in place.
class C3dTest : public SceneTest {
protected:
    static constexpr DWORD kHeapSize = 32 << 20;

    void SetUp() override
    {
        QvInitialiseHeap(kHeapSize);
        // As the 3D set-up does, which no test here makes: the materials a load makes (the grid's
        // grey one) lie in the heap and go before it.
        QvAddDestructor(MaterialDestructor, "MaterialDestructor");
        SceneTest::SetUp();
        // The track state and the globals below outlast a test, so each one starts by putting them
        // back to known values.
        ResetTrack();
        gboNightTrack = 0;
        gboDaylightCarLoaded = 0;
        gpGrassTexture = nullptr;
        QvSetC3dDefaultColours(0);
    }

    void TearDown() override
    {
        ResetTrack();
        // A night load's flag would dim every later scene's lighting.
        gboNightTrack = 0;
        SceneTest::TearDown();
        // Runs last, once the scene is down. The services member is still alive here, because the
        // fixture object is destroyed only after TearDown.
        QvCallAllDestructors();
    }

    // Called from both SetUp and TearDown, so a test neither inherits track blocks nor leaves any
    // behind.
    static void ResetTrack()
    {
        QvClearTrackBlocks();
        guNumTrackBlocks = 0;
        guNumVisibleTrackBlocks = 0;
        QvSetAllTrackBlocksVisible(0);
        QvSetTrackWallLines(nullptr, 0);
    }

    // The image in a block of exactly its size, so that a read past its end is caught.
    QV_ACTOR* Load(const std::vector<std::uint8_t>& image, int type, int transparent = 1, int flags = 2)
    {
        auto copy = std::make_unique<std::uint8_t[]>(image.size());
        if (!image.empty())
            std::memcpy(copy.get(), image.data(), image.size());
        return QvProcessC3dObject(image.empty() ? nullptr : copy.get(), static_cast<std::uint32_t>(image.size()), type,
                                  root, transparent, flags);
    }

    // Being a member, it is installed before SetUp runs and removed after TearDown, so it covers
    // every load in a test.
    FakeC3dServices services;
};
