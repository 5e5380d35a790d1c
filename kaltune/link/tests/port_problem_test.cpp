// What kaltune tells the user of a port it cannot open, in the words of the
// host it runs on: Windows users name ports (COM3) and get the system's
// reasons, Linux users give device paths.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <string>
#include <vector>

#include "kaltune/link/transfers.h"
#include "kaltune/messages/messages.h"
#include "kaltune/messages/tests/shipped_messages.h"
#include "pc/testing/headless_harness.h"
#include "pc/uart8250.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using kaltune::PortProblemText;
using R = pc::SerialError;

class PortProblemTest : public kaltune::ShippedMessagesTest {};

TEST_F(PortProblemTest, TheAdviceAndTheReasonAreTheHosts) {
  struct Case {
    R reason;
    int osError;
    std::vector<std::string> shows, never;
  } cases[] = {
#ifdef _WIN32
      {R::notFound, ERROR_FILE_NOT_FOUND, {"There is no such port", "COM3", "--list-ports"}, {"/dev/"}},
      {R::notSerial, ERROR_INVALID_FUNCTION, {"It is not a serial port", "COM3"}, {"/dev/", "path"}},
      // A Windows code is no errno: 31 would read "Too many links" there.
      {R::failed, ERROR_GEN_FAILURE, {"could not be opened", pc::SerialErrorReason(ERROR_GEN_FAILURE)}, {"links"}},
#else
      {R::notFound, ENOENT, {"There is no such device", "/dev/ttyUSB0", "--list-ports"}, {"COM3"}},
      {R::notSerial, ENOTTY, {"It is not a serial device", "device's path"}, {"COM3"}},
      {R::failed, EIO, {"could not be opened", "Input/output error."}, {}},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reason));
    pc::SerialPortState state{false, "COM7", "the pc layer's own text", c.reason, c.osError, ""};
    std::string text = PortProblemText(1, state);
    for (const std::string& piece : c.shows) EXPECT_NE(text.find(piece), std::string::npos) << piece << " in " << text;
    for (const std::string& piece : c.never) EXPECT_EQ(text.find(piece), std::string::npos) << piece << " in " << text;
  }
}

}  // namespace
