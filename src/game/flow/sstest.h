// Whether a rally has a super-special stage, and whether the stage being driven is one.
#pragma once

int HasSuperSpecialStage(int rally);
int IsSuperSpecialStage();
