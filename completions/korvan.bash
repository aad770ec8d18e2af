# bash completion for korvan(1)                                  -*- shell-script -*-
# Installed as share/bash-completion/completions/korvan; loaded on demand by
# bash-completion, whose helpers (_init_completion, _filedir) it uses.

_korvan() {
    # shellcheck disable=SC2034 # cword is set by _init_completion and unused here
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        -f | --file)
            # With -m the file is a group folder.
            if [[ " ${words[*]} " == *" -m "* || " ${words[*]} " == *" --members "* ]]; then
                _filedir -d
            else
                _filedir
            fi
            return
            ;;
        --pairs | --to-hierarchy | --predict)
            _filedir
            return
            ;;
        --delimiter)
            mapfile -t COMPREPLY < <(compgen -W ', ; tab comma semicolon' -- "$cur")
            return
            ;;
        --criteria-weights | --draws | --seed | --half-life)
            # name:weight,..., a count, a seed, days: nothing to offer.
            return
            ;;
        -o | --output)
            _filedir
            return
            ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W 'text table csv json html' -- "$cur")
            return
            ;;
        --table)
            mapfile -t COMPREPLY < <(compgen -W 'weights diagnostics sensitivity uncertainty explain predictions' -- "$cur")
            return
            ;;
        --scale)
            mapfile -t COMPREPLY < <(compgen -W 'intensity ratio' -- "$cur")
            return
            ;;
        -a | --aggregation-method)
            mapfile -t COMPREPLY < <(compgen -W 'sum average undef' -- "$cur")
            return
            ;;
        -r | --root)
            # A node position (L.k): nothing to offer.
            return
            ;;
    esac
    $split && return

    local options='-h --help -v --version -f --file -a --aggregation-method -r --root
        -l --logflow --abc -m --members -d --dual --check --print -s --sort --format --table
        -o --output --diagnose --sensitivity --uncertainty --draws --seed --explain --pairs --to-hierarchy
        --criteria-weights --scale --half-life --predict --delimiter'
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
} &&
    complete -F _korvan korvan

# ex: filetype=sh
