// A whole-program test's stage that ends at sea: the first Australian demo stage's ground from
// behind the cars' start to a little past its second track marker, then a stretch of sea where
// the height data stops, so that a car driven straight on leaves the data over the sea. The
// stage's track markers beyond the coast put no car back, so that a car put back on the road
// stands on land.
#pragma once

#include <string>

namespace mkdata {

// Writes the height data, the track markers and the start positions over those of the stage at
// the base path (its path without an extension).
bool WriteSeaEdgeStage(const std::string& base);

}  // namespace mkdata
