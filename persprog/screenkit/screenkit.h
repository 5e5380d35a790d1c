// The whole screen kit in one include.
#pragma once

#include "persprog/screenkit/boxes.h"
#include "persprog/screenkit/date_time.h"
#include "persprog/screenkit/frames.h"
#include "persprog/screenkit/pick_menu.h"
#include "persprog/screenkit/print_screen.h"
#include "persprog/screenkit/regions.h"
#include "persprog/screenkit/sounds.h"
