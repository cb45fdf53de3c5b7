#include "tools/io/failure_text.hpp"

#include <boost/system/system_error.hpp>

namespace ventrix {

std::string failureText(const std::exception& failure) {
    std::string text = failure.what();
    const auto* systemError = dynamic_cast<const boost::system::system_error*>(&failure);
    if (!systemError) return text;
    // what() is the step, ": " and the code's what(), which is the message followed by the
    // bracketed category, number and source location; that tail is dropped.
    const auto code = systemError->code();
    const std::string message = code.message();
    const std::string described = code.what();
    if (!described.starts_with(message)) return text;
    const std::string tail = described.substr(message.size());
    if (!tail.empty() && text.ends_with(tail)) text.resize(text.size() - tail.size());
    return text;
}

}  // namespace ventrix
