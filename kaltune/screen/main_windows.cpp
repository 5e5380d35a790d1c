#include "kaltune/screen/main_windows.h"

namespace kaltune {

MainWindows mainWindows;

}  // namespace kaltune
