#pragma once
// Stands for a system resolver that never answers (a name server gone silent): each lookup
// keeps the resolver's context busy, with no answer, until it is given up.
#include <optional>
#include <string>

#include <boost/asio/executor_work_guard.hpp>

#include "tools/io/name_resolver.hpp"

namespace testsupport {

class SilentResolver final : public ventrix::NameResolver {
public:
    // How many lookups were started, and how many of them were given up.
    int started() const { return started_; }
    int givenUp() const { return givenUp_; }

protected:
    void startLookup(boost::asio::io_context& context, const std::string&, const std::string&, Completion) override {
        ++started_;
        busy_.emplace(context.get_executor());
    }
    void cancelLookup() override {
        ++givenUp_;
        busy_.reset();
    }

private:
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> busy_;
    int started_ = 0;
    int givenUp_ = 0;
};

}  // namespace testsupport
