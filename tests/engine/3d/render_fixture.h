// A scene with the renderer's queues set up over a recording device, and hand-built models.
#pragma once

#include "engine/3d/2dtri.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/cameras.h"
#include "engine/3d/line.h"
#include "engine/3d/model.h"
#include "engine/3d/pblt.h"
#include "engine/3d/rendr.h"
#include "engine/3d/shad.h"
#include "engine/3d/tri.h"
#include "engine/sys/destruct.h"
#include "recording_device.h"
#include "scene.h"

#include <deque>
#include <vector>

// One model of one level and one group; the vertices carry a marker colour.
struct HandModel {
    // The members point at each other: the model at the group, and the group at the two vectors'
    // storage. A copy would keep pointing into the original, so hand models around by reference.
    QV_MODEL model{};
    QV_MATERIAL_GROUP group{};
    std::vector<D3DLVERTEX> vertices;
    std::vector<std::uint16_t> indices;

    HandModel(D3DCOLOR colour, int vertexCount, std::uint8_t levelFlags = 0, int texture = -1)
    {
        vertices.resize(static_cast<std::size_t>(vertexCount));
        for (int i = 0; i < vertexCount; ++i) {
            vertices[i] = D3DLVERTEX{};
            // x alternates between 0 and 1, y rises by one every two vertices and z is the index
            // itself, so vertex 3 lies at (1, 1, 3).
            vertices[i].x = static_cast<float>(i % 2);
            vertices[i].y = static_cast<float>(i / 2);
            vertices[i].z = static_cast<float>(i);
            vertices[i].color = colour;
            vertices[i].specular = 0xFF000000;
        }
        // A fan round vertex 0. Four vertices give (0,1,2) and (0,2,3), six indices in all; fewer
        // than three vertices give none.
        for (int t = 0; t + 2 < vertexCount; ++t) {
            indices.push_back(0);
            indices.push_back(static_cast<std::uint16_t>(t + 1));
            indices.push_back(static_cast<std::uint16_t>(t + 2));
        }
        group.nTexture = texture;
        group.uNumVertices = static_cast<std::uint32_t>(vertexCount);
        // Taken only after both vectors have reached their final size, since growing them later
        // could move the storage.
        group.pVertices = vertices.data();
        group.uNumIndices = static_cast<std::uint32_t>(indices.size());
        group.pIndices = indices.data();
        model.Detail[0].uFlags = levelFlags;
        model.Detail[0].nVertexKind = D3DVT_LVERTEX;
        model.Detail[0].pFirstGroup = &group;
        model.uNumDetails = 1;
        // 1.0 in 16.16 fixed point, whatever the vertex count.
        model.nBoundingRadius = 0x10000;
    }
};

class RenderTest : public SceneTest {
protected:
    void SetUp() override
    {
        // Runs first because it creates the root that the camera is attached to below.
        SceneTest::SetUp();
        // A hardware device with alpha and transparency. A test that needs another kind changes
        // device.facts in its own body.
        device.facts.hardware = 1;
        device.facts.hardwareClass = 1;
        device.facts.alphaTextures = 1;
        device.facts.textureTransparency = 1;
        device.facts.blendInvSrcAlpha = 1;
        device.facts.blendInvSrcColor = 1;
        device.facts.screenWidth = 640;
        device.facts.screenHeight = 480;
        QvSetRenderDevice(&device);
        // One whole-screen view, as the game sets it each frame.
        QvSetFullScreenOverlayPass(1);
        QvInitialised2DTriangles();
        QvInitialisePolyBlits();
        QvInitialise3DBitmaps();
        QvInitialiseTriangles();
        QvInitialiseLines();
        QvInitialiseShadows();
        const QV_VECTOR at{0, 0, 0};
        const QV_ANGLES angles{0, 0, 0, 0};
        camera = QvCreateCamera(&at, &angles, nullptr, root);
    }

    void TearDown() override
    {
        // The clean-ups run while the device is still set; SceneTest::TearDown calls them once
        // more after the device is gone.
        QvCallAllDestructors();
        QvSetRenderDevice(nullptr);
        // A test that hid the overlay layers would hide the next test's blits.
        QvSetFullScreenOverlayPass(1);
        SceneTest::TearDown();
    }

    // Attaches hand's model to a new actor under the root and makes it drawable. The model, group
    // and vertices all live in hand, so it has to outlive every use of the actor.
    QV_ACTOR* AddObject(HandModel& hand)
    {
        QV_ACTOR* actor = QvCreateActor(root);
        QvSetActorModel(actor, QV_ACTOR_MODEL, &hand.model);
        actor->uDrawFlag = 1;
        actor->uDrawMask = 0xFF;
        return actor;
    }

    RecordingDevice device;
    QV_ACTOR* camera = nullptr;
    QV_VIEWPORT_RECT rect{0, 0, 640, 480};
};
