# bash completion for sarvane-cli: its commands, each command's options,
# the values of the options that take a fixed set, and PDF files.

_sarvane_cli() {
  local cur prev words cword
  _init_completion -s || return

  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      lock | info | rewrite)
        command=${words[i]}
        break
        ;;
    esac
  done

  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W 'lock info rewrite --help --version' -- "$cur"))
    return
  fi

  case $prev in
    --level | --encrypt)
      COMPREPLY=($(compgen -W '40 128 aes256' -- "$cur"))
      return
      ;;
    --compress)
      COMPREPLY=($(compgen -W 'flate rle' -- "$cur"))
      return
      ;;
    --deny)
      # A comma-separated list: complete the item after the last comma.
      local done_items="" item_prefix=$cur
      if [[ $cur == *,* ]]; then
        done_items=${cur%,*},
        item_prefix=${cur##*,}
      fi
      COMPREPLY=($(compgen -P "$done_items" -W 'print modify copy annotate assemble fill accessibility highres' \
        -- "$item_prefix"))
      compopt -o nospace
      return
      ;;
    --out)
      _filedir -d
      return
      ;;
    --settings)
      _filedir ini
      return
      ;;
    --owner | --user | --unlock | --password | --expire | --url | --jobs | --delete-field)
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    local options
    case $command in
      lock) options='--settings --unlock --no-security --owner --user --level --deny --out --expire --url --jobs --help' ;;
      info) options='--password --help' ;;
      rewrite) options='--password --encrypt --owner --user --deny --compress --delete-field --help' ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi

  _filedir pdf
} &&
  complete -F _sarvane_cli sarvane-cli
