#!/bin/bash
# scripts/install-deps run by a user who is neither root nor has sudo, with two packages
# missing: it names them and the command that installs them, ends with 1 and installs nothing.
# A stand-in dpkg-query answers for the packages; PATH holds nothing else but id, so neither
# sudo nor apt-get can be found.
set -euo pipefail
script=$1
stub=$(mktemp -d)
trap 'rm -rf "$stub"' EXIT
chmod 755 "$stub"
cat >"$stub/dpkg-query" <<'STUB'
#!/bin/sh
for package; do :; done
case "$package" in
  lintian | wine) echo "dpkg-query: no packages found matching $package" >&2; exit 1 ;;
esac
printf 'install ok installed'
STUB
chmod 755 "$stub/dpkg-query"
ln -s "$(command -v id)" "$stub/id"

run=(env -i PATH="$stub" /bin/bash "$script" test)
[[ $(id -u) -ne 0 ]] || run=("$(command -v setpriv)" --reuid=65534 --regid=65534 --clear-groups "${run[@]}")
status=0
output=$("${run[@]}" 2>&1) || status=$?
echo "$output"
expected="install-deps: missing packages: lintian wine
install-deps: not root and no sudo here; as root, run:
  apt-get update && apt-get install -y lintian wine"
[[ $status -eq 1 ]] || { echo "exit status $status, not 1" >&2; exit 1; }
[[ "$output" == "$expected" ]] || { echo "unexpected output; wanted:" >&2; echo "$expected" >&2; exit 1; }
