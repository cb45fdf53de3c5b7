// A program built from the public headers alone and linked to the shared library alone: it
// catches what a member lets out by the exception's type, so the type information it matches
// is the library's own.
#include <iostream>

#include "classic_interface.h"

int main() {
    classic_interface object("host");
    try {
        object.SetFieldMaxValue(5);
    } catch (const orvanta::BadCommandResultException& failure) {
        std::cout << "caught " << failure.code() << ' ' << failure.what() << '\n';
        try {
            (void)object.MethodSupported();
        } catch (const orvanta::Exception& base) {
            std::cout << "caught as the base " << base.code() << '\n';
            return object.AboutBox() == -12 ? 0 : 3;
        }
        return 2;
    } catch (...) {
        return 4;
    }
    return 1;
}
