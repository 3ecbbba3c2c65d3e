/*
 * Checks that FontFile throws a PreviewError starting "cannot read <path>: " for a listening Unix
 * socket made in a temporary folder and for /dev/null and /dev/zero. For the devices the reason
 * must be "not a regular file"; for the socket only the prefix is checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "generate_font_previews.h"
#include "platform/font_file.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Devices and sockets: neither is read, and opening neither waits.
TEST(font_file, refuses_devices_and_sockets) {
  const test_support::TempFolder dir("font_file_devices");
  const fs::path socket_path = dir / "socket.ttf";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a fixed array, and strcpy also writes the closing zero, so the path must be
  // strictly shorter than it.
  ASSERT_LT(socket_path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::listen(listener, 1);
  EXPECT_THROW_MSG(gfp::FontFile{socket_path}, gfp::PreviewError,
                   HasSubstr("cannot read " + socket_path.string() + ": "));
  ::close(listener);
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    SCOPED_TRACE(device);
    EXPECT_THROW_MSG(gfp::FontFile{device}, gfp::PreviewError,
                     std::string("cannot read ") + device + ": not a regular file");
  }
}
