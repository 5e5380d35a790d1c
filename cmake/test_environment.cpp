// Built into every test binary: when a test binary is run by hand rather
// than by ctest, BIN_DIR and SOURCE_DIR still name this build's programs and
// this checkout, as ctest would set them; PC_SANITIZER_LOG names the
// build's folder for sanitizer logs.
#include <cstdlib>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("BIN_DIR", TEST_BIN_DIR, 0);
    setenv("SOURCE_DIR", TEST_SOURCE_DIR, 0);
    // Where programs the tests start on a terminal put sanitizer messages.
    setenv("PC_SANITIZER_LOG", TEST_SANITIZER_LOG, 0);
  }
};

const TestEnvironment testEnvironment;

}  // namespace
