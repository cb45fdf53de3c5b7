#!/usr/bin/env python3
"""Writes the code of every face of the classic model from the one catalogue in this folder.

    generate.py --catalogue DIR --out DIR --version 1.6.0.419 [--stamp FILE]

The catalogue is six tab-separated files (properties.tsv, operations.tsv, enums.tsv,
constants.tsv, settings.tsv, exports.tsv; the head of each says what its columns mean).
Everything is checked before anything is written; each fault is reported as "file:line: reason" and the run ends with
status 1. A generated file is rewritten only when its text changes, so an edit of the
catalogue rebuilds only what it touches, and the same catalogue always gives the same bytes.

One emitter per face. A later face adds an emitter (and, when it needs one, a column), never
another list of names.
"""
import argparse
import os
import re
import sys

# The build runs the generator over the source tree, which it only reads.
sys.dont_write_bytecode = True
import emit_c  # noqa: E402
import emit_java  # noqa: E402

STORAGE_CPP = {
    "i32": "std::int32_t", "i64": "std::int64_t", "f64": "double", "bool": "bool",
    "str": "std::string", "bytes": "std::vector<std::uint8_t>",
}
# The accessor type of each exposed kind, and the storage kinds it may sit on.
EXPOSED = {
    "int": ("int", {"i32", "bool"}), "uint": ("unsigned int", {"i32", "none"}),
    # Dates are long long in C++ (std::time_t is long here); the kind only tells a binding that
    # the number is seconds since 1970.
    "ll": ("long long", {"i64"}), "time": ("long long", {"i64"}),
    "ull": ("unsigned long long", {"i64"}), "bool": ("bool", {"bool"}),
    "double": ("double", {"f64"}), "string": ("std::string", {"str"}),
    "bytes": ("std::vector<std::uint8_t>", {"bytes"}),
}
ACCESS = {"rw", "ro", "const", "internal"}
ACCESSOR_KINDS = {"std", "special", "none"}
YES_NO = {"yes", "no"}
C_FLAGS = {"get", "set", "get,set", "-"}
SHAPES = {"int", "bool", "void_int"}
SETTING_TYPES = {"i32": "std::int32_t", "uint": "unsigned int", "str": "std::string_view"}
NAME = re.compile(r"^[A-Za-z][A-Za-z0-9]*$")
IDENTIFIER = re.compile(r"^[A-Za-z][A-Za-z0-9_]*$")
C_SYMBOL = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
INTEGER = re.compile(r"^-?(0|[1-9][0-9]*)$")
REAL = re.compile(r"^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?$")
QUOTED = re.compile(r'^"((?:[^"\\]|\\.)*)"$')
RANGES = {"i32": (-2**31, 2**31 - 1), "i64": (-2**63, 2**63 - 1), "uint": (0, 2**32 - 1)}


class Faults:
    def __init__(self):
        self.lines = []

    def add(self, where, reason):
        self.lines.append("{}:{}: {}".format(where[0], where[1], reason))


class Row:
    def __init__(self, where, fields):
        self.where = where
        self.fields = fields


def read_table(path, columns, faults):
    """The rows of one file: blank lines and lines starting with # are comments."""
    rows = []
    try:
        with open(path, encoding="utf-8", newline="") as f:
            text = f.read()
    except OSError as e:
        faults.add((path, 0), "cannot read: {}".format(e.strerror))
        return rows
    for number, line in enumerate(text.split("\n"), 1):
        line = line.rstrip("\r")
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != len(columns):
            faults.add((path, number), "{} columns, expected {} ({})".format(len(fields), len(columns), " ".join(columns)))
            continue
        rows.append(Row((path, number), dict(zip(columns, fields))))
    return rows


def check_names(rows, faults, seen):
    """Names are identifiers and unique, also when case is ignored (the faces meet in one class)."""
    for row in rows:
        name = row.fields["name"]
        if not NAME.match(name):
            faults.add(row.where, "bad name '{}'".format(name))
            continue
        first = seen.get(name.lower())
        if first:
            same = "" if first[0] == name else " (differs only in case)"
            faults.add(row.where, "duplicate name '{}'{}, first at {}:{}".format(name, same, first[1][0], first[1][1]))
        else:
            seen[name.lower()] = (name, row.where)


def check_kind(row, column, allowed, faults):
    value = row.fields[column]
    if value not in allowed:
        faults.add(row.where, "unknown {} '{}' (one of: {})".format(column, value, ", ".join(sorted(allowed))))
        return False
    return True


def check_positions(rows, column, what, faults):
    """Positions run 1..N over the rows that have one: none repeated, none missing."""
    taken = {}
    for row in rows:
        value = row.fields[column]
        if value == "-":
            continue
        if not INTEGER.match(value) or int(value) < 1:
            faults.add(row.where, "bad {} position '{}'".format(what, value))
            continue
        if int(value) in taken:
            first = taken[int(value)]
            faults.add(row.where, "{} position {} repeated, first at {}:{}".format(what, value, first[0], first[1]))
        else:
            taken[int(value)] = row.where
    for missing in sorted(set(range(1, len(taken) + 1)) - set(taken)):
        path = rows[0].where[0] if rows else "?"
        faults.add((path, 0), "{} position {} missing".format(what, missing))


def parse_literal(text, kind):
    """The C++ text of a literal default of storage `kind`, or None when it does not parse."""
    if kind in ("i32", "i64", "uint"):
        if INTEGER.match(text) and RANGES[kind][0] <= int(text) <= RANGES[kind][1]:
            return text + ("LL" if kind == "i64" and abs(int(text)) > 2**31 - 1 else "")
        return None
    if kind == "f64":
        return (text if "." in text or "e" in text.lower() else text + ".0") if REAL.match(text) else None
    if kind == "bool":
        return text if text in ("true", "false") else None
    if kind == "str":
        return text if QUOTED.match(text) else None
    if kind == "bytes":
        return "{}" if text == '""' else None
    return None


class Version:
    def __init__(self, text):
        m = re.match(r"^(\d+)\.(\d+)\.(\d+)\.(\d+)$", text or "")
        if not m:
            raise SystemExit("generate.py: --version wants four numbers such as 1.6.0.419, got '{}'".format(text))
        self.text = text
        self.parts = {"major": m.group(1), "minor": m.group(2), "patch": m.group(3), "tweak": m.group(4)}


def load_settings(path, version, faults):
    rows = read_table(path, ["name", "type", "value", "include", "meaning"], faults)
    check_names(rows, faults, {})
    settings = {}
    for row in rows:
        f = row.fields
        if not check_kind(row, "type", SETTING_TYPES, faults):
            continue
        value = f["value"]
        if value == "@version":
            cpp = '"{}"'.format(version.text) if f["type"] == "str" else None
        elif value.startswith("@version."):
            part = version.parts.get(value[len("@version."):])
            cpp = part if part is not None and f["type"] != "str" else None
        elif value.startswith("="):
            cpp = value[1:] if re.match(r"^[A-Za-z_][A-Za-z0-9_:]*$", value[1:]) and f["include"] != "-" else None
        else:
            cpp = parse_literal(value, f["type"])
        if cpp is None:
            faults.add(row.where, "unparsable value '{}' for a {} setting".format(value, f["type"]))
            continue
        settings[f["name"]] = (f["type"], cpp, f["include"], f["meaning"])
    return settings


def load_enums(path, faults):
    rows = read_table(path, ["enum", "enumerator", "value"], faults)
    enums = {}
    seen = {}
    for row in rows:
        f = row.fields
        for column in ("enum", "enumerator"):
            if not IDENTIFIER.match(f[column]):
                faults.add(row.where, "bad {} name '{}'".format(column, f[column]))
        if not INTEGER.match(f["value"]):
            faults.add(row.where, "unparsable value '{}'".format(f["value"]))
            continue
        # Enumerators of nested unscoped enumerations share the class's scope.
        key = f["enumerator"].lower()
        if key in seen:
            faults.add(row.where, "duplicate enumerator '{}', first at {}:{}".format(f["enumerator"], *seen[key]))
            continue
        seen[key] = row.where
        enums.setdefault(f["enum"], []).append((f["enumerator"], int(f["value"])))
    return enums


def load_constants(path, enums, faults):
    """The plain constants; they share the class's scope with the enumerators."""
    rows = read_table(path, ["name", "value"], faults)
    seen = {e.lower(): ("enumerator", None) for values in enums.values() for e, _ in values}
    constants = []
    for row in rows:
        name, value = row.fields["name"], row.fields["value"]
        if not IDENTIFIER.match(name):
            faults.add(row.where, "bad constant name '{}'".format(name))
            continue
        first = seen.get(name.lower())
        if first:
            where = "an enumerator of enums.tsv" if first[1] is None else "{}:{}".format(*first[1])
            faults.add(row.where, "duplicate constant '{}', first at {}".format(name, where))
            continue
        seen[name.lower()] = ("constant", row.where)
        if not INTEGER.match(value):
            faults.add(row.where, "unparsable value '{}'".format(value))
        elif not RANGES["i32"][0] <= int(value) <= RANGES["i32"][1]:
            faults.add(row.where, "constant '{}' = {} is outside int range".format(name, value))
        else:
            constants.append((name, int(value)))
    return constants


class Property:
    def __init__(self, f):
        self.name = f["name"]
        self.record = self.name if f["record"] == "self" else (None if f["record"] == "none" else f["record"])
        self.storage = f["storage"]
        self.exposed = f["exposed"]
        self.default = f["default"]
        self.access = f["access"]
        self.stored_only = f["stored_only"] == "yes"
        self.getter = f["getter"]
        self.setter = f["setter"]
        self.secret = f["secret"] == "yes"
        # A table field's value: secret only while the current table and field hold a password.
        self.table_value = f["secret"] == "table"
        self.jsonrpc = None if f["jsonrpc"] == "-" else int(f["jsonrpc"])
        self.c = f["c"]
        self.default_cpp = None

    @property
    def owns_record(self):
        return self.record == self.name

    @property
    def enum(self):
        return self.exposed[len("enum:"):] if self.exposed.startswith("enum:") else None


PROPERTY_COLUMNS = ["name", "record", "storage", "exposed", "default", "access", "stored_only",
                    "getter", "setter", "secret", "jsonrpc", "c"]


def load_properties(path, settings, enums, faults, seen):
    rows = read_table(path, PROPERTY_COLUMNS, faults)
    check_names(rows, faults, seen)
    check_positions(rows, "jsonrpc", "JSON-RPC property", faults)
    props = []
    for row in rows:
        f = row.fields
        ok = all([
            check_kind(row, "storage", set(STORAGE_CPP) | {"none"}, faults),
            check_kind(row, "access", ACCESS, faults),
            check_kind(row, "stored_only", YES_NO, faults),
            check_kind(row, "getter", ACCESSOR_KINDS, faults),
            check_kind(row, "setter", ACCESSOR_KINDS, faults),
            check_kind(row, "secret", YES_NO | {"table"}, faults),
            check_kind(row, "c", C_FLAGS, faults),
        ])
        exposed = f["exposed"]
        if exposed.startswith("enum:"):
            if exposed[5:] not in enums:
                faults.add(row.where, "unknown enumeration '{}' (not in enums.tsv)".format(exposed[5:]))
                ok = False
        elif exposed not in EXPOSED:
            faults.add(row.where, "unknown exposed '{}' (one of: {}, enum:<type>)".format(exposed, ", ".join(sorted(EXPOSED))))
            ok = False
        if not ok:
            continue
        p = Property(f)
        p.where = row.where
        props.append(p)
    by_name = {p.name: p for p in props}
    for p in props:
        check_property(p, by_name, settings, faults)
    return props


def check_property(p, by_name, settings, faults):
    where = p.where
    allowed_storage = {"i32"} if p.enum else EXPOSED[p.exposed][1]
    if p.record is None:
        if p.access != "const" or p.storage != "none" or p.setter != "none" or p.getter != "std":
            faults.add(where, "a row without a record must be a constant: access const, storage none, getter std, setter none")
    elif not p.owns_record:
        target = by_name.get(p.record)
        if target is None or not target.owns_record:
            faults.add(where, "dangling alias: record '{}' is not a row that holds its own record".format(p.record))
        elif target.storage != p.storage or target.exposed != p.exposed:
            faults.add(where, "alias '{}' differs in type from its record '{}'".format(p.name, p.record))
    if p.access == "const" and p.record is not None:
        faults.add(where, "access const is for rows without a record")
    if p.storage not in allowed_storage:
        faults.add(where, "exposed {} cannot sit on storage {}".format(p.exposed, p.storage))
    want_getter = p.access != "internal"
    want_setter = p.access == "rw"
    if (p.getter != "none") != want_getter:
        faults.add(where, "getter {} does not fit access {}".format(p.getter, p.access))
    if (p.setter != "none") != want_setter:
        faults.add(where, "setter {} does not fit access {}".format(p.setter, p.access))
    if p.c != "-" and (("get" in p.c and not want_getter) or ("set" in p.c and not want_setter)):
        faults.add(where, "C flags '{}' name an accessor the row does not have".format(p.c))
    if p.jsonrpc is not None and not want_getter:
        faults.add(where, "a row without a getter has no JSON-RPC position")
    kind = "uint" if p.storage == "none" else p.storage
    if p.default.startswith("@"):
        setting = settings.get(p.default[1:])
        if setting is None:
            faults.add(where, "unknown setting '{}' (not in settings.tsv)".format(p.default[1:]))
            return
        fits = {"i32": {"i32"}, "uint": {"i32", "none"}, "str": {"str"}}[setting[0]]
        if p.storage not in fits:
            faults.add(where, "setting '{}' is a {}, the record holds {}".format(p.default[1:], setting[0], p.storage))
            return
        p.default_cpp = "orvanta::settings::k" + p.default[1:]
        if setting[0] == "str":
            p.default_cpp = "std::string(" + p.default_cpp + ")"
        elif setting[0] == "uint" and p.storage == "i32":
            p.default_cpp = "static_cast<std::int32_t>(" + p.default_cpp + ")"
    else:
        p.default_cpp = parse_literal(p.default, kind)
        if p.default_cpp is None:
            faults.add(where, "unparsable default '{}' for storage {}".format(p.default, p.storage))


def load_operations(path, faults, seen):
    rows = read_table(path, ["name", "shape", "body", "jsonrpc", "c"], faults)
    check_names(rows, faults, seen)
    check_positions(rows, "jsonrpc", "JSON-RPC method", faults)
    ops = []
    for row in rows:
        if not (check_kind(row, "shape", SHAPES, faults) and check_kind(row, "c", YES_NO, faults)):
            continue
        f = row.fields
        ops.append((row.where, f["name"], f["shape"], None if f["body"] == "none" else f["body"],
                    None if f["jsonrpc"] == "-" else int(f["jsonrpc"]), f["c"] == "yes"))
    own_bodies = {name for _, name, shape, body, _, _ in ops if body == name}
    for where, name, shape, body, jsonrpc, _ in ops:
        if body is not None and body != name and body not in own_bodies:
            faults.add(where, "dangling alias: body '{}' is not an operation that runs its own body".format(body))
        if shape != "int" and body is not None:
            faults.add(where, "an irregular member ({}) has no body".format(shape))
        if shape != "int" and jsonrpc is not None:
            faults.add(where, "an irregular member ({}) has no JSON-RPC position".format(shape))
    return ops


# ----------------------------------------------------------------------------------------------
# Emitters

HEAD = "// Generated by classic/catalogue/generate.py from the catalogue beside it. Do not edit.\n"


def exposed_cpp(p):
    return "classic_interface::" + p.enum if p.enum else EXPOSED[p.exposed][0]


def getter_decl(p):
    return "{} Get_{}() const".format(exposed_cpp(p), p.name)


def setter_decl(p):
    # Texts and bytes by reference, as dates are (the interface hands those on by reference).
    by_reference = p.exposed in ("string", "bytes", "time")
    return "void Set_{}({}{}{} value)".format(p.name, "const " if by_reference else "", exposed_cpp(p), "&" if by_reference else "")


def emit_settings(settings):
    includes = sorted({s[2] for s in settings.values() if s[2] != "-"})
    out = [HEAD, "#pragma once\n", "#include <cstdint>\n#include <string_view>\n"]
    out += ['#include "{}"\n'.format(i) for i in includes]
    out.append("\nnamespace orvanta::settings {\n\n")
    for name, (kind, cpp, _, meaning) in settings.items():
        if meaning:
            out.append("// {}\n".format(meaning))
        out.append("inline constexpr {} k{} = {};\n".format(SETTING_TYPES[kind], name, cpp))
    out.append("\n}  // namespace orvanta::settings\n")
    return "".join(out)


def emit_enums(enums):
    out = [HEAD, "// Included inside the class classic_interface. Every int is a value of these types (the\n",
           "// accessors keep numbers without an enumerator), hence the fixed underlying type.\n"]
    for name, values in enums.items():
        out.append("enum {} : int {{ {} }};\n".format(name, ", ".join("{} = {}".format(e, v) for e, v in values)))
    return "".join(out)


def emit_enum_rows(enums):
    out = [HEAD, "// ORVANTA_ENUMERATOR(enum, enumerator, value): every named value of the nested enumerations,\n",
           "// one enumeration after the other. Define the macro before including.\n"]
    for name, values in enums.items():
        for enumerator, value in values:
            out.append("ORVANTA_ENUMERATOR({}, {}, {})\n".format(name, enumerator, value))
    return "".join(out)


def emit_records(props):
    out = [HEAD, "// Included inside classic_interface::Impl, after the notificator: one record per property.\n"]
    for p in props:
        if p.owns_record:
            out.append('Property<{}> {}{{"{}", &notificator, {}}};\n'.format(
                STORAGE_CPP[p.storage], p.name, p.name, p.default_cpp))
    return "".join(out)


def emit_accessor_decls(props):
    out = [HEAD, "// Included inside classic_interface::Impl: every accessor; the special ones are written by hand.\n"]
    for p in props:
        if p.getter != "none":
            out.append(getter_decl(p) + ";\n")
        if p.setter != "none":
            out.append(setter_decl(p) + ";\n")
    return "".join(out)


# Exposed kinds whose values are the stored ones; the others keep the bit pattern by a cast.
SAME_AS_STORAGE = {"int", "bool", "double", "string", "bytes", "ll", "time"}


def getter_body(p):
    if p.record is None:
        return "return {};".format(p.default_cpp)
    value = "{}.get()".format(p.record)
    if p.exposed in SAME_AS_STORAGE:
        return "return {};".format(value)
    return "return static_cast<{}>({});".format(exposed_cpp(p), value)


def setter_body(p):
    if p.exposed in SAME_AS_STORAGE:
        return "{}.store(value);".format(p.record)
    return "{}.store(static_cast<{}>(value));".format(p.record, STORAGE_CPP[p.storage])


def emit_accessor_defs(props):
    out = [HEAD, '#include "classic/impl/impl.hpp"\n\n',
           "// A standard getter returns the effective value; a standard setter is the application's\n",
           "// write (stored when different, touched always). Exposed types keep the stored bit pattern.\n\n"]
    for p in props:
        if p.getter == "std":
            out.append("{} classic_interface::Impl::Get_{}() const {{ {} }}\n".format(exposed_cpp(p), p.name, getter_body(p)))
        if p.setter == "std":
            out.append("void classic_interface::Impl::{} {{ {} }}\n".format(setter_decl(p)[len("void "):], setter_body(p)))
    return "".join(out)


def emit_property_rows(props):
    out = [HEAD,
           "// ORVANTA_PROPERTY(name, record, storage, exposed, access, storedOnly, getter, setter, secret,\n",
           "//                  jsonrpc, c): one line per accessor name, in the catalogue's order; record is\n",
           "// self, the record a second name reads, or none; storage and exposed are the catalogue's\n",
           "// words (exposed enum for every enumeration). Define the macro before including.\n"]
    for p in props:
        out.append("ORVANTA_PROPERTY({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {})\n".format(
            p.name, "self" if p.owns_record else (p.record or "none"), p.storage, p.enum and "enum" or p.exposed, p.access,
            "true" if p.stored_only else "false", p.getter, p.setter, "true" if p.secret else "false",
            p.jsonrpc or 0, {"get,set": "get_set", "-": "none"}.get(p.c, p.c)))
    return "".join(out)


def emit_operation_rows(ops):
    out = [HEAD, "// ORVANTA_OPERATION(name, shape, body, jsonrpc, c): body none = not supported.\n"]
    for _, name, shape, body, jsonrpc, c in ops:
        out.append("ORVANTA_OPERATION({}, {}, {}, {}, {})\n".format(name, shape, body or "none", jsonrpc or 0,
                                                                     "true" if c else "false"))
    return "".join(out)


def emit_operation_decls(ops):
    out = [HEAD, "// The operation bodies of the implementation object, one per operation that runs its own\n",
           "// body; an alias runs another operation's. Each throws on failure (the envelope turns it\n",
           "// into the result code).\n"]
    for _, name, _, body, _, _ in ops:
        if body == name:
            out.append("void {}();\n".format(name))
    return "".join(out)


# The exported class's faces. Its members reach the implementation through this one field.
IMPL_FIELD = "impl"
# The operation members' definitions are spread over this many files, so that no one file holds
# four hundred members and a build runs them side by side. CMake names the same files.
OPERATION_FILES = 4
IRREGULAR_DECLS = {"bool": "bool {}()", "void_int": "void {}(int value)"}


def class_order(ops):
    return sorted(ops, key=lambda op: (op[1].lower(), op[1]))


def emit_interface_constants(constants):
    out = [HEAD, "// Included inside the class classic_interface: the named numbers that properties take or\n",
           "// report (constants.tsv), beside the enumerators of the nested enumerations.\n"]
    for name, value in constants:
        out.append("static constexpr int {} = {};\n".format(name, value))
    return "".join(out)


def emit_constant_rows(enums, constants):
    out = [HEAD,
           "// ORVANTA_CONSTANT(name, member, value): every named constant of classic_interface, the\n",
           "// enumerators first. name is the binding's name (an enumerator's is its type, '_' and the\n",
           "// enumerator), member the class member that holds it. Define the macro before including.\n"]
    for enum, values in enums.items():
        for enumerator, value in values:
            out.append("ORVANTA_CONSTANT({}_{}, {}, {})\n".format(enum, enumerator, enumerator, value))
    for name, value in constants:
        out.append("ORVANTA_CONSTANT({}, {}, {})\n".format(name, name, value))
    return "".join(out)


def emit_interface_operation_decls(ops):
    out = [HEAD, "// Included inside the class classic_interface: every operation member. An operation takes\n",
           "// its inputs from properties set before the call, leaves its outputs in properties and returns\n",
           "// its result code (also in ResultCode); it never throws. The irregular members below run no\n",
           "// operation: they fail with -12 by throwing orvanta::BadCommandResultException.\n"]
    irregular = []
    for _, name, shape, _, _, _ in class_order(ops):
        if shape == "int":
            out.append("int {}();\n".format(name))
        else:
            irregular.append(IRREGULAR_DECLS[shape].format(name) + ";\n")
    return "".join(out + ["\n"] + irregular)


def emit_interface_operation_defs(ops, part):
    members = [op for op in class_order(ops) if op[2] == "int"]
    size = -(-len(members) // OPERATION_FILES)
    out = [HEAD, '#include "classic/classic_interface.h"\n#include "classic/operation_member.hpp"\n\n',
           "// Each member runs the operation envelope under its own name around the catalogue's body.\n\n"]
    for _, name, _, body, _, _ in members[(part - 1) * size:part * size]:
        if body is None:
            out.append('int classic_interface::{0}() {{ return classic_members::runNotSupported(*{1}, "{0}"); }}\n'.format(
                name, IMPL_FIELD))
        else:
            out.append('int classic_interface::{0}() {{ return classic_members::run(*{1}, "{0}", &Impl::{2}); }}\n'.format(
                name, IMPL_FIELD, body))
    return "".join(out)


def emit_operation_members(ops):
    members = [op for op in class_order(ops) if op[2] == "int"]
    out = [HEAD, "#pragma once\n// Every operation member of classic_interface with the body it runs (empty: not supported),\n",
           "// in the class's order of names.\n",
           "#include <array>\n#include <string_view>\n\n#include \"classic/classic_interface.h\"\n\n",
           "namespace classic_members {\n\n",
           "struct OperationMember {\n    std::string_view name;\n    int (classic_interface::*run)();\n",
           "    std::string_view body;\n};\n\n",
           "inline constexpr std::array<OperationMember, {}> kOperationMembers{{{{\n".format(len(members))]
    for _, name, _, body, _, _ in members:
        out.append('    {{"{0}", &classic_interface::{0}, "{1}"}},\n'.format(name, body or ""))
    out.append("}};\n\n}  // namespace classic_members\n")
    return "".join(out)


# The property members. A second name runs its record's accessors under its own name; a
# secret row's value never reaches the trace (runSecretGetter, runSecretSetter), a table
# value's not while it is a password field's (runTableValueGetter, runTableValueSetter).
PROPERTY_FILES = 4
# How nm -C spells each argument type of a setter.
DEMANGLED = {
    "int": "int", "uint": "unsigned int", "ll": "long long", "time": "long long",
    "ull": "unsigned long long", "bool": "bool", "double": "double",
    "string": "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&",
    "bytes": "std::vector<unsigned char, std::allocator<unsigned char> > const&",
}


def member_setter_decl(p):
    # Texts and bytes by reference; dates by value like every other number (the member hands
    # the implementation a reference to its own copy).
    by_reference = p.exposed in ("string", "bytes")
    return "void Set_{}({}{}{} value)".format(p.name, "const " if by_reference else "", exposed_cpp(p), "&" if by_reference else "")


def demangled_argument(p):
    return "classic_interface::" + p.enum if p.enum else DEMANGLED[p.exposed]


def accessor_of(p):
    """The implementation accessor's name after Get_/Set_: a second name uses its record's."""
    return p.record if p.record is not None and not p.owns_record else p.name


def property_members(props):
    """(name, declaration, definition) of every getter and setter member, in the class's order."""
    members = []
    for p in props:
        secret = "Secret" if p.secret else ("TableValue" if p.table_value else "")
        if p.getter != "none":
            members.append(("Get_" + p.name, getter_decl(p),
                            '{} classic_interface::Get_{}() const {{ return run{}Getter(*{}, "Get_{}", &Impl::Get_{}); }}\n'.format(
                                exposed_cpp(p), p.name, secret, IMPL_FIELD, p.name, accessor_of(p))))
        if p.setter != "none":
            members.append(("Set_" + p.name, member_setter_decl(p),
                            'void classic_interface::{} {{ run{}Setter(*{}, "Set_{}", &Impl::Set_{}, value); }}\n'.format(
                                member_setter_decl(p)[len("void "):], secret, IMPL_FIELD, p.name, accessor_of(p))))
    return sorted(members, key=lambda m: (m[0].lower(), m[0]))


def emit_interface_property_decls(props):
    out = [HEAD, "// Included inside the class classic_interface: every property getter and setter. A getter\n",
           "// returns the property's value (its default while tracking counts it as untouched); a setter\n",
           "// hands the value to the driver. Neither touches ResultCode; an exception of the driver\n",
           "// (Set_Connected(true) that cannot connect: orvanta::BadCommandResultException) leaves them.\n"]
    for _, decl, _ in property_members(props):
        out.append(decl + ";\n")
    return "".join(out)


def emit_interface_property_defs(props, part):
    members = property_members(props)
    size = -(-len(members) // PROPERTY_FILES)
    out = [HEAD, '#include "classic/classic_interface.h"\n#include "classic/impl/impl.hpp"\n#include "classic/member_bodies.hpp"\n\n',
           "// Each member traces under its own name around the implementation's accessor.\n\n"]
    out += [definition for _, _, definition in members[(part - 1) * size:part * size]]
    return "".join(out)


# What the shared library exports: the hand-written rows of exports.tsv and the names each face
# of the catalogue gives. A later face adds its names here.
def export_names(exports, ops, props, enums, constants):
    names = [(language, symbol) for language, symbol in exports]
    names += emit_java.export_names(emit_java.all_natives(ops, props, enums, constants))
    for _, name, shape, _, _, _ in class_order(ops):
        names.append(("C++", "classic_interface::{}({})".format(name, "int" if shape == "void_int" else "")))
    for p in props:
        if p.getter != "none":
            # A function that returns a std::string carries the library's ABI tag in its name.
            tag = "[abi:cxx11]" if p.exposed == "string" else ""
            names.append(("C++", "classic_interface::Get_{}{}() const".format(p.name, tag)))
        if p.setter != "none":
            names.append(("C++", "classic_interface::Set_{}({})".format(p.name, demangled_argument(p))))
    names += emit_c.export_names(ops, props)
    return names


def emit_version_script(names):
    out = ["/* " + HEAD[3:-1] + " */\n",
           "/* The dynamic symbols of libclassic_orvanta.so: its public faces and nothing else. Every\n",
           "   other symbol, and every symbol of a dependency above all, stays local, so a host that brings\n",
           "   its own Boost, spdlog, fmt or mbedTLS never binds to ours. C++ names are demangled and\n",
           "   matched whole. */\n{\n  global:\n"]
    out += ["    {};\n".format(symbol) for language, symbol in names if language == "C"]
    out.append('    extern "C++" {\n')
    out += ['      "{}";\n'.format(symbol) for language, symbol in names if language == "C++"]
    out.append("    };\n  local:\n    *;\n};\n")
    return "".join(out)


def emit_export_list(names):
    # As `nm -D --defined-only -C` names them; a constructor or destructor that the compiler
    # emits twice (complete and base object) is one line.
    return "".join(symbol + "\n" for symbol in sorted({symbol for _, symbol in names}))


def load_exports(path, faults):
    rows = read_table(path, ["language", "symbol"], faults)
    exports = []
    seen = {}
    for row in rows:
        language, symbol = row.fields["language"], row.fields["symbol"]
        if language not in ("C", "C++"):
            faults.add(row.where, "unknown language '{}' (one of: C, C++)".format(language))
        elif language == "C" and not C_SYMBOL.match(symbol):
            faults.add(row.where, "bad C symbol '{}'".format(symbol))
        elif '"' in symbol or not symbol.strip():
            faults.add(row.where, "bad symbol '{}'".format(symbol))
        elif symbol in seen:
            faults.add(row.where, "duplicate export '{}', first at {}:{}".format(symbol, *seen[symbol]))
        else:
            seen[symbol] = row.where
            exports.append((language, symbol))
    return exports


# The JSON-RPC binding's tables, each in its catalogue positions (which are not the order of
# names): one row per member that the binding reaches, for the binding to instantiate its
# accessor templates on.

def emit_jsonrpc_methods(ops):
    rows = sorted((op for op in ops if op[4] is not None), key=lambda op: op[4])
    out = [HEAD, "// ORVANTA_JSON_RPC_METHOD(name): every operation member of the JSON-RPC method table, in\n",
           "// its positions. Define the macro before including.\n"]
    out += ["ORVANTA_JSON_RPC_METHOD({})\n".format(op[1]) for op in rows]
    return "".join(out)


def emit_jsonrpc_properties(props):
    rows = sorted((p for p in props if p.jsonrpc is not None), key=lambda p: p.jsonrpc)
    out = [HEAD, "// ORVANTA_JSON_RPC_PROPERTY(name, access): every property of the JSON-RPC property table, in\n",
           "// its positions; access rw (Get_ and Set_ members) or ro (Get_ only). Define the macro before\n",
           "// including.\n"]
    out += ["ORVANTA_JSON_RPC_PROPERTY({}, {})\n".format(p.name, "rw" if p.setter != "none" else "ro") for p in rows]
    return "".join(out)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--stamp")
    args = parser.parse_args()
    version = Version(args.version)

    faults = Faults()
    at = lambda name: os.path.join(args.catalogue, name)
    settings = load_settings(at("settings.tsv"), version, faults)
    enums = load_enums(at("enums.tsv"), faults)
    seen = {}
    props = load_properties(at("properties.tsv"), settings, enums, faults, seen)
    ops = load_operations(at("operations.tsv"), faults, seen)
    constants = load_constants(at("constants.tsv"), enums, faults)
    exports = load_exports(at("exports.tsv"), faults)
    if faults.lines:
        for line in faults.lines:
            print(line, file=sys.stderr)
        print("generate.py: {} fault(s); nothing written".format(len(faults.lines)), file=sys.stderr)
        return 1

    os.makedirs(os.path.join(args.out, "java"), exist_ok=True)
    faces = {
        "settings.hpp": emit_settings(settings),
        "enums.inc": emit_enums(enums),
        "enum_rows.inc": emit_enum_rows(enums),
        "impl_records.inc": emit_records(props),
        "impl_accessors.inc": emit_accessor_decls(props),
        "impl_accessors.cpp": emit_accessor_defs(props),
        "property_rows.inc": emit_property_rows(props),
        "operation_rows.inc": emit_operation_rows(ops),
        "impl_operations.inc": emit_operation_decls(ops),
        "interface_constants.inc": emit_interface_constants(constants),
        "constant_rows.inc": emit_constant_rows(enums, constants),
        "interface_operations.inc": emit_interface_operation_decls(ops),
        "operation_members.hpp": emit_operation_members(ops),
        "interface_properties.inc": emit_interface_property_decls(props),
    }
    exported = export_names(exports, ops, props, enums, constants)
    faces["classic_orvanta.map"] = emit_version_script(exported)
    faces["exports.txt"] = emit_export_list(exported)
    for part in range(1, OPERATION_FILES + 1):
        faces["interface_operations_{}.cpp".format(part)] = emit_interface_operation_defs(ops, part)
    for part in range(1, PROPERTY_FILES + 1):
        faces["interface_properties_{}.cpp".format(part)] = emit_interface_property_defs(props, part)
    faces["jsonrpc_methods.inc"] = emit_jsonrpc_methods(ops)
    faces["jsonrpc_properties.inc"] = emit_jsonrpc_properties(props)
    faces.update(emit_c.faces(ops, props))
    faces.update(emit_java.faces(HEAD, ops, props, enums, constants))
    for name, text in faces.items():
        write_if_changed(os.path.join(args.out, name), text)
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write("")
    return 0


if __name__ == "__main__":
    sys.exit(main())
