/*
 * Checks the tables of models and fixed models: filling them, refusing the entry past the end,
 * reusing a gap and deleting. The tests expect counts that start from zero, so the scene fixture
 * has to give each one empty tables. Vertex groups are built on the test's stack and hung on a
 * detail level, which lets a test look at them after the model has been deleted.
 */
#include "engine/3d/model.h"

#include "support/report_capture.h"
#include "engine/3d/scene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Models = SceneTest;

TEST_F(Models, TablesRefuseTheEntryPastTheirSize)
{
    for (int i = 0; i < MAXMODELS; ++i)
        ASSERT_NE(QvCreateModel(), nullptr);
    for (int i = 0; i < MAXFIXEDMODELS; ++i)
        ASSERT_NE(QvCreateFixedModel(), nullptr);
    ReportCapture capture;
    EXPECT_EQ(QvCreateModel(), nullptr);
    EXPECT_EQ(QvCreateFixedModel(), nullptr);
    const std::string text = capture.Text();
    EXPECT_EQ(ReportCapture::Count(text, "QvCreateModel() : No more array space for models"), 1);
    EXPECT_EQ(ReportCapture::Count(text, "QvCreateFixedModel() : No more array space for Fixed models"), 1);
    // A refused creation must not raise the count, so both stay at the size of their table.
    EXPECT_EQ(guNumModels, 8196u);
    EXPECT_EQ(guNumFixedModels, 1024u);
}

TEST_F(Models, AGapInTheTableIsReportedButFilled)
{
    QV_MODEL* first = QvCreateModel();
    QV_MODEL* middle = QvCreateModel();
    QvCreateModel();
    first->nBoundingRadius = 5;
    // Entry 1 is now empty while the count is 2. The next creation takes the first free entry, 1,
    // which differs from the count, so it is reported, but the entry is filled all the same and
    // the count returns to 3.
    QvDeleteModel(middle);
    EXPECT_EQ(guNumModels, 2u);

    ReportCapture capture;
    QV_MODEL* again = QvCreateModel();
    EXPECT_EQ(ReportCapture::Count(capture.Text(), "QvCreateModel() : Array index no. != guNumModels"), 1);
    EXPECT_EQ(again, gpModels[1]);
    EXPECT_EQ(again->nBoundingRadius, 0);
    EXPECT_EQ(guNumModels, 3u);
}

TEST_F(Models, DeletingReleasesTheGroupArraysAndAnUnknownModelIsReported)
{
    QV_MODEL* model = QvCreateModel();
    D3DLVERTEX vertices[2]{};
    std::uint16_t indices[3]{};
    D3DVECTOR normals[2]{};
    // Two linked groups share the same arrays. Deletion has to follow the chain to the second
    // group, and it clears the array pointers in each.
    QV_MATERIAL_GROUP second{-1, normals, 2, vertices, 3, indices, nullptr};
    QV_MATERIAL_GROUP first{4, normals, 2, vertices, 3, indices, &second};
    model->Detail[1].pFirstGroup = &first;

    QvDeleteModel(model);
    EXPECT_EQ(first.pVertices, nullptr);
    EXPECT_EQ(second.pIndices, nullptr);
    EXPECT_EQ(second.pNormals, nullptr);
    EXPECT_EQ(guNumModels, 0u);

    ReportCapture capture;
    // The model has already left the table, so this pointer matches no entry. The miss is reported
    // and the count stays at 0.
    QvDeleteModel(model);
    QvDeleteModel(nullptr);
    const std::string text = capture.Text();
    EXPECT_EQ(ReportCapture::Count(text, "ERROR: The model we were trying to delete cannot be found!"), 1);
    EXPECT_EQ(ReportCapture::Count(text, "QvDeleteModel() : pModel is NULL"), 1);
    EXPECT_EQ(guNumModels, 0u);
}

TEST_F(Models, AlphaReachesTheFirstThreeLevelsOnly)
{
    QV_MODEL* model = QvCreateModel();
    D3DLVERTEX levels[4][2]{};
    QV_MATERIAL_GROUP groups[4]{};
    for (int level = 0; level < 4; ++level) {
        for (D3DLVERTEX& v : levels[level])
            v.color = 0x11223344;
        groups[level] = QV_MATERIAL_GROUP{-1, nullptr, 2, levels[level], 0, nullptr, nullptr};
        model->Detail[level].pFirstGroup = &groups[level];
    }
    // Only the low byte of the alpha is used: 0x180 becomes 0x80 instead of being held at 0xFF.
    // Red, green and blue stay as they were.
    QvSetModelAlpha(model, 0x180);
    for (int level = 0; level < 3; ++level)
        EXPECT_EQ(levels[level][1].color, 0x80223344u) << level;
    EXPECT_EQ(levels[3][0].color, 0x11223344u);
    QvDeleteModel(model);  // while its groups, which live on this stack, are still there
}

TEST_F(Models, FixedModelsOwnAPrivateModel)
{
    QV_FIXED_MODEL* fixedModel = QvCreateFixedModel();
    ASSERT_NE(fixedModel, nullptr);
    ASSERT_NE(fixedModel->pModel, nullptr);
    EXPECT_EQ(guNumModels, 0u);  // the private model is not in the model table
    EXPECT_EQ(guNumFixedModels, 1u);

    QvDeleteFixedModel(fixedModel);
    EXPECT_EQ(guNumFixedModels, 0u);
    EXPECT_EQ(gpFixedModels[0], nullptr);

    ReportCapture capture;
    // The second call finds nothing to delete. Its message shows up in the captured text but is
    // not counted as a report, so the two checks below look at different things.
    QvDeleteFixedModel(fixedModel);
    const std::string text = capture.Text();
    EXPECT_EQ(capture.Count(), 0);  // a miss goes to the debugger output only
    EXPECT_NE(text.find("ERROR(QvDeleteFixedModel): Cannot find model - started around 20/04/98\n"), std::string::npos);
}

}  // namespace
