// Placeholder until the UART model lands: no serial hardware present.
#include "pc/uart8250.h"

#include <poll.h>

namespace pc {
uint8_t UartIn(uint16_t) { return 0xFF; }
void UartOut(uint16_t, uint8_t) {}
void ServiceUarts() {}
void WaitForSerialInput(unsigned ms) { poll(nullptr, 0, static_cast<int>(ms)); }
SerialPortState SerialState(int) { return SerialPortState{false, "", "no serial support"}; }
void ResetUarts() {}
}  // namespace pc
