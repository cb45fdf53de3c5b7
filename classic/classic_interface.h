#pragma once
// The classic driver interface: set named properties, run an operation, read its result code
// and the properties it filled in.
//
// An object is one pointer wide: it owns its implementation object and nothing else, and it
// is neither copied nor moved, since the implementation keeps a pointer back to its owner.
// The calls on one object must not overlap; distinct objects may be used on different
// threads at the same time.
//
// The enumerations come from the property catalogue (classic/catalogue/enums.tsv); the
// members that reach the implementation are added beside them.
#include <memory>
#include <string>

class classic_interface {
public:
#include "catalogue/enums.inc"

    // The property store and the operation bodies behind the members.
    class Impl;

    // Logs on "ci_" followed by `name`.
    explicit classic_interface(const std::string& name);
    // Logs on "ci_" followed by the implementation object's address ("0x" and lower-case hex).
    classic_interface();
    ~classic_interface();
    classic_interface(const classic_interface&) = delete;
    classic_interface& operator=(const classic_interface&) = delete;

private:
    // Never null and never changed between the end of a constructor and the destructor.
    std::unique_ptr<Impl> impl;
};
