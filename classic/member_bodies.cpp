#include "classic/member_bodies.hpp"

#include "classic/impl/impl.hpp"

template <class T>
T runGetter(const classic_interface::Impl& impl, const char* name, ImplGetter<T> read) {
    MethodTrace trace(impl.logger, name, false, kMemberTraceLevel);
    T value = (impl.*read)();
    if (trace.written()) trace.setResult(resultTraceText(value));
    return value;
}

template <class T>
T runSecretGetter(const classic_interface::Impl& impl, const char* name, ImplGetter<T> read) {
    MethodTrace trace(impl.logger, name, false, kMemberTraceLevel);
    return (impl.*read)();
}

template <class T>
void runSetter(classic_interface::Impl& impl, const char* name, ImplSetter<T> write, std::type_identity_t<T> value) {
    MethodTrace trace(impl.logger, name, false, kMemberTraceLevel, value);
    (impl.*write)(value);
}

template <class T>
void runSetter(classic_interface::Impl& impl, const char* name, ImplSetterByReference<T> write,
               const std::type_identity_t<T>& value) {
    MethodTrace trace(impl.logger, name, false, kMemberTraceLevel, value);
    (impl.*write)(value);
}

template <class T>
void runSecretSetter(classic_interface::Impl& impl, const char* name, ImplSetter<T> write,
                     std::type_identity_t<T> value) {
    MethodTrace trace(impl.logger, name, false, kMemberTraceLevel);
    (impl.*write)(value);
}

template <class T>
void runSecretSetter(classic_interface::Impl& impl, const char* name, ImplSetterByReference<T> write,
                     const std::type_identity_t<T>& value) {
    MethodTrace trace(impl.logger, name, false, kMemberTraceLevel);
    (impl.*write)(value);
}

template <class T>
T runTableValueGetter(const classic_interface::Impl& impl, const char* name, ImplGetter<T> read) {
    return impl.currentFieldHoldsPassword() ? runSecretGetter(impl, name, read) : runGetter(impl, name, read);
}

template <class T>
void runTableValueSetter(classic_interface::Impl& impl, const char* name, ImplSetter<T> write,
                         std::type_identity_t<T> value) {
    if (impl.currentFieldHoldsPassword()) {
        runSecretSetter(impl, name, write, value);
    } else {
        runSetter(impl, name, write, value);
    }
}

template <class T>
void runTableValueSetter(classic_interface::Impl& impl, const char* name, ImplSetterByReference<T> write,
                         const std::type_identity_t<T>& value) {
    if (impl.currentFieldHoldsPassword()) {
        runSecretSetter(impl, name, write, value);
    } else {
        runSetter(impl, name, write, value);
    }
}

#define ORVANTA_INSTANTIATE_MEMBER_BODIES(T)                                                             \
    template T runGetter<T>(const classic_interface::Impl&, const char*, ImplGetter<T>);                \
    template T runSecretGetter<T>(const classic_interface::Impl&, const char*, ImplGetter<T>);          \
    template void runSetter<T>(classic_interface::Impl&, const char*, ImplSetter<T>, T);                \
    template void runSetter<T>(classic_interface::Impl&, const char*, ImplSetterByReference<T>, const T&); \
    template void runSecretSetter<T>(classic_interface::Impl&, const char*, ImplSetter<T>, T);          \
    template void runSecretSetter<T>(classic_interface::Impl&, const char*, ImplSetterByReference<T>, const T&);
ORVANTA_MEMBER_VALUE_TYPES(ORVANTA_INSTANTIATE_MEMBER_BODIES)
#undef ORVANTA_INSTANTIATE_MEMBER_BODIES

template int runTableValueGetter<int>(const classic_interface::Impl&, const char*, ImplGetter<int>);
template std::string runTableValueGetter<std::string>(const classic_interface::Impl&, const char*,
                                                      ImplGetter<std::string>);
template void runTableValueSetter<int>(classic_interface::Impl&, const char*, ImplSetter<int>, int);
template void runTableValueSetter<std::string>(classic_interface::Impl&, const char*,
                                               ImplSetterByReference<std::string>, const std::string&);
