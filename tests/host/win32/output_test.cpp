/*
 * Checks message boxes that nobody is there to answer: each call returns a button at once and
 * writes its title and text to standard error. The first suite runs over button types and the
 * answer each one gives, the second over boxes shown repeatedly.
 */
#include "host/win32/output.h"

#include <gtest/gtest.h>

namespace {

struct BoxCase {
    UINT type;
    int answer;
};

class MessageBoxDefault : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxDefault, AnswersWithTheDefaultButton)
{
    // The type is part of the text so that each case shows a different box. A box equal to the
    // last one is not written again, and the captured output would then be empty.
    const std::string text = "Box of type " + std::to_string(GetParam().type);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, text.c_str(), "Error Message", GetParam().type), GetParam().answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Error Message] " + text + "\n");
}

// The default-button flag picks the answer where that button exists: the second of yes and no is
// IDNO. OK and Cancel have no third button, so that case falls back to the first, IDOK.
INSTANTIATE_TEST_SUITE_P(Buttons, MessageBoxDefault,
                         testing::Values(BoxCase{MB_OK | MB_ICONWARNING, IDOK},
                                         BoxCase{MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_TASKMODAL, IDNO},
                                         BoxCase{MB_YESNO, IDYES},
                                         BoxCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
                                         BoxCase{MB_OKCANCEL | MB_DEFBUTTON3, IDOK},
                                         BoxCase{0x000F, IDOK}));

// A box shown again and again (a wait that shows its prompt on every pass) is written once,
// and again only after another box came between.
TEST(MessageBoxRepeat, TheBoxShownLastIsNotWrittenAgain)
{
    testing::internal::CaptureStderr();
    for (const char* text : {"Insert the disc", "Insert the disc", "Insert the disc", "No HD path", "Insert the disc"})
        EXPECT_EQ(MessageBox(nullptr, text, "Error Message", MB_OK), IDOK);
    // Five calls give three lines, yet every call still returned its answer.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Error Message] Insert the disc\n[Error Message] No HD path\n[Error Message] Insert the disc\n");
}

}  // namespace
