// A host program with an spdlog of its own, compiled into it, that links the shared library
// beside it. The library exports no spdlog or fmt code, so nothing of the host binds to the
// library: the library's load-time line (ORVANTA_LOG_FLAGS is invalid) goes through the
// library's loggers and sink, the host's line through the host's own logger and pattern.
#include <iostream>
#include <memory>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

extern "C" const char* classic_orvanta_version();

int main() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(std::cout, true);
    auto host = std::make_shared<spdlog::logger>("host", sink);
    host->set_pattern("%n: %v");
    spdlog::register_logger(host);
    host->info("loaded classic_orvanta {}", classic_orvanta_version());
    return 0;
}
