/*
 * Expands the frame capture macro once, at namespace scope, outside any test.
 */
#include "tests/glimra/ui/frameCapture.h"

GLIMRA_CAPTURE_FRAMES_ON_FAILURE();
