// The emulator is a second, independent reading of the wire: were it to borrow the driver's
// framing or command records, a fault in them would be mirrored on both sides and every
// test against the emulator would still pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(EmulatorIndependence, ItsSourcesIncludeNothingOfTheDriver) {
    std::vector<std::string> borrowed;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ORVANTA_EMULATOR_SOURCES)) {
        if (!entry.is_regular_file()) continue;
        const auto extension = entry.path().extension();
        if (extension != ".cpp" && extension != ".hpp") continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.find("#include") != std::string::npos && line.find("\"device/") != std::string::npos) {
                borrowed.push_back(entry.path().string() + ": " + line);
            }
        }
    }
    EXPECT_GT(files, 0u) << ORVANTA_EMULATOR_SOURCES;
    EXPECT_EQ(borrowed, std::vector<std::string>{});
}

}  // namespace
