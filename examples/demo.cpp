#include <cstdio>

extern "C" const char* classic_orvanta_version();

int main() {
    std::printf("classic_orvanta %s\n", classic_orvanta_version());
    return 0;
}
