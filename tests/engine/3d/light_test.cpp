/*
 * Drives the engine's lights through a small scene: the light table, ground-distance intensity,
 * tinting, ambient colours and level shading. The fixture sets up the heap before the scene, and
 * on the way down runs the engine's destructors, then drops the scene, then the heap. The tests
 * read results from globals such as gpLights and guNumLights, or from vertex colours that the
 * calls rewrite in place. Groups and vertices live on the test's own stack, wired by hand into a
 * model.
 */
#include "engine/3d/light.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/model.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "scene.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

namespace {

class Lights : public SceneTest {
protected:
    void SetUp() override
    {
        QvInitialiseHeap(1u << 20);
        SceneTest::SetUp();
    }
    void TearDown() override
    {
        // Runs while the scene and the heap both still exist; the heap is reset last, so neither
        // step before it finds its memory gone.
        QvCallAllDestructors();
        SceneTest::TearDown();
        QvResetHeap();
    }
};

TEST_F(Lights, CarLightIntensityFallsWithGroundDistanceOnly)
{
    QvCreateSlotLight(root, 100 * kOne, 0);
    const QV_VECTOR light{10 * kOne, 0, 10 * kOne};
    struct Case {
        QV_VECTOR point;
        std::int32_t intensity;
    };
    // The first point hangs 50 above the light and still gets the full 255. The second is 60 - 10
    // = 50 away out of a radius of 100, which gives 128. At the radius the value is 40, not 0.
    const Case cases[] = {
        {{10 * kOne, 50 * kOne, 10 * kOne}, 255},  // height does not count
        {{60 * kOne, 0, 10 * kOne}, 128},          // half the radius
        {{110 * kOne, 0, 10 * kOne}, 40},          // at the radius
        {{80 * kOne, 0, 80 * kOne}, 40},           // each difference inside, the distance beyond
    };
    // The distance comes from the engine's square-root table, good to one grey level.
    for (const Case& c : cases)
        EXPECT_NEAR(QvPointLightIntensity(&light, &c.point), c.intensity, 1) << c.point.x << "," << c.point.z;
}

TEST_F(Lights, TheSeventeenthLightIsRefused)
{
    const QV_VECTOR at{0, 0, kOne};
    const QV_ANGLES angles{0, 0, 0, 0};
    for (int i = 0; i < QV_MAX_LIGHTS; ++i)
        ASSERT_NE(QvCreateLight(QV_LIGHT_POINT, kOne, kOne, kOne, &at, &angles, root), nullptr);
    // Capturing starts only after the table is full, so the report found below comes from the
    // refused call.
    ReportCapture capture;
    EXPECT_EQ(QvCreateLight(QV_LIGHT_POINT, kOne, kOne, kOne, &at, &angles, root), nullptr);
    EXPECT_TRUE(capture.Has("ERROR (QvCreateLight): No more array space"));
    EXPECT_EQ(guNumLights, 16u);
    // With zero angles and (0, 0, 1) passed in, the stored direction has a z of -1.
    EXPECT_NEAR(gpLights[0]->Light.dvDirection.z, -1.0f, 1e-3);
}

TEST_F(Lights, DeletingCountsDownOnlyForARecordAnEntryHolds)
{
    const QV_VECTOR at{0, 0, kOne};
    const QV_ANGLES angles{0, 0, 0, 0};
    // QvCreateLight hands back an actor, and the light record hangs from its pModel. QvDeleteLight
    // and gpLights work with the record, hence the cast.
    auto* first = static_cast<QV_LIGHT*>(QvCreateLight(QV_LIGHT_POINT, kOne, kOne, kOne, &at, &angles, root)->pModel);
    auto* second = static_cast<QV_LIGHT*>(QvCreateLight(QV_LIGHT_POINT, kOne, kOne, kOne, &at, &angles, root)->pModel);
    ASSERT_EQ(guNumLights, 2u);
    QvDeleteLight(first);
    EXPECT_EQ(gpLights[0], nullptr);
    // Deleting leaves a hole: the second light keeps entry 1 and does not move down into entry 0.
    EXPECT_EQ(gpLights[1], second);
    EXPECT_EQ(guNumLights, 1u);
    // first has already left the table, so the count has to stay at 1; taking one off per call
    // would give 0 with second still in place.
    QvDeleteLight(first);
    EXPECT_EQ(gpLights[1], second) << "a record no entry holds leaves the table alone";
    EXPECT_EQ(guNumLights, 1u) << "and the count of the lights there are";
    QvDeleteLight(second);
    EXPECT_EQ(gpLights[1], nullptr);
    EXPECT_EQ(guNumLights, 0u);
    ReportCapture capture;
    QvDeleteLight(nullptr);
    EXPECT_TRUE(capture.Has("QvDeleteLight() : pLight is NULL"));
}

TEST_F(Lights, TintStepsEachChannelByFiveWithoutOvershooting)
{
    d3d->boHardware = 1;
    D3DLVERTEX vertices[3]{};
    vertices[0].color = RGBA_MAKE(3, 100, 200, 77);
    vertices[1].color = RGBA_MAKE(0, 0, 0, 1);
    vertices[2].color = RGBA_MAKE(255, 255, 255, 2);
    std::uint16_t indices[3] = {0, 1, 2};
    QV_MATERIAL_GROUP group{-1, nullptr, 3, vertices, 3, indices, nullptr};
    QV_MODEL model{};
    model.Detail[0].pFirstGroup = &group;
    QV_ACTOR* car = QvCreateActor(root);
    QvSetActorModel(car, QV_ACTOR_MODEL, &model);
    car->uId = 5;

    // Vertex 0 shows three cases at once: red 3 is nearer than a step to 0 and stops there, green
    // 100 is already at its target, and blue goes from 200 to 195 on its way to 128. Alpha is kept
    // in all three vertices.
    QvTintModels(car, 0x00006480);  // red 0, green 100, blue 128
    EXPECT_EQ(vertices[0].color, RGBA_MAKE(0, 100, 195, 77));
    EXPECT_EQ(vertices[1].color, RGBA_MAKE(0, 5, 5, 1));
    EXPECT_EQ(vertices[2].color, RGBA_MAKE(250, 250, 250, 2));
    // d3d is an engine global, so the flag set for this test is put back.
    d3d->boHardware = 0;
}

TEST_F(Lights, MissingAmbientColoursChangeNothing)
{
    const std::uint8_t kinds[6][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}, {5, 5, 5, 5}, {6, 6, 6, 6}};
    QvSetAmbientLightStates(kinds[0], kinds[1], kinds[2], kinds[3], kinds[4], kinds[5]);
    const std::uint8_t grey[4] = {9, 9, 9, 9};
    ReportCapture capture;
    // The null comes third, after two valid colours. Entry 0 still reading 1 afterwards shows that
    // nothing is stored before all the pointers have been checked.
    QvSetAmbientLightStates(grey, grey, nullptr, grey, grey, grey);
    EXPECT_TRUE(capture.Has("Pointer to a colour is NULL"));
    EXPECT_EQ(QvGetAmbientColour(0)[0], 1);
    EXPECT_EQ(QvGetAmbientColour(3)[0], 4);
}

TEST_F(Lights, LevelShadingGreysVerticesWithNormalsAndKeepsAlpha)
{
    D3DLVERTEX shaded[2] = {{0, 0, 0, 0, 0x80FF0000, 0, 0, 0}, {1, 0, 0, 0, 0x10203040, 0, 0, 0}};
    D3DVECTOR normals[2] = {{0, 1, 0}, {0, 0, -1}};
    D3DLVERTEX bare[1] = {{0, 0, 0, 0, 0xFF123456, 0, 0, 0}};
    QV_MATERIAL_GROUP second{-1, nullptr, 1, bare, 0, nullptr, nullptr};
    // first links to second, so one call meets a group with normals and then one without.
    QV_MATERIAL_GROUP first{-1, normals, 2, shaded, 0, nullptr, &second};
    QV_MODEL model{};
    model.Detail[1].pFirstGroup = &first;
    model.uNumDetails = 2;

    // The shading direction is never set, so every normal is at a right angle to it: the
    // darkest grey allowed.
    QvShadeModelLevel(&model, 1);
    EXPECT_EQ(shaded[0].color, 0x807D7D7Du);
    EXPECT_EQ(shaded[1].color, 0x107D7D7Du);
    EXPECT_EQ(bare[0].color, 0xFF123456u);  // a group without normals is left alone

    ReportCapture capture;
    // Black is a value the shading cannot produce here, since its darkest grey is 0x7D, so any
    // write by the refused calls would show.
    shaded[0].color = 0;
    // Valid levels end at QV_MAX_DETAIL_LEVELS - 1, so this is the first one out of range. It and
    // the null model below make one report each.
    QvShadeModelLevel(&model, QV_MAX_DETAIL_LEVELS);
    QvShadeModelLevel(nullptr, 0);
    EXPECT_EQ(capture.Count(), 2);
    EXPECT_EQ(shaded[0].color, 0u);
}

} // namespace
