# bash completion for zorvik-cli: subcommands, options, archives, and the
# names of the entries of the archive already on the command line.

# The entry names of archive $1, each ended by a zero byte, read from
# `list --json`: one entry a line, its name the JSON string after "name":,
# which the tool writes with no escapes but \" \\ \b \f \n \r \t and \u00XX.
_zorvik_cli_entries() {
  zorvik-cli list --json -- "$1" 2>/dev/null | LC_ALL=C awk '
    BEGIN { hex = "0123456789abcdef" }
    {
      at = index($0, "\"name\":\"")
      if (at == 0) next
      s = substr($0, at + 8); name = ""
      for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "\"") break
        if (c != "\\") { name = name c; continue }
        c = substr(s, ++i, 1)
        if (c == "b") name = name "\b"
        else if (c == "f") name = name "\f"
        else if (c == "n") name = name "\n"
        else if (c == "r") name = name "\r"
        else if (c == "t") name = name "\t"
        else if (c == "u") {
          v = 0
          for (k = 1; k <= 4; k++) v = v * 16 + index(hex, tolower(substr(s, i + k, 1))) - 1
          name = name sprintf("%c", v); i += 4
        } else name = name c
      }
      printf "%s%c", name, 0
    }'
}

# Splits the word being completed, as typed, into what the shell will make of
# it. Sets _zorvik_quote to the quote left open at its end (' or ", or empty),
# _zorvik_before to the unquoted text before that quote, and _zorvik_word to
# the whole unquoted word. Nothing is evaluated.
_zorvik_cli_unquote() {
  local word=$1 i=0 c quote="" text="" before=""
  while ((i < ${#word})); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=""; else text+=$c; fi
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then
        quote=""
      elif [[ $c == '\' && $((i + 1)) -lt ${#word} && '$`"\' == *"${word:i+1:1}"* ]]; then
        text+=${word:i+1:1}; ((i++))
      else
        text+=$c
      fi
    elif [[ $c == '\' ]]; then
      ((i++)); text+=${word:i:1}
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c; before=$text
    else
      text+=$c
    fi
    ((i++))
  done
  _zorvik_quote=$quote _zorvik_before=$before _zorvik_word=$text
}

_zorvik_cli() {
  local cur prev words cword
  _init_completion || return

  # The grammar from the program itself (`zorvik-cli --list-options`): a line
  # with its own options, then a line per subcommand: its name, its arguments
  # ("NAME..." where it takes many) and its options, where one that takes a
  # value ends in "=folder" or "=count".
  local grammar programOptions subcommands="" name rest
  local -A grammarOf=()
  grammar=$(zorvik-cli --list-options 2>/dev/null) || return
  { read -r programOptions
    while read -r name rest; do
      subcommands+=" $name"
      grammarOf[$name]=$rest
    done
  } <<<"$grammar"

  # The subcommand and the archive typed so far, past the options' values.
  local sub="" archive="" i word options="" names=""
  local -A takes=()
  for ((i = 1; i < cword; i++)); do
    if [[ ${words[i]} == -* ]]; then
      [[ -n ${takes[${words[i]}]-} ]] && ((i++))
      continue
    fi
    if [[ -z $sub ]]; then
      sub=${words[i]}
      for word in ${grammarOf[$sub]-}; do
        case $word in
          -*=*) takes[${word%%=*}]=${word#*=}; options+=" ${word%%=*}" ;;
          -*) options+=" $word" ;;
          *...) names=yes ;;
        esac
      done
    elif [[ -z $archive ]]; then
      archive=${words[i]}
    fi
  done

  if [[ -z $sub ]]; then
    COMPREPLY=($(compgen -W "$subcommands $programOptions" -- "$cur"))
    return
  fi

  if [[ $prev == -* ]]; then
    case ${takes[$prev]-} in
      folder) _filedir -d; return ;;
      count) COMPREPLY=($(compgen -W "1 2 4 8" -- "$cur")); return ;;
    esac
  fi

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi

  if [[ -z $archive ]]; then
    _filedir '@(lod|dod|mm6|LOD|DOD|MM6)'
    return
  fi
  [[ -n $names ]] || return

  # Entry names after the archive, compared with the word as the shell will
  # read it. Inside a quote left open, the shell puts a completion after that
  # quote and closes it: the rest of the name goes in quoted for that quote.
  # Otherwise a completion takes the whole word, quoted as the shell needs.
  local _zorvik_quote _zorvik_before _zorvik_word archivePath name rest
  _zorvik_cli_unquote "$archive"
  archivePath=$_zorvik_word
  __expand_tilde_by_ref archivePath
  _zorvik_cli_unquote "$cur"
  COMPREPLY=()
  while IFS= read -r -d '' name; do
    [[ $name == "$_zorvik_word"* ]] || continue
    case $_zorvik_quote in
      "'")
        rest=${name:${#_zorvik_before}}
        COMPREPLY+=("${rest//\'/\'\\\'\'}")
        ;;
      '"')
        rest=${name:${#_zorvik_before}}
        rest=${rest//\\/\\\\}; rest=${rest//\"/\\\"}; rest=${rest//\$/\\\$}; rest=${rest//\`/\\\`}
        COMPREPLY+=("$rest")
        ;;
      *) COMPREPLY+=("$(printf '%q' "$name")") ;;
    esac
  done < <(_zorvik_cli_entries "$archivePath")
} && complete -F _zorvik_cli zorvik-cli
