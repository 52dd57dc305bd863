# shellcheck shell=bash
#
# -h or --help: prints the comment at the top of the script that sources this
# file, without its "# ", and ends it there, before the script does anything
# else. Any other arguments: nothing. First thing in a script:
#
#   source "$(dirname -- "${BASH_SOURCE[0]}")/lib/help.sh" "$@"

case ${1:-} in
-h | --help)
    awk 'NR > 2 && !/^#/ { exit } NR > 2 { sub(/^# ?/, ""); print }' "$0"
    exit 0
    ;;
esac
