// The force-feedback effects driven by the car.
#pragma once

void InitStageForceFeedback();
void StartForceFeedback();
void StopForceFeedback();
void ResetForceFeedback();
void UpdateForceFeedback(int viewport);
