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
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, "Insert the disc", "Error Message", GetParam().type), GetParam().answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Error Message] Insert the disc\n");
}

INSTANTIATE_TEST_SUITE_P(Buttons, MessageBoxDefault,
                         testing::Values(BoxCase{MB_OK | MB_ICONWARNING, IDOK},
                                         BoxCase{MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_TASKMODAL, IDNO},
                                         BoxCase{MB_YESNO, IDYES},
                                         BoxCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
                                         BoxCase{MB_OKCANCEL | MB_DEFBUTTON3, IDOK},
                                         BoxCase{0x000F, IDOK}));

}  // namespace
