/*
 * Writes through stdio to a uniquely named file beside the target and renames it into place at the
 * end. The constructor opens the stream, write and line fill it, and commit comes last because it
 * closes it. Their failures go through fail, which reads errno, so errno must still hold the
 * reason.
 */
#include "classic/impl/replacing_file.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <spdlog/logger.h>

#include "device/protocol/range_checks.hpp"

namespace orvanta {

ReplacingFile::ReplacingFile(const std::string& target, std::string_view property,
                             std::shared_ptr<spdlog::logger> log)
    : target_(target), temporary_(target + ".XXXXXX"), property_(property), log_(std::move(log)) {
    if (target.empty()) {
        errno = ENOENT;
        fail("name");
    }
    // mkstemp replaces the six X's in place, so temporary_ then holds the real name.
    const int fd = ::mkstemp(temporary_.data());  // mode 0600
    if (fd < 0) {
        temporary_.clear();
        fail("create a file beside");
    }
    file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
        const int reason = errno;
        ::close(fd);
        errno = reason;
        fail("open a file beside");
    }
}

ReplacingFile::~ReplacingFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void ReplacingFile::write(const void* data, std::size_t size) {
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) fail("write");
}

void ReplacingFile::line(std::string_view text) {
    write(text.data(), text.size());
    if (std::fputc('\n', file_) == EOF) fail("write");
}

void ReplacingFile::commit() {
    // fflush comes first because fsync only covers bytes already handed to the kernel.
    if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) fail("write");
    const int closed = std::fclose(file_);
    // fclose ends the stream even when it fails; without this reset the destructor would close it
    // again.
    file_ = nullptr;
    if (closed != 0) fail("close");
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) fail("replace");
    committed_ = true;
}

void ReplacingFile::fail(std::string_view step) {
    const int reason = errno;
    if (log_) log_->error("{}: cannot {} \"{}\": {}", property_, step, target_, std::strerror(reason));
    throwInvalidProperty(property_);
}

}  // namespace orvanta
