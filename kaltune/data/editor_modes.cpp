/*
 * Holds the shared modes, which start as running, not marking and not browsing.
 */
#include "kaltune/data/editor_modes.h"

namespace kaltune {

int exitMode = kRunning;
bool markingMode = false;
bool browsing = false;

}  // namespace kaltune
