#!/bin/sh
# header_alone.sh COMPILER HEADER GENERATED_DIR [PUBLIC_HEADER...]: compiles HEADER on its own
# with -std=c++20 -Wall -Wextra -Werror -pedantic, seeing only the folders of the public
# headers, as an installation puts them side by side, and fails when it includes anything but
# the standard library's headers, the other public headers and the generated catalogue faces.
set -eu
compiler=$1 header=$2 generated=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include "%s"\n' "$header" >"$work/alone.cpp"
includes="-I$generated/catalogue"
allowed="-e ^$header\$ -e ^$generated/catalogue/"
for public in "$@"; do
    includes="$includes -I$(dirname "$public")"
    allowed="$allowed -e ^$public\$"
done
# shellcheck disable=SC2086
"$compiler" -std=c++20 -Wall -Wextra -Werror -pedantic $includes -H -fsyntax-only "$work/alone.cpp" 2>"$work/includes"
# -H lists every header opened, one per line, indented by dots for its depth.
grep '^\.' "$work/includes" | sed 's/^\.* //' >"$work/opened"
sys=$("$compiler" -print-file-name=include)
# The C++ library, the C library it stands on (the files of /usr/include itself and the
# kernel and architecture folders) and the compiler's own headers; not fmt/, spdlog/, boost/.
# shellcheck disable=SC2086
foreign=$(grep -v $allowed -e "^$sys/" -e '^/usr/include/[^/]*$' \
    -E -e '^/usr/include/(c\+\+|x86_64-linux-gnu|linux|asm-generic)/' "$work/opened" || true)
if [ -n "$foreign" ]; then
    echo "the header includes more than the standard library and the public headers:" >&2
    echo "$foreign" >&2
    exit 1
fi
grep -q "^$generated/catalogue/enums.inc\$" "$work/opened" || { echo "enums.inc not included" >&2; exit 1; }
