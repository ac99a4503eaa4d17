#!/usr/bin/env bash
# Fails when the project's own files use one another in a circle, at either of
# two levels:
#   - units: a header and the source file of the same name in the same folder
#     count as one unit (so two classes whose files use each other are caught
#     even when neither header includes the other). A unit uses another when
#     it includes one of its files, or when it calls a member function of a
#     class whose member functions are spread over several units and that
#     other unit defines: through the class's header every such file can land
#     in every other, whichever one includes which;
#   - folders: app/preview using app/convert while app/convert uses
#     app/preview, and so on.
# A call is found by the function's name in a file that includes the class's
# header (directly or through other headers); a name the calling unit defines
# itself (an override, a function of its own of the same name) counts as its
# own.
#
# Usage: check-include-cycles.sh [--list] [--allow "UNIT UNIT..."]... [ROOT]
#   --list   also prints the uses that make up each circle
#   --allow  accepts a circle of exactly these units (it is still printed);
#            for a circle that another branch is taking apart
set -euo pipefail
list=0
allow_list=
while [ $# -gt 0 ]; do
    case $1 in
    --list) list=1 ;;
    --allow) allow_list+="$2;"; shift ;;
    -h | --help) sed -n '2,22s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) break ;;
    esac
    shift
done
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

mapfile -t files < <(find app platform setup uninstall -type f | grep -E '\.(cpp|h|c)$' | sort)

awk -v list="$list" -v allow_list="$allow_list" '
function unit(file) { sub(/\.[^.\/]*$/, "", file); return file }
function folder(u) { sub(/\/[^\/]*$/, "", u); return u }
function use(a, b, why) {
    if (a == b || (a, b) in uses) return
    uses[a, b] = why; out[a] = out[a] " " b; units[a]; units[b]
}
# seen[a, b]: unit a reaches unit b through includes (a itself too)
function reach(a,    n, i, parts, b, k) {
    if (a in reached) return
    reached[a]; seen[a, a]
    n = split(incl[a], parts, " ")
    for (i = 1; i <= n; i++) {
        b = parts[i]
        reach(b)
        for (k in units) if ((b, k) in seen) seen[a, k]
    }
}
# Tarjan: every set of nodes of out[] that reach one another
function visit(v,    n, i, parts, w, component, size) {
    index_[v] = low[v] = ++counter
    stack[++top] = v; onstack[v] = 1
    n = split(out[v], parts, " ")
    for (i = 1; i <= n; i++) {
        w = parts[i]
        if (!(w in index_)) { visit(w); if (low[w] < low[v]) low[v] = low[w] }
        else if (onstack[w] && index_[w] < low[v]) low[v] = index_[w]
    }
    if (low[v] == index_[v]) {
        component = ""; size = 0
        do { w = stack[top--]; onstack[w] = 0; component = component " " w; size++ } while (w != v)
        if (size > 1) circles[++ncircles] = substr(component, 2)
    }
}
function sorted(words,    n, parts, i, j, t, s) {
    n = split(words, parts, " ")
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && parts[j - 1] > parts[j]; j--) { t = parts[j]; parts[j] = parts[j - 1]; parts[j - 1] = t }
    s = parts[1]
    for (i = 2; i <= n; i++) s = s " " parts[i]
    return s
}
function report(level, nodes,    u, c, circle, accepted, a, n, parts, i, j) {
    ncircles = 0; counter = 0; top = 0
    for (u in index_) delete index_[u]
    for (u in nodes) if (!(u in index_)) visit(u)
    for (c = 1; c <= ncircles; c++) {
        circle = sorted(circles[c]); accepted = 0
        for (a in allowed) if (sorted(allowed[a]) == circle) accepted = 1
        print (accepted ? "allowed circle between " : "circle between ") level ": " circle
        if (!accepted) status = 1; else allowedSeen = 1
        if (list) {
            n = split(circle, parts, " ")
            for (i = 1; i <= n; i++)
                for (j = 1; j <= n; j++)
                    if ((parts[i], parts[j]) in uses) print "    " parts[i] " -> " parts[j] ": " uses[parts[i], parts[j]]
        }
    }
}

FNR == 1 { units[unit(FILENAME)] }
/^[ \t]*#[ \t]*include[ \t]+"(app|platform|setup|uninstall)\// {
    included = $0; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
    a = unit(FILENAME); b = unit(included)
    if (a != b) { incl[a] = incl[a] " " b; use(a, b, "includes " included) }
}
FILENAME ~ /\.h$/ && /^[ \t]*(class|struct)[ \t]+[A-Za-z_][A-Za-z_0-9]*([ \t]+final)?[ \t]*([:{].*)?$/ {
    split($0, words, /[ \t:{]+/); name = words[1] == "" ? words[3] : words[2]
    declared[name] = declared[name] " " FILENAME
}
FILENAME !~ /\.h$/ && /^([A-Za-z_][^(;=]*[^:A-Za-z_0-9])?([A-Za-z_][A-Za-z_0-9]*::)+~?[A-Za-z_][A-Za-z_0-9]*\(/ {
    head = $0; sub(/\(.*/, "", head)
    if (match(head, /([A-Za-z_][A-Za-z_0-9]*::)+~?[A-Za-z_][A-Za-z_0-9]*$/)) {
        n = split(substr(head, RSTART), qualified, "::")
        fn = qualified[n]; cls = qualified[n - 1]
        sub(/^~/, "", fn)
        # a constructor or destructor is named by every use of the type
        if (fn != cls) { defs[++ndefs] = FILENAME SUBSEP cls SUBSEP fn; ownName[unit(FILENAME), fn] }
    }
}
{
    line = $0; sub(/\/\/.*/, "", line)
    while (match(line, /[A-Za-z_][A-Za-z_0-9]*/)) {
        mentions[FILENAME, substr(line, RSTART, RLENGTH)]
        line = substr(line, RSTART + RLENGTH)
    }
}
END {
    for (u in units) reach(u)
    # the class of each definition: the header of that name the file sees
    for (i = 1; i <= ndefs; i++) {
        split(defs[i], d, SUBSEP)
        if (!(d[2] in declared)) continue
        n = split(declared[d[2]], headers, " ")
        for (j = 1; j <= n; j++)
            if ((unit(d[1]), unit(headers[j])) in seen) {
                key = headers[j] SUBSEP d[2]
                defFile[i] = d[1]; defClass[i] = key; defName[i] = d[3]
                if (!((key, unit(d[1])) in classUnit)) { classUnit[key, unit(d[1])]; classUnits[key]++ }
            }
    }
    for (i = 1; i <= ndefs; i++) {
        key = defClass[i]
        if (key == "" || classUnits[key] < 2) continue
        split(key, kc, SUBSEP); header = kc[1]; cls = kc[2]; b = unit(defFile[i]); fn = defName[i]
        for (f in units) {
            if (f == b || (f, fn) in ownName) continue
            # the header of the class only declares its functions
            if (!(((f ".cpp", fn) in mentions) || (f ".h" != header && (f ".h", fn) in mentions) ||
                  ((f ".c", fn) in mentions)))
                continue
            if (!((f, unit(header)) in seen)) continue
            use(f, b, "calls " cls "::" fn " (" defFile[i] ")")
        }
    }

    status = 0
    n = split(allow_list, parts, ";")
    for (i = 1; i <= n; i++) if (parts[i] != "") allowed[i] = parts[i]
    report("units", units)
    # folders: the same uses, one level up
    for (u in out) delete out[u]
    for (k in uses) {
        split(k, ab, SUBSEP); fa = folder(ab[1]); fb = folder(ab[2])
        if (fa != fb && !((fa, fb) in folderUses)) {
            folderUses[fa, fb] = ab[1] " -> " ab[2] ": " uses[k]
            out[fa] = out[fa] " " fb; folders[fa]; folders[fb]
        }
    }
    for (k in folderUses) uses[k] = folderUses[k]
    report("folders", folders)
    if (status == 0) print "no circles between units or folders" (allowedSeen ? " besides the allowed ones" : "")
    exit status
}' "${files[@]}"
