#!/usr/bin/env bash
# `cmake --install` with PREFIX=/usr into a scratch DESTDIR, then what a user meets: the
# installed program on the installed examples, the manual page (groff and man warn
# about nothing, every option has an entry), the bash and zsh completions (every option,
# the values of --format and -a, folders for -f after -m), the uninstall, and a user's
# own prefix without root: the set-up and the install there.
# Usage: layout.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
. "$src/tests/install/expected.sh"
work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The install rewrites the build's manifest, which `make uninstall` reads: it is put back.
manifest=$build/install_manifest.txt
[ -f "$manifest" ] && cp "$manifest" "$work/manifest.saved"
restore() {
  rm -f "$manifest"
  [ -f "$work/manifest.saved" ] && cp "$work/manifest.saved" "$manifest"
  rm -rf "$work"
}
trap restore EXIT

dest=$work/root
usr=$dest/usr
DESTDIR=$dest cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; exit 1; }

# --- layout
while IFS= read -r f; do
  [ -f "$usr/$f" ] || fail "not installed: /usr/$f"
done < <(expected_files "$src")
[ "$(ls -A "$dest")" = usr ] || fail "installed outside the prefix: $(ls -A "$dest")"
[ ! -e "$usr/share/doc/korvan/korvan.1" ] || fail "manual page source installed among the docs"

# --- the installed program on the installed examples
ex=$usr/share/doc/korvan/examples
while IFS='|' read -r args want; do
  # shellcheck disable=SC2086
  out=$("$usr/bin/korvan" $args 2>&1)
  status=$?
  [ $status -eq 0 ] || fail "korvan $args: exit $status"
  grep -q "$want" <<<"$out" || fail "korvan $args: no '$want' in the output"
done <<ARGS
-f $ex/car.txt|HIERARCHY
-f $ex/criteria.txt|HIERARCHY
-m -f $ex/team/|Group aggregation  (Team)
-m -f $ex/peers/|Group aggregation  (Peers)
ARGS

# --- manual page
page=$usr/share/man/man1/korvan.1
out=$(groff -man -ww -z "$page" 2>&1)
[ -z "$out" ] || fail "groff warns: $out"
MANWIDTH=80 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err"
[ -s "$work/man.txt" ] || fail "man -l renders nothing"
[ ! -s "$work/man.err" ] || fail "man -l warns: $(cat "$work/man.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "FILE FORMAT" "GROUP FOLDER" "OUTPUT FORMATS" \
  "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
  grep -qx "$section" "$work/man.txt" || fail "manual page: no section $section"
done
expected_options "$usr/bin/korvan" >"$work/options"
# The options that have an entry of their own: the tag lines of the .TP paragraphs.
awk 'tag { print } { tag = ($1 == ".TP") }' "$page" | sed 's/\\-/-/g' |
  grep -oE -- '(^|[ "])--?[a-z][a-z-]*' | tr -d ' "' | sort -u >"$work/man.options"
missing=$(comm -23 "$work/options" "$work/man.options")
[ -z "$missing" ] || fail "manual page: no entry for" "${missing//$'\n'/ }"

# --- bash completion, driven as bash drives it
bash_reply() {
  (cd "$work/cwd" && bash --norc --noprofile -c '
    . /usr/share/bash-completion/bash_completion
    . "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _korvan korvan "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' "$completion" "$@")
}
completion=$usr/share/bash-completion/completions/korvan
mkdir -p "$work/cwd/folder" && touch "$work/cwd/file.txt"
registered=$(bash --norc --noprofile -c '. /usr/share/bash-completion/bash_completion; . "$0"; complete -p korvan' "$completion")
[ "$registered" = "complete -F _korvan korvan" ] || fail "bash: korvan registered as '$registered'"
while IFS='|' read -r line want; do
  # shellcheck disable=SC2086
  got=$(bash_reply $line "")
  [ "$got" = "$want" ] || fail "bash: 'korvan$line ' completes '$got', not '$want'"
done <<'CASES'
 --format|csv html json table text 
 -a|average sum undef 
 --aggregation-method|average sum undef 
 -f|file.txt folder 
 -m -f|folder 
 --members --file|folder 
 -o|file.txt folder 
CASES
got=$(bash_reply korvan --for)
[ "$got" = "--format " ] || fail "bash: 'korvan --for' completes '$got'"
bash_reply korvan - | tr ' ' '\n' | sed '/^$/d' | sort >"$work/bash.options"
missing=$(comm -23 "$work/options" "$work/bash.options")
[ -z "$missing" ] || fail "bash: options not completed:" "${missing//$'\n'/ }"

# --- zsh completion: registered by compinit; the _arguments list, read through a stub
zfile=$usr/share/zsh/vendor-completions/_korvan
got=$(zsh -f -c 'fpath=("${0:h}" $fpath); autoload -U compinit; compinit -u -D; print -r -- $_comps[korvan]' "$zfile")
[ "$got" = _korvan ] || fail "zsh: compinit maps korvan to '$got'"
zsh_spec() {
  zsh -f -c 'functions[_korvan]=$(<$0); _arguments() { print -rl -- "$@" }; words=("${@:1}"); _korvan' "$zfile" "$@"
}
zsh_spec korvan "" | sed -E 's/^\([^)]*\)//; s/[+=]?\[.*//' | grep -- '^-' | sort -u >"$work/zsh.options"
missing=$(comm -23 "$work/options" "$work/zsh.options")
[ -z "$missing" ] || fail "zsh: options not in the _arguments list:" "${missing//$'\n'/ }"
zsh_spec korvan "" | grep -qx -- '--format=\[.*\]:format:(text table csv json html)' || fail "zsh: --format values"
zsh_spec korvan "" | grep -qx -- '(-a --aggregation-method)-a+\[.*\]:method:(sum average undef)' || fail "zsh: -a values"
zsh_spec korvan "" | grep -qx -- '(-f --file)-f+\[.*\]:file:_files' || fail "zsh: -f completes files"
zsh_spec korvan -m -f "" | grep -qx -- '(-f --file)-f+\[.*\]:file:_files -/' || fail "zsh: -f after -m completes folders"

# --- uninstall: every installed file goes, and korvan's own folders with them
DESTDIR=$dest bash "$src/scripts/uninstall.sh" "$manifest" >/dev/null || fail "uninstall failed"
left=$(find "$dest" -type f)
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -e "$usr/share/doc/korvan" ] || fail "share/doc/korvan left after uninstall"

# --- a prefix of the user's own, without root. The set-up runs against stubs of dpkg-query
# (MISSING names the packages it reports missing) and apt-get (which logs its calls).
# Run as root, the checks drop to the user nobody where it can read the build.
as_user() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  chmod 711 "$work"
  if setpriv --reuid=65534 --regid=65534 --clear-groups test -r "$build/cmake_install.cmake" -a \
    -r "$src/scripts/setup.sh"; then
    as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  else
    echo "note: the user nobody cannot read $build: the prefix checks run as root"
  fi
fi
stubs=$work/stubs
mkdir -p "$stubs" "$work/user"
cat >"$stubs/dpkg-query" <<'STUB'
#!/bin/sh
for p in $MISSING; do [ "$p" = "$3" ] && exit 1; done
printf 'install ok installed'
STUB
printf '#!/bin/sh\necho "apt-get $*" >>"$APT_LOG"\n' >"$stubs/apt-get"
chmod 755 "$stubs/dpkg-query" "$stubs/apt-get"
chmod 777 "$work/user"
setup() {  # setup USER|ROOT MISSING [extra...]: runs the set-up, its standard error in setup.err
  local who=$1 missing=$2
  shift 2
  local run=as_user
  [ "$who" = root ] && run=
  $run env PATH="$stubs:$PATH" MISSING="$missing" APT_LOG="$work/user/apt.log" \
    bash "$src/scripts/setup.sh" "$@" >/dev/null 2>"$work/user/setup.err"
}
setup user "" test
status=$?
[ $status -eq 0 ] || fail "setup, nothing missing: exit $status ($(cat "$work/user/setup.err"))"
[ ! -e "$work/user/apt.log" ] || fail "setup, nothing missing: ran $(cat "$work/user/apt.log")"
setup user "libeigen3-dev zsh"
status=$?
[ $status -eq 1 ] || fail "setup without root, a package missing: exit $status, not 1"
grep -q "missing Debian packages: libeigen3-dev$" "$work/user/setup.err" ||
  fail "setup without root does not name the missing build package alone: $(cat "$work/user/setup.err")"
[ ! -e "$work/user/apt.log" ] || fail "setup without root ran $(cat "$work/user/apt.log")"
if [ "$(id -u)" -eq 0 ]; then
  setup root "zsh lintian" test || fail "setup as root, packages missing: exit $?"
  grep -qx "apt-get install -y -qq --no-install-recommends lintian zsh" "$work/user/apt.log" ||
    fail "setup as root did not install the missing test packages: $(cat "$work/user/apt.log" 2>/dev/null)"
fi
# The install into the user's prefix. It writes the build's manifest (put back at the end),
# which is opened to the user where the build is root's.
home=$work/user/home
touch "$manifest" && chmod 666 "$manifest"
as_user mkdir -p "$home"
as_user cmake --install "$build" --prefix "$home/.local" >"$work/user.log" 2>&1 ||
  fail "cmake --install into the user's prefix: $(cat "$work/user.log")"
out=$(as_user "$home/.local/bin/korvan" -f "$home/.local/share/doc/korvan/examples/car.txt" 2>&1)
grep -q HIERARCHY <<<"$out" || fail "the program installed in the user's prefix: $out"
[ -z "$(find "$home" ! -user "$(as_user id -u)" -print -quit)" ] ||
  fail "files in the user's prefix not owned by the user"

[ $failures -eq 0 ] && echo "install layout: ok"
[ $failures -eq 0 ]
