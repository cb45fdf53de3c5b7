#pragma once
// Stands for a system resolver that never answers (a name server gone silent): each lookup
// keeps its completion, with no answer, until the test answers it late.
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/error.hpp>

#include "tools/io/name_resolver.hpp"

namespace testsupport {

class SilentResolver final : public ventrix::NameResolver {
public:
    // How many lookups were started.
    int started() const {
        const std::lock_guard lock(mutex_);
        return static_cast<int>(lookups_.size());
    }
    // Answers every lookup started, long after its caller gave up: the answer must go nowhere.
    void answerLate() {
        std::vector<Completion> lookups;
        {
            const std::lock_guard lock(mutex_);
            lookups = lookups_;
        }
        for (auto& done : lookups) done(boost::asio::error::host_not_found, {});
    }

protected:
    void startLookup(const std::string&, const std::string&, Completion done) override {
        const std::lock_guard lock(mutex_);
        lookups_.push_back(std::move(done));
    }

private:
    mutable std::mutex mutex_;
    std::vector<Completion> lookups_;
};

}  // namespace testsupport
