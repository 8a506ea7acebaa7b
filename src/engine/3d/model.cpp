/*
 * Model records come from static arrays that run parallel to tables of pointers: entry n of a
 * table, when not null, points at record n, and null marks a free slot. Creating takes the first
 * free slot and resets its record, so a pointer kept after deletion may later refer to a different
 * model. Deleting clears the table entry and lowers the count without freeing memory. A model's
 * geometry hangs below its detail levels as linked groups, which deletion and the alpha change
 * both walk.
 */
#include "engine/3d/model.h"

#include "engine/sys/debug.h"
#include "host/win32/output.h"

namespace {

constexpr const char* kSource = "qv_model";
// Alpha changes reach just the first three detail levels.
constexpr int kAlphaLevels = 3;

// Records stay beside their table slots: like main-heap blocks they are zero-filled when taken
// and never given back on their own.
QV_MODEL gModelRecords[MAXMODELS];
QV_FIXED_MODEL gFixedModelRecords[MAXFIXEDMODELS];
// Each fixed model gets the model at its own slot here. These are neither entered in gpModels nor
// counted in guNumModels, so QvDeleteModel does not find them.
QV_MODEL gFixedModelOwnModels[MAXFIXEDMODELS];

// Drops the groups' pointers to their data without freeing anything; a null group ends the walk at
// once.
void ReleaseGroups(QV_MATERIAL_GROUP* group)
{
    while (group) {
        QV_MATERIAL_GROUP* next = group->pNext;
        group->pNormals = nullptr;
        group->pVertices = nullptr;
        group->pIndices = nullptr;
        group = next;
    }
}

}  // namespace

QV_MODEL* gpModels[MAXMODELS];
std::uint32_t guNumModels;
QV_FIXED_MODEL* gpFixedModels[MAXFIXEDMODELS];
std::uint32_t guNumFixedModels;

QV_MODEL* QvCreateModel()
{
    // A count of zero means the table should be empty, so a pointer still in it is reported.
    if (guNumModels == 0)
        for (int slot = 0; slot < MAXMODELS; ++slot)
            if (gpModels[slot])
                QvTryBoolFailed(QvFormatString("Shit! Model #%d is not NULL!", slot), __LINE__, kSource);

    for (int slot = 0; slot < MAXMODELS; ++slot) {
        if (gpModels[slot])
            continue;
        QV_MODEL* model = &gModelRecords[slot];
        *model = QV_MODEL{};
        gpModels[slot] = model;
        // The first free slot equals the count only while the used slots have no gap. With slots 0
        // to 2 in use, deleting slot 1 leaves a count of 2, and the next model goes into slot 1
        // and is reported.
        if (static_cast<std::uint32_t>(slot) != guNumModels)
            QvTryBoolFailed("QvCreateModel() : Array index no. != guNumModels", __LINE__, kSource);
        ++guNumModels;
        return model;
    }
    QvTryBoolFailed("QvCreateModel() : No more array space for models", __LINE__, kSource);
    return nullptr;
}

void QvDeleteModel(QV_MODEL* model)
{
    if (!model) {
        QvTryBoolFailed("QvDeleteModel() : pModel is NULL", __LINE__, kSource);
        return;
    }
    for (int slot = 0; slot < MAXMODELS; ++slot) {
        if (gpModels[slot] != model)
            continue;
        for (QV_DETAIL_LEVEL& level : model->Detail)
            ReleaseGroups(level.pFirstGroup);
        gpModels[slot] = nullptr;
        --guNumModels;
        // The count is unsigned, so taking one from 0 wraps to 4294967295, which this test
        // catches.
        if (guNumModels >= static_cast<std::uint32_t>(MAXMODELS))
            QvTryBoolFailed("guNumModels >= MAXMODELS", __LINE__, kSource);
        return;
    }
    QvTryBoolFailed("ERROR: The model we were trying to delete cannot be found!", __LINE__, kSource);
}

QV_FIXED_MODEL* QvCreateFixedModel()
{
    for (int slot = 0; slot < MAXFIXEDMODELS; ++slot) {
        if (gpFixedModels[slot])
            continue;
        QV_FIXED_MODEL* fixedModel = &gFixedModelRecords[slot];
        *fixedModel = QV_FIXED_MODEL{};
        gFixedModelOwnModels[slot] = QV_MODEL{};
        fixedModel->pModel = &gFixedModelOwnModels[slot];
        gpFixedModels[slot] = fixedModel;
        ++guNumFixedModels;
        return fixedModel;
    }
    QvTryBoolFailed("QvCreateFixedModel() : No more array space for Fixed models", __LINE__, kSource);
    return nullptr;
}

// Clears the table entry and nothing more: the model it owns, and the groups under that, stay as
// they are until the slot is taken again.
void QvDeleteFixedModel(QV_FIXED_MODEL* fixedModel)
{
    if (!fixedModel) {
        QvTryBoolFailed("QvDeleteFixedModel() : pModel is NULL", __LINE__, kSource);
        return;
    }
    for (QV_FIXED_MODEL*& entry : gpFixedModels) {
        if (entry == fixedModel) {
            entry = nullptr;
            --guNumFixedModels;
            return;
        }
    }
    OutputDebugString("ERROR(QvDeleteFixedModel): Cannot find model - started around 20/04/98\n");
}

void QvSetModelAlpha(QV_MODEL* model, int alpha)
{
    if (!model) {
        QvTryBoolFailed("QvSetModelAlpha() : pModel is NULL", __LINE__, kSource);
        return;
    }
    // Just the low byte of alpha counts, so 256 acts as 0. With alpha 128, a vertex colour of
    // 0x00FF8040 becomes 0x80FF8040.
    const D3DCOLOR top = static_cast<D3DCOLOR>(alpha & 0xFF) << 24;
    // The inner loop tests pVertices as well as the count, so a group without vertex data is
    // passed over.
    for (int level = 0; level < kAlphaLevels; ++level)
        for (QV_MATERIAL_GROUP* group = model->Detail[level].pFirstGroup; group; group = group->pNext)
            for (std::uint32_t v = 0; group->pVertices && v < group->uNumVertices; ++v)
                group->pVertices[v].color = (group->pVertices[v].color & 0x00FFFFFF) | top;
}
