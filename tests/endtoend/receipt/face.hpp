#pragma once
// One face of the library: the way a program in one language reaches a driver object. Each
// face plays a script on one fresh driver object of its own and hands back its transcript.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/endtoend/receipt/script.hpp"

namespace orvanta::endtoend {

using Transcript = std::vector<std::string>;

class Face {
public:
    virtual ~Face() = default;
    // Plays the steps in order on a fresh driver object of the face's own.
    virtual Transcript play(const Script& script) = 0;
};

// A face that calls members by name in this process: how it sets, reads and runs one.
struct NamedMembers {
    std::function<void(const std::string&, const Value&)> set;
    std::function<Value(const std::string&)> get;
    std::function<int(const std::string&)> call;
};
// The transcript of `script` played through `members`.
Transcript playThrough(const NamedMembers& members, const Script& script);

// The C++ class `classic_interface`, from the public header.
std::unique_ptr<Face> cppFace();
// The C functions of the public C header, on a handle.
std::unique_ptr<Face> cFace();
// `json_rpc::call_json_rpc`, one request text per step, with named parameters.
std::unique_ptr<Face> jsonFace();
// The jar's Java `classic_interface`, in a JVM of its own.
std::unique_ptr<Face> javaFace();

}  // namespace orvanta::endtoend
