// An Xvfb server of a test's own.  Xvfb picks a free display number itself
// and reports it on a pipe (-displayfd), so tests started at the same moment
// never take one number twice and end up on each other's server.  The server
// dies with the test process and is stopped when the object goes.
//
//   vt::test::Xvfb x("640x480x24");
//   if (!x.Ok()) GTEST_SKIP() << x.Why();
//   ... DISPLAY=x.Name() ...
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vt::test {

class Xvfb {
public:
    // `size` is the screen's WxHxD; `extra` are further server options.
    explicit Xvfb(const std::string& size = "800x600x24", const std::vector<std::string>& extra = {});
    ~Xvfb() { Stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool Ok() const { return !name_.empty(); }
    const std::string& Why() const { return why_; }   // why it is not running
    const std::string& Name() const { return name_; }  // ":N"

    // Ends the server now (SIGTERM, then SIGKILL if it lingers), or with
    // `signal` at once, as a test that kills the display does.
    void Stop();
    void Kill(int signal);

private:
    pid_t pid_ = -1;
    std::string name_, why_;
};

}  // namespace vt::test
