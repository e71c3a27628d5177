# bash completion for zorvik-cli: subcommands, options, archives, and the
# names of the entries of the archive already on the command line.

# The entry names of archive $1, one a line, read from the table of `list`:
# the name column runs from "Name" in the header to the two numbers at the end.
_zorvik_cli_entries() {
  zorvik-cli list -- "$1" 2>/dev/null | awk '
    NR == 1 { start = index($0, "Name"); next }
    { s = substr($0, start); sub(/  +[0-9]+  +[0-9]+$/, "", s); sub(/ +$/, "", s); print s }'
}

_zorvik_cli() {
  local cur prev words cword
  _init_completion || return

  local subcommands="list extract cat test"
  local sub="" archive="" i
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      -C | --directory | -j | --jobs) ((i++)); continue ;;
      -*) continue ;;
    esac
    if [[ -z $sub ]]; then
      sub=${words[i]}
    elif [[ -z $archive ]]; then
      archive=${words[i]}
    fi
  done

  if [[ -z $sub ]]; then
    COMPREPLY=($(compgen -W "$subcommands --help --version" -- "$cur"))
    return
  fi

  case "$prev" in
    -C | --directory) _filedir -d; return ;;
    -j | --jobs) COMPREPLY=($(compgen -W "1 2 4 8" -- "$cur")); return ;;
  esac

  if [[ $cur == -* ]]; then
    local options="--help"
    case "$sub" in
      list) options+=" --json -l --long" ;;
      extract) options+=" --raw --keep-going -k --keep-old-files -j --jobs -C --directory" ;;
      cat) options+=" --raw" ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi

  if [[ -z $archive ]]; then
    _filedir '@(lod|dod|mm6|LOD|DOD|MM6)'
    return
  fi
  [[ $sub == list ]] && return

  # Entry names after the archive; each one quoted as the shell needs it. The
  # archive's word is unquoted by hand, never evaluated.
  local archivePath=$archive name
  archivePath=${archivePath//\\/}
  archivePath=${archivePath//\'/}
  archivePath=${archivePath//\"/}
  __expand_tilde_by_ref archivePath
  COMPREPLY=()
  while IFS= read -r name; do
    [[ $name == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
  done < <(_zorvik_cli_entries "$archivePath")
} && complete -F _zorvik_cli zorvik-cli
