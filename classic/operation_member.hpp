#pragma once
// What every generated operation member runs: the operation envelope under the member's name,
// traced on the instance's logger, around one body. An alias member hands in another
// operation's body; a member the driver does not carry out runs the not-supported body.
#include "classic/classic_interface.h"
#include "classic/impl/impl.hpp"

namespace classic_members {

using Body = void (classic_interface::Impl::*)();

// The envelope around `body`; returns the result code, never throws.
int run(classic_interface::Impl& impl, const char* name, Body body) noexcept;
// The envelope around the not-supported failure: -12 with its text, nothing sent.
int runNotSupported(classic_interface::Impl& impl, const char* name) noexcept;

}  // namespace classic_members
