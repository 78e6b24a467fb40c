// Timers of the saver window: their ids and periods.  Plain #defines, so
// that the tests that count the saver's time in frames share them.
#pragma once

#define ID_FRAMETIMER 1
#define ID_COUNTDOWNTIMER 2
#define FRAME_MS 54
#define COUNTDOWN_MS 999
