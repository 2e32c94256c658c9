// Whether a desktop display can be opened, found out before the toolkit is started: the toolkit
// ends the process when it cannot reach its display, and the program has to say so itself.

#include "platform/qt/qt_backend.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A local display ":N" or ":N.S" listens on a socket of the X server; anything else (a host
// name, a launchd path) is taken on trust.
bool LocalDisplayAnswers(const std::string& display) {
    if (display.empty() || display[0] != ':') {
        return true;
    }
    const std::string number = display.substr(1, display.find('.') - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        return true;
    }
    const std::string path = "/tmp/.X11-unix/X" + number;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return true;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        return true;
    }
    const bool answers =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answers;
}

} // namespace

bool DesktopDisplayAvailable(std::string* why) {
    const std::string platform = Environment("QT_QPA_PLATFORM");
    if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0) {
        return true; // a platform without a display server (offscreen, vnc) is always there
    }
    const std::string display = Environment("DISPLAY");
    const bool wayland = !Environment("WAYLAND_DISPLAY").empty();
    if (display.empty() && !wayland) {
        *why = "no display (DISPLAY is not set)";
        return false;
    }
    if (!display.empty() && !wayland && !LocalDisplayAnswers(display)) {
        *why = "the display " + display + " does not answer";
        return false;
    }
    return true;
}
