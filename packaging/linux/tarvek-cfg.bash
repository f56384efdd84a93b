# Bash completion of tarvek-cfg: its commands, each command's options, and
# file names. The commands and options are read from the usage lines of
# "tarvek-cfg --help" of the tarvek-cfg being completed, so they are always
# those of the installed version.

# Prints tarvek-cfg's usage lines without "usage:" and the program's name:
# "check FILE", "diff [--json] OLD NEW", ...
_tarvek_cfg_usage() {
    "$1" --help 2>/dev/null | sed -n -e 's/^usage: *[^ ]* //p' -e 's/^ \{6,\}tarvek-cfg //p'
}

_tarvek_cfg() {
    local cur prev words cword
    _init_completion || return

    local program=${words[0]} usage command="" i
    usage=$(_tarvek_cfg_usage "$program")
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done

    if [[ -z $command ]]; then
        local commands options
        commands=$(awk '$1 !~ /^-/ {print $1}' <<<"$usage")
        # The program's own options: the usage line that names no command.
        options=$(awk '$1 ~ /^-/' <<<"$usage" | grep -o -- '--[a-z-]*')
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    # The command's usage line: its options, and the words an option takes
    # when it names them in lower case ("--prefer ours|theirs"; "-o OUT"
    # takes a file).
    local line choices=""
    line=$(awk -v c="$command" '$1 == c' <<<"$usage")
    if [[ $prev == -* ]]; then
        choices=$(awk -v o="$prev" '{for (i = 1; i < NF; i++) if ($i == o || $i == "[" o) print $(i + 1)}' <<<"$line" |
                  tr -d '[]' | grep -x '[a-z|]*' | tr '|' ' ')
    fi
    if [[ -n $choices ]]; then
        COMPREPLY=($(compgen -W "$choices" -- "$cur"))
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(grep -o -- '-\{1,2\}[a-z][a-z-]*' <<<"$line" | sort -u) --help" -- "$cur"))
        return
    fi
    _filedir
} &&
    complete -F _tarvek_cfg tarvek-cfg
