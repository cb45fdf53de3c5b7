#pragma once
// The text of a caught failure for a transport's log line.
#include <exception>
#include <string>

namespace ventrix {

// A system error of the I/O library reads as the failed step and the system's message
// ("open: Is a directory"): its what() would add the error's category, number and the place in
// the library's sources where it was raised, which tells the user nothing. Any other
// exception gives its own text.
std::string failureText(const std::exception& failure);

}  // namespace ventrix
