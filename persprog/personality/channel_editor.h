// The channel editor: channels picked by number and edited as a whole on
// their listing row (receive frequency and tone, transmit frequency and
// tone), each stored with a fresh checksum and marked changed.
//
// Callers may rely on: on return either the user ended it with Enter at
// the channel prompt, or abortFlag is set and the channel in hand may be
// half edited (the caller abandons the job then).
#pragma once

#include <cstdint>

namespace persprog {

void ChannelEditor();

// The byte at the cursor as eight '1'/'0' characters, bit 7 first.
void ByteBitsText(uint8_t value);

}  // namespace persprog
