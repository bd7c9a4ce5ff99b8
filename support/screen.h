#pragma once
// Taking over the VGA display in mode 13h, pacing frames to the vertical
// retrace, presenting a frame and handing the display back in text mode.
// Each operation has the port-level effect a PC program's would have.

#include <cstdint>

#include "support/run.h"
#include "support/types.h"

namespace support {

// Mode 13h, then the whole palette to the DAC from entry 0, in one block output.
void init_graphics(Run& run, const Palette& palette);
// Mode 13h and nothing else.
void set_graphics_mode(Run& run);
// count entries of three bytes from source into the DAC from entry first,
// in one block output after the index write.
void upload_colours(Run& run, std::uint8_t first, int count, const std::uint8_t* source);
// Waits for the end of any retrace in progress, then for the next to begin.
void wait_retrace(Run& run);
// Waits until a retrace is in progress; returns at once if one is.
void wait_in_retrace(Run& run);
// The 64000 bytes of the screen buffer to video memory, as 16000 32-bit moves.
void copy_to_screen(Run& run, Segment screen_buffer);
void text_mode(Run& run);

}  // namespace support
