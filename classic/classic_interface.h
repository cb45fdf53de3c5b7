#pragma once
// The classic driver interface: set named properties, run an operation, read its result code
// and the properties it filled in.
//
// The enumerations come from the property catalogue (classic/catalogue/enums.tsv); the
// members that reach the implementation are added beside them.

class classic_interface {
public:
#include "catalogue/enums.inc"

    // The property store and the operation bodies behind the members.
    class Impl;
};
