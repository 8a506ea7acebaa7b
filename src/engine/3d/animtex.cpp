/*
 * Steps texture animations through their frames in two halves that run apart. The tick half counts
 * time and picks a current frame per row; the display half compares that choice with the frame
 * last shown and, on a difference, writes the new handle, material and quad size. Rows sit in a
 * fixed table filled from the front, so a row index stays good until the table is cleared.
 * Starting, stopping and rewinding change row state alone, and the picture follows at the next
 * display pass.
 */
#include "engine/3d/animtex.h"

#include "engine/3d/mats.h"
#include "engine/sys/debug.h"

#include <array>
#include <cstring>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_anim";

// Rows below the count are live. Those above it may hold leftovers from before a clear, so lookups
// stop at the count.
std::array<QV_ANIMATED_TEXTURE, QV_MAX_ANIMATED_TEXTURES> gAnimatedTextures;
std::uint8_t guNumAnimatedTextures = 0;
// The frame each row's texture shows now; the ticks choose the frame, the display shows it.
std::array<std::uint8_t, QV_MAX_ANIMATED_TEXTURES> gaShownFrame{};

// Compares case-sensitively over the whole name field. If two rows carry the same name, the lower
// one is found.
QV_ANIMATED_TEXTURE* FindByName(const char* name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < guNumAnimatedTextures; ++i) {
        if (std::strncmp(gAnimatedTextures[i].szName, name, sizeof(gAnimatedTextures[i].szName)) == 0)
            return &gAnimatedTextures[i];
    }
    return nullptr;
}

// A size of 0 (or a low byte of 0) gives no ratio: the quad keeps its size on that axis.
void Resize(D3DLVERTEX* quad, std::uint8_t previous, std::uint8_t current, float D3DLVERTEX::*axis)
{
    if (previous == current || previous == 0 || current == 0)
        return;
    // Going from width 64 to 32 gives 0.5, so an x of 10 becomes 5. Corner 0 is left alone, and
    // the others scale about the quad's own origin.
    const float ratio = static_cast<float>(current) / static_cast<float>(previous);
    for (int i = 1; i < 4; ++i)
        quad[i].*axis *= ratio;
}

// Every face drawn with the animated slot shows the frame: its handle and its texture's material.
void ShowFrame(int animatedSlot, int frameSlot, D3DTEXTUREHANDLE handle)
{
    QV_TEXTURE* animated = QvGetTexture(animatedSlot);
    if (!animated)
        return;
    animated->hTexture = handle;
    if (const QV_TEXTURE* frame = QvGetTexture(frameSlot))
        animated->nMaterial = frame->nMaterial;
}

void StepFrame(QV_ANIMATED_TEXTURE& row)
{
    row.uTicks = 0;
    ++row.uCurrentFrame;
    // With four frames, stepping on from frame 3 gives 4: the stop mode goes back to 3 and halts,
    // the other modes return to 0.
    if (row.uCurrentFrame >= row.uNumFrames) {
        if (row.nPlayMode == QV_ANIM_ONCE_STOP) {
            row.nRunning = 0;
            row.uCurrentFrame = static_cast<std::uint8_t>(row.uNumFrames - 1);
        } else {
            if (row.nPlayMode == QV_ANIM_ONCE_REWIND)
                row.nRunning = 0;
            row.uCurrentFrame = 0;
        }
    }
}

} // namespace

void QvUpdateAnimatedTextures()
{
    for (int i = 0; i < guNumAnimatedTextures; ++i) {
        QV_ANIMATED_TEXTURE& row = gAnimatedTextures[i];
        if (!row.nRunning || row.uNumFrames == 0)
            continue;
        ++row.uTicks;
        // A duration of 5 holds the frame for five ticks; 0 and 1 both hold it for one.
        if (row.uTicks < row.FrameDuration[row.uCurrentFrame])
            continue;
        StepFrame(row);
    }
}

void QvShowAnimatedTextureFrames()
{
    for (int i = 0; i < guNumAnimatedTextures; ++i) {
        const QV_ANIMATED_TEXTURE& row = gAnimatedTextures[i];
        const std::uint8_t previous = gaShownFrame[i];
        const std::uint8_t current = row.uCurrentFrame;
        // Several ticks may pass between two displays. Comparing with the shown frame keeps the
        // size ratio right even when frames were skipped.
        if (previous == current)
            continue;
        ShowFrame(row.uTextureSlot, row.FrameSlot[current], row.FrameHandle[current]);
        if (row.pVertices) {
            Resize(row.pVertices, row.FrameWidth[previous], row.FrameWidth[current], &D3DLVERTEX::x);
            Resize(row.pVertices, row.FrameHeight[previous], row.FrameHeight[current], &D3DLVERTEX::y);
        }
        gaShownFrame[i] = current;
    }
}

int QvStartTextureAnimation(const char* name, std::int32_t mode)
{
    QV_ANIMATED_TEXTURE* row = FindByName(name);
    if (!row)
        return 0;
    // Only the three known modes keep the current frame inside the row.
    if (mode < QV_ANIM_LOOP || mode > QV_ANIM_ONCE_REWIND) {
        QvTryBoolFailed("QvStartTextureAnimation(): Unknown play mode", __LINE__, kSource);
        return 0;
    }
    // Frame and tick count are kept, so a stopped animation resumes where it was. Rewind first to
    // play from the start.
    row->nRunning = 1;
    row->nPlayMode = mode;
    return 1;
}

int QvStopTextureAnimation(const char* name)
{
    QV_ANIMATED_TEXTURE* row = FindByName(name);
    if (!row)
        return 0;
    row->nRunning = 0;
    return 1;
}

int QvRewindTextureAnimation(const char* name)
{
    QV_ANIMATED_TEXTURE* row = FindByName(name);
    if (!row)
        return 0;
    // The running state is untouched: a running row carries on from frame 0, a stopped one waits
    // there.
    row->uCurrentFrame = 0;
    row->uTicks = 0;
    return 1;
}

int QvFindAnimatedTexture(int textureSlot)
{
    for (int i = 0; i < guNumAnimatedTextures; ++i) {
        if (gAnimatedTextures[i].uTextureSlot == textureSlot)
            return i;
    }
    return -1;
}

void QvSetAnimatedTextureVertices(void* vertices, int row)
{
    if (row < 0 || row >= guNumAnimatedTextures) {
        QvTryBoolFailed("QvSetAnimatedTextureVertices(): No such animated texture", __LINE__, kSource);
        return;
    }
    gAnimatedTextures[row].pVertices = static_cast<D3DLVERTEX*>(vertices);
}

int QvNumAnimatedTextures()
{
    return guNumAnimatedTextures;
}

void QvAddAnimatedTexture(const QV_C3D_ANIMATION* animation)
{
    if (!animation || guNumAnimatedTextures >= QV_MAX_ANIMATED_TEXTURES) {
        QvTryBoolFailed("QvAddAnimatedTexture(): No room for the animated texture", __LINE__, kSource);
        return;
    }
    // The row may have been used before a clear, and a stale shown frame would scale the new quad
    // by the wrong ratio.
    gaShownFrame[guNumAnimatedTextures] = 0;
    QV_ANIMATED_TEXTURE& row = gAnimatedTextures[guNumAnimatedTextures++];
    row = QV_ANIMATED_TEXTURE{};
    std::memcpy(row.szName, animation->Name, sizeof(row.szName));
    row.szName[sizeof(row.szName) - 1] = '\0';
    row.uTextureSlot = animation->uTextureSlot;
    // The clamp keeps the current frame inside the fixed frame arrays.
    row.uNumFrames = animation->uNumFrames > QV_MAX_ANIMATION_FRAMES ? QV_MAX_ANIMATION_FRAMES : animation->uNumFrames;
    for (int f = 0; f < QV_MAX_ANIMATION_FRAMES; ++f) {
        row.FrameSlot[f] = animation->FrameSlot[f];
        row.FrameHandle[f] = animation->FrameHandle[f];
        row.FrameDuration[f] = animation->FrameDuration[f];
        row.FrameWidth[f] = animation->FrameWidth[f];
        row.FrameHeight[f] = animation->FrameHeight[f];
    }
}

void QvClearAnimatedTextures()
{
    guNumAnimatedTextures = 0;
}

const QV_ANIMATED_TEXTURE* QvGetAnimatedTexture(int row)
{
    if (row < 0 || row >= guNumAnimatedTextures)
        return nullptr;
    return &gAnimatedTextures[row];
}
