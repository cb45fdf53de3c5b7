/*
 * Opens a pseudo-terminal, puts both ends in raw mode and moves bytes through the master end
 * within time limits. Both descriptors are held from constructor to destructor, except that
 * closeMaster may end the master side early. Line settings and waiting input are read from the
 * slave descriptor kept here.
 */
#include "tests/support/pty_pair.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

void makeRaw(int fd) {
    termios attributes{};
    if (::tcgetattr(fd, &attributes) == 0) {
        ::cfmakeraw(&attributes);
        ::tcsetattr(fd, TCSANOW, &attributes);
    }
}

}  // namespace

PtyPair::PtyPair() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    slavePath_ = name;
    makeRaw(master_);
    makeRaw(slave_);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair() {
    ::close(slave_);
    closeMaster();
}

// Asks the driver for the number of waiting bytes without reading them, so they remain for the
// transport. The count is checked before the deadline, so even a zero timeout looks once.
bool PtyPair::waitForSlaveInput(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int waiting = 0;
        if (::ioctl(slave_, FIONREAD, &waiting) == 0 && static_cast<std::size_t>(waiting) >= count) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PtyPair::closeMaster() {
    if (master_ >= 0) ::close(master_);
    // Keeps a second call, or the destructor, from closing a number that the system may have given
    // to another file.
    master_ = -1;
}

std::size_t PtyPair::writeMaster(std::string_view bytes, std::chrono::milliseconds timeout) const {
    return writeWithTimeout(master_, bytes.data(), bytes.size(), timeout);
}

std::size_t PtyPair::writeMaster(const Bytes& bytes, std::chrono::milliseconds timeout) const {
    return writeWithTimeout(master_, bytes.data(), bytes.size(), timeout);
}

Bytes PtyPair::readMaster(std::size_t size, std::chrono::milliseconds timeout) const {
    return readWithTimeout(master_, size, timeout);
}

termios PtyPair::slaveAttributes() const {
    termios attributes{};
    ::tcgetattr(slave_, &attributes);
    return attributes;
}

}  // namespace testsupport
