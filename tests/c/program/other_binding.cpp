// The third way a process starts its log: another binding registers its receiver with the
// exported class first. The C receiver given afterwards is never called; the other keeps
// every line. A C++ program linked to the shared library alone.
#include <cstdio>
#include <cstring>
#include <string>

#include "classic_interface.h"
#include "classic_interface_c.h"

namespace {

std::string byOther;
std::size_t byC = 0;

void receiveOther(const std::string& line) { byOther += line; }
void receiveC(const char*, std::size_t) { ++byC; }

}  // namespace

int main() {
    classic_interface::setLogCallback(&receiveOther);
    setLogCallback(&receiveC);
    void** handle = c_classic_init("other");
    const bool supported = MethodSupported(handle);
    c_classic_deinit(handle);
    int failures = 0;
    const auto check = [&](bool condition, const char* what) {
        if (!condition) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };
    check(!supported, "MethodSupported gives false");
    check(byC == 0, "the C receiver got no line");
    check(byOther.find("[ci_other                        ] [I] classic_interface()") != std::string::npos,
          "the other receiver got the object's lines");
    check(byOther.find("MethodSupported: ") != std::string::npos, "and the C function's error line");
    return failures == 0 ? 0 : 1;
}
