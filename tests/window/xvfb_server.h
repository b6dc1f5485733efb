// An X server of the test's own, so window tests can run side by side.
#pragma once

#include <string>
#include <sys/types.h>

namespace br::test {

class XvfbServer {
 public:
  // Whether an Xvfb program is on the PATH.
  static bool Installed();

  // Starts Xvfb on a free display that it picks itself (-displayfd), its
  // screen WIDTHxHEIGHTxDEPTH. On failure Display() is empty and Error() says why.
  explicit XvfbServer(const std::string& screen = "640x480x24");
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& Display() const { return display_; }
  const std::string& Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

}  // namespace br::test
