#pragma once
// The classic driver interface: set named properties, run an operation, read its result code
// and the properties it filled in.
//
// An object is one pointer wide: it owns its implementation object and nothing else, and it
// is neither copied nor moved, since the implementation keeps a pointer back to its owner.
// The calls on one object must not overlap; distinct objects may be used on different
// threads at the same time.
//
// A public header: it includes standard headers and the other public headers only, by bare
// file name, so that the same files serve the source tree and an installation. The
// implementation object stays incomplete here. std::string and std::function cross this
// boundary, so a caller builds with the default libstdc++ ABI (_GLIBCXX_USE_CXX11_ABI=1), as
// the library is built.
//
// The enumerations, the named constants, the operation members and the property getters and
// setters come from the catalogue (classic/catalogue/); the members that are written by hand
// are added beside them. An operation never throws; a property accessor or an irregular member
// lets an orvanta::BadCommandResultException out (driver_exception.hpp), whose code() is the
// result.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver_exception.hpp"

class ORVANTA_PUBLIC classic_interface {
public:
#include "enums.inc"
#include "interface_constants.inc"

    // The property store and the operation bodies behind the members; nothing of it is
    // exported.
    class __attribute__((visibility("hidden"))) Impl;
    // What the library's own bindings reach beyond these members (the touched callback a host
    // installed, so that a request that stands in for it can give it back); not exported either.
    class __attribute__((visibility("hidden"))) BindingAccess;

    // Logs on "ci_" followed by `name`.
    explicit classic_interface(const std::string& name);
    // Logs on "ci_" followed by the implementation object's address ("0x" and lower-case hex).
    classic_interface();
    ~classic_interface();
    classic_interface(const classic_interface&) = delete;
    classic_interface& operator=(const classic_interface&) = delete;

    // Connect opens the connection that ConnectionURI names and replaces the device object.
    // Over the packet framing (protocol=v2) a repeated failed call is answered from the
    // register's memory by sequence number; that numbering is the register's and holds for one
    // host at a time, since the register keeps one last number for all its connections: objects
    // or programs sharing one register over it can take each other's answers. Give each
    // register one object (or one program), or use the byte framing.
#include "interface_operations.inc"

#include "interface_properties.inc"

    // The application's receiver of every log line of the process: each line, formatted and
    // with its CR LF, on the thread that logs it, in place of the log file or the console. Only
    // the first call of the process counts, a null receiver included, and only a receiver
    // stored before the first interface is made is ever called. Lines run one at a time; a
    // line that the receiver itself causes (it calls back into the library) is dropped.
    static void setLogCallback(void (*callback)(const std::string& line));
    // Called with a property's name when the driver writes a new value into it (never for a
    // setter's own property), on the thread of the call that writes it. An empty function
    // removes the callback; it is replaced or removed while no other call on the object runs.
    void setPropertyChangedCallback(std::function<void(const std::string& name)> callback);
    // Called with a property's name every time it is written: by a setter, also with the value
    // it holds, by an operation, and by the end of every operation (ResultCode, then
    // ResultCodeDescription). Empty removes it, as above.
    void setPropertyTouchedCallback(std::function<void(const std::string& name)> callback);

private:
    friend class BindingAccess;
    // Never null and never changed between the end of a constructor and the destructor.
    std::unique_ptr<Impl> impl;
};
