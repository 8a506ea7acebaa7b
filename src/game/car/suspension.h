// The plane of the ground under a car, and the suspension: wheel travel toward the ground,
// the load-transfer factors, the small visible wheel offsets and the surface bumps.
#pragma once

void ComputeGroundNormal();
void UpdateSuspension();
