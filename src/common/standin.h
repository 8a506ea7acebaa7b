// Marks the least body of a service whose own module is not built yet: it is weak, so the
// module's definition, or a recording one in a test program, takes its place without a change
// here.
#pragma once

#define QV_STAND_IN __attribute__((weak))
