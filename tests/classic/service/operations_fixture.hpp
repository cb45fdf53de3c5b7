#pragma once
// A classic object over a fresh emulated register, with the few ways these tests look at it:
// the register's state, one operation run as the interface runs it, and how many requests the
// register has heard.
#include <cstddef>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"

namespace orvanta::test {

class OperationsTest : public testing::Test {
protected:
    using Impl = classic_interface::Impl;

    template <class F>
    auto onRegister(F&& f) {
        return classic.emulator().model().with(std::forward<F>(f));
    }
    int run(const char* name, void (Impl::*operation)()) { return classic.run(name, operation); }
    std::size_t sentCount() { return classic.device().requests().size(); }

    EmulatedClassic classic;
    Impl& impl = classic.impl();
};

}  // namespace orvanta::test
