#pragma once
// The emulated register: its state behind a lock, shared by every connection.
#include <mutex>

#include "emulator/model/register_state.hpp"

namespace orvanta::emulator {

class RegisterModel {
public:
    explicit RegisterModel(RegisterState initial = {}) : state_(std::move(initial)) {}

    // Runs f(state) under the register's lock and returns what it returns.
    template <class F>
    auto with(F&& f) {
        std::lock_guard lock(mutex_);
        return f(state_);
    }

private:
    std::mutex mutex_;
    RegisterState state_;
};

}  // namespace orvanta::emulator
