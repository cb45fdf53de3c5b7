// orvanta-jsonrpc answers the scripted requests as the dispatcher answers them in process: the
// same lines, each side on a register emulator of its own.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "emulator/emulator.hpp"
#include "json_rpc.h"
#include "tests/support/subprocess.hpp"

namespace {

namespace emu = orvanta::emulator;

// Splits the host's output and the request file alike: a blank line stays as an empty entry, while
// a final newline adds none.
std::vector<std::string> linesOf(std::istream& in) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A register of its own, on a free loopback port in the packet framing.
std::string registerUri(emu::Emulator& emulator) { return emulator.listenTcp().uri + "&timeout=10000"; }

emu::EmulatorSettings packetFraming() {
    emu::EmulatorSettings settings;
    settings.framing = emu::Framing::V2;
    return settings;
}

TEST(JsonRpcHost, AnswersTheScriptedRequestsAsTheDispatcherInProcess) {
    emu::Emulator hostsRegister(packetFraming());
    testsupport::ProcessOptions options{{"ORVANTA_LANG", "en"}, {"TZ", "UTC"}, {"ORVANTA_LOG_PATH", "/dev/null"}};
    // After -c, bash takes the arguments as $0, $1 and $2: the host program, the register's URI
    // and the request file. The quotes keep the URI's "&" from splitting the command, and exec
    // makes the exit status the host's own.
    options.arg("-c").arg("exec \"$0\" \"$1\" <\"$2\"").arg(ORVANTA_JSONRPC_HOST).arg(registerUri(hostsRegister)).arg(ORVANTA_REQUESTS);
    const auto run = testsupport::runProcess("/bin/bash", options);
    ASSERT_TRUE(run.exitedWith(0)) << run.describe();
    std::istringstream hostOut(run.out);
    const std::vector<std::string> fromHost = linesOf(hostOut);

    emu::Emulator ownRegister(packetFraming());
    classic_interface driver("jsonrpc");
    driver.Set_ConnectionURI(registerUri(ownRegister));
    std::ifstream requests(ORVANTA_REQUESTS);
    std::vector<std::string> inProcess;
    // One driver serves every line in file order, so a property set by one request is still set
    // for the next.
    for (const std::string& line : linesOf(requests)) {
        boost::system::error_code failed;
        const boost::json::value request = boost::json::parse(line, failed);
        boost::json::value response;
        // A line that does not parse goes in as null and still adds an answer, the parse error.
        json_rpc::call_json_rpc(&driver, failed ? nullptr : &request, &response);
        inProcess.push_back(boost::json::serialize(response));
    }
    // An unreadable request file would give no lines, and two empty lists would compare equal; the
    // fixed count rules that out.
    ASSERT_EQ(inProcess.size(), 10u);
    EXPECT_THAT(fromHost, ::testing::ElementsAreArray(inProcess));
}

}  // namespace
