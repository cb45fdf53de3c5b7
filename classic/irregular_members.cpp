// The four members that run no operation envelope. Each traces its call with the failure line
// on and lets the not-supported failure out to its caller: no call begins or ends, and
// ResultCode, ResultCodeDescription and Connected keep what the previous operation left.
#include "classic/classic_interface.h"
#include "classic/impl/impl.hpp"
#include "classic/method_trace.hpp"
#include "device/protocol/range_checks.hpp"

bool classic_interface::MethodSupported() {
    const MethodTrace trace(impl->logger, "MethodSupported", false, kMemberTraceLevel);
    orvanta::throwNotSupported();
}

bool classic_interface::PropertySupported() {
    const MethodTrace trace(impl->logger, "PropertySupported", false, kMemberTraceLevel);
    orvanta::throwNotSupported();
}

// The value is traced and otherwise ignored: the driver keeps no field limits.
void classic_interface::SetFieldMaxValue(int value) {
    const MethodTrace trace(impl->logger, "SetFieldMaxValue", false, kMemberTraceLevel, value);
    orvanta::throwNotSupported();
}

void classic_interface::SetFieldMinValue(int value) {
    const MethodTrace trace(impl->logger, "SetFieldMinValue", false, kMemberTraceLevel, value);
    orvanta::throwNotSupported();
}
