// A C++ host linked to the shared library alone, for the two log cases a C program cannot
// make, each a process of its own:
//   other-binding-first  another binding registers its receiver with the exported class
//                        first: the C receiver given afterwards is never called
//   nul-line             a line holding a NUL (an object whose name holds one) reaches the C
//                        receiver whole
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "classic_interface.h"
#include "classic_interface_c.h"

namespace {

using namespace std::string_literals;

int failures = 0;
void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

std::string byOther;
std::vector<std::string> byC;

void receiveOther(const std::string& line) { byOther += line; }
void receiveC(const char* line, std::size_t length) { byC.emplace_back(line, length); }

void otherBindingFirst() {
    classic_interface::setLogCallback(&receiveOther);
    setLogCallback(&receiveC);
    void** handle = c_classic_init("other");
    check(!MethodSupported(handle), "MethodSupported gives false");
    c_classic_deinit(handle);
    check(byC.empty(), "the C receiver got no line");
    check(byOther.find("[ci_other                        ] [I] classic_interface()") != std::string::npos,
          "the other receiver got the object's lines");
    check(byOther.find("MethodSupported: ") != std::string::npos, "and the C function's error line");
}

void nulLine() {
    setLogCallback(&receiveC);
    { const classic_interface object("a\0b"s); }
    // The NUL of the name is shown as "\x00", never cut at: "[ci_a\x00b" and 23 blanks to fill
    // 32 columns.
    const std::string name = "[ci_a\\x00b"s + std::string(23, ' ') + "] [I] classic_interface()\r\n";
    bool whole = false;
    for (const auto& line : byC)
        whole = whole || (line.size() > name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0);
    check(whole, "the line of the name with a NUL arrived whole, the NUL shown");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "other-binding-first") otherBindingFirst();
    else if (mode == "nul-line") nulLine();
    else {
        std::fprintf(stderr, "unknown mode '%s'\n", mode.c_str());
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
