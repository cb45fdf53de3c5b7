"""The Java face of the classic model, for generate.py.

From the catalogue it writes the Java source of the native class classic_orvantaJNI (every
static native), the Java class classic_interface that holds an object's handle for its user, the
C++ definitions of the natives that follow one pattern, and the natives' export names. The
natives that make and destroy an object are written by hand in bindings/java/; their Java
declarations are written here like every other.

Every native is a static method of classic_orvantaJNI. A member native takes the handle (a long
holding the object's address) and the Java object that holds it, then the value when the member
takes one. The C++ definitions are declared extern "C" beside the header that javac writes from
the Java source, so a definition whose types differ from its Java declaration does not compile.
"""

PACKAGE = "zelmor.orvanta.classic_interface"
NATIVE_CLASS = "classic_orvantaJNI"
HOLDER_CLASS = "classic_interface"
# The library that classic_orvantaJNI loads, as System.loadLibrary names it.
LIBRARY = "classic_orvanta"
# The generated files, under java/ in the output folder (CMake names the same files).
JAVA_SOURCES = ["java/{}.java".format(NATIVE_CLASS), "java/{}.java".format(HOLDER_CLASS)]
# The property natives are spread over PROPERTY_FILES files, as the exported class's are.
PROPERTY_FILES = 4
NATIVE_SOURCES = ["java_natives_members.cpp"] + ["java_natives_properties_{}.cpp".format(n) for n in range(1, PROPERTY_FILES + 1)]

JNI_TYPES = {"void": "void", "int": "jint", "long": "jlong", "boolean": "jboolean", "double": "jdouble",
             "String": "jstring", "byte[]": "jbyteArray", "java.util.Date": "jobject", "java.math.BigInteger": "jobject"}

# The Java type of each exposed kind of properties.tsv (an enumeration is an int), and the
# bodies of its getter and setter natives: each names the member and its Java value.
PROPERTY_KINDS = {
    "int": ("int", "getNumber<jint, {get}>", "setNumber<{set}>"),
    "enum": ("int", "getNumber<jint, {get}>", "setNumber<{set}>"),
    # unsigned int: zero-extended to a long; a setter keeps the long's low 32 bits.
    "uint": ("long", "getNumber<jlong, {get}>", "setNumber<{set}>"),
    "ll": ("long", "getNumber<jlong, {get}>", "setNumber<{set}>"),
    "bool": ("boolean", "getNumber<jboolean, {get}>", "setNumber<{set}>"),
    "double": ("double", "getNumber<jdouble, {get}>", "setNumber<{set}>"),
    "time": ("java.util.Date", "getDate<{get}>", "setDate<{set}>"),
    "ull": ("java.math.BigInteger", "getBigInteger<{get}>", "setBigInteger<{set}>"),
    "string": ("String", "getString<{get}>", "setString<{set}>"),
    "bytes": ("byte[]", "getBytes<{get}>", "setBytes<{set}>"),
}


def jni_escape(name):
    """A Java name as the JNI short name spells it: '_' becomes "_1"; the catalogue's names hold
    no other character that needs an escape."""
    for ch in name:
        if not (ch == "_" or ch.isascii() and ch.isalnum()):
            raise ValueError("no JNI escape for '{}' in '{}'".format(ch, name))
    return name.replace("_", "_1")


def jni_symbol(method):
    return "Java_{}_{}_{}".format("_".join(jni_escape(part) for part in PACKAGE.split(".")),
                                  jni_escape(NATIVE_CLASS), jni_escape(method))


class Native:
    """One static native: its Java name, result and parameters after the environment and the
    class; `cpp` the C++ parameter list after JNIEnv* and jclass and `body` its C++ body (None:
    written by hand); `wrapper` the holder class's method or field for it (None: none)."""

    def __init__(self, name, result, params, cpp=None, body=None, wrapper=None, field=False):
        self.name, self.result, self.params, self.cpp, self.body = name, result, params, cpp, body
        self.wrapper, self.field = wrapper, field


def member_params(value=None):
    return [("long", "handle"), (HOLDER_CLASS, "self")] + ([value] if value else [])


def member_wrapper(result, member, value=None):
    """The holder class's method that calls the member's native with its own handle."""
    return "    public {} {}({}) {{\n        {}{}.classic_interface_{}(handle(), this{});\n    }}\n".format(
        result, member, "{} {}".format(*value) if value else "", "" if result == "void" else "return ", NATIVE_CLASS,
        member, ", " + value[1] if value else "")


def object_natives():
    # Written by hand in bindings/java/object_natives.cpp.
    return [Native("new_classic_interface__SWIG_0", "long", []),
            Native("new_classic_interface__SWIG_1", "long", [("String", "name")]),
            Native("delete_classic_interface", "void", [("long", "handle")])]


# The operation shapes of operations.tsv: Java result, value parameter, C++ parameters, body.
OPERATION_SHAPES = {
    "int": ("int", None, "jlong handle, jobject", "return orvanta_jni::operation<&classic_interface::{}>(env, handle);"),
    "bool": ("boolean", None, "jlong handle, jobject", "return orvanta_jni::irregularFlag<&classic_interface::{}>(env, handle);"),
    "void_int": ("void", ("int", "value"), "jlong handle, jobject, jint value",
                 "orvanta_jni::irregularValue<&classic_interface::{}>(env, handle, value);"),
}


def operation_natives(ops):
    natives = []
    for _, name, shape, _, _, _ in sorted(ops, key=lambda op: (op[1].lower(), op[1])):
        result, value, cpp, body = OPERATION_SHAPES[shape]
        natives.append(Native("classic_interface_" + name, result, member_params(value), cpp, body.format(name),
                              member_wrapper(result, name, value)))
    return natives


def constant_natives(enums, constants):
    """One native per named constant: an enumerator goes by its type's name, '_' and its own,
    and the holder class names it as the C++ class does."""
    rows = [(enum + "_" + enumerator, enumerator) for enum, values in enums.items() for enumerator, _ in values]
    rows += [(name, name) for name, _ in constants]
    natives = []
    for name, member in rows:
        method = "classic_interface_{}_get".format(name)
        natives.append(Native(method, "int", [], "", "return classic_interface::{};".format(member),
                              "    public static final int {} = {}.{}();\n".format(member, NATIVE_CLASS, method), True))
    return natives


def callback_natives():
    """The three members that take a native callback's address (the expert interface: the
    address comes from the application's own native code)."""
    address = ("long", "address")
    natives = [Native("classic_interface_setLogCallback", "void", [address], "jlong address",
                      "orvanta_jni::setLogCallback(env, address);",
                      "    public static void setLogCallback(long address) {{\n"
                      "        {}.classic_interface_setLogCallback(address);\n    }}\n".format(NATIVE_CLASS))]
    for name in ("setPropertyChangedCallback", "setPropertyTouchedCallback"):
        natives.append(Native("classic_interface_" + name, "void", member_params(address), "jlong handle, jobject, jlong address",
                              "orvanta_jni::setPropertyCallback<&classic_interface::{}>(env, handle, address);".format(name),
                              member_wrapper("void", name, address)))
    return natives


def property_natives(props):
    """A getter native for every getter of the class, a setter native for every setter, in the
    class's order of names."""
    natives = []
    for p in props:
        kind = "enum" if p.enum else p.exposed
        java, getter, setter = PROPERTY_KINDS[kind]
        if p.getter != "none":
            member = "Get_" + p.name
            body = "return orvanta_jni::{}(env, handle);".format(getter.format(get="&classic_interface::" + member))
            natives.append(Native("classic_interface_" + member, java, member_params(), "jlong handle, jobject", body,
                                  member_wrapper(java, member)))
        if p.setter != "none":
            member = "Set_" + p.name
            value = (java, "value")
            body = "orvanta_jni::{}(env, handle, value);".format(setter.format(set="&classic_interface::" + member))
            natives.append(Native("classic_interface_" + member, "void", member_params(value),
                                  "jlong handle, jobject, {} value".format(JNI_TYPES[java]), body,
                                  member_wrapper("void", member, value)))
    return sorted(natives, key=lambda n: (n.name.lower(), n.name))


def all_natives(ops, props, enums, constants):
    return (object_natives() + operation_natives(ops) + constant_natives(enums, constants) + callback_natives()
            + property_natives(props))


def export_names(natives):
    return [("C", jni_symbol(n.name)) for n in natives]


def emit_native_class(head, natives):
    out = ["// " + head[3:], "package {};\n\n".format(PACKAGE),
           "/**\n * Every native of the classic_orvanta library. A member native takes the handle of an object\n",
           " * and the Java object that holds it; the handle 0 raises NullPointerException and touches\n",
           " * nothing, any other handle is not checked, so a wrong one crashes the virtual machine. Use\n",
           " * {} instead, which never lets its handle out.\n */\n".format(HOLDER_CLASS),
           "public final class {} {{\n".format(NATIVE_CLASS),
           "    static {{\n        System.loadLibrary(\"{}\");\n    }}\n\n".format(LIBRARY),
           "    private {}() {{\n    }}\n\n".format(NATIVE_CLASS)]
    for n in natives:
        out.append("    public static native {} {}({});\n".format(
            n.result, n.name, ", ".join("{} {}".format(t, p) for t, p in n.params)))
    out.append("}\n")
    return "".join(out)


def emit_holder_class(head, natives):
    out = ["// " + head[3:], "package {};\n\n".format(PACKAGE),
           "/**\n * One classic_orvanta driver object. Its methods are the members of the C++ class of the same\n",
           " * name; an operation returns its result code. Close it (try-with-resources) to destroy the\n",
           " * driver object; a closed object refuses every call with IllegalStateException.\n",
           " *\n * The callback setters take the address of a native callback made by the application's own\n",
           " * native code: for setLogCallback a function void(const std::string&), for the property\n",
           " * callbacks a std::function<void(const std::string&)>, which the driver copies.\n */\n",
           "public class {} implements AutoCloseable {{\n".format(HOLDER_CLASS)]
    out += [n.wrapper for n in natives if n.field]
    out += ["\n    private long handle;\n\n",
            "    public {}() {{\n        handle = {}.new_classic_interface__SWIG_0();\n    }}\n\n".format(HOLDER_CLASS, NATIVE_CLASS),
            "    public {}(String name) {{\n        handle = {}.new_classic_interface__SWIG_1(name);\n    }}\n\n".format(
                HOLDER_CLASS, NATIVE_CLASS),
            "    /** Destroys the driver object; a second call does nothing. */\n",
            "    @Override\n    public void close() {\n        final long h = handle;\n        handle = 0;\n",
            "        {}.delete_classic_interface(h);\n    }}\n\n".format(NATIVE_CLASS),
            "    private long handle() {\n        if (handle == 0) {\n",
            "            throw new IllegalStateException(\"classic_interface is closed\");\n        }\n",
            "        return handle;\n    }\n\n"]
    out += [n.wrapper for n in natives if n.wrapper and not n.field]
    out.append("}\n")
    return "".join(out)


def emit_native_definitions(head, natives):
    out = [head, "// The natives that follow one pattern; each is declared by the header that javac writes.\n",
           '#include "bindings/java/natives.hpp"\n#include "bindings/java/property_natives.hpp"\n\n']
    for n in natives:
        cpp = "JNIEnv* env, jclass" + (", " + n.cpp if n.cpp else "")
        if "env" not in n.body:
            cpp = cpp.replace("JNIEnv* env", "JNIEnv*")
        out.append('extern "C" JNIEXPORT {} JNICALL {}({}) {{ {} }}\n'.format(JNI_TYPES[n.result], jni_symbol(n.name), cpp, n.body))
    return "".join(out)


def faces(head, ops, props, enums, constants):
    natives = all_natives(ops, props, enums, constants)
    generated = [n for n in natives if n.body is not None]
    members = [n for n in generated if not n.name.startswith(("classic_interface_Get_", "classic_interface_Set_"))]
    properties = [n for n in generated if n not in members]
    size = -(-len(properties) // PROPERTY_FILES)
    out = {
        JAVA_SOURCES[0]: emit_native_class(head, natives),
        JAVA_SOURCES[1]: emit_holder_class(head, natives),
        NATIVE_SOURCES[0]: emit_native_definitions(head, members),
    }
    for part in range(PROPERTY_FILES):
        out[NATIVE_SOURCES[1 + part]] = emit_native_definitions(head, properties[part * size:(part + 1) * size])
    return out
