# shellcheck shell=bash
# Sourced by the install tests. expected_files SOURCE_DIR prints the files an install
# holds, relative to the prefix: the fixed ones, then every file of examples/ and every
# file of docs/ but the manual page (both read from the source tree).
expected_files() {
  local src=$1 doc=share/doc/korvan
  printf '%s\n' bin/korvan share/man/man1/korvan.1 \
    share/bash-completion/completions/korvan share/zsh/vendor-completions/_korvan \
    $doc/README.md $doc/copyright
  (cd "$src" && find examples -type f -printf "$doc/%p\n")
  (cd "$src/docs" && find . -type f ! -name '*.[1-9]' -printf "$doc/%P\n")
}

# Every option of the help screen, and those the help screen is gaining in this release.
expected_options() {
  local korvan=$1
  { "$korvan" -h | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,'
    printf '%s\n' --format -o --output --check; } | sort -u
}
