// Loading the demo car's model files into a real 16-bit device: every car type's own model in its
// own paint, the reflection shell and its map, the texture range, the interior models and the
// dirt set-up, and what the model loader hears of the medium-detail models.
#include "game/flow/demo_car.h"

#include "common/gamedata.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/actor.h"
#include "engine/3d/c3dservices.h"
#include "engine/3d/ff.h"
#include "engine/3d/model.h"
#include "engine/sys/file.h"
#include "game/car/carrecords.h"
#include "game/car/damageparts.h"
#include "game/car/gamebits.h"
#include "game/flow/carload.h"
#include "game/flow/cockpit.h"
#include "game/flow/trackcams.h"
#include "game/fx/effectimages.h"
#include "game/fx/muddyup.h"
#include "mkdata/cardata.h"
#include "mkdata/paint.h"
#include "mkdata/qvpr.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kShellId = 111;

using CarModels = DemoCarTest;

// Looks the reference up afresh on each call, so a test can call it again after a reload. Null
// means that car 0 has no shell.
QV_ACTOR* Shell()
{
    return ActorOfRef(gaCarDynamics[0].uShellActor);
}

// The mean colour of the body texture's plain strip along its top, as the loaded car holds it.
mkdata::Rgb PlainPaintOf(const QV_SURFACE& surface)
{
    // DirectDraw checks dwSize before it fills a descriptor, so the size has to be set before
    // Lock.
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (surface.lpSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return {};
    const auto* texels = static_cast<const std::uint8_t*>(desc.lpSurface);
    // The strip is laid out for a texture kSide high. Scaling by the real height keeps the sample
    // inside the strip: a surface of half that height reads half as many rows.
    const int rows = static_cast<int>(desc.dwHeight) * mkdata::car_body::kPlain.bottom / mkdata::car_body::kSide;
    int sum[3] = {};
    for (int y = 0; y < rows; ++y)
        for (DWORD x = 0; x < desc.dwWidth; ++x) {
            // Texels are palette indices, one byte each. Rows are lPitch bytes apart, which can be
            // more than the width, so stepping by dwWidth could drift into the padding.
            const PALETTEENTRY& c = surface.Palette[texels[y * desc.lPitch + x]];
            sum[0] += c.peRed;
            sum[1] += c.peGreen;
            sum[2] += c.peBlue;
        }
    surface.lpSurface->Unlock(desc.lpSurface);
    // At least 1, so that a strip of no rows gives black instead of a division by zero.
    const int count = std::max(1, rows * static_cast<int>(desc.dwWidth));
    return {static_cast<std::uint8_t>(sum[0] / count), static_cast<std::uint8_t>(sum[1] / count),
            static_cast<std::uint8_t>(sum[2] / count)};
}

// The car type whose paint lies nearest to the colour.
int NearestPaint(mkdata::Rgb colour)
{
    // -1 marks that no paint has been taken yet, so the first type is accepted whatever its
    // distance and best needs no large starting value.
    int nearest = -1;
    int best = 0;
    for (int type = 0; type < static_cast<int>(std::size(mkdata::kCarBodyPaints)); ++type) {
        const mkdata::Rgb& paint = mkdata::kCarBodyPaints[type];
        const int dr = colour.r - paint.r;
        const int dg = colour.g - paint.g;
        const int db = colour.b - paint.b;
        // The squared distance orders the paints as the true one would, without a root:
        // differences of 3, -4 and 0 give 25. The strict comparison below keeps the lower type on
        // a tie.
        const int distance = dr * dr + dg * dg + db * db;
        if (nearest < 0 || distance < best) {
            nearest = type;
            best = distance;
        }
    }
    return nearest;
}

TEST_F(CarModels, ADayCarGetsItsReflectionShellWithTheMapOverItsCurrentDetail)
{
    // The files have to be on disk before LoadCars, which reads them.
    WriteKestra();
    ASSERT_EQ(LoadCars(1), 1);
    QV_ACTOR* shell = Shell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->uId, kShellId);
    EXPECT_EQ(shell->pParent, gaCarSlots[0].pModel) << "the shell hangs under the body's first child";
    const auto* model = static_cast<const QV_MODEL*>(shell->pModel);
    ASSERT_NE(model, nullptr);
    // The group is taken from the detail level in use, because that is where the map must have
    // replaced the shell's own texture.
    const QV_MATERIAL_GROUP* group = model->Detail[model->uCurrentDetail].pFirstGroup;
    ASSERT_NE(group, nullptr);
    const QV_TEXTURE* map = QvGetTexture(group->nTexture);
    ASSERT_NE(map, nullptr);
    EXPECT_NE(std::strncmp(map->Name, "REFSHELL", 8), 0) << "the shell's own texture was replaced by the map";
    const MUDDY_CAR& dirt = gCarDirtState[0];
    // The range is half open: nFirstTexture belongs to the car and nEndTexture is the first index
    // past it. The map may therefore sit at nEndTexture itself, as the check below allows.
    EXPECT_LT(dirt.nFirstTexture, dirt.nEndTexture) << "the car model's textures form its range";
    EXPECT_GE(group->nTexture, dirt.nEndTexture) << "the map is made after the model, outside its range";
}

// Each car type's files as the demo writes them, loaded alone on a fresh device (the card's memory
// holds the textures of a few cars at once, as a stage needs).
class CarTypeModels : public DemoCarTest, public testing::WithParamInterface<int> {};

TEST_P(CarTypeModels, LoadsItsOwnModelInItsOwnPaint)
{
    const int type = GetParam();
    // The last part, x, is there only to be cut off again, which leaves the cars folder. Two more
    // parents up from there is d/game, the root handed to WriteCarImages.
    const std::filesystem::path cars = std::filesystem::path(home.Make("d/game/objects/cars/x")).parent_path();
    ASSERT_TRUE(mkdata::WriteCarModels(cars, type));
    ASSERT_TRUE(mkdata::WriteCarFolderFiles(cars));
    ASSERT_TRUE(mkdata::WriteCarImages(cars.parent_path().parent_path().string()));
    // Chosen before the load, since LoadCars takes the type from the player's record and the slot
    // is checked against it below.
    m_gameData.aPlayers[0].uCarType = static_cast<BYTE>(type);
    ASSERT_EQ(LoadCars(1), 1);
    const CAR_SLOT& slot = gaCarSlots[0];
    EXPECT_EQ(slot.uCarType, type);
    for (const QV_ACTOR* wheel : slot.apWheel)
        EXPECT_NE(wheel, nullptr);
    EXPECT_NE(Shell(), nullptr);
    EXPECT_NE(gapInteriorActor[0][INTERIOR_DASHBOARD], nullptr);

    const MUDDY_CAR& dirt = gCarDirtState[0];
    // Stops the test here if the search failed, because the lines below follow pBodyTexture and
    // pBodySurface.
    ASSERT_EQ(dirt.boBodySurfaceFound, 1);
    EXPECT_EQ(std::string(dirt.pBodyTexture->Name), mkdata::CarBodyTextureName(type, false));
    EXPECT_EQ(dirt.aScrapeRegion[REGION_LEFT_SIDE].nLeft, 130) << "its own region file";
    const mkdata::Rgb paint = PlainPaintOf(*dirt.pBodySurface);
    // Asking for the nearest paint instead of an exact colour lets small shifts from the palette
    // and the averaging pass, while a body in another type's paint still fails.
    EXPECT_EQ(NearestPaint(paint), type) << "body colour " << int(paint.r) << "," << int(paint.g) << ","
                                         << int(paint.b);
}

// Range leaves out its upper end, so the types run from 0 to kDemoCarTypes - 1, each as a test
// with its own fixture.
INSTANTIATE_TEST_SUITE_P(EveryCarType, CarTypeModels, testing::Range(0, mkdata::kDemoCarTypes));

TEST_F(CarModels, NoShellWithMediumDetailOrWithoutItsFile)
{
    WriteKestra(false);
    {
        // The capture lasts for this load alone, the one with the shell file missing; the later
        // loads run without it.
        ReportCapture reports;
        ASSERT_EQ(LoadCars(1), 1);
    }
    EXPECT_EQ(Shell(), nullptr) << "missing shell file";

    // The records are emptied before each further load, so a shell found afterwards comes from
    // that load and not from the one before.
    ClearAllCarRecords();
    WriteKestra(true, false);
    ASSERT_EQ(LoadCars(1), 1);
    ASSERT_NE(Shell(), nullptr) << "a missing map leaves the shell with its own texture";

    ClearAllCarRecords();
    // The shell file from the second WriteKestra is still on disk, so the missing shell below can
    // only come from the detail level. Resolution 0 asks for medium detail whatever the
    // arrangement.
    m_gameData.Options.Graphics.uCarResolution = 0;
    ASSERT_EQ(LoadCars(1), 1);
    EXPECT_EQ(Shell(), nullptr) << "medium detail";
    EXPECT_EQ(QvGetProgramC3dServices()->MediumDetailCar(), 1) << "the model loader hears the car loader's answer";
    EXPECT_EQ(gapInteriorActor[0][INTERIOR_DASHBOARD], nullptr) << "no interior with medium-detail cars";
}

TEST_F(CarModels, TheInteriorHangsHiddenUnderTheBodyActor)
{
    WriteKestra();
    ASSERT_EQ(LoadCars(1), 1);
    const QV_ACTOR* body = ActorOfRef(gaCarDynamics[0].uBodyActor);
    ASSERT_NE(body, nullptr);
    for (int part = 0; part < INTERIOR_ACTORS; ++part) {
        const QV_ACTOR* actor = gapInteriorActor[0][part];
        ASSERT_NE(actor, nullptr) << part;
        EXPECT_EQ(actor->pParent, body) << part;
        // A draw mask has one bit per viewport, so 0 keeps the part out of all of them until the
        // cockpit view turns its bit on.
        EXPECT_EQ(actor->uDrawMask, 0) << part;
    }
    EXPECT_EQ(gaCockpit[0].nSteeringSide, 1);
    EXPECT_STREQ(gaCockpit[0].aszFile[0], "KESTRADO.C3D");
    ClearAllCarRecords();
    EXPECT_EQ(gapInteriorActor[0][INTERIOR_WHEEL], nullptr) << "the records' clear forgets the interior";
}

TEST_F(CarModels, DirtFindsTheBodyTextureInsideTheCarsRangeAndBuildsTheDustTable)
{
    WriteKestra();
    // The total has to be nonzero while the cars load for the snow check below. It is zeroed
    // straight afterwards because the array is global.
    gaStageEffectTotals[kDrySnowTotal] = 1;
    ASSERT_EQ(LoadCars(1), 1);
    gaStageEffectTotals[kDrySnowTotal] = 0;
    const MUDDY_CAR& dirt = gCarDirtState[0];
    EXPECT_EQ(gboMuddyCarInitialised[0], 1);
    ASSERT_EQ(dirt.boBodySurfaceFound, 1);
    ASSERT_NE(dirt.pBodyTexture, nullptr);
    EXPECT_EQ(std::strncmp(dirt.pBodyTexture->Name, "KESBODY", 7), 0);
    EXPECT_GE(dirt.pBodyTexture->nSlot, dirt.nFirstTexture);
    EXPECT_EQ(dirt.boDustReady, 1);
    EXPECT_EQ(dirt.boSnowReady, 1);
    // The region file's sides, each trimmed by a fifth at the front wheel's end.
    EXPECT_EQ(dirt.aScrapeRegion[REGION_LEFT_SIDE].nLeft, 130);
    // The raw left side starts at 130 and the trimmed one at 150, so the fifth cut off is 20 of a
    // side 100 wide. The scrape region above keeps the untrimmed edge.
    EXPECT_EQ(dirt.aRegion[REGION_LEFT_SIDE].nLeft, 150) << "the Kestra's left front sits at low u";
    EXPECT_EQ(dirt.aRegion[REGION_RIGHT_SIDE].nRight, 90) << "and its right front at high u";
    EXPECT_EQ(dirt.aRegion[REGION_REAR].nBottom, 255);

    // The reset has to clear both the per-car flag and the record; a flag left at 1 would claim a
    // set-up whose surface is gone.
    ResetCarDirtState();
    EXPECT_EQ(gboMuddyCarInitialised[0], 0);
    EXPECT_EQ(gCarDirtState[0].boBodySurfaceFound, 0);
}

TEST_F(CarModels, TheCleanCopyPutsTheBodyTextureBackAndMarksItForUpload)
{
    WriteKestra();
    ASSERT_EQ(LoadCars(1), 1);
    IDirectDrawSurface* surface = gCarDirtState[0].pBodySurface->lpSurface;
    ASSERT_NE(surface, nullptr);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Pitch times height takes in the padding at the row ends, so the copy, the overwrite and the
    // comparison all cover the same bytes.
    const std::size_t bytes = static_cast<std::size_t>(desc.lPitch) * desc.dwHeight;
    // Copied while the surface is still locked, since desc.lpSurface is valid only until Unlock.
    std::vector<std::uint8_t> clean(static_cast<std::uint8_t*>(desc.lpSurface),
                                    static_cast<std::uint8_t*>(desc.lpSurface) + bytes);
    surface->Unlock(desc.lpSurface);

    // The clean copy has to be stored before the surface is overwritten, or CleanCar would bring
    // back the 0x5A bytes.
    StoreCleanCar(0);
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    std::memset(desc.lpSurface, 0x5A, bytes);
    surface->Unlock(desc.lpSurface);
    // A nonzero amount, so that the zero expected after CleanCar shows the dirt record was cleared
    // along with the pixels.
    gCarDirtState[0].aDirt[2][0].nAmount = 7;
    CleanCar(0);

    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(std::memcmp(desc.lpSurface, clean.data(), bytes), 0);
    surface->Unlock(desc.lpSurface);
    EXPECT_EQ(gCarDirtState[0].aDirt[2][0].nAmount, 0);
    EXPECT_EQ(gCarDirtState[0].uDirty, 1);
}

}  // namespace
