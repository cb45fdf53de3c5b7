// The Java face: the script played by a Java program on the jar's `classic_interface`, in a JVM
// of its own with -Xcheck:jni; its standard output is the transcript.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/endtoend/receipt/face.hpp"
#include "tests/support/subprocess.hpp"

namespace orvanta::endtoend {
namespace {

class JavaFace : public Face {
public:
    Transcript play(const Script& script) override {
        char path[] = "/tmp/orvanta_script_XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0) {
            ADD_FAILURE() << "no script file";
            return {};
        }
        ::close(fd);
        {
            std::ofstream file(path);
            for (const Step& step : script) file << scriptLine(step) << '\n';
        }
        testsupport::ProcessOptions options{{"TZ", "UTC"}, {"ORVANTA_LANG", "en"}, {"ORVANTA_LOG_PATH", "/dev/null"}};
        // The sanitizer runtime the JVM needs in front of it, when the library carries one
        // (NAME=VALUE pairs joined by "|").
        std::istringstream environment(ORVANTA_JVM_ENVIRONMENT);
        for (std::string pair; std::getline(environment, pair, '|');)
            if (const auto at = pair.find('='); at != std::string::npos) options.set(pair.substr(0, at), pair.substr(at + 1));
        options.arg("-Xcheck:jni")
            .arg("-Djava.library.path=" ORVANTA_LIBRARY_DIR)
            .arg("-cp")
            .arg(ORVANTA_JAVA_CLASSPATH)
            .arg("orvanta.endtoend.ScriptPlayer")
            .arg(path)
            .timeoutAfter(std::chrono::seconds(120));
        const auto run = testsupport::runProcess(ORVANTA_JAVA, options);
        std::remove(path);
        EXPECT_TRUE(run.exitedWith(0)) << run.describe();
        EXPECT_EQ(run.err.find("in native method"), std::string::npos) << run.err;
        Transcript out;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) out.push_back(line);
        return out;
    }
};

}  // namespace

std::unique_ptr<Face> javaFace() { return std::make_unique<JavaFace>(); }

}  // namespace orvanta::endtoend
