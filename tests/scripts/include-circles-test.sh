#!/usr/bin/env bash
# The circle check on small made-up trees: a class whose member functions are
# spread over files that call each other is a circle even though no header
# includes a source; a function of the same name that the calling file
# defines itself is no call into the other file; --allow accepts exactly the
# circle it names.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-include-cycles.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree NAME WINDOW_CPP STEPS_CPP: app/w/Window.h declares Base and Window;
# Window.cpp and Steps.cpp both define members of Window.
tree() {
    local dir=$work/$1
    mkdir -p "$dir/app/w" "$dir/platform" "$dir/setup" "$dir/uninstall"
    printf '#pragma once\nclass Base {\npublic:\n    void Step();\n};\nclass Window : public Base {\npublic:\n    void Show();\n    void Step();\n};\n' >"$dir/app/w/Window.h"
    printf '#include "app/w/Window.h"\n%s\n' "$2" >"$dir/app/w/Window.cpp"
    printf '#include "app/w/Window.h"\n%s\n' "$3" >"$dir/app/w/Steps.cpp"
    echo "$dir"
}

expect() { # expect STATUS TEXT -- ARGS...
    local want=$1 text=$2 out status=0
    shift 3
    out=$("$check" "$@" 2>&1) || status=$?
    if [ "$status" -ne "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
        echo "FAILED: check-include-cycles.sh $* gave $status, wanted $want and \"$text\":"
        echo "$out"
        failures=$((failures + 1))
    fi
}

split=$(tree split 'void Window::Show() { Step(); }' 'void Window::Step() {}')
expect 1 "circle between units: app/w/Steps app/w/Window" -- "$split"
expect 1 "app/w/Window -> app/w/Steps: calls Window::Step (app/w/Steps.cpp)" -- --list "$split"
expect 0 "allowed circle between units: app/w/Steps app/w/Window" -- --allow "app/w/Window app/w/Steps" "$split"
expect 1 "circle between units: app/w/Steps app/w/Window" -- --allow "app/w/Window" "$split"

# Steps.cpp uses the window's own file, not the other way round
oneway=$(tree oneway 'void Window::Show() {}' 'void Window::Step() { Show(); }')
expect 0 "no circles" -- "$oneway"

# the Step() that Window.cpp calls is the one it defines
own=$(tree own 'void Base::Step() {}
void Window::Show() { Step(); }' 'void Window::Step() {}')
expect 0 "no circles" -- "$own"

# a plain include circle between two headers
mkdir -p "$oneway/app/x"
printf '#include "app/x/B.h"\n' >"$oneway/app/x/A.h"
printf '#include "app/x/A.h"\n' >"$oneway/app/x/B.h"
expect 1 "circle between units: app/x/A app/x/B" -- "$oneway"

[ "$failures" -eq 0 ] && echo "all cases passed"
exit "$failures"
